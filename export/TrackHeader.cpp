#include "export/TrackHeader.h"

#include <cstring>
#include <string_view>

namespace qs {

std::array<uint8_t, kTrackHeaderSize> trackHeader(const WaveInfo& info, uint32_t byteCount)
{
    std::array<uint8_t, kTrackHeaderSize> h{};
    const auto text = [&h](size_t at, std::string_view s) { std::memcpy(h.data() + at, s.data(), s.size()); };
    const auto le16 = [&h](size_t at, uint32_t v) {
        h[at] = static_cast<uint8_t>(v);
        h[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    const auto le32 = [&le16](size_t at, uint32_t v) {
        le16(at, v & 0xFFFF);
        le16(at + 2, v >> 16);
    };
    const auto tag = static_cast<uint32_t>(effectiveFormatTag(info));
    const auto rate = static_cast<uint32_t>(info.samplesPerSec);
    const auto align = static_cast<uint32_t>(info.blockAlign);
    text(0, "RIFF");
    le32(4, byteCount + 50);
    text(8, "WAVEfmt ");
    le32(16, 18);
    le16(20, tag);
    le16(22, static_cast<uint32_t>(info.channels));
    le32(24, rate);
    le32(28, align * rate);
    le16(32, align);
    le16(34, static_cast<uint32_t>(info.bitsPerSample));
    le16(36, 0);
    text(38, "fact");
    le32(42, 4);
    le32(46, align != 0 ? byteCount / align : 0);
    text(50, "data");
    le32(54, byteCount);
    return h;
}

} // namespace qs
