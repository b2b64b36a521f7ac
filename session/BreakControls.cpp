/*
 * Handlers for break points and offsets on the seconds grid (StringGrid1) and for the track grid
 * (StringGrid2) those cuts produce. Each handler refuses while the session is busy, records an
 * undo step before changing the document, then redraws only the cells it touched and announces the
 * change. rebuildTracks is the shared last step after any break change: it lets the texts follow
 * the cuts, then refills the track grid from the document. The selected second is always derived
 * from the seconds grid's current row.
 */
#include "session/BreakControls.h"

#include "core/document/RowTexts.h"
#include "core/text/MessageTexts.h"
#include "session/GenerateFiles.h"
#include "session/SecondSelection.h"
#include "session/TrackTexts.h"
#include "session/Undo.h"

#include <string>

namespace qs {

int selectedSecond(const Session& s)
{
    // Row 0 holds the headings, so row 1 is second 0; for example, row 5 gives second 4.
    return s.ui.currentRow(GridId::StringGrid1) - 1;
}

void toggleBreak(Session& s)
{
    if (s.refuseWhileBusy())
        return;
    const int second = selectedSecond(s);
    // The label is chosen before the toggle, while the break point is still present or absent, so
    // the undo step names what the click does.
    recordEdit(s, hasBreakAt(s.doc, second) ? edit::kRemoveBreak : edit::kSetBreak);
    const BreakEdit result = toggleBreakAt(s.doc, second);
    // A refused toggle shows its reason and leaves the grid, count and tracks as they were.
    if (const char* refusal = breakRefusalText(result)) {
        s.ui.showMessage(refusal, msg::kBreakTitle, MessageIcon::Information);
        return;
    }
    // Only a set or a removal changes anything visible; any other result returns without drawing.
    if (result != BreakEdit::Set && result != BreakEdit::Removed)
        return;
    // Column 3 is the "B" cell, at row second + 1.
    s.ui.setCell(GridId::StringGrid1, 3, second + 1, result == BreakEdit::Set ? "B" : "");
    s.ui.setLabelText(LabelId::Label5, std::to_string(s.doc.breakCount));
    rebuildTracks(s);
    s.announce(Change::Breaks);
}

void Button10Click(Session& s) { toggleBreak(s); }
void ee1Click(Session& s) { toggleBreak(s); }

void rebuildTracks(Session& s)
{
    Document& doc = s.doc;
    Surface& ui = s.ui;
    // The texts follow the cuts before the names are read, so the File Name column shows the moved
    // texts; Texts is announced only after the grid is refilled.
    const bool textsMoved = followCuts(s);
    ui.setEnabled(ControlId::Button3, doc.breakCount > 0);
    // At least 9 rows are kept; from 7 break points on, it is breakCount + 2 (for example, 10
    // break points give 12 rows).
    ui.setRowCount(GridId::StringGrid2, doc.breakCount < 7 ? 9 : doc.breakCount + 2);
    clearTrackGrid(s);
    const std::vector<std::string> names = plannedTrackNames(s, s.trackFiles);
    for (int k = 0; k < doc.trackCount; ++k) {
        GridRow cells = trackRow(doc, k);
        // The planned names replace the row's first cell only when there is exactly one per track;
        // otherwise trackRow's own first cell stays.
        if (names.size() == static_cast<size_t>(doc.trackCount))
            cells[0] = names[static_cast<size_t>(k)];
        for (int c = 0; c < kGridColumns; ++c)
            ui.setCell(GridId::StringGrid2, c, k + 1, cells[static_cast<size_t>(c)]);
    }
    if (textsMoved)
        s.announce(Change::Texts);
}

void redrawTrackNames(Session& s)
{
    const std::vector<std::string> names = plannedTrackNames(s, s.trackFiles);
    // When the planned names do not match the track count, the column is left as it is.
    if (names.size() != static_cast<size_t>(s.doc.trackCount))
        return;
    for (size_t k = 0; k < names.size(); ++k)
        if (s.ui.cell(GridId::StringGrid2, 0, static_cast<int>(k) + 1) != names[k])
            s.ui.setCell(GridId::StringGrid2, 0, static_cast<int>(k) + 1, names[k]);
}

void clearTrackGrid(Session& s)
{
    // Every row the grid has, not the tracks counted now: an undo, a new
    // recording or an applied proposal can take many tracks away at once.
    const int rows = s.ui.rowCount(GridId::StringGrid2);
    // Starts at row 1 so the headings in row 0 stay.
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            s.ui.setCell(GridId::StringGrid2, c, r, "");
}

void redrawBreakPoints(Session& s)
{
    const Document& doc = s.doc;
    const int last = lastListed(doc);
    for (int second = 0; second <= last; ++second) {
        const GridRow row = secondRow(doc, second);
        s.ui.setCell(GridId::StringGrid1, 2, second + 1, row[2]);
        s.ui.setCell(GridId::StringGrid1, 3, second + 1, row[3]);
    }
    s.ui.setLabelText(LabelId::Label5, std::to_string(doc.breakCount));
    rebuildTracks(s);
    // The slider is moved to the selected second's offset, since the new cuts may have changed it.
    s.ui.setSliderPosition(SliderId::TrackBar2, offsetOf(doc, selectedSecond(s)));
    s.announce(Change::Breaks);
}

namespace {

void showOffset(Session& s, int second, int ms)
{
    if (!setOffsetAt(s.doc, second, ms))
        return;
    // The cell and slider show the offset the document now holds, which is kept within -500..500,
    // not the ms that was asked for.
    const int held = offsetOf(s.doc, second);
    s.ui.setCell(GridId::StringGrid1, 2, second + 1, std::to_string(held));
    if (second == selectedSecond(s))
        s.ui.setSliderPosition(SliderId::TrackBar2, held);
    followCuts(s);
    s.announce(Change::Breaks);
}

} // namespace

void setOffset(Session& s, int second, int ms)
{
    if (s.refuseWhileBusy())
        return;
    // The second is passed so that successive moves of the same second's offset join one undo
    // step.
    recordOffsetMove(s, second);
    showOffset(s, second, ms);
}

void nudgeOffset(Session& s, int ms)
{
    const int second = selectedSecond(s);
    setOffset(s, second, offsetOf(s.doc, second) + ms);
}

bool moveBreak(Session& s, int from, int to, int ms)
{
    if (s.refuseWhileBusy())
        return false;
    Document& doc = s.doc;
    // Second 0 is refused as a target, as are any unlisted second and any second that already has
    // a break point.
    if (from == to || !hasBreakAt(doc, from) || to == 0 || !isListed(doc, to) || hasBreakAt(doc, to))
        return false;
    recordEdit(s, edit::kMoveBreak);
    // The old second's break point and offset are cleared before the new one is set, so the edit
    // moves the cut without copying it.
    setBreakAt(doc, from, false);
    setOffsetAt(doc, from, 0);
    setBreakAt(doc, to, true);
    setOffsetAt(doc, to, ms);
    for (const int second : {from, to}) {
        const GridRow row = secondRow(doc, second);
        s.ui.setCell(GridId::StringGrid1, 2, second + 1, row[2]);
        s.ui.setCell(GridId::StringGrid1, 3, second + 1, row[3]);
    }
    rebuildTracks(s);
    s.announce(Change::Breaks);
    // The selection moves only after the redraw and the announcement, so selecting reads the
    // updated document.
    selectSecond(s, to);
    return true;
}

void TrackBar2Change(Session& s)
{
    if (s.refuseWhileBusy())
        return;
    const int second = selectedSecond(s);
    const int position = s.ui.sliderPosition(SliderId::TrackBar2);
    recordOffsetMove(s, second);
    // The slider already stands where the user put it.
    if (setOffsetAt(s.doc, second, position)) {
        s.ui.setCell(GridId::StringGrid1, 2, second + 1, std::to_string(offsetOf(s.doc, second)));
        followCuts(s);
        s.announce(Change::Breaks);
    }
}

void Button5Click(Session& s)
{
    if (s.refuseWhileBusy())
        return;
    // The step is recorded here under its own label, because showOffset does not record anything.
    recordEdit(s, edit::kClearOffset);
    showOffset(s, selectedSecond(s), 0);
}

} // namespace qs
