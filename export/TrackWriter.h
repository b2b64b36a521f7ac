#pragma once
// "Generate Files": one WAV file per track into the output folder.
//
// Every track file is a 58-byte header in the source's own format followed by
// a byte range copied unchanged from the source's audio. Cuts are counted in
// whole sample frames of the source, clamped into the audio the file really
// holds, and nothing outside the audio is ever copied or invented.

#include "core/Session.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qs {

inline constexpr int kTrackHeaderSize = 58;
// The RIFF size field (byteCount + 50) must fit in 32 bits.
inline constexpr int64_t kMaxTrackBytes = int64_t{0xFFFFFFFF} - 50;

// Where the cut at boundary time t lies, in bytes from the first audio byte:
// the whole second s = t truncated toward zero, moved by that second's offset,
// in the source's own frames:
//   (s x samplesPerSec + trunc(offsetMs x samplesPerSec / 1000)) x blockAlign.
// Not clamped: it may be negative or lie past the audio.
int64_t bytePosition(const Document& doc, double t);

struct TrackRange {
    int64_t startByte = 0; // from the first audio byte
    int64_t byteCount = 0;
};

// Track k's bytes, clamped into the whole frames of the audio. The first track
// starts at the cut on second 0 (a negative offset there starts at the first
// audio byte); the last track ends at the last whole frame, whatever offset its
// second carries. With no offset on second 0 the tracks, end to end, are
// exactly the audio. Needs a rebuilt track table.
TrackRange trackRange(const Document& doc, int k);

// value as four bytes, least significant first, at out.
void writeLe32(uint32_t value, uint8_t* out);

// The 58-byte header of a track of byteCount audio bytes (at most
// kMaxTrackBytes) in the format of info: "fmt " of 18 bytes with the format tag
// (an extensible source's sub-format tag), channels, rate, blockAlign x rate,
// blockAlign and bits; "fact" with byteCount / blockAlign; then "data".
std::array<uint8_t, kTrackHeaderSize> trackHeader(const WaveInfo& info, uint32_t byteCount);

// ProgressBar1 shows, while byteCount bytes are copied, the whole percentage
// 100 - trunc(remaining / byteCount x 100) (in doubles) of the bytes still to
// copy before each byte, whenever that value changes. These are those
// changes, in order: each percentage with the count of bytes copied when it
// appears. The copy moves whole blocks and sets exactly these values.
struct ProgressStep {
    int64_t atByte = 0;
    int percent = 0;
};
std::vector<ProgressStep> progressSteps(int64_t byteCount);

// "Generate Files". Rebuilds the track table, then writes every track with the
// window's controls switched off (GeneratingSet, and "Open" too, so the track
// table and the source stay the ones being cut). Re-opens the source for each
// track and checks that it still reads as the WAV that was loaded. Refuses,
// before anything is written, an output path that is the source file itself.
// Any failure stops the generation with an "Error" message box naming the file
// and the reason, and removes the file being written; closing the window stops
// it silently, removing that file too.
void Button3Click(Session& s);

} // namespace qs
