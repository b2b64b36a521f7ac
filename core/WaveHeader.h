#pragma once
// The RIFF/WAVE chunk walk that finds the format and the first audio byte.

#include "core/ByteStream.h"
#include "core/Document.h"

#include <cstdint>

namespace qs {

// Walks the chunks from the stream's position (the start of the file), fills the
// header fields of info, adds the bytes consumed to dataStart, and leaves the
// stream at the first audio byte. Returns 1 when a "data" chunk was reached, 0
// when the file is refused. Shows nothing and never closes the stream. The
// fields are separate from the document so that a caller can keep the
// document as it was until the whole file has been accepted.
int32_t readWaveHeader(ByteStream& stream, WaveInfo& info, int64_t& dataStart);

// Bytes of one sample of one channel, 0 for a width that is no whole byte count.
int32_t sampleBytes(const WaveInfo& info);

// True when the audio is a layout Quillstone can probe and cut: integer PCM of
// 8, 16, 24 or 32 bits or IEEE float of 32 or 64 bits (plain or extensible),
// with blockAlign = channels x sample bytes, a rate and channels above 0, and a
// byte rate (rate x blockAlign) that fits 32 bits.
bool formatAccepted(const WaveInfo& info);

} // namespace qs
