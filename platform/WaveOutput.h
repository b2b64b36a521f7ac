#pragma once
// One open playback device: a recording decoded by libsndfile and fed to an
// SDL audio output at the recording's own rate and channel count.
//
// The SDL output is opened with the device, paused, so that a missing sound
// output shows at "open". Playing unpauses it; SDL's audio thread then reads
// the file from a callback, straight into the output buffer, and plays
// silence once the range is done. Samples reach the output unchanged: 8- and
// 16-bit integer audio as 16-bit, 24- and 32-bit as 32-bit, floating point as
// 32-bit float. BW64 is read as the RF64 it is under another name. A RIFF
// file over 4 GiB whose 32-bit data size wrapped is read from the audio bytes
// the caller names (the load found them): the header gives the format only.
//
// The output buffer holds outputBufferFrames(rate) frames, 25 to 50 ms of
// audio from 1280 Hz up: a fixed frame count would be seconds long at low
// rates. SDL's audio thread waits a buffer's length between calls, paused or
// not, so a play may start up to one buffer late, and closing waits out that
// wait and then SDL's drain of two buffers more.
//
// Limits: SDL takes at most 255 channels and converts what the hardware
// lacks. SDL drivers with a single output (dummy, disk) refuse a second device
// while one is open, which shows as no sound output. The position counts the
// frames handed to the output, so it runs ahead of what is heard by up to one
// output buffer. Below 1280 Hz the 64-frame floor makes a buffer longer than
// 50 ms (250 ms at 256 Hz, 64 s at 1 Hz), and the late start and the wait at
// close grow with it; the end of a play stays on time.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qs::platform {

// Frames per output buffer at rate frames a second: the largest power of two
// that plays for at most 50 ms, so 25 to 50 ms of audio (2048 at 44.1 and
// 48 kHz, 256 at 8 kHz). At least 64 frames, which below 1280 Hz is longer
// than 50 ms. At most 32768, the largest power of two SDL's 16-bit count
// takes; that cap binds only from 1.31 MHz, where it is under 25 ms.
int outputBufferFrames(int rate);

class WaveOutput {
public:
    enum class OpenResult { Ok, CannotReadFile, NoSoundDevice };
    // The bytes of the file that hold its audio: read as headerless samples
    // in the format its header gives, a partial last frame left out.
    struct AudioBytes {
        int64_t first = 0;
        int64_t count = 0;
    };

    static OpenResult open(const std::string& path, std::unique_ptr<WaveOutput>& out,
                           const std::optional<AudioBytes>& audio = std::nullopt);
    ~WaveOutput();
    WaveOutput(const WaveOutput&) = delete;
    WaveOutput& operator=(const WaveOutput&) = delete;

    int64_t frames() const;
    int sampleRate() const;
    // The length in whole milliseconds; positions 0..lengthMs() are valid.
    int64_t lengthMs() const;
    // The frame that plays at ms milliseconds (the sample count truncated).
    int64_t frameAt(int64_t ms) const;

    // Plays frames [startFrame, endFrame) and returns at once; a play already
    // running is replaced. Both are held within the recording.
    void play(int64_t startFrame, int64_t endFrame);
    // True from play() until the output has taken the last frame of the range
    // and the frames it took with it have had their time to play. An empty
    // range is over at once. Not "until the output asks for more": with a
    // long buffer (a low rate) that comes up to a buffer after the audio ends.
    bool playing() const;
    // The next frame to hand to the output.
    int64_t positionFrame() const;

    struct State;

private:
    explicit WaveOutput(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace qs::platform
