#include "core/StartUp.h"

#include "core/EnableSets.h"
#include "core/Selection.h"
#include "core/Silence.h"
#include "core/Tracks.h"

namespace qs {

void FormCreate(Session& s)
{
    Surface& ui = s.ui;
    ui.setLabelVisible(LabelId::Label8, false);
    ui.setSliderRange(SliderId::TrackBar1, 0, 2000, 20);
    ui.setSliderPosition(SliderId::TrackBar1, 200);
    ui.setLabelText(LabelId::Label2, std::to_string(ui.sliderPosition(SliderId::TrackBar1)));
    s.doc.zeroLevel = ui.sliderPosition(SliderId::TrackBar1);
    ui.setSliderRange(SliderId::TrackBar2, -500, 500, 10);
    ui.setTimerEnabled(false);

    const char* secondHeadings[] = {"Position", "S", "Offset", "B"};
    const char* trackHeadings[] = {"File Name", "Start", "End", "Length"};
    ui.setRowCount(GridId::StringGrid1, 100);
    ui.setRowCount(GridId::StringGrid2, 100);
    for (int c = 0; c < 4; ++c) {
        ui.setCell(GridId::StringGrid1, c, 0, secondHeadings[c]);
        ui.setCell(GridId::StringGrid2, c, 0, trackHeadings[c]);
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
    ui.onSliderChanged = [&s](SliderId id) { sliderChange(s, id); };
    ui.onGrid1Click = [&s] { StringGrid1Click(s); };
}

} // namespace qs
