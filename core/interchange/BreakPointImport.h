#pragma once
// Break points from a file: a cue sheet, a label file or a list of times,
// told apart by their content, read into times (CueSheet.h, LabelFile.h,
// TimeList.h) and placed on the recording's seconds the way the finder's cuts
// are (cutToBreak). The import then either replaces the document's break
// points (applyImport) or adds to them (addImport). It promises: every time it
// accepts lies inside the recording and becomes exactly one break point (or
// the first track's start); every refusal names its line; nothing changes
// the document before everything has been checked.

#include "core/document/BreakPoints.h"
#include "core/document/Document.h"
#include "core/text/AlbumTexts.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs {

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
    // The file a cue sheet's FILE names (the one its tracks were taken
    // from), without its folders; empty for the other formats.
    std::string cueFile;
    // The disc's texts above, with trackTexts() as the tracks'.
    AlbumTexts albumTexts() const;
};

// Reads break points from text, its format told by its content: a cue sheet
// when a line starts with FILE, TRACK or INDEX; a label file when the first
// line that is not blank and does not start with '\' holds two numbers before
// a tab; otherwise a list of times. Everywhere: a UTF-8 byte-order mark, CRLF
// or CR line ends and blank lines.
//
// Each time t is placed by cutToBreak: a break point on second round(t) with
// offset round((t - second) x 1000) ms. A time on second 0 (under half a
// second, or the first time at half a second) is the first track's start: no
// break, second 0's offset. A cut half a second before a second that cannot
// take it (one past the recording's last, or one a later time takes) goes on
// the second before at +500 ms: the same cut (for a cue sheet, the same within
// its 1/75 s grid). Refused, with the line: a line that does not parse; a
// time at or past the recording's end (quoted as written, with the end), or
// after the last cut its last second can make; times that do not rise, share
// a second, or cut where the time before does or on the end itself (a track
// would be empty); more than kMaxBreaks break points. No time is placed before
// it is known to lie inside the recording, so none wraps the seconds' int.
BreakPointImport importBreakPoints(std::string_view text, const Document& doc);

// Makes the imported times the document's break points: every break point
// goes first, with its offset (clearBreakPoints), second 0's
// offset becomes the first track's start (0 unless a time lies on second 0),
// then each time's break point and offset are set. Returns the number of
// break points set.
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
// elsewhere, more than kMaxBreaks break points in all, cuts that would leave
// a track empty (CutPlan::refusal, naming the two cuts).
//
// texts follow their tracks: each track keeps the text of the track that
// started on the same cut before, unless the file gives the track one of
// its own; the album's fields are taken as takeAlbumFields takes them.
ImportAdded addImport(Document& doc, const BreakPointImport& imported, AlbumTexts& texts);

} // namespace qs
