// Tracks > "Find Tracks..." in the window: the pass that reads the recording
// once on a worker (cancellable, holding off loads and generations while it
// reads), the proposal listed and marked without touching the document, and
// "Apply" making it break points, asking first when there are some already.

#include "WindowFixture.h"

#include "core/document/BreakPoints.h"
#include "ui/AnalysisService.h"
#include "ui/FindTracksDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>

#include "core/analysis/FinderTexts.h"

#include <QLineEdit>

#include <filesystem>
#include <fstream>

namespace qs::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class FindTracksTest : public WindowTest {
public:
    void TearDown() override
    {
        dialog().hide();
        WindowTest::TearDown();
    }

    // 8 kHz mono: 40 s of tone, 3 s of digital silence, 42 s of tone, 3 s of
    // silence, then the tail. The finder cuts at 42.5 s and 87.5 s.
    std::string writeSide(const std::string& name = "side.wav", double tailSeconds = 40.0)
    {
        const std::filesystem::path path = dir / name;
        WavBuilder({1, 1, 8000, 16, false})
            .tone(40.0, 0.3)
            .silence(3.0)
            .tone(42.0, 0.3)
            .silence(3.0)
            .tone(tailSeconds, 0.3)
            .write(path);
        return path.string();
    }

    ui::FindTracksDialog& dialog() { return window->findTracks(); }
    ui::AnalysisService& runner() { return dialog().analysis(); }

    void openDialog()
    {
        window->activateWindow();
        QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    }
    void pressFind() { QTest::mouseClick(dialog().FindButton, Qt::LeftButton); }
    // Find, and wait for the pass to end when one reads, and for the finder.
    void find()
    {
        pressFind();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !runner().running() && !dialog().finding(); }, 60000));
    }
    void pressApply() { QTest::mouseClick(dialog().ApplyButton, Qt::LeftButton); }

    // A break point on second s, with an offset of ms, set as the user does.
    void setBreakWithOffset(int second, int ms)
    {
        clickCell(1, second + 1);
        QTest::keyClick(window->StringGrid1, Qt::Key_B);
        window->TrackBar2->setValue(ms);
    }

    Rows listed() const
    {
        Rows rows;
        const QTableWidget* list = window->findTracks().CutList;
        for (int r = 0; r < list->rowCount(); ++r) {
            rows.emplace_back();
            for (int c = 0; c < list->columnCount(); ++c)
                rows.back().push_back(list->item(r, c) ? list->item(r, c)->text().toStdString() : "");
        }
        return rows;
    }
    std::vector<int> markedRows() const
    {
        std::vector<int> rows;
        for (const auto& [row, tip] : window->StringGrid1->cells().marks())
            rows.push_back(row);
        return rows;
    }
    std::vector<int> breakSeconds()
    {
        std::vector<int> seconds;
        for (int s = 0; s <= lastListed(doc()); ++s)
            if (hasBreakAt(doc(), s))
                seconds.push_back(s);
        return seconds;
    }
    // Every cell of the seconds grid: what the logic reads back.
    std::vector<std::string> secondsGrid()
    {
        std::vector<std::string> cells;
        for (int r = 0; r < window->rowCount(GridId::StringGrid1); ++r)
            for (int c = 0; c < kGridColumns; ++c)
                cells.push_back(cell1(c, r));
        return cells;
    }
    std::string note() const { return window->findTracks().Note->text().toStdString(); }

};

// A track a row: the first from the start, then one a cut; lengths from cut
// to cut (42.5 s, 45 s, and the rest: 40.5 s of the usual side); no sleeve.
Rows sideProposal(const char* lastLength = "0:41")
{
    return {
        {"1", "0:00:00.000", "", "", "", "", "start", "0:43", ""},
        {"2", "0:00:42.500", "0:00:40.000", "0:00:43.000", "3.000", "-120.0", "gap", "0:45", ""},
        {"3", "0:01:27.500", "0:01:25.000", "0:01:28.000", "3.000", "-120.0", "gap", lastLength, ""},
    };
}
const Rows kSideProposal = sideProposal();

TEST_F(FindTracksTest, TheTracksMenuOpensTheDialogOverTheWindowOnceARecordingIsLoaded)
{
    QStringList menus;
    for (QAction* a : window->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Tracks", "&Help"}));
    EXPECT_EQ(window->FindTracksEntry->text(), "&Find Tracks...");
    EXPECT_EQ(window->FindTracksEntry->shortcut().toString(), "Ctrl+F");
    EXPECT_NE(ui::shortcutsText().find("Ctrl+F"), std::string::npos) << "Help lists the key";

    // Nothing loaded, nothing to find nor to name: both entries are off,
    // and stay off when a load fails with nothing before it.
    const std::string broken = (dir / "broken.wav").string();
    std::ofstream(broken) << "RIFF, but not a wave";
    for (const bool afterFailedOpen : {false, true}) {
        if (afterFailedOpen)
            open(broken);
        EXPECT_FALSE(window->FindTracksEntry->isEnabled()) << afterFailedOpen;
        EXPECT_FALSE(window->TrackFilesEntry->isEnabled()) << afterFailedOpen;
    }
    ASSERT_EQ(messages.size(), 1u) << "the failed load said why";
    openDialog();
    EXPECT_FALSE(dialog().isVisible()) << "Ctrl+F does nothing";

    open(writeSide());
    EXPECT_TRUE(window->FindTracksEntry->isEnabled());
    EXPECT_TRUE(window->TrackFilesEntry->isEnabled());
    // A failed load puts the recording before it back, and with it the entries.
    open(broken);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(window->FindTracksEntry->isEnabled());
    EXPECT_TRUE(window->TrackFilesEntry->isEnabled());

    openDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog()));
    EXPECT_EQ(dialog().windowTitle(), "Find Tracks");
    EXPECT_EQ(dialog().windowHandle()->transientParent(), window->windowHandle());
    EXPECT_TRUE(window->isEnabled()) << "the window stays usable beside it";
}

TEST_F(FindTracksTest, FindListsTheProposalAndMarksItsSecondsWithoutTouchingTheDocument)
{
    open(writeSide());
    ASSERT_TRUE(messages.empty()) << messages.front().text;
    const std::vector<std::string> gridBefore = secondsGrid();
    openDialog();
    find();

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(listed(), kSideProposal);
    EXPECT_TRUE(dialog().CutList->isColumnHidden(ui::FindTracksDialog::SleeveColumn)) << "no sleeve lengths given";
    EXPECT_TRUE(note().starts_with("3 tracks found; gaps quieter than ")) << note();
    // The greyed threshold shows what the automatic one came to.
    EXPECT_FALSE(dialog().Threshold->isEnabled());
    const std::string used = dialog().ThresholdUsed->text().toStdString();
    EXPECT_TRUE(used.ends_with(" dB (automatic)")) << used;
    EXPECT_EQ(decibelText(dialog().Threshold->value()) + " (automatic)", used);
    EXPECT_EQ(markedRows(), (std::vector<int>{44, 89})) << "the rows of seconds 43 and 88";
    EXPECT_EQ(secondsGrid(), gridBefore) << "no cell changes";
    EXPECT_EQ(doc().breakCount, 0);
    EXPECT_EQ(label(LabelId::Label5), "0");
    EXPECT_EQ(window->ProgressBar1->value(), 0) << "the bar is back at rest";

    // A listed cut, double-clicked, selects its second in the seconds grid.
    // Through the dialog's window, so the list sees the whole sequence.
    QTableWidget* list = dialog().CutList;
    const QPoint at = list->viewport()->mapTo(&dialog(), list->visualRect(list->model()->index(2, 0)).center());
    QTest::mouseDClick(dialog().windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 89);
    EXPECT_EQ(label(LabelId::Label12), "00:01:28");
    // So does Enter, which then presses nothing else: with other settings
    // waiting, "Find" would list one cut.
    dialog().ExactTracks->click();
    dialog().TrackCount->setValue(2);
    list->setCurrentCell(1, 0);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 44);
    EXPECT_EQ(listed(), kSideProposal);
}

TEST_F(FindTracksTest, ApplyMakesTheProposalBreakPointsAndTracks)
{
    open(writeSide());
    openDialog();
    find();
    ASSERT_EQ(listed().size(), 3u);
    pressApply();

    EXPECT_TRUE(applyQuestions.empty()) << "no break points to ask about";
    EXPECT_EQ(breakSeconds(), (std::vector<int>{43, 88}));
    for (const int row : {44, 89}) {
        EXPECT_EQ(cell1(2, row), "-500") << row;
        EXPECT_EQ(cell1(3, row), "B") << row;
    }
    EXPECT_EQ(offsetOf(doc(), 43), -500);
    EXPECT_EQ(offsetOf(doc(), 88), -500);
    EXPECT_EQ(label(LabelId::Label5), "2");
    const Rows tracks = {{cell2(1, 1), cell2(2, 1)}, {cell2(1, 2), cell2(2, 2)}, {cell2(1, 3), cell2(2, 3)}};
    EXPECT_EQ(tracks, (Rows{{"00:00:00", "00:00:43"}, {"00:00:43", "00:01:28"}, {"00:01:28", "00:02:08"}}));
    EXPECT_EQ(cell2(0, 4), "") << "three tracks";
    EXPECT_TRUE(window->Button3->isEnabled()) << "there is something to generate";
    EXPECT_TRUE(markedRows().empty()) << "the marks go with Apply";
}

// Break points already set: Apply asks, and each answer does what it says.
struct OverBreaks {
    const char* name;
    Choice answer;
    std::vector<int> breaks;
    int offsetOn20;
    const char* lastTrack; // the last row of the track grid
    bool stillMarked;
};
void PrintTo(const OverBreaks& c, std::ostream* os) { *os << c.name; }

class FindTracksApply : public FindTracksTest, public testing::WithParamInterface<OverBreaks> {};

TEST_P(FindTracksApply, AsksWhetherToReplaceOrAdd)
{
    const OverBreaks& c = GetParam();
    open(writeSide());
    setBreakWithOffset(20, 100);
    ASSERT_EQ(breakSeconds(), std::vector<int>{20});
    openDialog();
    find();
    applyAnswer = c.answer;
    pressApply();

    ASSERT_EQ(applyQuestions.size(), 1u);
    EXPECT_NE(applyQuestions[0].find("1 break point already"), std::string::npos) << applyQuestions[0];
    EXPECT_EQ(breakSeconds(), c.breaks);
    EXPECT_EQ(offsetOf(doc(), 20), c.offsetOn20);
    EXPECT_EQ(cell1(2, 21), std::to_string(c.offsetOn20));
    EXPECT_EQ(cell1(3, 21), hasBreakAt(doc(), 20) ? "B" : "");
    EXPECT_EQ(label(LabelId::Label5), std::to_string(c.breaks.size()));
    const int tracks = static_cast<int>(c.breaks.size()) + 1;
    EXPECT_EQ(cell2(0, tracks), c.lastTrack);
    EXPECT_EQ(cell2(0, tracks + 1), "");
    EXPECT_EQ(!markedRows().empty(), c.stillMarked);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FindTracksApply,
    testing::Values(OverBreaks{"Replace", Choice::Replace, {43, 88}, 0, "Track020.wav", false},
                    OverBreaks{"Add", Choice::Add, {20, 43, 88}, 100, "Track030.wav", false},
                    OverBreaks{"Cancel", Choice::Cancel, {20}, 100, "Track010.wav", true}),
    [](const testing::TestParamInfo<OverBreaks>& info) { return info.param.name; });

TEST_F(FindTracksTest, TheRecordingIsReadOncePerLoad)
{
    open(writeSide());
    openDialog();

    // Other settings, Find again: the finder reruns on what was read.
    const struct {
        const char* name;
        int tracks; // 0: automatic
        size_t rows;
        const char* first; // the first cut
        const char* noteLine; // a line of the note
    } settings[] = {
        {"automatic", 0, 3, "0:00:42.500", "3 tracks found"},
        {"exactly 2", 2, 2, "0:00:42.500", "2 tracks found"},
        {"exactly 9", 9, 4, nullptr, "\nThe recording (128 s) holds only 4 tracks of at least 30 s, not 9."},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(s.name);
        if (s.tracks > 0) {
            dialog().ExactTracks->click();
            dialog().TrackCount->setValue(s.tracks);
        } else {
            dialog().AutomaticTracks->click();
        }
        find();
        ASSERT_EQ(listed().size(), s.rows);
        if (s.first) {
            EXPECT_EQ(listed()[1][ui::FindTracksDialog::TimeColumn], s.first);
        }
        EXPECT_NE(note().find(s.noteLine), std::string::npos) << note();
        EXPECT_EQ(runner().passes(), 1);
    }

    // A Re-load and an Open each take the reading and the proposal with them.
    dialog().AutomaticTracks->click();
    QTest::mouseClick(window->Button4, Qt::LeftButton);
    waitForJob();
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(markedRows().empty());
    find();
    EXPECT_EQ(runner().passes(), 2);
    EXPECT_EQ(listed(), kSideProposal);

    open(writeSide("other.wav", 50.0));
    ASSERT_EQ(doc().sourcePath, (dir / "other.wav").string());
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(markedRows().empty());
    find();
    EXPECT_EQ(runner().passes(), 3);
    EXPECT_EQ(listed(), sideProposal("0:51"));
}

// What was set for Open, Re-load and Generate Files before and during the
// pass; they are off while it reads, then as they were last set.
struct Hold {
    const char* name;
    bool breakBefore;
    int toggleWhileReading; // B presses on second 20 while the pass reads
    bool generateAfter;
};
void PrintTo(const Hold& h, std::ostream* os) { *os << h.name; }

class FindTracksHold : public FindTracksTest, public testing::WithParamInterface<Hold> {};

TEST_P(FindTracksHold, LoadAndGenerationCannotStart)
{
    const Hold& h = GetParam();
    open(writeSide());
    clickCell(1, 21);
    if (h.breakBefore)
        QTest::keyClick(window->StringGrid1, Qt::Key_B);
    ASSERT_EQ(window->Button3->isEnabled(), h.breakBefore);
    openDialog();
    const int chooserCallsBefore = chooserCalls;
    pressFind();

    ASSERT_TRUE(runner().running());
    EXPECT_FALSE(window->Open1->isEnabled());
    EXPECT_FALSE(window->Button4->isEnabled());
    EXPECT_FALSE(window->ReloadEntry->isEnabled());
    EXPECT_FALSE(window->Button3->isEnabled());
    EXPECT_FALSE(window->GenerateEntry->isEnabled());
    EXPECT_TRUE(dialog().CancelButton->isEnabled());
    EXPECT_FALSE(dialog().FindButton->isEnabled());
    for (int i = 0; i < h.toggleWhileReading; ++i)
        QTest::keyClick(window->StringGrid1, Qt::Key_B);
    EXPECT_FALSE(window->Button3->isEnabled()) << "a break set meanwhile waits for the pass";
    window->Open1->trigger();
    EXPECT_EQ(chooserCalls, chooserCallsBefore) << "Open does nothing";

    ASSERT_TRUE(QTest::qWaitFor([this] { return !runner().running() && !dialog().finding(); }, 60000));
    EXPECT_TRUE(window->Open1->isEnabled());
    EXPECT_TRUE(window->Button4->isEnabled());
    EXPECT_TRUE(window->ReloadEntry->isEnabled());
    EXPECT_EQ(window->Button3->isEnabled(), h.generateAfter);
    EXPECT_EQ(window->GenerateEntry->isEnabled(), h.generateAfter);
    EXPECT_FALSE(dialog().CancelButton->isEnabled());
    EXPECT_EQ(listed().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Cases, FindTracksHold,
                         testing::Values(Hold{"NoBreak", false, 0, false}, Hold{"BreakBefore", true, 0, true},
                                         Hold{"BreakSetWhileReading", false, 1, true},
                                         Hold{"BreakRemovedWhileReading", true, 1, false}),
                         [](const testing::TestParamInfo<Hold>& info) { return info.param.name; });

// The ways to stop a pass at once: nothing proposed, the window as before.
struct Stop {
    const char* name;
    std::function<void(FindTracksTest&)> press;
    bool windowStays;
};
void PrintTo(const Stop& s, std::ostream* os) { *os << s.name; }

class FindTracksStop : public FindTracksTest, public testing::WithParamInterface<Stop> {};

TEST_P(FindTracksStop, LeavesNoProposalAndTheControlsAsTheyWere)
{
    const Stop& stop = GetParam();
    // Ten minutes: the pass takes a while to read it.
    open(writeSide("long.wav", 515.0));
    openDialog();
    pressFind();
    ASSERT_TRUE(runner().running());
    stop.press(*this);

    EXPECT_FALSE(runner().running()) << "the worker is stopped and gone";
    EXPECT_FALSE(runner().complete());
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(markedRows().empty());
    EXPECT_TRUE(messages.empty());
    if (!stop.windowStays) {
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(dialog().isVisible());
        return;
    }
    EXPECT_TRUE(window->Open1->isEnabled());
    EXPECT_TRUE(window->Button4->isEnabled());
    EXPECT_FALSE(window->Button3->isEnabled());
    EXPECT_EQ(window->ProgressBar1->value(), 0);
    EXPECT_TRUE(dialog().FindButton->isEnabled());
    EXPECT_FALSE(dialog().CancelButton->isEnabled());
    // A queued report of the stopped pass must not bring anything back.
    QTest::qWait(50);
    EXPECT_TRUE(listed().empty());

    // Nothing was kept: the next Find reads again, to the end.
    dialog().show();
    find();
    EXPECT_EQ(runner().passes(), 2);
    EXPECT_EQ(listed(), sideProposal("8:36"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FindTracksStop,
    testing::Values(
        Stop{"CancelButton", [](FindTracksTest& t) { QTest::mouseClick(t.dialog().CancelButton, Qt::LeftButton); }, true},
        Stop{"CloseButton", [](FindTracksTest& t) { QTest::mouseClick(t.dialog().CloseButton, Qt::LeftButton); }, true},
        Stop{"Escape", [](FindTracksTest& t) { QTest::keyClick(&t.dialog(), Qt::Key_Escape); }, true},
        Stop{"ClosingTheWindow", [](FindTracksTest& t) { t.window->close(); }, false}),
    [](const testing::TestParamInfo<Stop>& info) { return info.param.name; });

// Fitting sleeve lengths runs after the pass, on the finder's thread: the
// status says so, Cancel is live and ends it with nothing proposed.
TEST_F(FindTracksTest, CancelEndsTheFitOfTheSleeveLengths)
{
    open(writeSide());
    openDialog();
    find();
    ASSERT_EQ(listed(), kSideProposal);
    dialog().SleeveLengths->setText(QStringLiteral("0:42, 0:45, 0:41"));
    // Find returns with the finder's job running; Cancel comes before its
    // end has been seen, however soon the fit ends.
    dialog().FindButton->click();
    EXPECT_EQ(note(), "Fitting the lengths...");
    EXPECT_TRUE(dialog().CancelButton->isEnabled());
    dialog().CancelButton->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog().finding(); }, 60000));
    EXPECT_EQ(note(), "Cancelled.");
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(markedRows().empty());
    EXPECT_FALSE(dialog().ApplyButton->isEnabled());
    EXPECT_FALSE(dialog().CancelButton->isEnabled());
    EXPECT_TRUE(dialog().FindButton->isEnabled());
    EXPECT_EQ(doc().breakCount, 0);

    // Find again fits them to the end.
    find();
    EXPECT_EQ(listed().size(), 3u);
    EXPECT_FALSE(dialog().CutList->isColumnHidden(ui::FindTracksDialog::SleeveColumn));
}

TEST_F(FindTracksTest, AReadErrorInThePassIsShownAsAnError)
{
    const std::string path = writeSide();
    open(path);
    ASSERT_TRUE(messages.empty());
    // The file loses its second half after the load.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    openDialog();
    find();

    ASSERT_EQ(messages.size(), 1u);
    // Not the disk's fault: the file is no longer the one that was loaded.
    EXPECT_EQ(messages[0].text, "The file " + path +
                                    " has changed since it was loaded: it no longer holds the same audio. "
                                    "Open it again.");
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(runner().complete());
    EXPECT_TRUE(window->Open1->isEnabled());
    EXPECT_TRUE(window->Button4->isEnabled());
}

// What each setting does is on it; with no gap to cut at, the note says
// what to try instead of listing nothing.
TEST_F(FindTracksTest, TheSettingsSayWhatTheyDoAndANoteWithoutCutsSaysWhatToTry)
{
    const std::pair<QWidget*, const char*> tips[] = {
        {dialog().Preset, presetTip()},       {dialog().MinGap, minGapTip()},
        {dialog().MinTrack, minTrackTip()},   {dialog().Threshold, thresholdTip()},
        {dialog().SleeveLengths, durationsTip()},
    };
    for (const auto& [widget, tip] : tips)
        EXPECT_EQ(widget->toolTip().toStdString(), tip) << widget->objectName().toStdString();

    const std::filesystem::path path = dir / "no gaps.wav";
    WavBuilder({1, 1, 8000, 16, false}).tone(100.0, 0.3).write(path);
    open(path.string());
    openDialog();
    find();
    EXPECT_EQ(listed().size(), 1u) << "the one track, the whole recording";
    EXPECT_FALSE(dialog().ApplyButton->isEnabled());
    const std::string text = note();
    EXPECT_TRUE(text.starts_with("No track breaks found")) << text;
    EXPECT_NE(text.find("\nThe recording is about as loud everywhere"), std::string::npos) << text;
}

TEST_F(FindTracksTest, APresetSetsMinGapAndMinTrack)
{
    for (const FinderPreset p : {FinderPreset::Tape, FinderPreset::Live, FinderPreset::Vinyl}) {
        SCOPED_TRACE(presetName(p));
        dialog().Preset->setCurrentText(presetName(p));
        const FinderSettings expected = presetSettings(p);
        EXPECT_DOUBLE_EQ(dialog().MinGap->value(), expected.minGapSeconds);
        EXPECT_DOUBLE_EQ(dialog().MinTrack->value(), expected.minTrackSeconds);
        EXPECT_EQ(dialog().settings().preset, p);
    }
    // The threshold's value counts only when it is not automatic.
    EXPECT_FALSE(dialog().settings().thresholdDb.has_value());
    EXPECT_FALSE(dialog().Threshold->isEnabled());
    dialog().AutomaticThreshold->click();
    EXPECT_TRUE(dialog().Threshold->isEnabled());
    dialog().Threshold->setValue(-60.0);
    EXPECT_EQ(dialog().settings().thresholdDb, -60.0);
}

// The track count and the sleeve's lengths belong to one recording: the
// next one opened starts at "Automatic" with none, the way of working
// (preset, gaps, threshold) kept; a re-load keeps them all.
TEST_F(FindTracksTest, AnotherRecordingStartsWithoutTheLastOnesCountAndLengths)
{
    open(writeSide("side A.wav"));
    openDialog();
    dialog().ExactTracks->click();
    dialog().TrackCount->setValue(6);
    dialog().Preset->setCurrentText(presetName(FinderPreset::Tape));
    dialog().MinGap->setValue(2.5);
    dialog().AutomaticThreshold->click();
    dialog().Threshold->setValue(-61.0);
    dialog().SleeveLengths->setText(QStringLiteral("0:43, 0:45, 0:50"));
    find();
    EXPECT_EQ(session().sleeve.lengths, (std::vector<double>{43, 45, 50})) << "typed, they are the recording's";

    window->ReloadEntry->trigger();
    waitForJob();
    EXPECT_EQ(dialog().SleeveLengths->text(), "0:43, 0:45, 0:50");
    EXPECT_TRUE(dialog().ExactTracks->isChecked());

    open(writeSide("side B.wav"));
    EXPECT_TRUE(dialog().AutomaticTracks->isChecked());
    EXPECT_TRUE(dialog().AutomaticTracks->isEnabled());
    EXPECT_FALSE(dialog().TrackCount->isEnabled());
    EXPECT_EQ(dialog().SleeveLengths->text(), "");
    EXPECT_EQ(dialog().TracksFromSleeve->text(), "");
    const FinderSettings used = dialog().settings();
    EXPECT_EQ(used.tracks, 0);
    EXPECT_TRUE(used.durations.empty()) << "no length the user cannot see";
    EXPECT_EQ(used.preset, FinderPreset::Tape);
    EXPECT_DOUBLE_EQ(used.minGapSeconds, 2.5);
    EXPECT_EQ(used.thresholdDb, -61.0);

    // Typed and never used: they do not follow to the next recording either.
    dialog().SleeveLengths->setText(QStringLiteral("1:00, 2:00"));
    open(writeSide("side C.wav"));
    EXPECT_EQ(dialog().SleeveLengths->text(), "");
    EXPECT_TRUE(dialog().settings().durations.empty());
}

} // namespace
} // namespace qs::test
