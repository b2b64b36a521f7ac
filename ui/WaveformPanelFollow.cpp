// The waveform panel following the session: the selection, the playback
// line, the break points and offsets, and whether the cut may be moved now.

#include "ui/WaveformPanel.h"

#include "core/document/BreakPoints.h"
#include "session/SecondSelection.h"
#include "ui/CutEditor.h"
#include "ui/TForm1.h"
#include "ui/WaveformOverview.h"

#include <QPushButton>

#include <algorithm>

namespace qs::ui {

int WaveformPanel::selectedSecond() const
{
    return recordingLoaded() ? window_.currentRow(GridId::StringGrid1) - 1 : -1;
}

void WaveformPanel::followSelection()
{
    const int second = selectedSecond();
    overview_->setSelectedSecond(second);
    if (!recordingLoaded())
        return;
    editor_->showSecond(heldCut_ >= 0 ? heldCut_ : std::max(second, 0));
    updateEditable();
}

void WaveformPanel::updateEditable()
{
    const Session& s = window_.session();
    if (!recordingLoaded()) {
        editor_->setEditable(false);
        playAround_->setEnabled(false);
        return;
    }
    playAround_->setEnabled(window_.Button1->isEnabled());
    if (s.doc.playing == 1)
        editor_->setEditable(false, tr("playing"));
    else if (!window_.isEnabled(ControlId::TrackBar2))
        editor_->setEditable(false, tr("the offset cannot be changed now"));
    else if (editor_->second() != selectedSecond())
        editor_->setEditable(false, tr("select its second to move it"));
    else
        editor_->setEditable(true);
}

void WaveformPanel::followPlayback()
{
    const Session& s = window_.session();
    if (s.doc.playing == 1) {
        if (s.playbackMs != playMs_) {
            playMs_ = s.playbackMs;
            playSince_.start();
        }
        // The device is asked twice a second: in between, the line runs on
        // at the playing speed, never past the next whole second it may say.
        const double within = std::min(playSince_.isValid() ? playSince_.elapsed() / 1000.0 : 0.0, 0.999);
        overview_->setPlayhead(playMs_ >= 0 ? playMs_ / 1000 + within : -1.0);
        if (!animate_.isActive())
            animate_.start();
    } else {
        overview_->setPlayhead(-1.0);
        playMs_ = -1;
        animate_.stop();
        // "Play around the cut" ended: its cut is selected again.
        if (heldCut_ >= 0 && !startingHeld_) {
            const int cut = heldCut_;
            heldCut_ = -1;
            if (recordingLoaded() && isListed(s.doc, cut) && window_.currentRow(GridId::StringGrid1) != cut + 1)
                guarded([this, cut] { qs::selectSecond(window_.session(), cut); });
        }
    }
    followSelection();
}

void WaveformPanel::documentChanged()
{
    overview_->breaksChanged();
    editor_->documentChanged();
    updateEditable();
}

void WaveformPanel::changed(Change change)
{
    // Hidden, the panel only notes a new recording; it looks at the rest when shown.
    if (window_.session().loading || (!shown_ && change != Change::Recording))
        return;
    switch (change) {
    case Change::Recording:
        checkLoad(true);
        // A Re-load at another zero level finds other silent seconds in the same file.
        overview_->silenceChanged();
        documentChanged();
        break;
    case Change::Breaks: documentChanged(); break;
    case Change::Texts: updateEditable(); break;
    case Change::Selection:
        // A selection ends the hold of "Play around the cut", unless it is
        // the one that starts it; the playback's own row moves are no selection.
        if (!startingHeld_)
            heldCut_ = -1;
        followSelection();
        // Selected elsewhere (the grid, Find Tracks' list): the overview
        // brings it into view.
        if (selectedSecond() >= 0)
            overview_->reveal(selectedSecond() + 0.5);
        break;
    case Change::Playback: followPlayback(); break;
    }
}

void WaveformPanel::refresh()
{
    if (!shown_ || window_.session().loading)
        return;
    checkLoad(false);
    followPlayback();
    documentChanged();
}

} // namespace qs::ui
