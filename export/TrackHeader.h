#pragma once
// The 58-byte header every track file starts with.

#include "core/Document.h"

#include <array>
#include <cstdint>

namespace qs {

inline constexpr int kTrackHeaderSize = 58;
// The RIFF size field (byteCount + 50) must fit in 32 bits.
inline constexpr int64_t kMaxTrackBytes = int64_t{0xFFFFFFFF} - 50;

// The header of a track of byteCount audio bytes (at most kMaxTrackBytes) in
// the format of info: "fmt " of 18 bytes with the effective format tag (an
// extensible source's sub-format tag), channels, rate, blockAlign x rate,
// blockAlign and bits; "fact" with byteCount / blockAlign; then "data".
std::array<uint8_t, kTrackHeaderSize> trackHeader(const WaveInfo& info, uint32_t byteCount);

} // namespace qs
