#pragma once
// The header every track file starts with: the 58-byte RIFF header, or for a
// track too long for RIFF's 32-bit sizes the 94-byte RF64 one.
//
// trailingBytes counts what the file holds after the audio (a pad byte and a
// LIST chunk of tags, see export/InfoChunk.h): the RIFF size covers them, the
// data chunk's size never does. 0 gives the header of a track without tags.

#include "core/document/Document.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qs {

inline constexpr int kTrackHeaderSize = 58;
// The RIFF size field (byteCount + 50 + trailingBytes) must fit in 32 bits.
inline constexpr int64_t kMaxTrackBytes = int64_t{0xFFFFFFFF} - 50;
inline constexpr int kRf64TrackHeaderSize = 94;

// The header of a track of byteCount audio bytes (at most kMaxTrackBytes) in
// the format of info: "fmt " of 18 bytes with the effective format tag (an
// extensible source's sub-format tag), channels, rate, blockAlign x rate,
// blockAlign and bits; "fact" with byteCount / blockAlign; then "data".
std::array<uint8_t, kTrackHeaderSize> trackHeader(const WaveInfo& info, uint32_t byteCount,
                                                  uint32_t trailingBytes = 0);

// The header of a longer track: "RF64", 0xFFFFFFFF, "WAVE", a 28-byte "ds64"
// (file size - 8, byteCount, byteCount / blockAlign, no table), the same 18-byte
// "fmt " as trackHeader, "fact" of 0xFFFFFFFF and "data" of 0xFFFFFFFF: the
// ds64 holds the sizes.
std::array<uint8_t, kRf64TrackHeaderSize> rf64TrackHeader(const WaveInfo& info, int64_t byteCount,
                                                          int64_t trailingBytes = 0);

// Bytes before the audio in the file of a track of byteCount bytes followed
// by trailingBytes: 58 while the two add up to at most kMaxTrackBytes, 94
// beyond.
int trackHeaderSize(int64_t byteCount, int64_t trailingBytes = 0);

// The header that trackHeaderSize measures: trackHeader or rf64TrackHeader.
std::vector<uint8_t> trackFileHeader(const WaveInfo& info, int64_t byteCount, int64_t trailingBytes = 0);

} // namespace qs
