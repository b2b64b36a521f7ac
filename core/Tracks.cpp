/*
 * Keeps the per-second break flags and offsets in the document and derives from them the break
 * list and track table shown in the tracks grid. Row r of the seconds grid is second r - 1;
 * toggleBreak, TrackBar2Change and Button5Click act only on a listed second. Every break change
 * ends in rebuildTracks, whose break list of 0, the breaks and the duration the lookup helpers
 * then search.
 */
#include "core/Tracks.h"

#include "core/Messages.h"
#include "core/Texts.h"
#include "export/TrackNaming.h"

#include <cassert>
#include <string>

namespace qs {

namespace {

// The last listed second, -1 before any load.
int32_t lastListed(const Document& doc)
{
    // secondRowCount is n + 2 for seconds 0..n (the heading row plus n + 1 rows), so this gives n.
    return doc.secondRowCount - 2;
}

bool isListed(const Document& doc, int second)
{
    return second >= 0 && second <= lastListed(doc);
}

} // namespace

int selectedSecond(const Session& s)
{
    return s.ui.currentRow(GridId::StringGrid1) - 1;
}

void toggleBreak(Session& s)
{
    Document& doc = s.doc;
    const int second = selectedSecond(s);
    if (!isListed(doc, second))
        return;
    // Every recording already starts its first track on second 0; a break there
    // would count a track the break list cannot hold.
    if (second == 0) {
        s.ui.showMessage(msg::kBreakOnFirstSecond, msg::kBreakTitle, MessageIcon::Information);
        return;
    }
    SecondEntry& entry = doc.secondTable[static_cast<size_t>(second)];
    // noBreak 1 means no break here: set one, within kMaxBreaks, or remove the one there.
    if (entry.noBreak == 1) {
        if (doc.breakCount >= kMaxBreaks) {
            s.ui.showMessage(msg::kTooManyBreaks, msg::kBreakTitle, MessageIcon::Information);
            return;
        }
        entry.noBreak = 0;
        ++doc.breakCount;
        s.ui.setCell(GridId::StringGrid1, 3, second + 1, "B");
    } else {
        entry.noBreak = 1;
        --doc.breakCount;
        s.ui.setCell(GridId::StringGrid1, 3, second + 1, "");
    }
    s.ui.setLabelText(LabelId::Label5, std::to_string(doc.breakCount));
    rebuildTracks(s);
}

void Button10Click(Session& s) { toggleBreak(s); }
void ee1Click(Session& s) { toggleBreak(s); }

void rebuildTracks(Session& s)
{
    Document& doc = s.doc;
    Surface& ui = s.ui;
    ui.setEnabled(ControlId::Button3, doc.breakCount > 0);
    // Room for the heading and breakCount + 1 tracks, never under 9 rows: 3 breaks give 9, 10
    // breaks give 12.
    ui.setRowCount(GridId::StringGrid2, doc.breakCount < 7 ? 9 : doc.breakCount + 2);

    int entries = 0;
    // E.g. a duration of 95.4 s with breaks at 30 and 60 gives the list 0, 30, 60, 95.4 and three
    // tracks.
    doc.breakList[static_cast<size_t>(entries++)] = 0.0;
    const int32_t n = lastListed(doc);
    for (int32_t i = 1; i <= n && entries <= kMaxBreaks; ++i)
        if (doc.secondTable[static_cast<size_t>(i)].noBreak == 0)
            doc.breakList[static_cast<size_t>(entries++)] = i;
    doc.breakList[static_cast<size_t>(entries)] = doc.waveInfo.duration;
    // The load and toggleBreak keep breakCount equal to the breaks on listed
    // seconds, so this is breakCount + 1; the list itself is what bounds it.
    assert(entries == doc.breakCount + 1);
    doc.trackCount = entries;
    for (int k = 0; k < doc.trackCount; ++k)
        doc.trackTable[static_cast<size_t>(k)] = {doc.breakList[static_cast<size_t>(k)],
                                                  doc.breakList[static_cast<size_t>(k + 1)]};

    clearTrackGrid(s);
    for (int k = 0; k < doc.trackCount; ++k) {
        const TrackSpan& span = doc.trackTable[static_cast<size_t>(k)];
        const auto startSecond = static_cast<int32_t>(span.start);
        // Truncated to whole seconds: an end of 95.4 shows as 95.
        const auto endSecond = static_cast<int32_t>(span.end);
        const int row = k + 1;
        // Empty prefix, so just the name: Track010.wav for k = 1.
        ui.setCell(GridId::StringGrid2, 0, row, trackFileName(k, ""));
        ui.setCell(GridId::StringGrid2, 1, row, timeText(startSecond));
        ui.setCell(GridId::StringGrid2, 2, row, timeText(endSecond));
        ui.setCell(GridId::StringGrid2, 3, row, timeText(endSecond - startSecond));
    }
}

void clearTrackGrid(Session& s)
{
    // Clears one row beyond the tracks as well.
    for (int r = 1; r <= s.doc.trackCount + 1; ++r)
        for (int c = 0; c < 4; ++c)
            s.ui.setCell(GridId::StringGrid2, c, r, "");
}

// Subtracts the last entry not above a, among the start and the breaks; with 0, 30, 60, 95.4, a =
// 45 gives 15.
int secondsSincePreviousBreak(const Document& doc, int a)
{
    int previous = 0;
    for (int i = 0; i <= doc.breakCount; ++i) {
        if (doc.breakList[static_cast<size_t>(i)] > a)
            break;
        previous = i;
    }
    return a - static_cast<int>(doc.breakList[static_cast<size_t>(previous)]);
}

// The first start or break after s: with 0, 30, 60, 95.4, s = 45 gives 60, and s = 70 gives 94
// from the duration.
int nextBreakSecond(const Document& doc, int s)
{
    for (int i = 0; i <= doc.breakCount; ++i)
        if (doc.breakList[static_cast<size_t>(i)] > s)
            return static_cast<int>(doc.breakList[static_cast<size_t>(i)]);
    // After the last break: the last whole second, never a row before second 0.
    const int last = static_cast<int>(doc.waveInfo.duration) - 1;
    return last < 0 ? 0 : last;
}

// The entry before the first one at or after s: s = 60 gives 30, s = 0 gives 0, and s = 70, past
// every break, gives 60.
int previousBreakSecond(const Document& doc, int s)
{
    for (int i = 0; i <= doc.breakCount; ++i)
        if (doc.breakList[static_cast<size_t>(i)] >= s)
            return i == 0 ? 0 : static_cast<int>(doc.breakList[static_cast<size_t>(i - 1)]);
    return static_cast<int>(doc.breakList[static_cast<size_t>(doc.breakCount)]);
}

int offsetOf(const Document& doc, int second)
{
    return second >= 0 && second < kSecondCapacity ? doc.secondTable[static_cast<size_t>(second)].offsetMs : 0;
}

// Stores the slider position as the selected second's offset and shows it in column 2.
void TrackBar2Change(Session& s)
{
    const int second = selectedSecond(s);
    if (!isListed(s.doc, second))
        return;
    const int position = s.ui.sliderPosition(SliderId::TrackBar2);
    s.doc.secondTable[static_cast<size_t>(second)].offsetMs = position;
    s.ui.setCell(GridId::StringGrid1, 2, second + 1, std::to_string(position));
}

void Button5Click(Session& s)
{
    const int second = selectedSecond(s);
    if (!isListed(s.doc, second))
        return;
    s.doc.secondTable[static_cast<size_t>(second)].offsetMs = 0;
    s.ui.setCell(GridId::StringGrid1, 2, second + 1, "0");
    s.ui.setSliderPosition(SliderId::TrackBar2, 0);
}

} // namespace qs
