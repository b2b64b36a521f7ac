// The playback controller against a recording channel: which command strings
// go out, in which order, and what the window shows for each answer.

#include "platform/Mci.h"
#include "platform/PlatformMciChannel.h"
#include "playback/MciCommands.h"
#include "session/BreakControls.h"
#include "session/EnableSets.h"
#include "session/FormCreate.h"
#include "session/OpenReload.h"
#include "session/PlaybackController.h"
#include "session/SecondSelection.h"
#include "tests/support/MemorySurface.h"
#include "tests/support/SourceChanges.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>

namespace qs {
namespace {

using test::TempDir;
using test::WavBuilder;
using Commands = std::vector<std::string>;

// Records every command; answers from a table (exact command -> result and
// text), success with an empty reply otherwise.
class RecordingChannel : public MciChannel {
public:
    // The scripted outcome for one exact command string. A default Answer, 0 with empty text, is
    // what sendCommand returns for any command that has no entry in the table.
    struct Answer {
        int result = 0;
        std::string text;
    };

    // Each command is logged before the lookup, so failing commands still appear in `sent`.
    // `reply` is overwritten on every call, with empty text for unlisted commands. Matching is by
    // the whole string, so "play wfile from 0" and "play wfile from 1000" need separate entries.
    int sendCommand(const std::string& command, std::string& reply) override
    {
        sent.push_back(command);
        const auto it = answers.find(command);
        const Answer a = it == answers.end() ? Answer{} : it->second;
        reply = a.text;
        return a.result;
    }
    // Failure is result -1. Map assignment replaces any earlier fail or reply for the same
    // command.
    void fail(const std::string& command, const std::string& text) { answers[command] = {-1, text}; }
    void reply(const std::string& command, const std::string& text) { answers[command] = {0, text}; }
    // Returns everything sent since the previous take and empties the log, so each expectation
    // covers only the commands of the step in between.
    Commands take() { return std::exchange(sent, {}); }

    Commands sent;
    std::map<std::string, Answer> answers;
};

// Describes what open() builds: the length in seconds, the seconds where Button10Click sets a
// break, and (second, milliseconds) pairs applied through the TrackBar2 slider.
struct Recording {
    double seconds = 10.5;
    std::vector<int> breaks{};
    std::vector<std::pair<int, int>> offsets{}; // second, milliseconds
};

class Audition : public ::testing::Test {
protected:
    // Members are built in declaration order (dir, path, ui, s, mci, controller), so `s` gets a
    // constructed `ui` and the controller gets both `s` and `mci`. Handlers are bound and
    // FormCreate runs before any test body.
    Audition() : s(ui), controller(s, mci)
    {
        bindDocumentHandlers(ui, s);
        FormCreate(s);
    }

    // Opens a silent recording of that length (the controller does not look at
    // the sound), then sets its offsets and breaks as a user would.
    void open(const Recording& r)
    {
        // The name holds spaces and double quotes so the open command's quoting is exercised;
        // openCommand() quotes the path with the same platform::quotedArgument.
        path = (dir / "my \"take\" type 1.wav").string();
        WavBuilder().silence(r.seconds).write(path);
        // Queued so the surface hands this path to Open1Click when it asks for a file.
        ui.openAnswers.push_back(path);
        Open1Click(s);
        finishJobs(ui, s);
        // In a void helper, ASSERT only returns from open(), not from the test. The streamed
        // front() is evaluated only when the assertion fails, that is, when messages is not empty.
        ASSERT_TRUE(ui.messages.empty()) << ui.messages.front().text;
        // Offsets are set before breaks; each one selects its second first so the slider move
        // lands on that second.
        for (const auto& [second, ms] : r.offsets) {
            select(second);
            ui.moveSlider(SliderId::TrackBar2, ms);
        }
        for (const int second : r.breaks) {
            select(second);
            Button10Click(s);
        }
        // Leaves second 0 selected and drops whatever the setup sent, so every test starts with an
        // empty command log.
        select(0);
        mci.take();
    }
    // Grid rows are one above the second: second 0 is row 1, second 10 is row 11.
    void select(int second) { ui.clickRow(second + 1); }
    int selectedRow() const { return ui.currentRow(GridId::StringGrid1); }
    std::string openCommand() const { return "open " + platform::quotedArgument(path) + " type waveaudio alias wfile"; }
    // The three commands every start sends, in this order: open the file under the alias, set the
    // time format, then the play line.
    Commands startCommands(const std::string& play) const { return {openCommand(), mci::kSetTimeFormat, play}; }
    // Checks each control listed by enableSet(id) against its expected enabled state and names the
    // control's number on a mismatch.
    void expectSet(EnableSetId id) const
    {
        for (const EnableEntry& e : enableSet(id))
            EXPECT_EQ(ui.isEnabled(e.control), e.enabled) << "control " << static_cast<int>(e.control);
    }
    // Titles of the boxes shown so far, each checked for its plain OK-only form.
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const MemorySurface::Message& m : ui.messages) {
            EXPECT_EQ(m.icon, MessageIcon::None);
            out.push_back(m.title);
        }
        return out;
    }
    // The scripted replies stay in the table, so later ticks see the same mode and position until
    // they are replaced.
    void playingTick(const std::string& positionMs)
    {
        mci.reply(mci::kStatusMode, "playing");
        mci.reply(mci::kStatusPosition, positionMs);
        controller.Timer1Timer();
    }

    TempDir dir;
    std::string path;
    MemorySurface ui;
    Session s;
    RecordingChannel mci;
    PlaybackController controller;
};

TEST_F(Audition, PlayStartsAtTheSelectedSecondsCutPoint)
{
    open({.seconds = 15.5, .offsets = {{3, 120}, {12, -250}, {0, -100}}});
    // The start is second × 1000 + that second's offset: 3 gives 3120, 12 gives 12000 − 250 =
    // 11750, and 15 (no offset, last whole second of 15.5 s) gives 15000.
    const std::pair<int, std::string> cases[] = {
        {1, "play wfile from 1000"},
        {3, "play wfile from 3120"},
        {12, "play wfile from 11750"},
        {15, "play wfile from 15000"},
        {0, "play wfile from -100"}, // sent unchanged; the device refuses it
    };
    for (const auto& [second, play] : cases) {
        SCOPED_TRACE(play);
        select(second);
        controller.Button1Click();
        EXPECT_EQ(mci.take(), startCommands(play));
        EXPECT_EQ(s.doc.playing, 1);
        EXPECT_TRUE(ui.timerEnabled());
        EXPECT_EQ(ui.timerInterval, 500);
        expectSet(EnableSetId::PlayingSet);
        // Ends the playback so the next case starts from nothing playing; take() drops the close
        // it sent.
        controller.closeForExit();
        mci.take();
    }
    EXPECT_TRUE(ui.messages.empty());
}

// Another recording moved over the loaded one, or written into it with its
// time put back: Play refuses with a box naming the file, and no device opens.
TEST_F(Audition, AChangedRecordingIsNotPlayed)
{
    // Each way of changing the file gets a fresh default 10.5 s recording and an empty message
    // list.
    for (const auto how : {test::SourceChange::MovedOver, test::SourceChange::WrittenIntoTimeKept}) {
        SCOPED_TRACE(test::changeName(how));
        ui.messages.clear();
        open({});
        // The new audio is a tone of the same length, so only the content differs from the loaded
        // silence.
        test::changeSource(path, WavBuilder().tone(10.5).bytes(), how);
        controller.Button1Click();
        EXPECT_EQ(mci.take(), Commands{});
        EXPECT_EQ(s.doc.playing, 0);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "The file " + path +
                                           " has changed since it was loaded: it no longer holds the same audio. "
                                           "Open it again.");
    }
}

TEST_F(Audition, TheStartComesFromTheDocumentNotTheOffsetCell)
{
    open({.seconds = 5.5, .offsets = {{2, 40}}});
    select(2);
    // The cell's text is garbage, yet the play line still uses 2 × 1000 + 40 = 2040 from the
    // document.
    ui.setCell(GridId::StringGrid1, 2, 3, "not a number");
    controller.Button1Click();
    EXPECT_EQ(mci.take(), startCommands("play wfile from 2040"));
    EXPECT_TRUE(ui.timerEnabled());
}

struct ToBreakCase {
    const char* name;
    Recording recording;
    int selected;
    const char* play;
};

TEST_F(Audition, PlayToBreakEndsOneMillisecondBeforeTheNextCut)
{
    const Recording breaks{.seconds = 45.5, .breaks = {15, 40}, .offsets = {{15, 200}, {40, -300}, {44, 50}}};
    // The end is the next cut minus 1: 15 × 1000 + 200 − 1 = 15199, and 40000 − 300 − 1 = 39699.
    // Past the last break, the cut of the last whole second is used: 44 × 1000 + 50 − 1 = 44049
    // for 45.5 s, and 6000 − 1 = 5999 for 7.0 s. An end of 0 or no whole second drops the "to"
    // part.
    const ToBreakCase cases[] = {
        {"before the first break", breaks, 10, "play wfile from 10000 to 15199"},
        {"on a break", breaks, 15, "play wfile from 15200 to 39699"},
        {"after the last break: the last whole second", breaks, 41, "play wfile from 41000 to 44049"},
        {"no breaks", {.seconds = 7.0}, 2, "play wfile from 2000 to 5999"},
        {"1.5 s, offset 0: end -1 goes out as it is", {.seconds = 1.5}, 0, "play wfile from 0 to -1"},
        {"1.5 s, offset 1: end 0 means to the end", {.seconds = 1.5, .offsets = {{0, 1}}}, 0, "play wfile from 1"},
        {"shorter than a second: to the end", {.seconds = 0.6}, 0, "play wfile from 0"},
        {"shorter than a second, with an offset", {.seconds = 0.6, .offsets = {{0, 300}}}, 0, "play wfile from 300"},
    };
    // Each case opens its own recording and closes the device afterwards, so no playback carries
    // into the next case.
    for (const ToBreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.recording);
        select(c.selected);
        controller.Button6Click();
        EXPECT_EQ(mci.take(), startCommands(c.play));
        controller.closeForExit();
    }
}

TEST_F(Audition, TickFollowsThePositionWithoutRunningTheClickHandler)
{
    open({.seconds = 30.5, .breaks = {10, 20}, .offsets = {{15, -120}}});
    controller.Button1Click();
    mci.take();
    // The second is the position's whole seconds: 15999 is 15, shown on row 16 with second 15's
    // offset of −120 on the slider. Label6 counts from the track's break: 15 − 10 = 5. For 99000
    // both labels still count (99 − 20 = 79 s gives 00:01:19) while the row stays on the last, 31.
    // The padded "+4100 ms" still reads as 4100.
    const struct {
        const char* position;
        const char* label12;
        const char* label6;
        int row;
        int slider;
    } cases[] = {
        {"2750", "00:00:02", "00:00:02", 3, 0},
        {"15999", "00:00:15", "00:00:05", 16, -120},
        {"20000", "00:00:20", "00:00:00", 21, 0},
        {"99000", "00:01:39", "00:01:19", 31, 0}, // beyond the grid: the last row stays
        {"  +4100 ms", "00:00:04", "00:00:04", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        playingTick(c.position);
        // A tick sends only the two queries. Moving the row does not trigger the close-and-restart
        // that a user's selection sends.
        EXPECT_EQ(mci.take(), (Commands{mci::kStatusMode, mci::kStatusPosition}));
        EXPECT_EQ(ui.labelText(LabelId::Label12), c.label12);
        EXPECT_EQ(ui.labelText(LabelId::Label6), c.label6);
        EXPECT_EQ(selectedRow(), c.row);
        EXPECT_EQ(ui.sliderPosition(SliderId::TrackBar2), c.slider);
        EXPECT_TRUE(ui.timerEnabled());
        EXPECT_EQ(s.doc.playing, 1);
    }
    // Showing second 15 set the slider to −120, and the document's offset is still −120
    // afterwards.
    EXPECT_EQ(s.doc.secondTable[15].offsetMs, -120); // the slider wrote back what the second held
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Audition, TheTickThatSeesStoppedClosesAndAppliesStoppedSet)
{
    open({.seconds = 5.5});
    controller.Button1Click();
    mci.take();
    mci.reply(mci::kStatusMode, "stopped");
    controller.Timer1Timer();
    // A "stopped" mode closes at once without asking for the position.
    EXPECT_EQ(mci.take(), (Commands{mci::kStatusMode, mci::kClose}));
    EXPECT_FALSE(ui.timerEnabled());
    EXPECT_EQ(s.doc.playing, 0);
    EXPECT_EQ(s.doc.stopRequested, 1); // until the next start
    expectSet(EnableSetId::StoppedSet);
    // Button3 is enabled after the stop even though this recording has no break.
    EXPECT_TRUE(ui.isEnabled(ControlId::Button3)); // "Generate Files", even with no break
}

TEST_F(Audition, StopAndDoubleClickLeaveTheCloseToTheNextTick)
{
    open({.seconds = 5.5});
    for (const bool byDoubleClick : {false, true}) {
        SCOPED_TRACE(byDoubleClick ? "double-click" : "Stop");
        controller.Button1Click();
        mci.take();
        if (byDoubleClick)
            controller.StringGrid1DblClick();
        else
            controller.Button2Click();
        // Neither action talks to the device itself.
        EXPECT_TRUE(mci.take().empty());
        EXPECT_FALSE(ui.isEnabled(ControlId::Button1)); // "Play" waits for the tick
        playingTick("1000");
        // Even with mode "playing", the tick after a stop closes instead of querying the position.
        EXPECT_EQ(mci.take(), (Commands{mci::kStatusMode, mci::kClose}));
        expectSet(EnableSetId::StoppedSet);
        EXPECT_EQ(s.doc.playing, 0);
    }
    // With nothing playing a double-click plays.
    select(3);
    controller.StringGrid1DblClick();
    EXPECT_EQ(mci.take(), startCommands("play wfile from 3000"));
}

TEST_F(Audition, SelectionDuringPlaybackRestartsAtTheNewSecond)
{
    open({.seconds = 30.5, .breaks = {10, 20}, .offsets = {{10, 200}}});
    // Close the running device, then the usual three start commands at 10 × 1000 + 200.
    const Commands restartAt10 = {mci::kClose, openCommand(), mci::kSetTimeFormat, "play wfile from 10200"};
    const struct {
        const char* name;
        int from;
        std::function<void()> act;
        Commands expected;
    } cases[] = {
        // "N" and "P" move the row and select the second once: the playback
        // restarts once, at the break.
        {"N", 5, [&] { Button8Click(s); }, restartAt10},
        {"P", 15, [&] { Button7Click(s); }, restartAt10},
        {"click", 5, [&] { select(7); }, {mci::kClose, openCommand(), mci::kSetTimeFormat, "play wfile from 7000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.from);
        controller.Button1Click();
        mci.take();
        c.act();
        EXPECT_EQ(mci.take(), c.expected);
        EXPECT_TRUE(ui.timerEnabled());
        EXPECT_EQ(s.doc.playing, 1);
        controller.closeForExit();
    }
    // Nothing playing: a selection sends nothing, leaves the timer off and
    // shows the new second's offset.
    mci.take();
    Button8Click(s);
    EXPECT_TRUE(mci.take().empty());
    EXPECT_FALSE(ui.timerEnabled());
    EXPECT_EQ(selectedRow(), 11);
    EXPECT_EQ(ui.sliderPosition(SliderId::TrackBar2), 200);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Audition, WhenNothingOpensEveryStepShowsItsBoxAndStopStillEnds)
{
    open({.seconds = 5.5});
    mci.fail(openCommand(), "no sound output");
    mci.fail(mci::kSetTimeFormat, "no such device");
    mci.fail("play wfile from 0", "no such device");
    mci.fail(mci::kStatusMode, "no such device");
    mci.fail(mci::kStatusPosition, "no such device");
    mci.fail(mci::kClose, "no such device");
    // A stop pressed while a box of the start is open is cancelled by the start.
    ui.onMessage = [&](const MemorySurface::Message&) { controller.Button2Click(); };
    controller.Button1Click();
    ui.onMessage = nullptr;
    EXPECT_EQ(titles(), (std::vector<std::string>{"Error to open", "Error to set time", "Error to play"}));
    EXPECT_EQ(ui.messages.front().text, "no sound output");
    EXPECT_EQ(s.doc.playing, 0);
    EXPECT_EQ(s.doc.stopRequested, 0);
    // The timer runs even though `playing` stayed 0, so the next tick can still end the sequence.
    EXPECT_TRUE(ui.timerEnabled());
    ui.messages.clear();

    // Each tick: both queries fail, second 0 is shown, the timer goes on.
    select(3);
    // The start again sends failing commands; their boxes and commands are discarded next.
    controller.StringGrid1DblClick(); // playing is 0: starts again
    ui.messages.clear();
    mci.take();
    controller.Timer1Timer();
    EXPECT_EQ(mci.take(), (Commands{mci::kStatusMode, mci::kStatusPosition}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Error to get mode", "Error to get position"}));
    // With the position unreadable, second 0 is shown: row 1 and 00:00:00.
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(ui.labelText(LabelId::Label12), "00:00:00");
    EXPECT_TRUE(ui.timerEnabled());
    ui.messages.clear();

    controller.Button2Click();
    controller.Timer1Timer();
    // The stop decides even though the mode query failed: the close is attempted and the timer
    // stops.
    EXPECT_EQ(mci.take(), (Commands{mci::kStatusMode, mci::kClose}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Error to get mode", "Error to close"}));
    EXPECT_FALSE(ui.timerEnabled());
    expectSet(EnableSetId::StoppedSet);
}

TEST_F(Audition, ARefusedPlayEndsAtTheNextTickThroughStopped)
{
    open({.seconds = 5.5, .offsets = {{0, -100}}});
    // The play refusal is scripted for the −100 start that the offset on second 0 produces.
    mci.fail("play wfile from -100", "position outside the recording");
    controller.Button1Click();
    EXPECT_EQ(titles(), std::vector<std::string>{"Error to play"});
    EXPECT_EQ(ui.messages.back().text, "position outside the recording");
    // The play failed, so `playing` stays 0; the next "stopped" tick still closes the open device.
    EXPECT_EQ(s.doc.playing, 0);
    mci.take();
    mci.reply(mci::kStatusMode, "stopped");
    controller.Timer1Timer();
    EXPECT_EQ(mci.take(), (Commands{mci::kStatusMode, mci::kClose}));
    expectSet(EnableSetId::StoppedSet);
}

TEST_F(Audition, AFailedCloseIsShownAndTheSequenceGoesOn)
{
    open({.seconds = 5.5});
    controller.Button1Click();
    mci.fail(mci::kClose, "device busy");
    // The restart's close fails, and its box is shown, yet open, set time and play still follow.
    select(2); // restart: close fails, the new start still goes out
    EXPECT_EQ(titles(), std::vector<std::string>{"Error to close"});
    EXPECT_EQ(mci.take().back(), "play wfile from 2000");
    controller.Button2Click();
    playingTick("2000");
    // The stop's close fails too, and a second box appears, but the controls still return to the
    // stopped set.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Error to close", "Error to close"}));
    expectSet(EnableSetId::StoppedSet);
    EXPECT_EQ(s.doc.playing, 0);
}

TEST_F(Audition, TicksNeverOverlapAndAStaleTickGivesWay)
{
    open({.seconds = 10.5});
    controller.Button1Click();
    mci.take();
    mci.fail(mci::kStatusMode, "busy");
    // While the mode box of a tick is open: the timer fires again (the new tick
    // must not run), then the user clicks second 6 (a restart).
    ui.onMessage = [&](const MemorySurface::Message&) {
        // The callback is cleared first so boxes raised by the nested calls do not run it again.
        ui.onMessage = nullptr;
        controller.Timer1Timer();
        select(6);
    };
    controller.Timer1Timer();
    // Only one mode query went out: the nested tick sent nothing. The rest is the selection's
    // restart at 6 × 1000.
    EXPECT_EQ(mci.take(), (Commands{mci::kStatusMode, mci::kClose, openCommand(), mci::kSetTimeFormat,
                                    "play wfile from 6000"}));
    // The old tick did not go on to query the position or move the row.
    EXPECT_EQ(selectedRow(), 7);
    EXPECT_TRUE(ui.timerEnabled());
    EXPECT_EQ(s.doc.playing, 1);
}

TEST_F(Audition, ClosingTheWindowClosesAPlayingDeviceQuietly)
{
    open({.seconds = 5.5});
    // With nothing playing, exit sends nothing.
    controller.closeForExit();
    EXPECT_TRUE(mci.take().empty());
    controller.Button1Click();
    mci.take();
    mci.fail(mci::kClose, "device busy");
    controller.closeForExit();
    // With a device open, exit sends close, shows no box even though the close fails, and turns
    // the timer off.
    EXPECT_EQ(mci.take(), Commands{mci::kClose});
    EXPECT_FALSE(ui.timerEnabled());
    EXPECT_EQ(s.doc.playing, 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(PlatformChannel, PassesRepliesAndTheLayersErrorTexts)
{
    PlatformMciChannel channel;
    std::string reply = "stale";
    // Closing an alias that was never opened fails with −1, and "stale" is replaced by the
    // platform's text for an unknown device.
    EXPECT_EQ(channel.sendCommand("close wfile", reply), -1);
    std::string expected;
    ASSERT_TRUE(platform::errorString(platform::kMciUnknownDevice, expected));
    EXPECT_EQ(reply, expected);

    TempDir dir;
    WavBuilder().tone(0.2).write(dir / "a.wav");
    // A real 0.2 s file opens through mci::openCommand; having never been played, its mode reads
    // "stopped".
    ASSERT_EQ(channel.sendCommand(mci::openCommand((dir / "a.wav").string()), reply), 0);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(channel.sendCommand(mci::kStatusMode, reply), 0);
    EXPECT_EQ(reply, "stopped");
    EXPECT_EQ(channel.sendCommand(mci::kClose, reply), 0);
    EXPECT_EQ(reply, "");
}

} // namespace
} // namespace qs
