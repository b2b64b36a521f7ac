// View > "Waveform" on the real window: the panel comes and goes without
// changing the window as it was, a click on the overview is a click on the
// seconds grid, a double click is "Break", a drag of the cut line moves the
// offset slider, and "Play around the cut" plays through the controller.

#include "WindowFixture.h"

#include "core/analysis/Analysis.h"
#include "core/analysis/WaveformMapping.h"
#include "core/document/BreakPoints.h"
#include "core/text/TimeTexts.h"
#include "session/Undo.h"
#include "tests/support/WholeAnalysis.h"
#include "ui/AnalysisService.h"
#include "ui/CutEditor.h"
#include "ui/FindTracksDialog.h"
#include "ui/ScreenFit.h"
#include "ui/TitlesDialog.h"
#include "ui/WaveformOverview.h"
#include "ui/WaveformPanel.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTableWidget>

#include <cmath>
#include <filesystem>

namespace qs::test {
namespace {

QSettings stored() { return QSettings(QStringLiteral("Quillstone"), QStringLiteral("Quillstone")); }

class WaveformTest : public WindowTest {
public:
    void SetUp() override
    {
        // The settings of this test alone, starting empty: a first run.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settingsDir.folder()));
        stored().clear();
        WindowTest::SetUp();
        panel = ui::installWaveformPanel(*window);
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void showPanel()
    {
        if (!panel->isShown())
            panel->waveformEntry()->trigger();
        settle();
        ASSERT_TRUE(panel->isShown());
    }

    ui::WaveformOverview* overview() { return panel->overview(); }
    ui::CutEditor* editor() { return panel->editor(); }

    // The point of the overview over time t, in the middle of the lanes.
    QPoint overviewAt(double t)
    {
        return {static_cast<int>(std::floor(overview()->xOfTime(t))), overview()->height() / 2 + 8};
    }

    void dragEditor(double fromX, double toX) { dragEditorThrough(fromX, {toX}); }

    // A press at fromX, a move to each of toXs, the release at the last.
    void dragEditorThrough(double fromX, const std::vector<double>& toXs)
    {
        const int y = editor()->height() / 2 + 8;
        const auto at = [y](double x) { return QPoint(static_cast<int>(std::lround(x)), y); };
        QTest::mousePress(editor(), Qt::LeftButton, {}, at(fromX));
        for (const double x : toXs)
            QTest::mouseMove(editor(), at(x));
        QTest::mouseRelease(editor(), Qt::LeftButton, {}, at(toXs.back()));
    }

    // 8 kHz mono: 40 s of tone, 3 s of digital silence, 42 s of tone, 3 s of
    // silence, 40 s of tone. Find Tracks proposes cuts at 42.5 s and 87.5 s.
    std::string writeSide(const std::string& name = "side.wav")
    {
        const std::filesystem::path path = dir / name;
        WavBuilder({1, 1, 8000, 16, false}).tone(40.0, 0.3).silence(3.0).tone(42.0, 0.3).silence(3.0).tone(40.0, 0.3).write(path);
        return path.string();
    }

    ui::FindTracksDialog& finder() { return window->findTracks(); }

    // Tracks > "Find Tracks...", then "Find", waiting for the pass.
    void findTracks()
    {
        window->FindTracksEntry->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&finder()));
        QTest::mouseClick(finder().FindButton, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !finder().analysis().running() && !finder().finding(); }, 60000));
        settle();
    }

    void TearDown() override
    {
        finder().hide();
        WindowTest::TearDown();
    }

    TempDir settingsDir;
    ui::WaveformPanel* panel = nullptr;
};

TEST_F(WaveformTest, HiddenAtFirstTheWindowIsAsWithoutThePanelAndViewSitsBeforeHelp)
{
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(window->centralWidget()->objectName(), "client");
    EXPECT_EQ(window->centralWidget()->size(), QSize(544, 523));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the window cannot be resized";
    EXPECT_FALSE(panel->panel()->isVisibleTo(window.get()));

    QStringList menus;
    for (QAction* a : window->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Tracks", "&View", "&Help"}));
    EXPECT_EQ(panel->waveformEntry()->text(), "&Waveform");
    EXPECT_TRUE(panel->waveformEntry()->isCheckable());
    EXPECT_FALSE(panel->waveformEntry()->isChecked());
    EXPECT_EQ(panel->waveformEntry()->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(panel->foldedEntry()->text(), "Channels folded");
    EXPECT_TRUE(panel->foldedEntry()->isCheckable());
    EXPECT_EQ(ui::installWaveformPanel(*window), panel) << "installed once";
}

// With the panel the window can be as small as a 1366x768 screen needs: its
// title bar (about 30 px with a window manager) and all of it fit.
TEST_F(WaveformTest, WithThePanelTheWindowFitsAScreenOf768Pixels)
{
    showPanel();
    EXPECT_LE(window->minimumHeight() + 30, 768) << "the smallest window with the panel";
    EXPECT_LE(window->minimumWidth(), 1366);
}

struct FitCase {
    const char* name;
    QRect frame;
    QRect room;
    QSize minimum;
    QPoint at;    // where the frame goes
    QSize client; // and the window's size
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class ScreenFitTest : public ::testing::TestWithParam<FitCase> {};

// The frame's edges: 4 px, and a 24 px title bar.
const QMargins kChrome(4, 24, 4, 4);

TEST_P(ScreenFitTest, TheWindowLandsOnTheScreenWithItsTitleBar)
{
    const FitCase& c = GetParam();
    const ui::WindowFit fit = ui::fitToScreen(c.frame, kChrome, c.room, c.minimum);
    EXPECT_EQ(fit.framePosition, c.at);
    EXPECT_EQ(fit.clientSize, c.client);
}

const QRect kRoom(0, 0, 1366, 768);

INSTANTIATE_TEST_SUITE_P(Waveform, ScreenFitTest,
    ::testing::Values(
        FitCase{"FitsAsItIs", QRect(195, 100, 608, 628), kRoom, QSize(544, 600), QPoint(195, 100), QSize(600, 600)},
        FitCase{"BottomOffScreenMovesUp", QRect(195, 165, 608, 728), kRoom, QSize(544, 600), QPoint(195, 40),
                QSize(600, 700)},
        FitCase{"TallerThanTheScreenShrinks", QRect(195, 165, 608, 1028), kRoom, QSize(544, 600), QPoint(195, 0),
                QSize(600, 740)},
        // A size remembered from a larger screen (it made a 32767 px window).
        FitCase{"RememberedHugeSizeIsCutToTheRoom", QRect(0, 0, 100008, 100028), kRoom, QSize(544, 600), QPoint(0, 0),
                QSize(1358, 740)},
        FitCase{"NeverSmallerThanTheWindowCanBe", QRect(10, 10, 608, 628), QRect(0, 0, 800, 500), QSize(544, 600),
                QPoint(10, 0), QSize(600, 600)},
        FitCase{"LeftOfTheScreenComesBack", QRect(-300, 50, 608, 628), kRoom, QSize(544, 600), QPoint(0, 50),
                QSize(600, 600)},
        FitCase{"APanelAtTheTopKeepsTheTitleBarBelowIt", QRect(100, 0, 608, 628), QRect(0, 30, 1366, 738),
                QSize(544, 600), QPoint(100, 30), QSize(600, 600)}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

struct BesideCase {
    const char* name;
    QRect main;
    QSize size;
    QPoint at;
};

// A dialog worked with beside the window (Find Tracks) covers as little of it as it can.
TEST(BesideWindow, TheDialogGoesWhereItCoversLeastOfTheWindow)
{
    const BesideCase cases[] = {
        {"RightWhereItFits", QRect(100, 50, 550, 700), QSize(600, 480), QPoint(650, 50)},
        {"LeftWhenTheRightIsShort", QRect(700, 50, 550, 700), QSize(600, 480), QPoint(100, 50)},
        {"AgainstTheRightEdgeWhenNeitherFits", QRect(195, 0, 552, 768), QSize(620, 480), QPoint(746, 0)},
        {"AgainstTheLeftEdgeWhenThatSideIsWider", QRect(600, 0, 552, 768), QSize(620, 480), QPoint(0, 0)},
        {"TopHeldOnTheScreen", QRect(100, 500, 550, 268), QSize(600, 480), QPoint(650, 288)},
    };
    for (const BesideCase& c : cases)
        EXPECT_EQ(ui::besideWindow(c.size, c.main, kRoom), c.at) << c.name;
}

TEST_F(WaveformTest, ShownThePanelLiesUnderTheClientAreaTakesTheExtraRoomAndHidingRestoresTheFixedWindow)
{
    const QSize fixed = window->size();
    QWidget* client = window->centralWidget();
    const QPoint clientAt = client->mapTo(window.get(), QPoint(0, 0));

    showPanel();
    EXPECT_TRUE(panel->panel()->isVisible());
    EXPECT_EQ(client->size(), QSize(544, 523));
    EXPECT_EQ(client->mapTo(window.get(), QPoint(0, 0)), clientAt) << "the controls stay where they were";
    EXPECT_GT(window->height(), fixed.height()) << "the window grew to hold the panel";
    EXPECT_NE(window->minimumSize(), window->maximumSize()) << "and may be resized";
    EXPECT_GE(panel->panel()->mapTo(window.get(), QPoint(0, 0)).y(), clientAt.y() + 523);
    EXPECT_TRUE(stored().value("view/waveform").toBool()) << "remembered";

    const int overviewHeight = overview()->height();
    window->resize(window->width() + 200, window->height() + 120); // within the 800 px test screen
    settle();
    EXPECT_EQ(client->size(), QSize(544, 523));
    EXPECT_EQ(panel->panel()->width(), window->width()) << "across the full width";
    EXPECT_GT(overview()->height(), overviewHeight) << "and the extra height";

    panel->waveformEntry()->trigger();
    settle();
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(window->centralWidget(), client);
    EXPECT_EQ(window->centralWidget()->size(), QSize(544, 523));
    EXPECT_EQ(window->size(), fixed);
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed again";
    EXPECT_FALSE(stored().value("view/waveform").toBool());

    // Shown again: as wide as it was (as tall as the screen allows).
    showPanel();
    EXPECT_EQ(window->width(), fixed.width() + 200);
}

TEST_F(WaveformTest, TheNextRunStartsAsTheLastEnded)
{
    showPanel();
    panel->foldedEntry()->trigger();
    {
        FakeMci otherMci;
        ui::TForm1 next(otherMci);
        ui::WaveformPanel* nextPanel = ui::installWaveformPanel(next);
        EXPECT_TRUE(nextPanel->isShown());
        EXPECT_TRUE(nextPanel->waveformEntry()->isChecked());
        EXPECT_TRUE(nextPanel->foldedEntry()->isChecked());
        EXPECT_EQ(nextPanel->overview()->lanes(), 1);
        EXPECT_NE(next.centralWidget()->objectName(), "client");
    }
    panel->waveformEntry()->trigger();
    FakeMci otherMci;
    ui::TForm1 next(otherMci);
    ui::WaveformPanel* nextPanel = ui::installWaveformPanel(next);
    EXPECT_FALSE(nextPanel->isShown());
    EXPECT_EQ(next.centralWidget()->objectName(), "client");
}

TEST_F(WaveformTest, AClickOnTheOverviewSelectsTheSecondAsAClickOnItsGridRowDoes)
{
    openWithBreakAt5();
    showPanel();
    for (const int second : {0, 3, 5, 8, 10}) {
        SCOPED_TRACE(testing::Message() << "second " << second);
        clickCell(1, second + 1);
        const std::string position = label(LabelId::Label12);
        const std::string sinceBreak = label(LabelId::Label6);
        const int offset = window->TrackBar2->value();
        clickCell(1, (second + 4) % 10 + 1); // somewhere else first

        QTest::mouseClick(overview(), Qt::LeftButton, {}, overviewAt(second + 0.5));
        EXPECT_EQ(window->currentRow(GridId::StringGrid1), second + 1);
        EXPECT_EQ(label(LabelId::Label12), position);
        EXPECT_EQ(label(LabelId::Label6), sinceBreak);
        EXPECT_EQ(window->TrackBar2->value(), offset);
        EXPECT_EQ(editor()->second(), second) << "the cut editor follows";
    }
    // The edges of a second select it; the time past the last listed one
    // selects the last.
    QTest::mouseClick(overview(), Qt::LeftButton, {}, overviewAt(7.02));
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 8);
    QTest::mouseClick(overview(), Qt::LeftButton, {}, overviewAt(6.98));
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 7);
    QTest::mouseClick(overview(), Qt::LeftButton, {}, QPoint(overview()->width() - 1, overview()->height() / 2));
    EXPECT_EQ(label(LabelId::Label12), timeText(10));
}

TEST_F(WaveformTest, AClickOnTheOverviewRestartsARunningPlaybackThereAsTheGridDoes)
{
    openWithBreakAt5();
    showPanel();
    QTest::mouseClick(window->Button1, Qt::LeftButton);
    ASSERT_EQ(doc().playing, 1);
    mci.commands.clear();
    QTest::mouseClick(overview(), Qt::LeftButton, {}, overviewAt(8.5));
    EXPECT_TRUE(mci.sent("close wfile"));
    EXPECT_TRUE(mci.sent("play wfile from 8000")) << "playing from the clicked second";
    // The same second again is still a click: it restarts there once more.
    mci.commands.clear();
    QTest::mouseClick(overview(), Qt::LeftButton, {}, overviewAt(8.2));
    EXPECT_TRUE(mci.sent("play wfile from 8000"));
}

TEST_F(WaveformTest, ADoubleClickIsBreakOnTheNearestSecond)
{
    open(writeRecording());
    showPanel();
    struct Case {
        double t;
        int second;
        const char* mark;
        const char* breaks;
    } const cases[] = {
        {7.4, 7, "B", "1"},
        {2.6, 3, "B", "2"},
        {6.8, 7, "", "1"}, // on a break it takes it away, as "Break" does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.t << " s");
        QTest::mouseDClick(overview(), Qt::LeftButton, {}, overviewAt(c.t));
        EXPECT_EQ(window->currentRow(GridId::StringGrid1), c.second + 1);
        EXPECT_EQ(cell1(3, c.second + 1), c.mark);
        EXPECT_EQ(label(LabelId::Label5), c.breaks);
    }
    // The track grid and the overview's cuts follow.
    EXPECT_EQ(cell2(0, 2), "Track010.wav");
    EXPECT_EQ(cell2(1, 2), timeText(3));
    const auto& cuts = overview()->cuts();
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_DOUBLE_EQ(cuts[0].seconds, 3.0);
    EXPECT_EQ(cuts[0].track, 2);
}

TEST_F(WaveformTest, ADragOfTheCutLineMovesTheOffsetToThePointerWithinHalfASecond)
{
    openWithBreakAt5(); // second 5 selected
    showPanel();
    ASSERT_EQ(editor()->second(), 5);
    ASSERT_TRUE(editor()->editable());
    const double msPerPixel = 1000.0 * editor()->view().secondsPerPixel;
    ASSERT_NEAR(msPerPixel, 6000.0 / editor()->width(), 1e-9) << "the whole 6 s at first";

    int expected = 0;
    // Short of the limit (past it, see WaveformAcross).
    for (const int dx : {40, -25, -7, 20}) {
        SCOPED_TRACE(testing::Message() << "drag by " << dx << " px");
        const double from = std::round(editor()->xOfTime(editor()->cutSeconds()));
        dragEditor(from, from + dx);
        expected += static_cast<int>(std::lround(dx * msPerPixel));
        ASSERT_LE(std::abs(expected), 500);
        EXPECT_EQ(cell1(2, 6), std::to_string(expected)) << "the offset cell";
        EXPECT_EQ(doc().secondTable[5].offsetMs, expected);
        EXPECT_EQ(window->TrackBar2->value(), expected);
        const auto& cuts = overview()->cuts();
        ASSERT_EQ(cuts.size(), 1u);
        EXPECT_DOUBLE_EQ(cuts[0].seconds, static_cast<double>(wave::cutFrame(5, expected, 44100)) / 44100)
            << "the overview's cut moved with it";
    }
    // A press away from the line pans the view and moves no cut.
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_Plus); // zoomed in, there is room to pan
    const double away = editor()->xOfTime(editor()->cutSeconds()) + 60;
    const double startBefore = editor()->view().startSeconds;
    dragEditor(away, away + 30);
    EXPECT_EQ(doc().secondTable[5].offsetMs, expected);
    EXPECT_NE(editor()->view().startSeconds, startBefore);
}

TEST_F(WaveformTest, ZoomedToSamplesADragMovesTheCutByWholeMillisecondsOnly)
{
    openWithBreakAt5();
    showPanel();
    window->resize(1400, window->height()); // room for a drag of 530 px
    settle();
    editor()->zoomToSamples(12.0);
    settle();
    EXPECT_TRUE(editor()->drawsSamples());
    const double from = std::round(editor()->xOfTime(editor()->cutSeconds()));
    // 12 px a sample: 44 samples (about 1 ms) is 529 px; 200 px is 0.38 ms.
    dragEditor(from, from + 200);
    EXPECT_EQ(doc().secondTable[5].offsetMs, 0);
    dragEditor(from, from + 530);
    EXPECT_EQ(doc().secondTable[5].offsetMs, 1);
    EXPECT_EQ(cell1(2, 6), "1");
}

TEST_F(WaveformTest, KeysNudgeTheCutAndPPlaysAroundItThenTheCutIsSelectedAgain)
{
    openWithBreakAt5();
    showPanel();
    editor()->setFocus();
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int offset;
    } const keys[] = {
        {Qt::Key_Right, {}, 10},   {Qt::Key_Right, Qt::ShiftModifier, 110}, {Qt::Key_Left, {}, 100},
        {Qt::Key_Right, Qt::ShiftModifier, 200}, {Qt::Key_Right, Qt::ShiftModifier, 300},
        {Qt::Key_Right, Qt::ShiftModifier, 400}, {Qt::Key_Right, Qt::ShiftModifier, 500},
    };
    for (const Key& k : keys) {
        QTest::keyClick(editor(), k.key, k.modifiers);
        EXPECT_EQ(doc().secondTable[5].offsetMs, k.offset);
        EXPECT_EQ(cell1(2, 6), std::to_string(k.offset));
    }

    // The cut lies at 5.5 s: from second 3 (the nearest cut point to 3.5 s
    // on the earlier side of a tie) to 2 s past the cut.
    mci.commands.clear();
    QTest::keyClick(editor(), Qt::Key_P);
    EXPECT_TRUE(mci.sent("play wfile from 3000 to 7500"));
    ASSERT_EQ(doc().playing, 1);
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 4);
    EXPECT_EQ(editor()->second(), 5) << "the editor stays on its cut";
    EXPECT_FALSE(editor()->editable()) << "no offset moves while playing, as the slider";
    QTest::keyClick(editor(), Qt::Key_Left);
    EXPECT_EQ(doc().secondTable[5].offsetMs, 500);

    // The play ends: the cut's second is selected again and may be edited.
    mci.mode = "stopped";
    QTRY_COMPARE_WITH_TIMEOUT(doc().playing, 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(window->currentRow(GridId::StringGrid1), 6, 2000);
    EXPECT_EQ(label(LabelId::Label12), timeText(5));
    EXPECT_TRUE(editor()->editable());
}

TEST_F(WaveformTest, PlayAroundTheCutNearTheEndPlaysToTheEndOfTheFile)
{
    open(writeRecording());
    showPanel();
    clickCell(1, 10); // second 9; the audio ends at 10.5 s
    mci.commands.clear();
    QTest::mouseClick(panel->playAroundButton(), Qt::LeftButton);
    EXPECT_TRUE(mci.sent("play wfile from 7000"));
    for (const std::string& c : mci.commands)
        EXPECT_EQ(c.find(" to "), std::string::npos) << c;
}

TEST_F(WaveformTest, TheOverviewFillsFromTheAnalysisAndANewLoadStartsAnotherPass)
{
    openWithBreakAt5();
    showPanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->analysis().complete(), 10000);
    settle();
    const auto peakAt = [this](int lane, double t) {
        return overview()->drawnPeak(lane, static_cast<int>(std::floor(overview()->xOfTime(t))));
    };
    for (const int lane : {0, 1}) {
        const wave::PeakRange loud = peakAt(lane, 1.0);
        EXPECT_EQ(loud.min, 8000 / 32768.0f);
        EXPECT_EQ(loud.max, 8000 / 32768.0f);
        const wave::PeakRange quiet = peakAt(lane, 5.5);
        EXPECT_EQ(quiet.min, 0.0f);
        EXPECT_EQ(quiet.max, 0.0f);
    }
    EXPECT_EQ(overview()->lanes(), 2);
    panel->foldedEntry()->trigger();
    EXPECT_EQ(overview()->lanes(), 1);

    open(writeRecording("side B.wav", 20.0));
    panel->refresh();
    EXPECT_EQ(panel->analysis().framesTotal(), static_cast<int64_t>(27 * 44100));
    QTRY_VERIFY_WITH_TIMEOUT(panel->analysis().complete(), 10000);
    EXPECT_EQ(panel->analysis().analysis()->frames, 27 * 44100);
    EXPECT_EQ(peakAt(0, 20.0).max, 8000 / 32768.0f) << "the new recording's peaks";
}

TEST_F(WaveformTest, WhileThePassReadsOnlyWhatItReadIsDrawnAndTheFinishedPassIsTheWholeAnalysis)
{
    // Long enough for the pass to report on its way: 150 s of CD audio.
    WavBuilder wav;
    for (int k = 0; k < 10; ++k)
        wav.tone(12.0, 0.1 + 0.08 * k, 200.0 + 50 * k).silence(3.0);
    const std::string path = (dir / "long.wav").string();
    wav.write(path);
    showPanel();
    open(path);
    panel->refresh();
    ASSERT_TRUE(panel->analysis().running());

    // Each piece as it arrives (how many arrive depends on the disk's speed).
    QObject::connect(&panel->analysis(), &ui::AnalysisService::grew, overview(), [&] {
        const Analysis& a = *panel->analysis().analysis();
        if (panel->analysis().complete())
            return;
        const int64_t done = panel->analysis().framesDone();
        // The entries of the frames read: whole ones, and the audio's last.
        const int64_t entries = done == a.frames ? (done + kFinePeakFrames - 1) / kFinePeakFrames : done / kFinePeakFrames;
        EXPECT_EQ(a.fine.entries(), entries);
        const wave::TimeView whole = overview()->view();
        std::vector<wave::PeakRange> columns;
        wave::columnPeaks(a, whole, 0, columns);
        for (int x = 0; x < whole.width; ++x) {
            const wave::FrameSpan f = wave::columnFrames(whole, 44100, x);
            if (f.first >= a.fine.entries() * kFinePeakFrames) {
                EXPECT_TRUE(overview()->drawnPeak(0, x).empty()) << "column " << x << " lies past what was read";
            }
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(panel->analysis().complete(), 20000);

    Analysis direct;
    ASSERT_EQ(analyseRecording(path, doc().waveInfo, doc().dataStart, direct).outcome, AnalysisOutcome::Done);
    const Analysis& shown = *panel->analysis().analysis();
    EXPECT_EQ(shown.levels, direct.levels);
    EXPECT_EQ(shown.fine.min, direct.fine.min);
    EXPECT_EQ(shown.fine.max, direct.fine.max);
    EXPECT_EQ(shown.coarse.min, direct.coarse.min);
    EXPECT_EQ(shown.coarse.max, direct.coarse.max);

    // The overview as it stands a third of the way through.
    auto third = std::make_shared<Analysis>();
    third->rate = shown.rate;
    third->channels = shown.channels;
    third->frames = shown.frames;
    third->fine = {shown.fine.framesPerEntry, shown.channels, {}, {}};
    const int64_t entries = shown.fine.entries() / 3;
    third->fine.min.assign(shown.fine.min.begin(), shown.fine.min.begin() + entries * 2);
    third->fine.max.assign(shown.fine.max.begin(), shown.fine.max.begin() + entries * 2);
    wave::extendCoarse(third->fine, third->coarse);
    overview()->setAnalysis(third, entries * kFinePeakFrames);
    const double readUpTo = static_cast<double>(entries * kFinePeakFrames) / 44100;
    std::vector<wave::PeakRange> whole;
    wave::columnPeaks(shown, overview()->view(), 1, whole);
    for (int x = 0; x < overview()->width(); ++x) {
        const wave::PeakRange drawn = overview()->drawnPeak(1, x);
        if (wave::timeAtPixel(overview()->view(), x + 1) <= readUpTo - 2.0) {
            EXPECT_EQ(drawn.min, whole[static_cast<size_t>(x)].min) << "column " << x;
            EXPECT_EQ(drawn.max, whole[static_cast<size_t>(x)].max) << "column " << x;
        } else if (wave::timeAtPixel(overview()->view(), x) >= readUpTo) {
            EXPECT_TRUE(drawn.empty()) << "column " << x << " lies past what was read";
        }
    }
}

TEST_F(WaveformTest, TheLoudnessOverThePeaksIsTheLevelOfTheSoundUnderThem)
{
    open(writeSide());
    showPanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->analysis().complete(), 10000);
    const auto loudnessAt = [this](double t) {
        return overview()->drawnLoudness(static_cast<int>(std::floor(overview()->xOfTime(t))));
    };
    const double tone = 20 * std::log10(0.3 / std::sqrt(2.0)); // a sine's RMS
    for (const double t : {5.0, 20.0, 60.0, 110.0})
        EXPECT_NEAR(loudnessAt(t), tone, 0.1) << t << " s";
    for (const double t : {41.5, 86.5})
        EXPECT_NEAR(loudnessAt(t), kSilenceDb, 0.01) << t << " s";
}

TEST_F(WaveformTest, AClickOnACutsNumberSelectsThatCutsSecond)
{
    openWithBreakAt5();
    showPanel();
    window->TrackBar2->setValue(-400); // the cut at 4.6 s, in second 4
    clickCell(1, 2);
    settle();
    const std::vector<ui::WaveformOverview::CutLabel> labels = overview()->cutLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "2");
    QTest::mouseClick(overview(), Qt::LeftButton, {}, labels[0].box.center());
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 6) << "second 5, whose break point makes the cut";
    EXPECT_EQ(editor()->second(), 5);
    // Beside the number, the second under the pointer.
    QTest::mouseClick(overview(), Qt::LeftButton, {}, {labels[0].box.center().x(), overview()->height() - 4});
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 5);
}

TEST_F(WaveformTest, TheCutEditorDrawsEveryCutInViewAndNamesOnlyARealOne)
{
    openWithBreakAt5();
    clickCell(1, 7);
    QTest::keyClick(window->StringGrid1, Qt::Key_B); // breaks on 5 and 6
    window->TrackBar2->setValue(200);
    showPanel();
    EXPECT_EQ(editor()->otherCuts(), std::vector<double>{5.0}) << "second 5's cut beside the selected one";
    EXPECT_EQ(editor()->caption(), "Cut on 00:00:06, offset +200 ms");
    clickCell(1, 9);
    EXPECT_EQ(editor()->caption(), "00:00:08, no break point, offset 0 ms");
    EXPECT_EQ(editor()->otherCuts(), (std::vector<double>{5.0, 6.2}));
}

// A drag of the cut line past its second's reach, 5 ms a pixel.
struct AcrossCase {
    const char* name;
    std::vector<int> breaks; // set before
    int dragged;             // the second whose cut line is dragged
    std::vector<int> moves;  // ms from the cut where the press was, one a move
    int second;              // where the dragged cut ends
    int offset;
    std::vector<int> breaksAfter;
};
void PrintTo(const AcrossCase& c, std::ostream* os) { *os << c.name; }

class WaveformAcross : public WaveformTest, public testing::WithParamInterface<AcrossCase> {
protected:
    void setUpCase(const AcrossCase& c)
    {
        open(writeRecording());
        for (const int b : c.breaks) {
            clickCell(1, b + 1);
            QTest::mouseClick(window->Button10, Qt::LeftButton);
        }
        clickCell(1, c.dragged + 1);
        showPanel();
    }
    void expectCutEnded(const AcrossCase& c);
};

TEST_P(WaveformAcross, ADragPastTheReachMovesTheBreakToTheNeighbourOrStopsAtTheLimit)
{
    const AcrossCase& c = GetParam();
    setUpCase(c);
    editor()->setView({editor()->cutSeconds() - 1.5, 0.005, 0});
    ASSERT_DOUBLE_EQ(editor()->view().secondsPerPixel, 0.005);
    const double from = std::round(editor()->xOfTime(editor()->cutSeconds()));
    std::vector<double> to;
    for (const int ms : c.moves)
        to.push_back(from + ms / 5.0);
    dragEditorThrough(from, to);
    expectCutEnded(c);
}

// The keys go the same way as the drag, 100 ms a Shift press and 10 ms a
// plain one, to where the drag's last move ends.
TEST_P(WaveformAcross, KeysPastTheReachMoveTheBreakAsTheDragDoes)
{
    const AcrossCase& c = GetParam();
    setUpCase(c);
    editor()->setFocus();
    const int ms = c.moves.back();
    const Qt::Key key = ms < 0 ? Qt::Key_Left : Qt::Key_Right;
    for (int i = 0; i < std::abs(ms) / 100; ++i)
        QTest::keyClick(editor(), key, Qt::ShiftModifier);
    for (int i = 0; i < std::abs(ms) % 100 / 10; ++i)
        QTest::keyClick(editor(), key);
    expectCutEnded(c);
}

void WaveformAcross::expectCutEnded(const AcrossCase& c)
{
    std::vector<int> breaks;
    for (int s = 0; s <= lastListed(doc()); ++s)
        if (hasBreakAt(doc(), s))
            breaks.push_back(s);
    EXPECT_EQ(breaks, c.breaksAfter);
    EXPECT_EQ(offsetOf(doc(), c.second), c.offset);
    EXPECT_EQ(cell1(2, c.second + 1), std::to_string(c.offset));
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), c.second + 1) << "the selection follows the cut";
    EXPECT_EQ(window->TrackBar2->value(), c.offset);
    EXPECT_EQ(editor()->second(), c.second);
    EXPECT_EQ(label(LabelId::Label5), std::to_string(c.breaksAfter.size()));
    if (c.second != c.dragged) {
        EXPECT_EQ(offsetOf(doc(), c.dragged), 0) << "the old second keeps no offset";
        EXPECT_EQ(cell1(2, c.dragged + 1), "0");
        EXPECT_EQ(cell1(3, c.dragged + 1), "");
        EXPECT_EQ(cell1(3, c.second + 1), "B");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveformAcross,
    testing::Values(AcrossCase{"Later", {5}, 5, {700}, 6, -300, {6}},
                    AcrossCase{"Earlier", {5}, 5, {-800}, 4, 200, {4}},
                    AcrossCase{"OnAndOn", {5}, 5, {400, 900, 1700}, 7, -300, {7}},
                    AcrossCase{"ToAFreeSecondOnly", {5, 6}, 5, {700}, 5, 500, {5, 6}},
                    AcrossCase{"NotPastTheLastListedSecond", {10}, 10, {700}, 10, 500, {10}},
                    AcrossCase{"NeverOntoSecondZero", {1}, 1, {-900}, 1, -500, {1}},
                    AcrossCase{"NoBreakPointNoMove", {5}, 3, {-900}, 3, -500, {5}}),
    [](const testing::TestParamInfo<AcrossCase>& info) { return info.param.name; });

TEST_F(WaveformTest, WhileFindTracksShowsItsProposalTheWindowAndTheWaveformTakeClicksAndKeys)
{
    open(writeSide());
    showPanel();
    findTracks();
    const std::vector<double> proposal{42.5, 87.5};
    EXPECT_EQ(overview()->proposal(), proposal) << "dashed on the overview";
    ASSERT_TRUE(finder().isVisible());

    clickCell(1, 21);
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 21) << "the seconds list takes clicks";
    QTest::keyClick(window->StringGrid1, Qt::Key_B);
    EXPECT_EQ(cell1(3, 21), "B") << "and keys";
    QTest::mouseClick(overview(), Qt::LeftButton, {}, overviewAt(60.5));
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 61) << "the overview takes clicks";
    clickCell(1, 21);
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_Right);
    EXPECT_EQ(offsetOf(doc(), 20), 10) << "the cut editor takes keys";
    EXPECT_EQ(overview()->proposal(), proposal);

    // Closed, the proposal leaves the overview; shown again, it is back.
    QTest::mouseClick(finder().CloseButton, Qt::LeftButton);
    EXPECT_TRUE(overview()->proposal().empty());
    window->FindTracksEntry->trigger();
    EXPECT_EQ(overview()->proposal(), proposal);
    // A Re-load takes it with it.
    QTest::mouseClick(window->Button4, Qt::LeftButton);
    waitForJob();
    EXPECT_TRUE(overview()->proposal().empty());
    EXPECT_EQ(finder().CutList->rowCount(), 0);
}

TEST_F(WaveformTest, AResultRowClickSelectsItsCutAndPlayAroundTheCutPlaysIt)
{
    open(writeSide());
    showPanel();
    findTracks();
    QTableWidget* list = finder().CutList;
    ASSERT_EQ(list->rowCount(), 3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 1)).center());
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 89) << "second 88, where the cut at 87.5 s lands";
    EXPECT_EQ(label(LabelId::Label12), "00:01:28");
    EXPECT_EQ(editor()->second(), 88);
    const double x = overview()->xOfTime(87.5);
    EXPECT_TRUE(x >= 0 && x < overview()->width()) << "in view on the overview";

    // Around the proposed cut, not the second's own start: from 85 s (the
    // cut point nearest 2 s before it) to 2 s after it.
    mci.commands.clear();
    QTest::mouseClick(panel->playAroundButton(), Qt::LeftButton);
    EXPECT_TRUE(mci.sent("play wfile from 85000 to 89500"));

    // Applied, the proposal is the break points' now and no longer dashed.
    mci.mode = "stopped";
    QTRY_COMPARE_WITH_TIMEOUT(doc().playing, 0, 5000);
    QTest::mouseClick(finder().ApplyButton, Qt::LeftButton);
    EXPECT_TRUE(overview()->proposal().empty());
    EXPECT_EQ(overview()->cuts().size(), 2u);
}

// With the sleeve's lengths, each track's length has the sleeve's beside it,
// flagged where they differ by more than 5 s.
TEST_F(WaveformTest, TheSleevesLengthsStandBesideTheTracksFoundFlaggedWhereTheyDiffer)
{
    open(writeSide());
    // A track list pasted whole leaves its lengths.
    QGuiApplication::clipboard()->setText(QStringLiteral("1. Intro 0:43\n2. Song (0:45)\n3. Outro - 0:50\n"));
    finder().SleeveLengths->setFocus();
    QTest::keySequence(finder().SleeveLengths, QKeySequence::Paste);
    EXPECT_EQ(finder().SleeveLengths->text(), "0:43, 0:45, 0:50");
    findTracks();
    QTableWidget* list = finder().CutList;
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_FALSE(list->isColumnHidden(ui::FindTracksDialog::SleeveColumn));
    std::vector<std::string> sleeve;
    for (int r = 0; r < 3; ++r)
        sleeve.push_back(list->item(r, ui::FindTracksDialog::SleeveColumn)->text().toStdString());
    EXPECT_EQ(sleeve[0], "0:43");
    EXPECT_EQ(sleeve[1], "0:45");
    EXPECT_TRUE(sleeve[2].starts_with("0:50 (")) << sleeve[2];
    EXPECT_NE(sleeve[2].find("s shorter: listen)"), std::string::npos) << sleeve[2];
    EXPECT_NE(list->item(2, ui::FindTracksDialog::SleeveColumn)->foreground(), list->item(1, 0)->foreground());
    const std::string note = finder().Note->text().toStdString();
    EXPECT_NE(note.find("1 track differs from the sleeve by more than 5 s"), std::string::npos) << note;

    // A field that is no list of lengths is said, and nothing is found.
    finder().SleeveLengths->setText(QStringLiteral("0:43, forty"));
    QTest::mouseClick(finder().FindButton, Qt::LeftButton);
    EXPECT_TRUE(finder().Note->text().startsWith("The sleeve lengths are two lengths or more"));
}

// One track list, pasted once in either dialog: the titles and the sleeve's
// lengths together, one step to undo; the tracks cut to it take its titles.
// And a track's length is the same with the sleeve's lengths as without:
// from cut to cut, as its file will be.
TEST_F(WaveformTest, ATrackListPastedOnceGivesTheTitlesAndTheLengthsEverywhere)
{
    // The side, with 4 s of lead-in silence before its first track's music:
    // the first track's file holds them, and so does its length.
    const std::filesystem::path side = dir / "lead-in.wav";
    WavBuilder({1, 1, 8000, 16, false})
        .silence(4.0)
        .tone(40.0, 0.3)
        .silence(3.0)
        .tone(42.0, 0.3)
        .silence(3.0)
        .tone(40.0, 0.3)
        .write(side);
    open(side.string());
    findTracks();
    const auto column = [this](int col) {
        std::vector<std::string> cells;
        for (int r = 0; r < finder().CutList->rowCount(); ++r)
            cells.push_back(finder().CutList->item(r, col)->text().toStdString());
        return cells;
    };
    const std::vector<std::string> times = column(ui::FindTracksDialog::TimeColumn);
    const std::vector<std::string> lengths = column(ui::FindTracksDialog::LengthColumn);
    ASSERT_EQ(lengths.size(), 3u);

    QGuiApplication::clipboard()->setText(QStringLiteral("1. Intro 0:42\n2. Song (0:45)\n3. Outro - 0:50\n"));
    finder().SleeveLengths->setFocus();
    QTest::keySequence(finder().SleeveLengths, QKeySequence::Paste);
    EXPECT_EQ(finder().SleeveLengths->text(), "0:42, 0:45, 0:50");
    EXPECT_EQ(session().sleeve.titles, (std::vector<std::string>{"Intro", "Song", "Outro"}));
    EXPECT_EQ(session().sleeve.lengths, (std::vector<double>{42, 45, 50}));
    EXPECT_EQ(window->UndoEntry->text(), "Undo Paste Track List");
    EXPECT_FALSE(finder().AutomaticTracks->isEnabled()) << "the count is the lengths'";
    EXPECT_EQ(finder().TracksFromSleeve->text(), "3 tracks: the sleeve's lengths");

    findTracks();
    ASSERT_EQ(column(ui::FindTracksDialog::TimeColumn), times) << "the same cuts";
    EXPECT_EQ(column(ui::FindTracksDialog::LengthColumn), lengths) << "the same lengths";
    QTest::mouseClick(finder().ApplyButton, Qt::LeftButton);
    ASSERT_EQ(doc().trackCount, 3);
    EXPECT_EQ(session().texts.tracks, (std::vector<TrackText>{{"Intro", ""}, {"Song", ""}, {"Outro", ""}}));
    window->UndoEntry->trigger();
    EXPECT_EQ(doc().trackCount, 1);
    EXPECT_TRUE(session().texts.tracks.empty());
    window->UndoEntry->trigger();
    EXPECT_TRUE(session().sleeve.lengths.empty());
    EXPECT_EQ(finder().SleeveLengths->text(), "") << "the field shows the session's lengths";

    // Pasted in the titles dialog instead: Find Tracks has the lengths.
    window->TitlesEntry->trigger();
    ui::TitlesDialog& titles = window->titles();
    ASSERT_TRUE(titles.isVisible());
    QTest::mouseClick(titles.PasteButton, Qt::LeftButton);
    QTest::mouseClick(titles.OkButton, Qt::LeftButton);
    EXPECT_EQ(undoText(session()), "Undo Edit Titles");
    EXPECT_EQ(finder().SleeveLengths->text(), "0:42, 0:45, 0:50");
    EXPECT_EQ(finder().settings().durations, (std::vector<double>{42, 45, 50}));
}

} // namespace
} // namespace qs::test
