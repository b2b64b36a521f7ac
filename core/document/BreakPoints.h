#pragma once
// Break points and offsets as operations on the document, and the break list
// and track table derived from them. These operations, with the load
// (commitRecording, which settles the marks a file keeps and then derives),
// are the one writer of the marks: secondTable's noBreak and breakCount, and
// the breakList, trackTable and trackCount derived from them. After every
// one of them the derived forms are current, so whatever reads them (the
// cut plan, the track grid, "P" and "N", the cue sheet) needs no step
// before, and no caller rebuilds them. The session's textStarts, EditState
// and BreakSnapshot are copies taken at a moment to compare against later,
// never kept current. No window here: each
// edit returns what happened, and the front end draws it or shows the refusal.

#include "core/document/Document.h"

#include <cstdint>
#include <vector>

namespace qs {

// A cut at t seconds as the break points see it: the nearest whole second
// and the offset from it in milliseconds (-500..500).
struct BreakAt {
    int second = 0;
    int offsetMs = 0;
};
BreakAt cutToBreak(double t);

// The last listed second, -1 before any load.
int32_t lastListed(const Document& doc);
bool isListed(const Document& doc, int second);

enum class BreakEdit {
    Set,         // the second now carries a break point
    Removed,     // the second's break point is gone
    Unchanged,   // it was already as asked
    NotListed,   // the recording does not list that second
    FirstSecond, // refused: the first track always starts on second 0
    TooMany,     // refused: the break list is full
};

// Sets (on) or removes (!on) the break point on a listed second and keeps
// breakCount, the break list and the track table with it.
BreakEdit setBreakAt(Document& doc, int second, bool on);
// Removes every break point, and with it its second's offset; second 0's
// offset (where the first track starts) stays.
void clearBreakPoints(Document& doc);
// Sets the break point where there is none, removes it where there is one.
BreakEdit toggleBreakAt(Document& doc, int second);
bool hasBreakAt(const Document& doc, int second);
// The box text of a refusal; nullptr for every other result.
const char* breakRefusalText(BreakEdit result);

// The offset of a listed second, -500..500 ms (held there). False, and
// nothing changed, for a second the recording does not list.
bool setOffsetAt(Document& doc, int second, int ms);
// The offset of a second, 0 for a second outside the table.
int offsetOf(const Document& doc, int second);

// Makes each cut at times[i] seconds (placed by cutToBreak) a break point
// with its offset; a cut whose break would land on second 0 or on a second
// the recording does not list is dropped. With replace, every other break
// point goes first (clearBreakPoints). Returns how many seconds now carry
// one of the cuts.
int applyCuts(Document& doc, const std::vector<double>& times, bool replace);

// A listed second that carries a break point or an offset.
struct SecondMark {
    int second = 0;
    int offsetMs = 0;
    bool breakPoint = false;
    bool operator==(const SecondMark&) const = default;
};
// The listed seconds' marks, every one that has a break point or an offset.
std::vector<SecondMark> secondMarks(const Document& doc);
// Every listed second exactly as marks has it (none: no break, no offset);
// marks on seconds the recording does not list, and a break on second 0, are
// passed over.
void restoreMarks(Document& doc, const std::vector<SecondMark>& marks);

// The break list, track table and trackCount from the break points of the
// listed seconds: track k runs from breakList[k] to breakList[k + 1]. The
// operations above call it or keep the same forms themselves; a caller needs
// it only where it writes secondTable's marks by hand (a benchmark's or a
// test's made-up document).
void rebuildTrackTable(Document& doc);

// The searches over the break list, as "P", "N" and the labels use them.
int secondsSincePreviousBreak(const Document& doc, int a);
int nextBreakSecond(const Document& doc, int s);
int previousBreakSecond(const Document& doc, int s);

} // namespace qs
