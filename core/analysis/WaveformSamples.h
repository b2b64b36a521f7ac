#pragma once
// The samples around a cut, read from the recording when the cut editor needs
// them: a few blocks of frames by pread, decoded to floats, the most recently
// used kept. The file is never read as a whole; a view of a few seconds
// touches a few hundred kilobytes.

#include "core/document/Document.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace qs::wave {

// count samples of bytesPerSample bytes each to full scale -1..1: unsigned
// 8-bit, signed little-endian 16, 24 and 32-bit integers, or IEEE floats of 4
// and 8 bytes when isFloat. Integer widths beyond 32 bits decode as silence.
void decodeSamples(const uint8_t* in, int64_t count, int bytesPerSample, bool isFloat, float* out);

class SampleReader {
public:
    static constexpr int64_t kBlockFrames = 8192;

    SampleReader() = default;
    ~SampleReader();
    SampleReader(const SampleReader&) = delete;
    SampleReader& operator=(const SampleReader&) = delete;

    // Opens the audio that info and dataStart describe in the file at path,
    // closing any other; false (and nothing open) when the file cannot be
    // opened or the layout is none the program reads.
    bool open(const std::string& path, const WaveInfo& info, int64_t dataStart);
    // The same over the loaded file's descriptor, which it shares: reads the
    // file that was loaded whatever its path names now.
    bool open(std::shared_ptr<const RecordingFile> file, const WaveInfo& info, int64_t dataStart);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int channels() const { return channels_; }
    int rate() const { return rate_; }
    // Whole frames of audio.
    int64_t frames() const { return frames_; }

    // Frames [first, first + count) interleaved into out, channels a frame;
    // frames outside the audio, and any the file fails to give, read as 0.
    // False when something could not be read.
    bool read(int64_t first, int64_t count, std::vector<float>& out);

private:
    struct Block {
        int64_t index = 0;
        std::vector<float> samples; // kBlockFrames frames, or fewer at the end
    };
    const Block* block(int64_t index, bool& ok);

    bool take(const WaveInfo& info, int64_t dataStart);

    int fd_ = -1;
    std::shared_ptr<const RecordingFile> file_; // set: fd_ is its, not closed here
    int channels_ = 0;
    int rate_ = 0;
    int bytesPerSample_ = 0;
    bool isFloat_ = false;
    int64_t frames_ = 0;
    int64_t dataStart_ = 0;
    size_t capacity_ = 0;    // blocks kept
    std::list<Block> blocks_; // most recently used first
    Block uncached_;          // a block the file could not give whole
};

} // namespace qs::wave
