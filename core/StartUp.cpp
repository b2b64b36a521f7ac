/*
 * Gives the window its starting state and routes slider and seconds-grid events from the in-memory
 * surface to the document handlers.
 */
#include "core/StartUp.h"

#include "core/EnableSets.h"
#include "core/GridRows.h"
#include "core/Load.h"
#include "core/Selection.h"
#include "core/Tracks.h"

namespace qs {

void FormCreate(Session& s)
{
    Surface& ui = s.ui;
    ui.setLabelVisible(LabelId::Label8, false);
    ui.setSliderRange(SliderId::TrackBar1, kZeroLevelMin, kZeroLevelMax, 20);
    ui.setSliderPosition(SliderId::TrackBar1, kZeroLevelDefault);
    ui.setLabelText(LabelId::Label2, std::to_string(ui.sliderPosition(SliderId::TrackBar1)));
    // Read back from the slider, not set from kZeroLevelDefault, so the document holds exactly the
    // position the slider reports.
    s.doc.zeroLevel = ui.sliderPosition(SliderId::TrackBar1);
    ui.setSliderRange(SliderId::TrackBar2, kMinOffsetMs, kMaxOffsetMs, 10);
    ui.setTimerEnabled(false);

    const GridRow secondHeads = secondHeadings();
    const GridRow trackHeads = trackHeadings();
    // Fixed sizes until a load sets the row counts; only the heading row is filled here.
    ui.setRowCount(GridId::StringGrid1, 100);
    ui.setRowCount(GridId::StringGrid2, 100);
    for (int c = 0; c < kGridColumns; ++c) {
        ui.setCell(GridId::StringGrid1, c, 0, secondHeads[static_cast<size_t>(c)]);
        ui.setCell(GridId::StringGrid2, c, 0, trackHeads[static_cast<size_t>(c)]);
    }
    applyEnableSet(ui, EnableSetId::AllDisabledSet);
}

void sliderChange(Session& s, SliderId id)
{
    if (id == SliderId::TrackBar1)
        TrackBar1Change(s);
    else
        TrackBar2Change(s);
}

void bindDocumentHandlers(MemorySurface& ui, Session& s)
{
    // The lambdas keep a reference to s, so s must outlive every call made through these handlers.
    ui.onSliderChanged = [&s](SliderId id) { sliderChange(s, id); };
    ui.onGrid1Click = [&s] { StringGrid1Click(s); };
}

} // namespace qs
