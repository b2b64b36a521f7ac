#pragma once
// Recordings made in the test itself: "tone here, silence there", in any of the
// layouts the program accepts, with the odd chunks real files carry.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qs::test {

struct WavFormat {
    int formatTag = 1; // 1 PCM, 3 float
    int channels = 2;
    int rate = 44100;
    int bits = 16;
    bool extensible = false; // write the "fmt " chunk as WAVE_FORMAT_EXTENSIBLE
};

inline WavFormat cdFormat() { return {}; }

struct ExtraChunk {
    std::string id;            // four characters
    std::vector<uint8_t> body; // an odd size gets its pad byte
};

class WavBuilder {
public:
    explicit WavBuilder(WavFormat format = cdFormat());

    // A sine on every channel; level is the peak as a fraction of full scale.
    WavBuilder& tone(double seconds, double level = 0.5, double hz = 440.0);
    WavBuilder& silence(double seconds);
    // Every channel of every frame at the same value, on the 16-bit scale
    // (-32768..32767, widened or narrowed to the format).
    WavBuilder& constant(int64_t frames, int32_t value16);
    // Raw audio bytes appended as they are.
    WavBuilder& raw(const std::vector<uint8_t>& bytes);

    // Chunks written between "fmt " and "data", and after the data.
    WavBuilder& chunkBeforeData(ExtraChunk chunk);
    WavBuilder& chunkAfterData(ExtraChunk chunk);
    // The size field written for "data" instead of the real byte count.
    WavBuilder& declaredDataSize(uint32_t size);

    const std::vector<uint8_t>& audio() const { return audio_; }
    int blockAlign() const { return format_.channels * format_.bits / 8; }
    int64_t frames() const { return static_cast<int64_t>(audio_.size()) / blockAlign(); }
    // The whole file, header first.
    std::vector<uint8_t> bytes() const;
    // Offset of the first audio byte in bytes().
    int64_t dataStart() const;
    void write(const std::filesystem::path& path) const;

private:
    void appendSample(double value16);

    WavFormat format_;
    std::vector<uint8_t> audio_;
    std::vector<ExtraChunk> before_;
    std::vector<ExtraChunk> after_;
    bool overrideSize_ = false;
    uint32_t declaredSize_ = 0;
};

void putLe16(std::vector<uint8_t>& out, uint32_t v);
void putLe32(std::vector<uint8_t>& out, uint32_t v);
std::vector<uint8_t> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // The folder as the program holds it: ending in "/".
    std::string folder() const { return path_.string() + "/"; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace qs::test
