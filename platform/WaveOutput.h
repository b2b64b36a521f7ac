#pragma once
// One open playback device: a recording decoded by libsndfile and fed to an
// SDL audio output at the recording's own rate and channel count.
//
// The SDL output is opened with the device, paused, so that a missing sound
// output shows at "open". Playing unpauses it; SDL's audio thread then reads
// the file from a callback, straight into the output buffer, and plays
// silence once the range is done. Samples reach the output unchanged: 8- and
// 16-bit integer audio as 16-bit, 24- and 32-bit as 32-bit, floating point as
// 32-bit float.
//
// Limits: SDL takes at most 255 channels and converts what the hardware
// lacks. SDL drivers with a single output (dummy, disk) refuse a second device
// while one is open, which shows as no sound output. The position counts the
// frames handed to the output, so it runs ahead of what is heard by up to one
// output buffer (2048 frames).

#include <cstdint>
#include <memory>
#include <string>

namespace qs::platform {

class WaveOutput {
public:
    enum class OpenResult { Ok, CannotReadFile, NoSoundDevice };

    static OpenResult open(const std::string& path, std::unique_ptr<WaveOutput>& out);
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
    // True from play() until the output has asked for more after the range.
    bool playing() const;
    // The next frame to hand to the output.
    int64_t positionFrame() const;

    struct State;

private:
    explicit WaveOutput(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace qs::platform
