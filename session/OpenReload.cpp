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
#include "session/TrackTexts.h"
#include "session/Undo.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qs {

namespace {

// Reads the recording on a thread of its own while this thread keeps the
// window answering: a cold three-hour file takes seconds, and one read of a
// disk that is busy elsewhere can take a good part of one. Nothing writes
// the document meanwhile (the session is loading: the handlers that would
// are held), so the reading thread may read it. What the reading reports
// reaches the controls from this thread: the accepted header through
// showHeader, the pass's progress on ProgressBar1.
RecordingRead readOffThread(Session& s, const std::string& path,
                            const std::function<void(const Document&)>& showHeader)
{
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        std::unique_ptr<Document> header; // accepted, not yet shown
        bool done = false;
        std::atomic<int32_t> lastSecond{-1};
        RecordingRead read;
        std::exception_ptr thrown;
    } shared;
    LoadObserver observer;
    observer.headerAccepted = [&shared](const Document& loading) {
        auto copy = std::make_unique<Document>(loading);
        const std::lock_guard lock(shared.m);
        shared.header = std::move(copy);
        shared.cv.notify_all();
    };
    observer.seconds.after = [&shared](int32_t second) { shared.lastSecond.store(second, std::memory_order_relaxed); };
    std::thread reader([&] {
        try {
            shared.read = readRecording(s.doc, path, observer);
        } catch (...) {
            shared.thrown = std::current_exception();
        }
        const std::lock_guard lock(shared.m);
        shared.done = true;
        shared.cv.notify_all();
    });
    // Whatever this thread meets, the reader is waited for: it uses shared.
    struct Join {
        std::thread& t;
        ~Join() { t.join(); }
    } join{reader};

    int32_t shown = -1;
    bool headerShown = false;
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        std::unique_ptr<Document> header;
        bool done = false;
        {
            std::unique_lock lock(shared.m);
            // About every 20 ms the window's messages run.
            shared.cv.wait_for(lock, std::chrono::milliseconds(20), [&] { return shared.done || shared.header; });
            header = std::move(shared.header);
            done = shared.done;
        }
        const int32_t second = shared.lastSecond.load(std::memory_order_relaxed);
        if (header) {
            showHeader(*header);
            headerShown = true;
        }
        if (second != shown) {
            shown = second;
            s.ui.setProgressPosition(second + 1);
        }
        // The accepted header is on screen before the pass ends, however
        // short: the messages run once after it whatever the reading does.
        // Before it they wait: the walk is a few small reads, and the first
        // look at the window should show the new file's details.
        if (done && !header)
            break;
        if (headerShown || std::chrono::steady_clock::now() - started > std::chrono::milliseconds(200))
            s.ui.processEvents();
        if (done)
            break;
    }
    if (shared.thrown)
        std::rethrow_exception(shared.thrown);
    return std::move(shared.read);
}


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
    s.sleeve = {};
    layTexts(s);
    redrawTrackNames(s);
    markSaved(s);
    s.announce(Change::Texts);
    offerBesideCue(s);
    startHistory(s);
    return true;
}

void Button4Click(Session& s)
{
    if (s.loading || s.generating)
        return;
    s.doc.keepBreaksOnLoad = 1;
    applyEnableSet(s.ui, EnableSetId::AllDisabledSet);
    loadSourceFile(s, s.doc.sourcePath);
    startHistory(s);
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
    const auto showHeader = [&](const Document& loading) {
        headerShown = true;
        ui.setLabelText(LabelId::Label9, fileDetailsText(loading));
        ui.setLabelText(LabelId::Label5, std::to_string(loading.breakCount));
        ui.setProgressRange(0, static_cast<int>(loading.waveInfo.duration));
    };
    RecordingRead read = readOffThread(s, path, showHeader);
    const LoadResult& result = read.result;
    if (result.loaded())
        commitRecording(s.doc, read);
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
    return true;
}

void TrackBar1Change(Session& s)
{
    const int position = s.ui.sliderPosition(SliderId::TrackBar1);
    s.ui.setLabelText(LabelId::Label2, std::to_string(position));
    s.doc.zeroLevel = position;
}

} // namespace qs
