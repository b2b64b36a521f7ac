// What the user does in the waveform panel: a click selects a second, a
// double click sets a break, a drag or a key moves the cut, "Play around the
// cut" plays it. Each goes through the session's operations, refused where
// the window's own control would be.

#include "ui/WaveformPanel.h"

#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "session/BreakControls.h"
#include "session/SecondSelection.h"
#include "ui/CutEditor.h"
#include "ui/TForm1.h"

#include <QPushButton>

#include <cmath>
#include <exception>

namespace qs::ui {

void WaveformPanel::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        window_.showMessage(e.what(), "Quillstone", MessageIcon::Warning);
    } catch (...) {
        window_.showMessage("Unknown exception", "Quillstone", MessageIcon::Warning);
    }
}

void WaveformPanel::selectSecond(int second)
{
    // Only where a click on the grid's row could be made.
    if (!recordingLoaded() || !isListed(window_.session().doc, second) || !window_.isEnabled(ControlId::StringGrid1))
        return;
    heldCut_ = -1;
    // A click on the current row is a selection too: it runs (and restarts
    // a running playback) as for any other row.
    guarded([this, second] { qs::selectSecond(window_.session(), second); });
    followSelection();
}

void WaveformPanel::breakAtSecond(int second)
{
    // As "Break" itself: nothing while it is off.
    if (!window_.isEnabled(ControlId::Button10) || !window_.isEnabled(ControlId::Form1))
        return;
    selectSecond(second);
    if (selectedSecond() == second)
        guarded([this] { toggleBreak(window_.session()); });
}

void WaveformPanel::setOffset(int ms)
{
    updateEditable();
    if (!editor_->editable())
        return;
    guarded([this, ms] { qs::setOffset(window_.session(), selectedSecond(), ms); });
}

void WaveformPanel::moveCut(int from, int to, int ms)
{
    updateEditable();
    if (!editor_->editable() || from != selectedSecond())
        return;
    guarded([&] { moveBreak(window_.session(), from, to, ms); });
}

void WaveformPanel::playAroundCut()
{
    // As "Play": only while it could be pressed.
    if (!recordingLoaded() || !window_.Button1->isEnabled() || editor_->second() < 0)
        return;
    const Document& doc = window_.session().doc;
    const int cut = editor_->second();
    int cutMs = cutPointMs(doc, cut);
    // No cut on the second, a proposed one in its reach: that is the one to hear.
    if (!hasBreakAt(doc, cut))
        for (const double t : proposal_)
            if (cutToBreak(t).second == cut)
                cutMs = static_cast<int>(std::lround(t * 1000.0));
    // The controller plays from the cut point of the selected second, so the
    // lead-in is that of the nearest second about 2 s before: within half a
    // second (at most a second with offsets on both) of 2 s.
    const int lead = wave::leadInSecond(doc, cut, cutMs);
    const int64_t endMs = cutMs + 2000;
    heldCut_ = cut;
    startingHeld_ = true;
    guarded([&] {
        qs::selectSecond(window_.session(), lead);
        // Past the end of the audio the play would be refused: to the end then.
        window_.controller().startPlayback(endMs < audioMs(doc.waveInfo) ? static_cast<int>(endMs) : 0);
    });
    startingHeld_ = false;
    followPlayback();
}

} // namespace qs::ui
