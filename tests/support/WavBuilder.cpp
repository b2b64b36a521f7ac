/*
 * Builds RIFF/WAVE file images in memory from samples given on a 16-bit scale, each encoded in the
 * builder's format as it is appended. tone, silence, constant and raw append audio and return the
 * builder for chaining; extra chunks and an overriding data size shape the header. bytes assembles
 * fmt, the chunks before data, data and the chunks after inside a RIFF chunk, and dataStart
 * computes where the audio begins in that same layout. TempDir makes a fresh folder under the
 * system temp directory and removes it with everything in it when destroyed.
 */
#include "tests/support/WavBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>

namespace qs::test {

// Little-endian, low byte first; bits above 16 are dropped.
void putLe16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putLe32(std::vector<uint8_t>& out, uint32_t v)
{
    // E.g. 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

namespace {
void putId(std::vector<uint8_t>& out, const std::string& id)
{
    // Takes the first four characters, so id must have at least four.
    out.insert(out.end(), id.begin(), id.begin() + 4);
}

void putChunk(std::vector<uint8_t>& out, const ExtraChunk& c)
{
    putId(out, c.id);
    // The size excludes the pad byte: a 3-byte body takes 8 + 3 + 1 = 12 bytes.
    putLe32(out, static_cast<uint32_t>(c.body.size()));
    out.insert(out.end(), c.body.begin(), c.body.end());
    if (c.body.size() % 2 == 1)
        out.push_back(0); // pad byte
}
} // namespace

WavBuilder::WavBuilder(WavFormat format) : format_(format) {}

void WavBuilder::appendSample(double v16)
{
    const int bits = format_.bits;
    if (format_.formatTag == 3) {
        // Full scale maps to 1.0 (-32768 gives -1.0); float samples are not clamped, so louder
        // values pass through. Any float width other than 32 is written as an 8-byte double.
        const double x = v16 / 32768.0;
        if (bits == 32) {
            const float f = static_cast<float>(x);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            putLe32(audio_, u);
        } else {
            uint64_t u;
            std::memcpy(&u, &x, 8);
            putLe32(audio_, static_cast<uint32_t>(u));
            putLe32(audio_, static_cast<uint32_t>(u >> 32));
        }
        return;
    }
    const double clamped = std::clamp(v16, -32768.0, 32767.0);
    if (bits == 8) {
        // 8-bit samples are unsigned around 128: 0 gives 128, -32768 gives 0.
        audio_.push_back(static_cast<uint8_t>(static_cast<int>(std::lround(clamped / 256.0)) + 128));
        return;
    }
    // Scales by 2^(bits - 16): 16-bit is unchanged, 24-bit multiplies by 256. The low bits/8 bytes
    // of the two's complement value are written little-endian, so -1 at 24 bits gives 00 FF FF.
    const int64_t value = static_cast<int64_t>(std::llround(clamped * std::ldexp(1.0, bits - 16)));
    for (int i = 0; i < bits / 8; ++i)
        audio_.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
}

WavBuilder& WavBuilder::tone(double seconds, double level, double hz)
{
    // Frames, rounded: 0.5 s at 44100 Hz is 22050; every channel gets the same value.
    const int64_t n = static_cast<int64_t>(std::llround(seconds * format_.rate));
    for (int64_t i = 0; i < n; ++i) {
        // Start a quarter period in, so a tone's first frame is loud.
        const double v = level * 32767.0 * std::cos(2.0 * std::numbers::pi * hz * static_cast<double>(i) / format_.rate);
        for (int c = 0; c < format_.channels; ++c)
            appendSample(v);
    }
    return *this;
}

WavBuilder& WavBuilder::silence(double seconds)
{
    // Zero on the 16-bit scale, which an 8-bit format encodes as 128.
    return constant(static_cast<int64_t>(std::llround(seconds * format_.rate)), 0);
}

WavBuilder& WavBuilder::constant(int64_t frames, int32_t value16)
{
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < format_.channels; ++c)
            appendSample(value16);
    return *this;
}

WavBuilder& WavBuilder::raw(const std::vector<uint8_t>& bytes)
{
    // Appended without encoding, so it may leave a partial frame.
    audio_.insert(audio_.end(), bytes.begin(), bytes.end());
    return *this;
}

WavBuilder& WavBuilder::chunkBeforeData(ExtraChunk chunk)
{
    before_.push_back(std::move(chunk));
    return *this;
}

WavBuilder& WavBuilder::chunkAfterData(ExtraChunk chunk)
{
    after_.push_back(std::move(chunk));
    return *this;
}

WavBuilder& WavBuilder::declaredDataSize(uint32_t size)
{
    // Only the data chunk's size field changes; the audio bytes written stay as appended.
    overrideSize_ = true;
    declaredSize_ = size;
    return *this;
}

std::vector<uint8_t> WavBuilder::bytes() const
{
    std::vector<uint8_t> fmt;
    const int align = blockAlign();
    // An extensible file declares tag 0xFFFE here and carries the real tag in its sub-format.
    putLe16(fmt, format_.extensible ? 0xFFFE : static_cast<uint32_t>(format_.formatTag));
    putLe16(fmt, static_cast<uint32_t>(format_.channels));
    putLe32(fmt, static_cast<uint32_t>(format_.rate));
    // Byte rate: frames per second times bytes per frame.
    putLe32(fmt, static_cast<uint32_t>(format_.rate * align));
    putLe16(fmt, static_cast<uint32_t>(align));
    putLe16(fmt, static_cast<uint32_t>(format_.bits));
    if (format_.extensible) {
        putLe16(fmt, 22);                                   // cbSize
        putLe16(fmt, static_cast<uint32_t>(format_.bits)); // valid bits
        putLe32(fmt, 0);                                    // channel mask
        putLe16(fmt, static_cast<uint32_t>(format_.formatTag)); // sub-format GUID: tag ...
        const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), tail, tail + 14);             // ... and the standard suffix
    }

    std::vector<uint8_t> body;
    putId(body, "WAVE");
    putChunk(body, {"fmt ", fmt});
    for (const ExtraChunk& c : before_)
        putChunk(body, c);
    // Written here rather than with putChunk so its size field can be overridden.
    putId(body, "data");
    putLe32(body, overrideSize_ ? declaredSize_ : static_cast<uint32_t>(audio_.size()));
    body.insert(body.end(), audio_.begin(), audio_.end());
    // The pad byte is added only when chunks follow the audio.
    if (!after_.empty() && audio_.size() % 2 == 1)
        body.push_back(0);
    for (const ExtraChunk& c : after_)
        putChunk(body, c);

    std::vector<uint8_t> file;
    putId(file, "RIFF");
    // The RIFF size counts "WAVE" and every chunk after it.
    putLe32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

int64_t WavBuilder::dataStart() const
{
    // RIFF header (12) plus the fmt chunk's header (8) and body (16, or 40 extensible); with no
    // extra chunks before data the audio starts at 12 + 8 + 16 + 8 = 44.
    int64_t start = 12 + 8 + (format_.extensible ? 40 : 16);
    for (const ExtraChunk& c : before_)
        start += 8 + static_cast<int64_t>(c.body.size() + c.body.size() % 2);
    return start + 8;
}

void WavBuilder::write(const std::filesystem::path& path) const
{
    writeFile(path, bytes());
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a failure either to open or to write the file.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

TempDir::TempDir()
{
    std::random_device rd;
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / ("quillstone-test-" + std::to_string(rd()));
        // create_directory returns false when the name already exists, so another random number is
        // drawn; other failures throw.
        if (std::filesystem::create_directory(path_))
            break;
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    // A test may have made the folder read-only; give the rights back first.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    // The error_code overloads keep the destructor from throwing.
    std::filesystem::remove_all(path_, ec);
}

} // namespace qs::test
