#pragma once
// Tags in a WAV track: a "LIST" chunk of type "INFO" after the audio. Readers
// (libsndfile, players, taggers) find it by walking the chunks, so the header
// stays the 58 (or 94) bytes it always is and the audio keeps its offset; only
// the RIFF size grows to cover it (trackFileHeader's trailingBytes).

#include "export/TrackTags.h"

#include <cstdint>
#include <vector>

namespace qs {

// "LIST", its size, "INFO", then one sub-chunk per tag that has text, in this
// order: INAM title, IART artist, IPRD album, ITRK number (decimal, from 1),
// ICRD date, IGNR genre. Each holds its text and a NUL, the NUL counted in its
// size; an odd size is followed by a pad byte it does not count. A text is
// taken up to its first NUL. The number is always there, so the chunk is never
// empty.
std::vector<uint8_t> infoListChunk(const TrackTags& tags);

// What follows a track's audio of audioBytes bytes when it carries tags: a
// pad byte when audioBytes is odd (a chunk starts on an even offset; the data
// chunk's size stays audioBytes), then infoListChunk.
std::vector<uint8_t> wavTrailer(const TrackTags& tags, int64_t audioBytes);

} // namespace qs
