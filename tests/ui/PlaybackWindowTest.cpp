// "Play" in the real window, through the real command layer and SDL's dummy
// output (set by the test's environment): the seconds grid follows the
// position once a tick and the window ends in StoppedSet.

#include "platform/PlatformMciChannel.h"
#include "playback/MciCommands.h"
#include "session/EnableSets.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/WavBuilder.h"
#include "ui/StringGridView.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qs {
namespace {

// The real channel, with every command it carries written down.
class ListeningChannel : public MciChannel {
public:
    int sendCommand(const std::string& command, std::string& reply) override
    {
        sent.push_back(command);
        return real.sendCommand(command, reply);
    }
    PlatformMciChannel real;
    std::vector<std::string> sent;
};

bool inSet(const ui::TForm1& w, EnableSetId id)
{
    for (const EnableEntry& e : enableSet(id))
        if (w.isEnabled(e.control) != e.enabled)
            return false;
    return true;
}

// A window on the real channel with one recording opened; boxes are recorded.
class PlaybackWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogs.onMessage = [this](const test::ScriptedDialogs::Message& m) { boxes.push_back(m.title + ": " + m.text); };
        window.setDialogs(&dialogs);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void open(double seconds)
    {
        path = (dir / "a recording.wav").string();
        test::WavBuilder().tone(seconds).write(path);
        window.queueOpenAnswer(path);
        window.Open1->trigger();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window.session().jobs.running(); }, 60000));
        ASSERT_TRUE(boxes.empty()) << boxes.front();
    }

    test::TempDir dir;
    std::string path;
    ListeningChannel mci;
    test::ScriptedDialogs dialogs;
    ui::TForm1 window{mci};
    std::vector<std::string> boxes;
};

TEST_F(PlaybackWindow, PlayMovesTheSelectionOnceATickAndEndsStopped)
{
    open(3.5);

    // After each tick (this slot runs after the window's own): the row and the
    // label it shows. Every move of the grid's current index is counted
    // against the ticks seen so far.
    std::vector<int> rowAfterTick;
    std::vector<std::string> labelAfterTick;
    std::map<size_t, int> movesBeforeTick;
    QObject::connect(&window.Timer1, &QTimer::timeout, &window, [&] {
        rowAfterTick.push_back(window.currentRow(GridId::StringGrid1));
        labelAfterTick.push_back(window.labelText(LabelId::Label12));
    });
    QObject::connect(window.StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, &window,
                     [&] { ++movesBeforeTick[rowAfterTick.size()]; });

    window.Button1->click();
    EXPECT_TRUE(inSet(window, EnableSetId::PlayingSet));
    EXPECT_TRUE(window.timerEnabled());

    QElapsedTimer waited;
    waited.start();
    while (window.session().doc.playing == 1 && waited.elapsed() < 10000)
        QTest::qWait(50);
    ASSERT_EQ(window.session().doc.playing, 0) << "the playback did not end";
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    EXPECT_TRUE(inSet(window, EnableSetId::StoppedSet));
    EXPECT_FALSE(window.timerEnabled());

    // One tick per half second of a 3.5 s play, the last one closing.
    ASSERT_GE(rowAfterTick.size(), 6u);
    for (size_t t = 0; t + 1 < rowAfterTick.size(); ++t) {
        SCOPED_TRACE(t);
        // The row shown is the second the label names.
        const int second = std::stoi(labelAfterTick[t].substr(6));
        EXPECT_EQ(rowAfterTick[t], second + 1);
        if (t > 0) {
            EXPECT_GE(rowAfterTick[t], rowAfterTick[t - 1]);
        }
    }
    EXPECT_EQ(rowAfterTick.back(), 4); // second 3, the last listed one
    for (const auto& [tick, moves] : movesBeforeTick)
        EXPECT_LE(moves, 1) << "the selection moved " << moves << " times within tick " << tick;

    // The ticks queried and closed; the quiet selection never restarted the play.
    const std::vector<std::string> start = {mci::openCommand(path), mci::kSetTimeFormat, "play wfile from 0"};
    ASSERT_GE(mci.sent.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(mci.sent.begin(), mci.sent.begin() + 3), start);
    EXPECT_EQ(mci.sent.back(), mci::kClose);
    for (size_t i = 3; i + 1 < mci.sent.size(); ++i)
        EXPECT_NE(mci.sent[i], mci::kClose);
}

TEST_F(PlaybackWindow, ClosingTheWindowWhilePlayingClosesTheDevice)
{
    open(3.0);
    window.Button1->click();
    ASSERT_EQ(window.session().doc.playing, 1);
    window.close();
    EXPECT_EQ(mci.sent.back(), mci::kClose);
    // The device is gone: the name is free again.
    std::string reply;
    EXPECT_EQ(mci.real.sendCommand(mci::openCommand(path), reply), 0) << reply;
    EXPECT_EQ(mci.real.sendCommand(mci::kClose, reply), 0);
}

} // namespace
} // namespace qs
