#include "session/OpenReload.h"

#include "core/document/FileDetails.h"
#include "core/document/Recording.h"
#include "core/document/RowTexts.h"
#include "core/text/MessageTexts.h"
#include "core/text/Paths.h"
#include "session/BreakControls.h"
#include "session/BusyScope.h"
#include "session/EnableSets.h"
#include "session/ImportExport.h"

#include <array>
#include <chrono>

namespace qs {

namespace {

void clearSecondGrid(Session& s)
{
    const int rows = s.ui.rowCount(GridId::StringGrid1);
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            s.ui.setCell(GridId::StringGrid1, c, r, "");
}

void fillSecondGrid(Session& s)
{
    const int32_t rows = s.doc.secondRowCount;
    s.ui.setRowCount(GridId::StringGrid1, rows);
    clearSecondGrid(s);
    for (int32_t j = 0; j + 1 < rows; ++j) {
        const GridRow cells = secondRow(s.doc, j);
        for (int c = 0; c < kGridColumns; ++c)
            s.ui.setCell(GridId::StringGrid1, c, j + 1, cells[static_cast<size_t>(c)]);
    }
}

} // namespace

namespace {

// What an Open changes before it knows whether the file loads: put back
// whole when it is refused, so that the recording on screen stays the loaded
// one in every respect (or the window stays as at start-up).
struct OpenUndo {
    explicit OpenUndo(const Session& s)
        : sourcePath(s.doc.sourcePath), sourceFolder(s.doc.sourceFolder), outputFolder(s.ui.outputFolder()),
          label15(s.ui.labelText(LabelId::Label15)), keepBreaks(s.doc.keepBreaksOnLoad)
    {
        for (int i = 0; i < kControlCount; ++i)
            enabled[static_cast<size_t>(i)] = s.ui.isEnabled(static_cast<ControlId>(i));
    }
    void restore(Session& s) const
    {
        s.doc.sourcePath = sourcePath;
        s.doc.sourceFolder = sourceFolder;
        s.doc.keepBreaksOnLoad = keepBreaks;
        s.ui.presetOutputFolder(outputFolder);
        s.ui.setLabelText(LabelId::Label15, label15);
        for (int i = 0; i < kControlCount; ++i)
            if (static_cast<ControlId>(i) != ControlId::Form1)
                s.ui.setEnabled(static_cast<ControlId>(i), enabled[static_cast<size_t>(i)]);
    }

    std::string sourcePath, sourceFolder, outputFolder, label15;
    int32_t keepBreaks;
    std::array<bool, kControlCount> enabled{};
};

} // namespace

bool Open1Click(Session& s)
{
    if (s.loading || s.generating)
        return false;
    // Before the open dialog: whatever is chosen, the break points on screen
    // are saved or let go first, or the Open does not happen at all.
    if (!mayLeaveRecording(s))
        return false;
    const std::optional<std::string> path =
        s.ui.chooseOpenFile({"", s.doc.sourceFolder, {}, {{"wave", "*.wav", "wav"}}, kOpenDialogName});
    if (!path)
        return false;
    const OpenUndo undo(s);
    Document& doc = s.doc;
    doc.sourcePath = *path;
    doc.sourceFolder = folderOf(doc.sourcePath);
    s.ui.presetOutputFolder(doc.sourceFolder);
    s.ui.setLabelText(LabelId::Label15, s.ui.outputFolder());
    doc.keepBreaksOnLoad = 0;
    applyEnableSet(s.ui, EnableSetId::AllDisabledSet);
    if (!loadSourceFile(s, doc.sourcePath)) {
        undo.restore(s);
        return false;
    }
    applyEnableSet(s.ui, EnableSetId::FileLoadedSet);
    s.announce(Change::Recording);
    s.texts = {};
    markSaved(s);
    s.announce(Change::Texts);
    offerBesideCue(s);
    return true;
}

void Button4Click(Session& s)
{
    if (s.loading || s.generating)
        return;
    s.doc.keepBreaksOnLoad = 1;
    applyEnableSet(s.ui, EnableSetId::AllDisabledSet);
    loadSourceFile(s, s.doc.sourcePath);
    applyEnableSet(s.ui, EnableSetId::FileLoadedSet);
    // Announced whatever the load found: the file itself may have changed.
    s.announce(Change::Recording);
}

bool loadSourceFile(Session& s, const std::string& path)
{
    const BusyScope busy(s, &Session::loading);
    Surface& ui = s.ui;
    ui.setLabelVisible(LabelId::Label8, true);
    ui.setLabelText(LabelId::Label8, "Loading...");

    // What the header's acceptance draws, put back if the pass then fails.
    const std::string detailsBefore = ui.labelText(LabelId::Label9);
    const std::string breaksBefore = ui.labelText(LabelId::Label5);
    bool headerShown = false;
    LoadObserver observer;
    observer.headerAccepted = [&](const Document& loading) {
        headerShown = true;
        ui.setLabelText(LabelId::Label9, fileDetailsText(loading));
        ui.setLabelText(LabelId::Label5, std::to_string(loading.breakCount));
        ui.setProgressRange(0, static_cast<int>(loading.waveInfo.duration));
    };
    // Window messages run about every 100 ms of the pass (the first second
    // always), not once per second of audio: a cached hour is over in tens of
    // milliseconds, and pumping 3600 times would be most of its cost.
    std::chrono::steady_clock::time_point lastPump{};
    observer.seconds.before = [&ui, &lastPump](int32_t) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPump >= std::chrono::milliseconds(100)) {
            lastPump = now;
            ui.processEvents();
        }
    };
    observer.seconds.after = [&ui](int32_t second) { ui.setProgressPosition(second + 1); };
    const LoadResult result = loadRecording(s.doc, path, observer);
    if (!result.loaded()) {
        if (headerShown) {
            ui.setLabelText(LabelId::Label9, detailsBefore);
            ui.setLabelText(LabelId::Label5, breaksBefore);
            ui.setProgressPosition(0);
        }
        ui.showMessage(result.message, msg::kErrorTitle, MessageIcon::Warning);
        ui.setLabelVisible(LabelId::Label8, false);
        return false;
    }

    // A Re-load may have dropped breaks beyond the file's new end.
    ui.setLabelText(LabelId::Label5, std::to_string(s.doc.breakCount));
    fillSecondGrid(s);
    ui.setProgressPosition(0);

    applyEnableSet(ui, EnableSetId::LoadSucceededSet);
    ui.setTimerEnabled(false);
    ui.setLabelVisible(LabelId::Label8, false);
    clearTrackGrid(s);
    rebuildTracks(s);
    // Read to the end of the file although its header said otherwise: said
    // once, after the recording is on screen.
    const WaveInfo& info = s.doc.waveInfo;
    if (info.sizeBeyondHeader)
        ui.showMessage(msg::sizeBeyondHeader(path, info.dataSize, info.audioBytes), msg::kSizeBeyondHeaderTitle,
                       MessageIcon::Information);
    return true;
}

void TrackBar1Change(Session& s)
{
    const int position = s.ui.sliderPosition(SliderId::TrackBar1);
    s.ui.setLabelText(LabelId::Label2, std::to_string(position));
    s.doc.zeroLevel = position;
}

} // namespace qs
