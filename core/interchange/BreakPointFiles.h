#pragma once
// Break points as files other programs write and read: a cue sheet (burners,
// players, shnsplit), a label file (Audacity's "start<TAB>end<TAB>label") and
// a plain list of times, one a line. The exports are made from the cut plan,
// so they name the very cuts a split makes; an import gives times that become
// break points and offsets the way the finder's cuts do (cutToBreak).
//
// Nothing here touches a window or a file: texts in, texts out.

#include "core/document/BreakPoints.h"
#include "core/document/Document.h"
#include "core/text/AlbumTexts.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs {

// A cue sheet counts time in CD frames, 75 a second, and numbers tracks with
// two digits.
inline constexpr int kCueFramesPerSecond = 75;
inline constexpr int kCueMaxTracks = 99;

struct CueSheetText {
    std::string text;    // the cue sheet; empty when refused
    std::string refusal; // why there is none: more tracks than a cue sheet numbers
    bool ok() const { return refusal.empty(); }
};

// "mm:ss:ff" of a frame of the recording at rate frames a second: the nearest
// CD frame, round(frame x 75 / rate), halves up. The minutes have at least two
// digits and are written in full beyond 99.
std::string cueTime(int64_t frame, int64_t rate);

// The cue sheet of a document whose track table is rebuilt:
//   FILE "<the recording's file name>" WAVE
//     TRACK nn AUDIO
//       TITLE "..."      (when texts gives one for the track)
//       PERFORMER "..."  (likewise)
//       INDEX 01 mm:ss:ff
// Each INDEX is the exact frame the track's cut starts on (the cut plan's
// firstFrame) on the 1/75 s grid; track 01 is always 00:00:00, so audio a
// positive offset on second 0 leaves out of the split belongs to it here.
// texts[k] is track k's (missing entries are empty). A cue sheet cannot
// number more than 99 tracks: more are refused, with no text at all.
CueSheetText cueSheetText(const Document& doc, const std::vector<TrackText>& texts = {});
// The same with the album's texts before FILE, each when it is given:
//   REM GENRE "..."
//   REM DATE ...
//   PERFORMER "..."   (the album artist)
//   TITLE "..."       (the album)
// and album.tracks as the tracks' texts.
CueSheetText cueSheetText(const Document& doc, const AlbumTexts& album);

// The label file of a document whose track table is rebuilt: per track
// "start<TAB>end<TAB>label\n", seconds with six decimals, label = the track's
// title or "Track nn" (numbered from 01). A start is the cut in whole
// milliseconds (second x 1000 + offset, as the split's grid shows it), so the
// file reads back to the same break points and offsets at any rate; the last
// track ends at the audio's last whole frame.
std::string labelFileText(const Document& doc, const std::vector<TrackText>& texts = {});

enum class BreakPointFormat { CueSheet, LabelFile, TimeList };

// "cue sheet", "label file", "list of times".
const char* formatName(BreakPointFormat format);

struct ImportedTime {
    double time = 0.0; // seconds from the start of the recording
    int line = 0;      // the line of the file it was read from, from 1
    BreakAt at;        // where it cuts: a break point on at.second (> 0) with its
                       // offset, or on second 0 the offset the first track starts at
    TrackText text;    // of the track that starts here
};

struct BreakPointImport {
    BreakPointFormat format = BreakPointFormat::TimeList;
    // Strictly rising, each on a second of its own that the recording lists;
    // only the first may lie on second 0.
    std::vector<ImportedTime> times;
    // "line N: ..." (or, for a fault of the whole file, the fault alone); empty
    // when the whole file was read. With an error, times is empty.
    std::string error;
    bool ok() const { return error.empty(); }
    // The text of each track the times make, the first track first: the first
    // track is untitled unless a time lies on second 0.
    std::vector<TrackText> trackTexts() const;
    // What a cue sheet says of the whole disc: the TITLE and PERFORMER before
    // its first TRACK, REM DATE and REM GENRE. Empty for the other formats.
    std::string album;
    std::string albumArtist;
    std::string date;
    std::string genre;
    // The disc's texts above, with trackTexts() as the tracks'.
    AlbumTexts albumTexts() const;
};

// Reads break points from text, its format told by its content:
//  - a cue sheet, when a line starts with FILE, TRACK or INDEX: the INDEX 01
//    of each TRACK (mm:ss:ff, minutes of 1 to 4 digits), with its TITLE and
//    PERFORMER; the disc's TITLE, PERFORMER, REM DATE and REM GENRE. Other
//    REM lines are skipped, other commands ignored. With more than
//    one FILE, the tracks of the one naming the recording (doc's file name)
//    are taken; a lone FILE is taken whatever it names.
//  - a label file, when the first line that is not blank and does not start
//    with '\' holds two numbers before a tab: the start of each label, with
//    the label as its title. Lines starting with '\' (spectral selections) are
//    skipped; decimal commas are read as points.
//  - otherwise a list of times, one a line: h:mm:ss.sss, m:ss.sss or seconds,
//    optionally followed by blanks and the track's title.
// Everywhere: a UTF-8 byte-order mark, CRLF or CR line ends and blank lines.
//
// Each time t is placed by cutToBreak: a break point on second round(t) with
// offset round((t - second) x 1000) ms. A time on second 0 (under half a
// second) is the first track's start: no break, second 0's offset. A cut half
// a second before a second that cannot take it (one past the recording's
// last, or one a later time takes) goes on the second before at +500 ms: the
// same cut (for a cue sheet, the same within its 1/75 s grid). Refused, with
// the line: a line that does not parse, a time beyond the last listed second,
// times that do not rise or share a second, more than kMaxBreaks break points.
BreakPointImport importBreakPoints(std::string_view text, const Document& doc);

// Makes the imported times the document's break points: every break point
// goes first, with its offset (clearBreakPoints), second 0's
// offset becomes the first track's start (0 unless a time lies on second 0),
// then each time's break point and offset are set. The track table is not
// rebuilt. Returns the number of break points set.
int applyImport(Document& doc, const BreakPointImport& imported);

struct ImportAdded {
    int added = 0;       // break points set where there were none
    std::string refusal; // why nothing was added; empty when it was
    bool ok() const { return refusal.empty(); }
};

// Adds the imported times to the break points the document has: each time
// that is no cut there yet becomes a break point with its offset; one on
// second 0 moves the first track's start. A time that names a cut the
// document has already (for a cue sheet, within its 1/75 s grid) adds
// nothing. Refused, with nothing changed: a time on a second whose break
// point cuts elsewhere, one that moves a first track's start that was moved
// elsewhere, more than kMaxBreaks break points in all.
//
// texts follow their tracks: each track keeps the text of the track that
// started on the same cut before, unless the file gives the track one of
// its own; the album's texts the file gives fill those still empty. The
// track table is not rebuilt.
ImportAdded addImport(Document& doc, const BreakPointImport& imported, AlbumTexts& texts);

} // namespace qs
