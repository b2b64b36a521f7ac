#pragma once
// A FLAC track: the source's range of integer PCM decoded to samples and fed
// to a FlacEncoder on the thread that writes the track. The samples are
// exactly the source's: FLAC is lossless for integer samples of 8 to 24
// bits, and nothing is converted on the way.

#include "core/document/Document.h"
#include "export/FlacEncoder.h"
#include "export/TrackCopier.h"
#include "export/TrackTags.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qs {

// Why FLAC cannot hold this recording's samples, empty when it can:
//   "FLAC holds integer samples of 8 to 24 bits; this recording has 32-bit
//   float samples. Choose WAV." (likewise 32-bit integer, 64-bit float),
//   "FLAC holds at most 8 channels; this recording has 12. Choose WAV.",
//   "FLAC holds sample rates up to 65535 Hz, and multiples of 10 Hz up to
//   655350 Hz; this recording has 70001 Hz. Choose WAV." (what an encoder of
//   the streamable subset, libsndfile's, takes).
std::string flacRefusal(const WaveInfo& info);

// The stream of a track of a recording FLAC can hold.
FlacStreamFormat flacStreamFormat(const WaveInfo& info, int level, std::vector<VorbisComment> comments);

// TITLE, ARTIST, ALBUM, ALBUMARTIST, TRACKNUMBER, TRACKTOTAL, DATE, GENRE, in
// this order, each only with text; the two numbers always.
std::vector<VorbisComment> vorbisComments(const TrackTags& tags);

// count bytes of little-endian integer PCM of `bits` bits (8 unsigned, 16 and
// 24 signed) to count / (bits / 8) samples at the top of 32 bits.
void decodePcm(const uint8_t* bytes, std::size_t count, int bits, int32_t* samples);

struct FlacTrackResult {
    CopyResult copy;    // as a copy ends: Done, Stopped, or which side failed
    std::string reason; // a write failure the encoder described itself (copy.error 0)
};

// Encodes byteCount bytes of the source at fd `source`, from sourceAt, into
// the file at fd `target` through a new encoder of makeEncoder (begin, write,
// finish), the stream's totalFrames set to the track's whole frames. Before
// each block of about 1 MiB of the source, beforeBlock hears how many bytes
// are done; false from it ends the track as Stopped. A source that ends
// early is SourceEnded. The encoder is gone when this returns, so nothing
// writes into the file afterwards.
FlacTrackResult writeFlacTrack(const FlacEncoderFactory& makeEncoder, FlacStreamFormat format, int source,
                               int64_t sourceAt, int64_t byteCount, int target,
                               const std::function<bool(int64_t done)>& beforeBlock);

} // namespace qs
