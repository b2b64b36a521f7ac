#pragma once
// The cue sheet: written from the cut plan, so its INDEX lines name the very
// cuts a split makes (on the CD's 1/75 s grid), and read back into times for
// the import (BreakPointImport.h), with the track and disc texts it carries.
// Texts in, texts out: nothing here touches a file or a window.

#include "core/document/Document.h"
#include "core/interchange/InterchangeText.h"
#include "core/text/AlbumTexts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs {

// A cue sheet counts time in CD frames, 75 a second, and numbers tracks with
// two digits.
inline constexpr int kCueFramesPerSecond = 75;
inline constexpr int kCueMaxTracks = 99;
// A cue time is a CD frame, 1/75 s: a cut it names may lie up to 6.7 ms off
// the one it was written from.
inline constexpr int kCueSlackMs = 7;
// The remark that carries a cut's exact time beside its INDEX:
// "REM QUILLSTONE_CUT 296.580".
inline constexpr const char* kExactCutRemark = "QUILLSTONE_CUT";

struct CueSheetText {
    std::string text;    // the cue sheet; empty when refused
    std::string refusal; // why there is none: more tracks than a cue sheet numbers
    bool ok() const { return refusal.empty(); }
};

// "mm:ss:ff" of a frame of the recording at rate frames a second: the nearest
// CD frame, round(frame x 75 / rate), halves up. The minutes have at least two
// digits and are written in full beyond 99.
// The CD frame (1/75 s) an audio frame at `rate` rounds to, as an INDEX says it.
int64_t cueFrameOf(int64_t frame, int64_t rate);
std::string cueTime(int64_t frame, int64_t rate);

// The cue sheet of a document whose track table is rebuilt:
//   FILE "<the recording's file name>" WAVE
//     TRACK nn AUDIO
//       TITLE "..."      (when texts gives one for the track)
//       PERFORMER "..."  (likewise)
//       REM QUILLSTONE_CUT s.mmm  (a cut off the 1/75 s grid: its exact time)
//       INDEX 01 mm:ss:ff
// Each INDEX is the exact frame the track's cut starts on (the cut plan's
// firstFrame) on the 1/75 s grid; track 01 is always 00:00:00, so audio a
// positive offset on second 0 leaves out of the split belongs to it here.
// texts[k] is track k's (missing entries are empty). Refused, with no text
// at all: more than 99 tracks, which a cue sheet cannot number; two tracks
// that would start on the same CD frame, which it cannot tell apart; a cut
// plan that is refused (CutPlan::refusal). What it writes imports back to the
// very same cuts (the remark's), and in other programs to within half a CD
// frame (the INDEX's).
CueSheetText cueSheetText(const Document& doc, const std::vector<TrackText>& texts = {});
// The same with the album's texts before FILE, each when it is given:
//   REM GENRE "..."
//   REM DATE ...
//   PERFORMER "..."   (the album artist)
//   TITLE "..."       (the album)
// and album.tracks as the tracks' texts.
CueSheetText cueSheetText(const Document& doc, const AlbumTexts& album);

// True when a line starts with FILE, TRACK or INDEX (in any case).
bool isCueSheet(const std::vector<TextLine>& lines);

// The INDEX 01 of each TRACK (mm:ss:ff, minutes of 1 to 4 digits), with its
// TITLE and PERFORMER; the disc's TITLE, PERFORMER, REM DATE and REM GENRE.
// A track's REM QUILLSTONE_CUT is read as its exact time (TimeRead::exact);
// other REM lines are skipped, other commands ignored. With more than one
// FILE, the tracks of the one naming the recording (recordingName; then in
// another case; then with another extension) are taken; a lone FILE is taken
// whatever it names.
TimesRead readCueSheet(const std::vector<TextLine>& lines, const std::string& recordingName);

} // namespace qs
