/*
 * Sets up the main window's sliders, timer, grid sizes and headings, then disables every control
 * in AllDisabledSet.
 */
#include "session/FormCreate.h"

#include "core/document/RowTexts.h"
#include "session/EnableSets.h"
#include "session/SecondSelection.h"

namespace qs {

void FormCreate(Session& s)
{
    Surface& ui = s.ui;
    ui.setLabelVisible(LabelId::Label8, false);
    ui.setSliderRange(SliderId::TrackBar1, kZeroLevelMin, kZeroLevelMax, 20);
    ui.setSliderPosition(SliderId::TrackBar1, kZeroLevelDefault);
    ui.setLabelText(LabelId::Label2, std::to_string(ui.sliderPosition(SliderId::TrackBar1)));
    // The document's zero level is read back from the slider, so both hold the same value after
    // any adjustment by the slider's range.
    s.doc.zeroLevel = ui.sliderPosition(SliderId::TrackBar1);
    ui.setSliderRange(SliderId::TrackBar2, kMinOffsetMs, kMaxOffsetMs, 10);
    ui.setTimerEnabled(false);

    const GridRow secondHeads = secondHeadings();
    const GridRow trackHeads = trackHeadings();
    // Each grid starts with 100 rows; rebuildTracks later resizes the track grid.
    ui.setRowCount(GridId::StringGrid1, 100);
    ui.setRowCount(GridId::StringGrid2, 100);
    for (int c = 0; c < kGridColumns; ++c) {
        ui.setCell(GridId::StringGrid1, c, 0, secondHeads[static_cast<size_t>(c)]);
        ui.setCell(GridId::StringGrid2, c, 0, trackHeads[static_cast<size_t>(c)]);
    }
    // Disabling comes last, after all the controls have been set up.
    applyEnableSet(ui, EnableSetId::AllDisabledSet);
}

} // namespace qs
