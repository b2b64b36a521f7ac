#include "export/TrackHeader.h"

#include <cstring>
#include <span>
#include <string_view>

namespace qs {

namespace {

// Little-endian fields at fixed offsets of a header.
class Fields {
public:
    explicit Fields(std::span<uint8_t> h) : h_(h) {}
    void text(size_t at, std::string_view s) { std::memcpy(h_.data() + at, s.data(), s.size()); }
    void le16(size_t at, uint32_t v)
    {
        h_[at] = static_cast<uint8_t>(v);
        h_[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void le32(size_t at, uint32_t v)
    {
        le16(at, v & 0xFFFF);
        le16(at + 2, v >> 16);
    }
    void le64(size_t at, uint64_t v)
    {
        le32(at, static_cast<uint32_t>(v));
        le32(at + 4, static_cast<uint32_t>(v >> 32));
    }

    // "fmt ", its size 18 and body at `at`: 26 bytes.
    void fmt(size_t at, const WaveInfo& info)
    {
        const auto rate = static_cast<uint32_t>(info.samplesPerSec);
        const auto align = static_cast<uint32_t>(info.blockAlign);
        text(at, "fmt ");
        le32(at + 4, 18);
        le16(at + 8, static_cast<uint32_t>(effectiveFormatTag(info)));
        le16(at + 10, static_cast<uint32_t>(info.channels));
        le32(at + 12, rate);
        le32(at + 16, align * rate);
        le16(at + 20, align);
        le16(at + 22, static_cast<uint32_t>(info.bitsPerSample));
        le16(at + 24, 0); // cbSize: no extra format bytes
    }

private:
    std::span<uint8_t> h_;
};

} // namespace

std::array<uint8_t, kTrackHeaderSize> trackHeader(const WaveInfo& info, uint32_t byteCount, uint32_t trailingBytes)
{
    std::array<uint8_t, kTrackHeaderSize> h{};
    Fields f(h);
    const auto align = static_cast<uint32_t>(info.blockAlign);
    f.text(0, "RIFF");
    f.le32(4, byteCount + 50 + trailingBytes);
    f.text(8, "WAVE");
    f.fmt(12, info);
    f.text(38, "fact");
    f.le32(42, 4);
    f.le32(46, align != 0 ? byteCount / align : 0);
    f.text(50, "data");
    f.le32(54, byteCount);
    return h;
}

std::array<uint8_t, kRf64TrackHeaderSize> rf64TrackHeader(const WaveInfo& info, int64_t byteCount,
                                                          int64_t trailingBytes)
{
    std::array<uint8_t, kRf64TrackHeaderSize> h{};
    Fields f(h);
    const auto bytes = static_cast<uint64_t>(byteCount);
    const auto align = static_cast<uint64_t>(info.blockAlign);
    // The 32-bit sizes say 0xFFFFFFFF; readers of RF64 take the real ones from
    // the ds64, which comes first after "WAVE".
    f.text(0, "RF64");
    f.le32(4, 0xFFFFFFFF);
    f.text(8, "WAVE");
    f.text(12, "ds64");
    f.le32(16, 28);
    // riffSize: the file less "RF64" and this field
    f.le64(20, bytes + kRf64TrackHeaderSize - 8 + static_cast<uint64_t>(trailingBytes));
    f.le64(28, bytes);                            // dataSize
    f.le64(36, align != 0 ? bytes / align : 0);   // sampleCount: frames
    f.le32(44, 0);                                // no table: no other chunk needs 64 bits
    f.fmt(48, info);
    f.text(74, "fact");
    f.le32(78, 4);
    f.le32(82, 0xFFFFFFFF); // the frame count is the ds64's
    f.text(86, "data");
    f.le32(90, 0xFFFFFFFF);
    return h;
}

int trackHeaderSize(int64_t byteCount, int64_t trailingBytes)
{
    return byteCount + trailingBytes <= kMaxTrackBytes ? kTrackHeaderSize : kRf64TrackHeaderSize;
}

std::vector<uint8_t> trackFileHeader(const WaveInfo& info, int64_t byteCount, int64_t trailingBytes)
{
    if (trackHeaderSize(byteCount, trailingBytes) == kTrackHeaderSize) {
        const auto h = trackHeader(info, static_cast<uint32_t>(byteCount), static_cast<uint32_t>(trailingBytes));
        return {h.begin(), h.end()};
    }
    const auto h = rf64TrackHeader(info, byteCount, trailingBytes);
    return {h.begin(), h.end()};
}

} // namespace qs
