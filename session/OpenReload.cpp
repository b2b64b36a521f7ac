#include "session/OpenReload.h"

#include "core/document/FileDetails.h"
#include "core/document/Recording.h"
#include "core/document/RowTexts.h"
#include "core/text/MessageTexts.h"
#include "core/text/Paths.h"
#include "session/BreakControls.h"
#include "session/EnableSets.h"
#include "session/ImportExport.h"
#include "session/TrackTexts.h"
#include "session/Undo.h"

#include <array>
#include <functional>
#include <memory>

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

void Open1Click(Session& s, std::function<void(bool opened)> then)
{
    if (s.refuseWhileBusy())
        return;
    // Before the open dialog: whatever is chosen, the break points on screen
    // are saved or let go first, or the Open does not happen at all.
    if (!mayLeaveRecording(s))
        return;
    const std::optional<std::string> path =
        s.ui.chooseOpenFile({"", s.doc.sourceFolder, {}, {{"wave", "*.wav", "wav"}}, kOpenDialogName});
    if (!path)
        return;
    const OpenUndo undo(s);
    Document& doc = s.doc;
    doc.sourcePath = *path;
    doc.sourceFolder = folderOf(doc.sourcePath);
    s.ui.presetOutputFolder(doc.sourceFolder);
    s.ui.setLabelText(LabelId::Label15, s.ui.outputFolder());
    doc.keepBreaksOnLoad = 0;
    applyEnableSet(s.ui, EnableSetId::AllDisabledSet);
    loadSourceFile(s, doc.sourcePath, [&s, undo, then = std::move(then)](LoadEnd end) {
        if (end != LoadEnd::Loaded) {
            undo.restore(s);
            if (then)
                then(false);
            return;
        }
        applyEnableSet(s.ui, EnableSetId::FileLoadedSet);
        s.announce(Change::Recording);
        s.texts = {};
        s.sleeve = {};
        layTexts(s);
        redrawTrackNames(s);
        markSaved(s);
        s.announce(Change::Texts);
        offerBesideCue(s);
        startHistory(s);
        if (then)
            then(true);
    });
}

void Button4Click(Session& s, std::function<void()> then)
{
    if (s.refuseWhileBusy())
        return;
    const OpenUndo undo(s);
    s.doc.keepBreaksOnLoad = 1;
    applyEnableSet(s.ui, EnableSetId::AllDisabledSet);
    loadSourceFile(s, s.doc.sourcePath, [&s, undo, then = std::move(then)](LoadEnd end) {
        // A cancelled Re-load leaves everything as it was, the edits to undo too.
        if (end == LoadEnd::Cancelled) {
            undo.restore(s);
            if (then)
                then();
            return;
        }
        startHistory(s);
        applyEnableSet(s.ui, EnableSetId::FileLoadedSet);
        // Announced whatever the load found: the file itself may have changed.
        s.announce(Change::Recording);
        if (then)
            then();
    });
}

void cancelLoad(Session& s)
{
    if (s.loading)
        s.jobs.cancel();
}

namespace {

// The labels the header's acceptance draws, put back if the pass then fails
// or is cancelled.
struct HeaderShown {
    bool shown = false;
    std::string detailsBefore, breaksBefore;
};

// What the reading thread hands over: the read, and nothing of the session.
struct LoadJob {
    RecordingRead read;
};

} // namespace

void loadSourceFile(Session& s, const std::string& path, std::function<void(LoadEnd)> then)
{
    Surface& ui = s.ui;
    const bool openWasEnabled = ui.isEnabled(ControlId::Open1);
    s.loading = true;
    ui.setEnabled(ControlId::Open1, false);
    ui.setLabelVisible(LabelId::Label8, true);
    ui.setLabelText(LabelId::Label8, "Loading...");

    auto header = std::make_shared<HeaderShown>();
    header->detailsBefore = ui.labelText(LabelId::Label9);
    header->breaksBefore = ui.labelText(LabelId::Label5);
    // The read works on a copy: the live document is the window's alone, and
    // the refusal rule keeps it as it is until the read is committed.
    auto input = std::make_shared<const Document>(s.doc);
    std::function<LoadJob(const JobControl&)> work = [input, path, header, &s](const JobControl& job) {
        LoadObserver observer;
        observer.headerAccepted = [&job, &s, header](const Document& loading) {
            job.post([&s, header, details = fileDetailsText(loading), breaks = loading.breakCount,
                      duration = loading.waveInfo.duration] {
                header->shown = true;
                s.ui.setLabelText(LabelId::Label9, details);
                s.ui.setLabelText(LabelId::Label5, std::to_string(breaks));
                s.ui.setProgressRange(0, static_cast<int>(duration));
            });
        };
        observer.seconds.before = [&job](int32_t) { job.checkCancel(); };
        observer.seconds.after = [&job](int32_t second) { job.progress(second + 1); };
        LoadJob done{readRecording(*input, path, observer)};
        return done;
    };
    std::function<void(JobEnd<LoadJob>)> done = [&s, path, header, openWasEnabled,
                                                 then = std::move(then)](JobEnd<LoadJob> end) {
        Surface& ui = s.ui;
        ui.setEnabled(ControlId::Open1, openWasEnabled);
        s.loading = false;
        const bool loaded = end.outcome == JobOutcome::Done && end.result && end.result->read.result.loaded();
        if (!loaded) {
            if (header->shown) {
                ui.setLabelText(LabelId::Label9, header->detailsBefore);
                ui.setLabelText(LabelId::Label5, header->breaksBefore);
                ui.setProgressPosition(0);
            }
            if (end.outcome == JobOutcome::Cancelled) {
                ui.setLabelVisible(LabelId::Label8, false);
                then(LoadEnd::Cancelled);
                return;
            }
            const std::string message =
                end.outcome == JobOutcome::Done ? end.result->read.result.message
                                                : "Can not load " + path + ": " + end.failureText();
            ui.showMessage(message, msg::kErrorTitle, MessageIcon::Warning);
            ui.setLabelVisible(LabelId::Label8, false);
            then(LoadEnd::Refused);
            return;
        }
        commitRecording(s.doc, end.result->read);

        // A Re-load may have dropped breaks beyond the file's new end.
        ui.setLabelText(LabelId::Label5, std::to_string(s.doc.breakCount));
        fillSecondGrid(s);
        ui.setProgressPosition(0);

        applyEnableSet(ui, EnableSetId::LoadSucceededSet);
        ui.setTimerEnabled(false);
        ui.setLabelVisible(LabelId::Label8, false);
        // "Done" (or what a stop left) told of the tracks of the recording before.
        ui.setLabelText(LabelId::Label11, "");
        clearTrackGrid(s);
        rebuildTracks(s);
        // The slider shows the selected second of this recording, not the
        // offset some second of the last one had.
        ui.setSliderPosition(SliderId::TrackBar2, offsetOf(s.doc, selectedSecond(s)));
        // Read to the end of the file although its header said otherwise: said
        // once, after the recording is on screen.
        const WaveInfo& info = s.doc.waveInfo;
        if (info.sizeBeyondHeader)
            ui.showMessage(msg::sizeBeyondHeader(path, info.dataSize, info.audioBytes), msg::kSizeBeyondHeaderTitle,
                           MessageIcon::Information);
        then(LoadEnd::Loaded);
    };
    s.jobs.start<LoadJob>(JobKind::Load, std::move(work), std::move(done),
                          [&s](int second) { s.ui.setProgressPosition(second); });
}

void TrackBar1Change(Session& s)
{
    if (s.refuseWhileBusy())
        return;
    const int position = s.ui.sliderPosition(SliderId::TrackBar1);
    s.ui.setLabelText(LabelId::Label2, std::to_string(position));
    s.doc.zeroLevel = position;
}

} // namespace qs
