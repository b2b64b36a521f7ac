/*
 * Turns a chosen second into what the window shows. A grid click, selectSecond and the P/N buttons
 * all end in showSelectedSecond, which sets the offset slider, runs the playback's restart step
 * (or stops the timer when none is installed), updates both time labels and announces the
 * selection.
 */
#include "session/SecondSelection.h"

#include "core/text/TimeTexts.h"
#include "session/BreakControls.h"

namespace qs {

void showSelectedSecond(Session& s, int second)
{
    s.ui.setSliderPosition(SliderId::TrackBar2, offsetOf(s.doc, second));
    if (s.restartStep)
        s.restartStep();
    else
        s.ui.setTimerEnabled(false);
    s.ui.setLabelText(LabelId::Label6, timeText(secondsSincePreviousBreak(s.doc, second)));
    s.ui.setLabelText(LabelId::Label12, timeText(second));
    s.announce(Change::Selection);
}

void StringGrid1Click(Session& s)
{
    // The heading row selects no second.
    if (s.ui.currentRow(GridId::StringGrid1) < 1)
        return;
    showSelectedSecond(s, selectedSecond(s));
}

void selectSecond(Session& s, int second)
{
    // Row is second + 1 because grid row 0 is the heading.
    s.ui.setCurrentRow(GridId::StringGrid1, second + 1);
    showSelectedSecond(s, second);
}

void Button7Click(Session& s) { selectSecond(s, previousBreakSecond(s.doc, selectedSecond(s))); }
void Button8Click(Session& s) { selectSecond(s, nextBreakSecond(s.doc, selectedSecond(s))); }

} // namespace qs
