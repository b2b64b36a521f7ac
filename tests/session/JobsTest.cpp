// The window's long work as jobs: the runner's events and ends, the one rule
// that holds the document while a load or a generation runs, cancelling a
// load, and the replace question asked before a generation's job starts.

#include "core/document/Recording.h"
#include "session/ApplyProposal.h"
#include "session/BreakControls.h"
#include "session/GenerateFiles.h"
#include "session/ImportExport.h"
#include "session/Jobs.h"
#include "session/OpenReload.h"
#include "session/TrackTexts.h"
#include "session/Undo.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::Desk;
using test::pcmFormat;
using test::TempDir;
using test::WavBuilder;
using test::writeWav;

// ------------------------------------------------------------- the runner

struct RunnerCase {
    const char* name;
    std::function<int(const JobControl&)> work;
    JobOutcome outcome;
    std::string text; // failureText()
};

void PrintTo(const RunnerCase& c, std::ostream* os) { *os << c.name; }

class RunnerEnds : public testing::TestWithParam<RunnerCase> {};

// Every way a job's work can end reaches done on the posting thread, and an
// out-of-memory end says so with a text made there, not on the job's thread.
TEST_P(RunnerEnds, ReachDoneWithTheirOutcome)
{
    MemorySurface ui;
    JobRunner runner([&ui](std::function<void()> fn) { ui.post(std::move(fn)); });
    std::optional<JobEnd<int>> ended;
    ASSERT_TRUE(runner.start<int>(JobKind::Find, GetParam().work, [&](JobEnd<int> end) { ended = std::move(end); }));
    while (!ended) {
        ui.waitForPosted();
        ui.runPosted();
    }
    EXPECT_FALSE(runner.running());
    EXPECT_EQ(ended->outcome, GetParam().outcome);
    EXPECT_EQ(ended->failureText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, RunnerEnds,
    testing::Values(RunnerCase{"Returns", [](const JobControl&) { return 7; }, JobOutcome::Done, ""},
                    RunnerCase{"OutOfMemory", [](const JobControl&) -> int { throw std::bad_alloc(); },
                               JobOutcome::OutOfMemory, "Not enough memory to finish."},
                    RunnerCase{"Throws", [](const JobControl&) -> int { throw std::runtime_error("disk gone"); },
                               JobOutcome::Failed, "disk gone"},
                    RunnerCase{"Cancelled", [](const JobControl&) -> int { throw JobCancelled{}; },
                               JobOutcome::Cancelled, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps arrive in the order the job sent them, before its end; a second job
// is refused while one runs; progress comes coalesced, its last value shown.
TEST(Jobs, StepsArriveInOrderBeforeTheEnd)
{
    MemorySurface ui;
    JobRunner runner([&ui](std::function<void()> fn) { ui.post(std::move(fn)); });
    std::vector<std::string> seen;
    int lastProgress = -1;
    const bool started = runner.start<int>(
        JobKind::Load,
        [&seen](const JobControl& job) {
            for (int i = 0; i < 3; ++i)
                job.post([&seen, i] { seen.push_back("step " + std::to_string(i)); });
            for (int i = 1; i <= 1000; ++i)
                job.progress(i);
            return 1;
        },
        [&](JobEnd<int> end) { seen.push_back("done " + std::to_string(*end.result)); },
        [&](int p) { lastProgress = p; });
    ASSERT_TRUE(started);
    EXPECT_FALSE(runner.start<int>(JobKind::Load, [](const JobControl&) { return 0; }, [](JobEnd<int>) {}));
    while (runner.running()) {
        ui.waitForPosted();
        ui.runPosted();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"step 0", "step 1", "step 2", "done 1"}));
    EXPECT_EQ(lastProgress, 1000);
}

// A runner that goes while its job runs cancels it and waits for it; what
// the job posted never runs.
TEST(Jobs, ARunnerGoneDropsItsJobsEvents)
{
    MemorySurface ui;
    bool doneRan = false;
    {
        JobRunner runner([&ui](std::function<void()> fn) { ui.post(std::move(fn)); });
        runner.start<int>(
            JobKind::Load,
            [](const JobControl& job) {
                while (!job.cancelled())
                    std::this_thread::yield();
                job.checkCancel();
                return 0;
            },
            [&](JobEnd<int>) { doneRan = true; });
    }
    ui.runPosted();
    EXPECT_FALSE(doneRan);
}

// -------------------------------------------------- a load held in its pass

// Holds the reading thread before second `at` of the silence pass until
// released, and notes the last second it was about to read.
class HeldRead {
public:
    explicit HeldRead(int32_t at) : at_(at)
    {
        recordingReadCalls().beforeSecond = [this](int32_t second) {
            std::unique_lock lock(m_);
            last_ = second;
            if (second != at_)
                return;
            held_ = true;
            cv_.notify_all();
            cv_.wait(lock, [this] { return released_; });
        };
    }
    ~HeldRead()
    {
        release();
        recordingReadCalls() = {};
    }
    void waitUntilHeld()
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return held_; });
    }
    void release()
    {
        const std::lock_guard lock(m_);
        released_ = true;
        cv_.notify_all();
    }
    int32_t last()
    {
        const std::lock_guard lock(m_);
        return last_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int32_t at_;
    int32_t last_ = -1;
    bool held_ = false, released_ = false;
};

std::string recording(const TempDir& dir, const std::string& name, double seconds)
{
    WavBuilder wav(pcmFormat(1, 8000, 16));
    wav.tone(1.0).silence(seconds - 1.0);
    return writeWav(dir, name, wav);
}

// What a user sees of the document, and the document's own break points.
struct Seen {
    std::vector<std::array<std::string, 4>> seconds, tracks;
    std::array<bool, kControlCount> enabled;
    std::string details, breaks, label8;
    bool label8Visible;
    int32_t breakCount, zeroLevel;
    std::string sourcePath, album;
    bool canUndo;
    bool operator==(const Seen&) const = default;
};

Seen seen(Desk& d)
{
    return {d.gridRows(GridId::StringGrid1),
            d.gridRows(GridId::StringGrid2),
            d.enabledStates(),
            d.ui.labelText(LabelId::Label9),
            d.ui.labelText(LabelId::Label5),
            d.ui.labelText(LabelId::Label8),
            d.ui.labelVisible(LabelId::Label8),
            d.doc().breakCount,
            d.doc().zeroLevel,
            d.doc().sourcePath,
            d.s.texts.album,
            canUndo(d.s)};
}

// While a Re-load's reading thread is held in the middle of its pass, every
// handler that could change the document is turned away by the one rule,
// whatever the enable sets say; the Re-load then ends as if none had been
// tried.
TEST(Jobs, HandlersThatChangeTheDocumentAreRefusedWhileALoadRuns)
{
    TempDir dir;
    Desk d;
    d.open(recording(dir, "a.wav", 8.0));
    d.breakAt(3);
    d.breakAt(5);

    HeldRead held(4);
    Button4Click(d.s);
    held.waitUntilHeld();
    ASSERT_TRUE(d.s.loading);
    const int32_t breaks = d.doc().breakCount;
    const int32_t zero = d.doc().zeroLevel;
    // The enable sets are what a user would find; the rule must hold even
    // where a key, a menu or a queued event gets past them.
    for (int i = 0; i < kControlCount; ++i)
        d.ui.setEnabled(static_cast<ControlId>(i), true);
    d.ui.setCurrentRow(GridId::StringGrid1, 2);
    Button10Click(d.s);
    ee1Click(d.s);
    d.ui.moveSlider(SliderId::TrackBar1, zero + 50);
    d.ui.setCurrentRow(GridId::StringGrid1, 4);
    d.ui.moveSlider(SliderId::TrackBar2, 300);
    Button5Click(d.s);
    nudgeOffset(d.s, 10);
    EXPECT_FALSE(moveBreak(d.s, 3, 6, 0));
    EXPECT_FALSE(undoEdit(d.s));
    setTexts(d.s, AlbumTexts{.album = "Typed"});
    EXPECT_FALSE(applyAnswered(d.s, test::cutsAt({1.5}), Choice::Replace));
    d.ui.chooseOutputFolder(dir.folder());
    Button3Click(d.s);
    Button4Click(d.s);
    d.ui.openAnswers.push_back(recording(dir, "b.wav", 3.0));
    Open1Click(d.s);
    EXPECT_EQ(d.ui.openAnswers.size(), 1u) << "no open dialog while a load runs";
    EXPECT_EQ(d.doc().breakCount, breaks);
    EXPECT_EQ(d.doc().zeroLevel, zero);
    EXPECT_EQ(offsetOf(d.doc(), 3), 0);
    EXPECT_TRUE(d.s.texts.album.empty());
    EXPECT_EQ(d.s.jobs.kind(), JobKind::Load);

    held.release();
    finishJobs(d.ui, d.s);
    EXPECT_TRUE(d.ui.messages.empty());
    EXPECT_EQ(d.doc().breakCount, 2) << "the Re-load kept its break points, nothing added";
    EXPECT_EQ(d.doc().sourcePath, dir.folder() + "a.wav");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Track000.wav"));
}

// Esc (cancelLoad) while an Open of a long recording reads it: the reading
// stops at its next second, nothing is said, and the recording before it is
// on screen exactly as it was. A cancelled Re-load keeps even the edits to
// undo.
TEST(Jobs, ACancelledLoadLeavesTheRecordingBeforeItAsItWas)
{
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "Re-load" : "Open");
        TempDir dir;
        Desk d;
        d.open(recording(dir, "a.wav", 8.0));
        d.breakAt(3);
        const std::string big = recording(dir, "big.wav", 1200.0);
        const Seen before = seen(d);

        HeldRead held(2);
        if (reload) {
            Button4Click(d.s);
        } else {
            d.ui.openAnswers.push_back(big);
            Open1Click(d.s);
        }
        held.waitUntilHeld();
        cancelLoad(d.s);
        EXPECT_TRUE(d.s.jobs.running()) << "its end is an event yet to come";
        held.release();
        finishJobs(d.ui, d.s);

        EXPECT_EQ(held.last(), 2) << "not a second more was read";
        EXPECT_TRUE(d.ui.messages.empty()) << d.ui.messages.front().text;
        EXPECT_FALSE(d.s.loading);
        EXPECT_TRUE(seen(d) == before);
        EXPECT_EQ(d.ui.outputFolder(), dir.folder());
        test::expectTracksConsistent(d.doc());
    }
}

// ------------------------------------------------------------ generation

// Track files already there are asked about on the window's thread before
// the writing job starts: the question is over when Button3Click returns,
// and the job only applies its answer.
TEST(Jobs, TheReplaceQuestionComesBeforeTheWritingJob)
{
    TempDir dir;
    Desk d;
    d.open(recording(dir, "a.wav", 4.0));
    d.breakAt(2);
    std::filesystem::create_directory(dir.path() / "out");
    const std::string out = dir.folder() + "out/";
    d.generateInto(out);
    ASSERT_TRUE(d.ui.messages.empty());
    ASSERT_TRUE(d.ui.asked.empty());

    d.ui.yesNoAnswers = {true};
    d.ui.chooseOutputFolder(out);
    Button3Click(d.s);
    EXPECT_EQ(d.ui.asked.size(), 1u) << "asked before the job";
    EXPECT_EQ(d.ui.asked.front().boxName, "ReplaceTracksBox");
    EXPECT_TRUE(d.s.generating);
    finishJobs(d.ui, d.s);
    EXPECT_EQ(d.ui.asked.size(), 1u) << "and never from inside it";
    EXPECT_EQ(d.ui.labelText(LabelId::Label11), "Done");
    EXPECT_TRUE(d.ui.messages.empty());
}

} // namespace
} // namespace qs
