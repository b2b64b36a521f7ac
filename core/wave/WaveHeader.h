#pragma once
// The chunk walk that finds the format and the first audio byte of a RIFF,
// RF64, BW64 or Wave64 file.

#include "core/wave/ByteStream.h"
#include "core/wave/WaveInfo.h"

#include <cstdint>

namespace qs {

// Walks the chunks from the stream's position (the start of the file), fills the
// header fields of info, adds the bytes consumed to dataStart, and leaves the
// stream at the first audio byte. Returns 1 when a "data" chunk was reached, 0
// when the file is refused as no WAV file. An RF64 or BW64 file whose ds64 is
// missing or inconsistent also returns 1, with info.containerFault set and the
// stream wherever the walk stopped: it is a WAV file that formatAccepted
// refuses. Shows nothing and never closes the stream. The fields are separate
// from the document so that a caller can keep the document as it was until
// the whole file has been accepted.
int32_t readWaveHeader(ByteStream& stream, WaveInfo& info, int64_t& dataStart);

// Bytes of one sample of one channel, 0 for a width that is no whole byte count.
int32_t sampleBytes(const WaveInfo& info);

// True when the audio is a layout Quillstone can probe and cut: integer PCM of
// 8, 16, 24 or 32 bits or IEEE float of 32 or 64 bits (plain or extensible),
// with blockAlign = channels x sample bytes, a rate and channels above 0, and a
// byte rate (rate x blockAlign) that fits 32 bits; and never when the walk
// found the container's sizes at odds (containerFault).
bool formatAccepted(const WaveInfo& info);

} // namespace qs
