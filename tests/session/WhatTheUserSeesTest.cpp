// The main window's states as the user meets them, on the in-memory surface
// with a playback channel: which controls are enabled at each moment of a
// session (not a copy of the enable-set table), how many times a selection
// sets each control (once), and the changes the session announces.

#include "playback/MciCommands.h"
#include "session/BreakControls.h"
#include "session/GenerateFiles.h"
#include "session/OpenReload.h"
#include "session/PlaybackController.h"
#include "session/SecondSelection.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qs {
namespace {

using test::Desk;
using test::TempDir;
using test::WavBuilder;

// Plays until told the device stopped.
class DeviceChannel : public MciChannel {
public:
    // Answers the status-mode and status-position queries from the two fields, gives an empty
    // reply to every other command, and always reports success.
    int sendCommand(const std::string& command, std::string& reply) override
    {
        reply = command == mci::kStatusMode ? mode : command == mci::kStatusPosition ? position : "";
        return 0;
    }
    // Starts as "playing", so playback only ends once tick("stopped") changes it.
    std::string mode = "playing";
    std::string position = "0";
};

// The controls by the names on the screen, in the window's order.
constexpr std::pair<ControlId, const char*> kShown[] = {
    {ControlId::Open1, "Open"},         {ControlId::Button1, "Play"},        {ControlId::Button2, "Stop"},
    {ControlId::Button6, "Play to break"}, {ControlId::Button7, "P"},         {ControlId::Button8, "N"},
    {ControlId::Button4, "Re-load"},    {ControlId::TrackBar1, "Zero Level"}, {ControlId::TrackBar2, "Offset"},
    {ControlId::Button5, "Clear Offset"}, {ControlId::Button10, "Break"},     {ControlId::Button9, "Change Dir"},
    {ControlId::Button3, "Generate Files"}, {ControlId::StringGrid1, "seconds"}, {ControlId::StringGrid2, "tracks"},
};

// Fixture that drives the session through the Desk and playback through a PlaybackController
// talking to the fake device.
class Screen : public ::testing::Test {
protected:
    // The controller is built from d.s and channel, which are declared before it and so are
    // constructed first.
    Screen() : controller(d.s, channel) {}

    // What is enabled, by name.
    std::string enabled() const
    {
        // Joins the enabled names in kShown order with ", ", so only Open and Play enabled gives
        // "Open, Play".
        std::string on;
        for (const auto& [id, name] : kShown)
            if (d.ui.isEnabled(id))
                on += std::string(on.empty() ? "" : ", ") + name;
        return on;
    }
    std::string recording(const std::string& name = "side A.wav")
    {
        const std::filesystem::path path = dir / name;
        WavBuilder().tone(12.0).write(path);
        return path.string();
    }
    // The timer handler reads the device status, so the mode must be set before it runs.
    void tick(const char* mode)
    {
        channel.mode = mode;
        controller.Timer1Timer();
    }

    TempDir dir;
    Desk d;
    DeviceChannel channel;
    PlaybackController controller;
};

// Every control except Stop, Clear Offset and Generate Files.
constexpr const char* kLoaded = "Open, Play, Play to break, P, N, Re-load, Zero Level, Offset, Break, Change Dir, "
                                "seconds, tracks";
// Every control except Stop.
constexpr const char* kAllOn = "Open, Play, Play to break, P, N, Re-load, Zero Level, Offset, Clear Offset, Break, "
                               "Change Dir, Generate Files, seconds, tracks";

TEST_F(Screen, EachMomentOfASessionEnablesWhatTheUserCanDoThen)
{
    EXPECT_EQ(enabled(), "Open") << "at start";

    d.open(recording());
    EXPECT_EQ(enabled(), kLoaded) << "after Open: no Stop, no Generate Files, no Clear Offset";

    d.ui.openAnswers = {(dir / "missing.wav").string()};
    Open1Click(d.s);
    finishJobs(d.ui, d.s);
    ASSERT_EQ(d.ui.messages.size(), 1u);
    EXPECT_EQ(enabled(), kLoaded) << "a refused Open leaves them as they were";
    d.ui.messages.clear();

    d.breakAt(5);
    EXPECT_EQ(enabled(), "Open, Play, Play to break, P, N, Re-load, Zero Level, Offset, Break, Change Dir, "
                         "Generate Files, seconds, tracks")
        << "a break point: Generate Files";

    controller.Button1Click();
    EXPECT_EQ(enabled(), "Stop, P, N, Break, seconds, tracks") << "while playing";
    controller.Button2Click();
    // Button2Click alone is not enough here; the controls change only once a timer tick sees the
    // device stopped.
    tick("stopped");
    EXPECT_EQ(enabled(), kAllOn) << "after the playback: Clear Offset too";

    // During the generation, as the window pumps its messages: nothing but
    // what cannot harm the tracks being written.
    std::optional<std::string> during;
    // Records the enabled set at the first posted message while the job runs, because after the
    // generation everything is enabled again.
    d.ui.onPosted = [&] {
        if (!during && d.s.jobs.running())
            during = enabled();
    };
    std::filesystem::create_directory(dir / "out");
    d.generateInto((dir / "out").string() + "/");
    EXPECT_EQ(during, "") << "while writing";
    d.ui.onPosted = nullptr;
    EXPECT_TRUE(d.ui.messages.empty()) << d.ui.messages.front().text;
    EXPECT_EQ(enabled(), kAllOn) << "after the generation";

    // The "gone" folder was never created, so this generation fails with one message.
    d.generateInto((dir / "gone").string() + "/");
    ASSERT_EQ(d.ui.messages.size(), 1u) << "the folder is not there";
    EXPECT_EQ(enabled(), kAllOn) << "after a failed generation";

    d.reload();
    EXPECT_EQ(enabled(), "Open, Play, Play to break, P, N, Re-load, Zero Level, Offset, Break, Change Dir, "
                         "seconds, tracks")
        << "after Re-load: its break point kept, Generate Files off until the next edit";
}

// A selection sets each control once and runs no handler through a setter:
// the offset slider is shown at the second's offset, not moved as the user
// would move it.
TEST_F(Screen, ASelectionSetsEachControlOnce)
{
    d.open(recording());
    d.offsetAt(7, 120);
    d.breakAt(9);
    const std::map<std::string, int> selection = {{"setSliderPosition(TrackBar2)", 1},
                                                  {"setTimerEnabled", 1},
                                                  {"setLabelText(Label6)", 1},
                                                  {"setLabelText(Label12)", 1}};
    // The calls are cleared so that the counts cover only the click.
    d.ui.calls.clear();
    d.click(7);
    EXPECT_EQ(d.ui.calls, selection) << "a row clicked";
    EXPECT_EQ(d.ui.sliderPosition(SliderId::TrackBar2), 120);
    EXPECT_EQ(d.secondCell(2, 7), "120");

    d.ui.calls.clear();
    Button8Click(d.s); // "N": to the break on 9
    std::map<std::string, int> jump = selection;
    // The jump also moves the grid's current row; row 10 is where second 9 lands, one more than
    // the second.
    jump["setCurrentRow(StringGrid1)"] = 1;
    EXPECT_EQ(d.ui.calls, jump);
    EXPECT_EQ(d.ui.currentRow(GridId::StringGrid1), 10);

    // The slider moved by the user: the offset and its cell, nothing else.
    d.ui.calls.clear();
    // A user move of the slider applies to second 9, the selection after the jump, and only
    // redraws that second's cell.
    d.ui.moveSlider(SliderId::TrackBar2, -40);
    EXPECT_EQ(d.ui.calls, (std::map<std::string, int>{{"setCell(StringGrid1)", 1}}));
    EXPECT_EQ(d.secondCell(2, 9), "-40");
}

TEST_F(Screen, TheSessionAnnouncesEachKindOfChangeAndWherePlaybackIs)
{
    std::vector<Change> heard;
    // The returned id is what unlisten takes further down.
    const int listener = d.s.listen([&](Change c) { heard.push_back(c); });
    d.open(recording());
    EXPECT_EQ(heard, (std::vector<Change>{Change::Recording, Change::Texts}));
    // Collects only the changes announced during act.
    const auto after = [&](const std::function<void()>& act) {
        heard.clear();
        act();
        return heard;
    };
    EXPECT_EQ(after([&] { d.click(4); }), std::vector<Change>{Change::Selection});
    EXPECT_EQ(after([&] { Button10Click(d.s); }), std::vector<Change>{Change::Breaks});
    EXPECT_EQ(after([&] { d.ui.moveSlider(SliderId::TrackBar2, 300); }), std::vector<Change>{Change::Breaks});
    EXPECT_EQ(after([&] { Button5Click(d.s); }), std::vector<Change>{Change::Breaks});
    EXPECT_EQ(after([&] { d.ui.moveSlider(SliderId::TrackBar1, 900); }), std::vector<Change>{})
        << "the zero level changes nothing until a load";
    EXPECT_EQ(after([&] { d.reload(); }), std::vector<Change>{Change::Recording});

    EXPECT_EQ(d.s.playbackMs, -1);
    EXPECT_EQ(after([&] { controller.Button1Click(); }), std::vector<Change>{Change::Playback});
    // 4000 ms comes from second 4, selected by the click above.
    EXPECT_EQ(d.s.playbackMs, 4000) << "from the selected second";
    // The device reports its position in milliseconds, here 6480, which Label12 shows as 00:00:06.
    channel.position = "6480";
    EXPECT_EQ(after([&] { tick("playing"); }), std::vector<Change>{Change::Playback});
    EXPECT_EQ(d.s.playbackMs, 6480);
    EXPECT_EQ(d.ui.labelText(LabelId::Label12), "00:00:06");
    controller.Button2Click();
    EXPECT_EQ(after([&] { tick("stopped"); }), std::vector<Change>{Change::Playback});
    EXPECT_EQ(d.s.playbackMs, -1);

    const uint64_t breaks = d.s.revision(Change::Breaks);
    d.breakAt(8);
    // Each break edit raises the Breaks revision by exactly one.
    EXPECT_EQ(d.s.revision(Change::Breaks), breaks + 1);
    d.s.unlisten(listener);
    // After unlisten the listener hears nothing, though the break is still set.
    EXPECT_EQ(after([&] { d.breakAt(9); }), std::vector<Change>{});
}

} // namespace
} // namespace qs
