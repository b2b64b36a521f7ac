// The main window: its start-up state, Open and Re-load through it, break
// points and sliders, the surface's grid and slider semantics, the handler
// edge, and closing while a long loop runs.

#include "WindowFixture.h"

#include "core/text/MessageTexts.h"
#include "core/text/TimeTexts.h"
#include "core/document/CutPlan.h"
#include "core/document/Recording.h"
#include "export/TrackHeader.h"
#include "session/EnableSets.h"
#include "session/GenerateFiles.h"
#include "ui/TForm3.h"
#include "ui/TForm5.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

namespace qs::test {
namespace {

// Checks each entry of the given enable set against the window's own enabled state, one
// expectation per control, so a failure names the control by its numeric id.
void expectSetApplied(ui::TForm1& w, EnableSetId set)
{
    for (const EnableEntry& e : enableSet(set))
        EXPECT_EQ(w.isEnabled(e.control), e.enabled) << "control " << static_cast<int>(e.control);
}

// Reads a column's heading from the model's horizontal header data, which is where the visible
// heading text comes from.
QString heading(ui::StringGridView* grid, int col) { return grid->model()->headerData(col, Qt::Horizontal).toString(); }

// A fresh window before any Open: the fixture's window has no document loaded, so this pins the
// designed start-up state.
TEST_F(WindowTest, StartsWithEveryControlDisabledTheMenusEnabledAndTheDesignTexts)
{
    expectSetApplied(*window, EnableSetId::AllDisabledSet);
    EXPECT_FALSE(window->Button1->isEnabled());
    EXPECT_FALSE(window->StringGrid1->isEnabled());
    for (QAction* entry : {window->Open1, window->Exit1, window->AboutQuillstone1})
        EXPECT_TRUE(entry->isEnabled()) << entry->text().toStdString();
    // Form1 counts as enabled even though every listed control is off; the ChangeDir and About
    // bindings below show it going off while a dialog is up.
    EXPECT_TRUE(window->isEnabled(ControlId::Form1));

    EXPECT_EQ(window->windowTitle(), "Quillstone");
    EXPECT_EQ(window->centralWidget()->size(), QSize(544, 523));
    // Equal minimum and maximum sizes fix the window's size; the central widget itself keeps the
    // designed 544 by 523.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "the window cannot be resized";

    EXPECT_EQ(label(LabelId::Label2), "200");
    EXPECT_EQ(label(LabelId::Label9), "File is not opened");
    EXPECT_EQ(label(LabelId::Label5), "0");
    EXPECT_FALSE(window->labelVisible(LabelId::Label8));
    EXPECT_TRUE(window->Label8->isHidden());
    // The zero level starts at 200 in the document, matching Label2's "200" and the slider's
    // starting value.
    EXPECT_EQ(doc().zeroLevel, 200);
    EXPECT_EQ(window->TrackBar1->minimum(), 0);
    EXPECT_EQ(window->TrackBar1->maximum(), 2000);
    // With a page step of 20, one PageUp on TrackBar1 moves the level from 200 to 220, as the
    // slider test below traces.
    EXPECT_EQ(window->TrackBar1->pageStep(), 20);
    EXPECT_EQ(window->TrackBar2->minimum(), -500);
    EXPECT_EQ(window->TrackBar2->maximum(), 500);
    EXPECT_FALSE(window->timerEnabled());

    // Both grids have four columns; headings and widths are checked column by column in the loop
    // below.
    const char* secondHeadings[] = {"Position", "S", "Offset", "B"};
    const char* trackHeadings[] = {"File Name", "Start", "End", "Length"};
    const int secondWidths[] = {55, 21, 50, 19};
    const int trackWidths[] = {80, 59, 62, 60};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(heading(window->StringGrid1, c), secondHeadings[c]);
        EXPECT_EQ(heading(window->StringGrid2, c), trackHeadings[c]);
        EXPECT_EQ(window->StringGrid1->columnWidth(c), secondWidths[c]);
        EXPECT_EQ(window->StringGrid2->columnWidth(c), trackWidths[c]);
    }
    EXPECT_EQ(window->StringGrid1->geometry(), QRect(360, 80, 165, 420));
    EXPECT_EQ(window->StringGrid2->geometry(), QRect(16, 256, 281, 120));
    // Both grids start with 100 rows before a recording sets their real sizes.
    EXPECT_EQ(window->rowCount(GridId::StringGrid1), 100);
    EXPECT_EQ(window->rowCount(GridId::StringGrid2), 100);
    // Row 0 holds the headings as data and is hidden, so data rows start at 1 and row r shows
    // second r - 1.
    EXPECT_TRUE(window->StringGrid1->isRowHidden(0)) << "the heading row shows as the fixed header";
    EXPECT_EQ(window->StringGrid1->verticalHeader()->defaultSectionSize(), 15);

    // The designed faces resolve to the installed substitutes.
    EXPECT_EQ(QFontInfo(window->Button1->font()).family(), "Liberation Sans Narrow");
    EXPECT_EQ(QFontInfo(window->Button3->font()).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(window->Label15->font()).family(), "IPAPGothic");
    // Label12 uses a pixel size rather than a font family check, so only its size is pinned here.
    EXPECT_EQ(window->Label12->font().pixelSize(), 19);
}

// Open through the chooser: one chooser call, then a 12-row grid, the hidden heading row plus
// seconds 0 to 10.
TEST_F(WindowTest, OpenThroughTheChooserFillsBothGridsAndAppliesFileLoadedSet)
{
    open(writeRecording());

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(chooserCalls, 1);
    // ASSERT rather than EXPECT, because the loop below reads rows up to 11 and would read past a
    // shorter grid.
    ASSERT_EQ(window->rowCount(GridId::StringGrid1), 12);
    EXPECT_EQ(window->StringGrid1->model()->rowCount(), 12);
    // Each second s is on row s + 1; for example second 5 is row 6, whose S column holds "X", and
    // so does second 6 on row 7.
    for (int second : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10}) {
        SCOPED_TRACE(second);
        EXPECT_EQ(cell1(0, second + 1), timeText(second));
        // Only seconds 5 and 6 get an "X"; the Reload test shows that at level 0 the column is
        // cleared for every second.
        EXPECT_EQ(cell1(1, second + 1), second == 5 || second == 6 ? "X" : "");
        EXPECT_EQ(cell1(2, second + 1), "0");
        EXPECT_EQ(cell1(3, second + 1), "");
        // What the view shows is what the logic wrote.
        const QModelIndex at = window->StringGrid1->model()->index(second + 1, 1);
        // Reads the same cell through the Qt model to confirm the view shows exactly the string
        // the logic wrote.
        EXPECT_EQ(at.data().toString().toStdString(), cell1(1, second + 1));
    }
    // With no break points yet, the track grid lists a single track, Track000.wav, over the whole
    // 10 seconds.
    EXPECT_EQ(window->rowCount(GridId::StringGrid2), 9);
    EXPECT_EQ(cell2(0, 1), "Track000.wav");
    EXPECT_EQ(cell2(1, 1), "00:00:00");
    EXPECT_EQ(cell2(2, 1), "00:00:10");

    expectSetApplied(*window, EnableSetId::FileLoadedSet);
    EXPECT_TRUE(window->Open1->isEnabled());
    EXPECT_EQ(label(LabelId::Label15), dir.folder());
    // After a load the output folder is the recording's own folder, shown in Label15.
    EXPECT_EQ(window->outputFolder(), dir.folder());
    EXPECT_FALSE(window->labelVisible(LabelId::Label8));
    // Label9 changes from "File is not opened" to details that include the file name.
    EXPECT_NE(label(LabelId::Label9).find("File name= side A.wav"), std::string::npos);
}

// The answer is queued on the window itself, so triggering Open needs no chooser; waitForJob lets
// the load run to its end.
TEST_F(WindowTest, AFileNamedBeforehandOpensWithoutTheChooser)
{
    // How "quillstone FILE" opens FILE: queued, then File > "Open".
    window->queueOpenAnswer(writeRecording());
    window->Open1->trigger();
    waitForJob();
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_EQ(window->rowCount(GridId::StringGrid1), 12);
}

TEST_F(WindowTest, ARefusedFileShowsItsMessageAndKeepsThePreviousDocument)
{
    // A file with a .wav name but plain text content, so the open is refused as not being a WAV
    // file.
    writeFile(dir / "notes.wav", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
    const struct {
        std::string file;
        const char* message;
    } cases[] = {
        {"notes.wav", msg::kNotWav},
        {"gone.wav", msg::kCannotOpen},
    };
    // A good recording is opened first so each refusal can be checked against an existing
    // document.
    open(writeRecording());
    // The details label is recorded here and compared after each refusal to show it was left
    // untouched.
    const std::string details = label(LabelId::Label9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        messages.clear();
        // "gone.wav" is never written, so that case takes the cannot-open path.
        open((dir / c.file).string());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].title, "Error");
        EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
        // The previous document stays: 12 rows, the "X" on row 6 and the FileLoadedSet of enabled
        // controls.
        EXPECT_EQ(window->rowCount(GridId::StringGrid1), 12);
        EXPECT_EQ(cell1(1, 6), "X");
        EXPECT_EQ(label(LabelId::Label9), details);
        EXPECT_FALSE(window->labelVisible(LabelId::Label8));
        expectSetApplied(*window, EnableSetId::FileLoadedSet);
    }
}

// clickCell(1, 6) selects row 6, second 5, which Label12 shows as "00:00:05".
TEST_F(WindowTest, BreakFromTheButtonAndBreakUnbreakFromTheGridsPopup)
{
    open(writeRecording());
    clickCell(1, 6);
    ASSERT_EQ(window->currentRow(GridId::StringGrid1), 6);
    EXPECT_EQ(label(LabelId::Label12), "00:00:05");

    // Button10 toggles a break at the current row: "B" in column 3, Label5 counts one break and
    // Button3 becomes enabled.
    QTest::mouseClick(window->Button10, Qt::LeftButton);
    EXPECT_EQ(cell1(3, 6), "B");
    EXPECT_EQ(label(LabelId::Label5), "1");
    EXPECT_TRUE(window->Button3->isEnabled());
    // The break at second 5 splits the track list, so a second track, Track010.wav, starts at
    // 00:00:05.
    EXPECT_EQ(cell2(0, 2), "Track010.wav");
    EXPECT_EQ(cell2(1, 2), "00:00:05");

    // A right click elsewhere opens the popup and leaves the current row.
    ui::StringGridView* grid = window->StringGrid1;
    // Row 3 is a different row from the current one, so the test can check that a right click
    // leaves row 6 current.
    const QPoint elsewhere = grid->cellRect(1, 3).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, elsewhere);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, elsewhere);
    // QTest's mouse press and release do not themselves deliver a context-menu event, so one is
    // sent to the viewport to open the popup the way a real right click does.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, elsewhere, grid->viewport()->mapToGlobal(elsewhere));
    QApplication::sendEvent(grid->viewport(), &menuEvent);
    // The popup may show asynchronously, so the test waits until it is visible before clicking
    // into it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->PopupMenu1->isVisible(); }));
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 6);
    EXPECT_EQ(label(LabelId::Label12), "00:00:05");

    // ee1 is clicked at the centre of its own geometry inside the popup; it removes the break from
    // the current row, not from the row right-clicked.
    QTest::mouseClick(window->PopupMenu1, Qt::LeftButton, {},
                      window->PopupMenu1->actionGeometry(window->ee1).center());
    // With the break gone the count drops to 0, Button3 is disabled again and the second track row
    // is emptied.
    EXPECT_EQ(cell1(3, 6), "");
    EXPECT_EQ(label(LabelId::Label5), "0");
    EXPECT_FALSE(window->Button3->isEnabled());
    EXPECT_EQ(cell2(0, 2), "");
}

// Both sliders are driven by keys, so their change handlers run as they do for a user.
TEST_F(WindowTest, TheZeroLevelAndOffsetSlidersRunTheirHandlers)
{
    open(writeRecording());
    // PageUp adds the page step of 20: 200 becomes 220 on the slider, in Label2 and in the
    // document's zeroLevel.
    QTest::keyClick(window->TrackBar1, Qt::Key_PageUp);
    EXPECT_EQ(window->TrackBar1->value(), 220);
    EXPECT_EQ(label(LabelId::Label2), "220");
    EXPECT_EQ(doc().zeroLevel, 220);
    // Changing the level only stores it; the "X" marks are recomputed only by a reload.
    EXPECT_EQ(cell1(1, 6), "X") << "moving the level measures nothing";

    clickCell(1, 3);
    // TrackBar2 sets the offset of the current second; PageUp on row 3 gives second 2 an offset of
    // 10.
    QTest::keyClick(window->TrackBar2, Qt::Key_PageUp);
    EXPECT_EQ(cell1(2, 3), "10");
    // secondTable is indexed by second, so row 3 maps to secondTable[2].
    EXPECT_EQ(doc().secondTable[2].offsetMs, 10);
    // Home takes the slider to its minimum, -500.
    QTest::keyClick(window->TrackBar2, Qt::Key_Home);
    EXPECT_EQ(cell1(2, 3), "-500");
    // Offsets are kept per second and leave the track end times in the track grid unchanged.
    EXPECT_EQ(cell2(2, 1), "00:00:10") << "an offset leaves the track grid";

    // Selecting a second shows its own offset on the slider.
    clickCell(1, 5);
    // Second 4 on row 5 has no offset, so selecting it moves the slider to 0, and selecting row 3
    // again brings back -500.
    EXPECT_EQ(window->TrackBar2->value(), 0);
    clickCell(1, 3);
    EXPECT_EQ(window->TrackBar2->value(), -500);
    EXPECT_EQ(cell1(2, 3), "-500");
}

// openWithBreakAt5 opens a recording with a break at second 5 on row 6.
TEST_F(WindowTest, ReloadMeasuresAgainAndKeepsTheBreakPoints)
{
    openWithBreakAt5();
    // setValue on the widget emits the change signal, so the handler runs as for a drag and Label2
    // shows "0".
    window->TrackBar1->setValue(0); // dragged to the left end
    EXPECT_EQ(label(LabelId::Label2), "0");

    // Button4 reloads the recording, measuring again at the current level of 0.
    QTest::mouseClick(window->Button4, Qt::LeftButton);
    waitForJob();
    EXPECT_TRUE(messages.empty());
    // The reload marks the document to keep its break points, so the "B" at row 6 and the count of
    // 1 survive.
    EXPECT_EQ(doc().keepBreaksOnLoad, 1);
    EXPECT_EQ(cell1(1, 6), "") << "at level 0 every second is sound";
    EXPECT_EQ(cell1(3, 6), "B");
    EXPECT_EQ(label(LabelId::Label5), "1");
    expectSetApplied(*window, EnableSetId::FileLoadedSet);
    // Button3 is off after the reload even though a break is kept, since the FileLoadedSet applies
    // again.
    EXPECT_FALSE(window->Button3->isEnabled());
}

// One real click (or key, or tick) per binding, each seen arriving at its handler.
struct Binding {
    // Name of the binding, used both by PrintTo and as the test suffix, so each one must be unique
    // and a valid test name.
    const char* name;
    // Delivers the real event (click, key, double click or timer tick) to the window.
    std::function<void(WindowTest&)> act;
    // Checks that the handler's effect arrived, after act has run.
    std::function<void(WindowTest&)> check;
};

// Lets gtest print a Binding by its name instead of its raw bytes in failure output.
void PrintTo(const Binding& b, std::ostream* os) { *os << b.name; }

// A plain left click at the widget's centre.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

// Every binding runs on a freshly opened recording; the ones that need a prior state build it
// inside act.
const Binding kBindings[] = {
    {"Play", [](WindowTest& t) { click(t.window->Button1); },
     [](WindowTest& t) {
         EXPECT_TRUE(t.mci.sent("play wfile from 0"));
         EXPECT_TRUE(t.window->Button2->isEnabled());
     }},
    {"Stop",
     [](WindowTest& t) {
         // Stop is only reachable after Play has started, so act clicks Play first.
         click(t.window->Button1);
         click(t.window->Button2);
     },
     [](WindowTest& t) { EXPECT_EQ(t.doc().stopRequested, 1); }},
    {"PlayToBreak", [](WindowTest& t) { click(t.window->Button6); },
     [](WindowTest& t) { EXPECT_TRUE(t.mci.sent("play wfile from 0 to 8999")); }},
    {"GridDoubleClick",
     [](WindowTest& t) {
         // Through the window, so the grid sees the whole sequence: press,
         // release, press, double-click, release.
         ui::StringGridView* g = t.window->StringGrid1;
         // The cell centre is mapped from the viewport into window coordinates because the double
         // click is sent to the window handle rather than to the grid.
         const QPoint at = g->viewport()->mapTo(t.window.get(), g->cellRect(1, 3).center());
         QTest::mouseDClick(t.window->windowHandle(), Qt::LeftButton, {}, at);
     },
     [](WindowTest& t) { EXPECT_TRUE(t.mci.sent("play wfile from 2000")); }},
    {"Timer",
     [](WindowTest& t) {
         click(t.window->Button1);
         // The playback timer's tick is what queries the position; the test waits up to 3 seconds
         // for it, then checks the mode query in check.
         EXPECT_TRUE(QTest::qWaitFor([&] { return t.mci.sent("status wfile position"); }, 3000));
     },
     [](WindowTest& t) { EXPECT_TRUE(t.mci.sent("status wfile mode")); }},
    {"GenerateFiles",
     [](WindowTest& t) {
         // A break at second 5 gives two tracks, so generating writes both Track000.wav and
         // Track010.wav into the folder.
         t.clickCell(1, 6);
         click(t.window->Button10);
         click(t.window->Button3);
         t.waitForJob();
     },
     [](WindowTest& t) {
         EXPECT_TRUE(std::filesystem::exists(t.dir / "Track000.wav"));
         EXPECT_TRUE(std::filesystem::exists(t.dir / "Track010.wav"));
     }},
    {"Reload",
     [](WindowTest& t) {
         click(t.window->Button4);
         t.waitForJob();
     },
     [](WindowTest& t) { EXPECT_EQ(t.doc().keepBreaksOnLoad, 1); }},
    {"ClearOffset",
     [](WindowTest& t) {
         t.clickCell(1, 3);
         // Sets an offset of 120 on second 2 through the slider, so the clear has something to
         // reset.
         t.window->TrackBar2->setValue(120);
         // Button5 is enabled by hand, the state it would have after a playback.
         t.window->setEnabled(ControlId::Button5, true); // as after a playback
         click(t.window->Button5);
     },
     [](WindowTest& t) {
         EXPECT_EQ(t.cell1(2, 3), "0");
         EXPECT_EQ(t.window->TrackBar2->value(), 0);
     }},
    {"NextAndPrevious",
     [](WindowTest& t) {
         // Sets a break at second 5, then moves to row 2 so "N" has a break ahead of it.
         t.clickCell(1, 6);
         click(t.window->Button10);
         t.clickCell(1, 2);
         click(t.window->Button8); // "N": to the break at second 5
         EXPECT_EQ(t.window->currentRow(GridId::StringGrid1), 6);
         EXPECT_EQ(t.label(LabelId::Label12), "00:00:05");
         // From second 5, "P" goes back to second 0 on row 1.
         click(t.window->Button7); // "P": back to second 0
     },
     [](WindowTest& t) {
         EXPECT_EQ(t.window->currentRow(GridId::StringGrid1), 1);
         EXPECT_EQ(t.label(LabelId::Label12), "00:00:00");
     }},
    {"ChangeDir", [](WindowTest& t) { click(t.window->Button9); },
     [](WindowTest& t) {
         // ChangeDir shows form3 and disables Form1 while it is up; About does the same with
         // form5.
         EXPECT_TRUE(t.window->form3().isVisible());
         EXPECT_FALSE(t.window->isEnabled(ControlId::Form1));
     }},
    {"About", [](WindowTest& t) { t.window->AboutQuillstone1->trigger(); },
     [](WindowTest& t) {
         EXPECT_TRUE(t.window->form5().isVisible());
         EXPECT_FALSE(t.window->isEnabled(ControlId::Form1));
     }},
    {"Exit", [](WindowTest& t) { t.window->Exit1->trigger(); },
     [](WindowTest& t) { EXPECT_FALSE(t.window->isVisible()); }},
    {"GridClick", [](WindowTest& t) { t.clickCell(2, 4); },
     [](WindowTest& t) {
         EXPECT_EQ(t.window->currentRow(GridId::StringGrid1), 4);
         EXPECT_EQ(t.label(LabelId::Label12), "00:00:03");
     }},
    {"GridKeyboard",
     [](WindowTest& t) {
         t.clickCell(1, 2);
         QTest::keyClick(t.window->StringGrid1, Qt::Key_Down);
     },
     [](WindowTest& t) {
         EXPECT_EQ(t.window->currentRow(GridId::StringGrid1), 3);
         EXPECT_EQ(t.label(LabelId::Label12), "00:00:02");
     }},
    {"FixedColumnAndHeadingSelectNothing",
     [](WindowTest& t) {
         // Column 0 is the fixed column and the click on the heading lands on the header's
         // viewport; neither changes the current row from row 1.
         t.clickCell(0, 5);
         QHeaderView* h = t.window->StringGrid1->horizontalHeader();
         // Five pixels into column 2's header section and five down, so the click lands on the
         // heading itself.
         QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, 5));
     },
     [](WindowTest& t) {
         EXPECT_EQ(t.window->currentRow(GridId::StringGrid1), 1);
         EXPECT_EQ(t.label(LabelId::Label12), "00:00:00");
     }},
};

// WindowTest supplies the window and scripted dialogs; the parameter chooses the binding.
class BindingTest : public WindowTest, public ::testing::WithParamInterface<Binding> {};

TEST_P(BindingTest, ARealEventReachesItsHandler)
{
    open(writeRecording());
    GetParam().act(*this);
    GetParam().check(*this);
    // The streamed text is only evaluated when the expectation fails, so messages.front() is read
    // only when there is at least one message.
    EXPECT_TRUE(messages.empty()) << messages.front().title << ": " << messages.front().text;
}

// The name generator gives each instance the binding's name, such as
// Window/BindingTest.ARealEventReachesItsHandler/Play.
INSTANTIATE_TEST_SUITE_P(Window, BindingTest, ::testing::ValuesIn(kBindings),
                         [](const ::testing::TestParamInfo<Binding>& info) { return info.param.name; });

// No recording is opened; the grid is enabled and sized by hand so only the row logic is
// exercised.
TEST_F(WindowTest, SettingTheCurrentRowFromCodeShowsItOnlyAndAUserSelectionRunsTheClickOnce)
{
    ui::StringGridView* grid = window->StringGrid1;
    window->setEnabled(ControlId::StringGrid1, true);
    window->setRowCount(GridId::StringGrid1, 200);

    // The logic's own setting: current and scrolled into view, no handler.
    window->setCurrentRow(GridId::StringGrid1, 150);
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 150);
    EXPECT_EQ(label(LabelId::Label12), "00:00:00") << "no click handler ran";
    // cellRect gives viewport coordinates, so containment in the viewport rect shows row 150 was
    // scrolled into view.
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->cellRect(1, 150))) << "scrolled into view";

    // A user's selection runs the click handler, once.
    QTest::keyClick(grid, Qt::Key_Down);
    // Down is a user selection: row 151 runs the click handler, which shows second 150 as
    // "00:02:30".
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 151);
    EXPECT_EQ(label(LabelId::Label12), "00:02:30") << "the click handler ran";
    // Label12 is overwritten with a marker so a second handler run would be visible; setting row
    // 150 from code leaves it.
    window->setLabelText(LabelId::Label12, "unchanged");
    window->setCurrentRow(GridId::StringGrid1, 150);
    EXPECT_EQ(label(LabelId::Label12), "unchanged");

    const int scrolled = grid->verticalScrollBar()->value();
    // selectRowQuietly changes the current row and selection without scrolling and without running
    // the click handler.
    window->selectRowQuietly(GridId::StringGrid1, 10);
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 10);
    EXPECT_EQ(grid->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(label(LabelId::Label12), "unchanged");
    // Three selected indexes, all on row 10 and in columns 1 to 3, so the fixed column 0 is never
    // part of a selection.
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 3);
    for (const QModelIndex& i : selected) {
        EXPECT_EQ(i.row(), 10);
        EXPECT_GE(i.column(), 1);
    }

    // Shrinking the grid holds the current row inside it, quietly.
    window->setRowCount(GridId::StringGrid1, 5);
    // Shrinking to 5 rows holds the current row at the last row, 4, without running the handler.
    EXPECT_EQ(window->currentRow(GridId::StringGrid1), 4);
    EXPECT_EQ(label(LabelId::Label12), "unchanged");
}

// The window's own setters and getters are separate from the widgets' signals, so only user moves
// run handlers.
TEST_F(WindowTest, SlidersAndTheProgressBarHoldTheirRangesAndOnlyTheUsersMovesRunTheHandlers)
{
    // The logic's own setting shows the position and runs nothing.
    window->setLabelText(LabelId::Label2, "unchanged");
    window->setSliderPosition(SliderId::TrackBar1, 300);
    EXPECT_EQ(window->sliderPosition(SliderId::TrackBar1), 300);
    EXPECT_EQ(label(LabelId::Label2), "unchanged");
    // Positions are held to the slider's range: 5000 is stored as the maximum, 2000.
    window->setSliderPosition(SliderId::TrackBar1, 5000);
    EXPECT_EQ(window->sliderPosition(SliderId::TrackBar1), 2000) << "held at the end";
    // The user's move runs the change handler, only when the position changes.
    window->TrackBar1->setValue(1500);
    EXPECT_EQ(label(LabelId::Label2), "1500");
    EXPECT_EQ(doc().zeroLevel, 1500);
    window->setLabelText(LabelId::Label2, "unchanged");
    // Setting the same value again emits no change, so the handler does not run and the marker
    // stays.
    window->TrackBar1->setValue(1500);
    EXPECT_EQ(label(LabelId::Label2), "unchanged");

    // Progress positions are held to the range: 50 becomes 10 and -3 becomes 0.
    window->setProgressRange(0, 10);
    window->setProgressPosition(50);
    EXPECT_EQ(window->progressPosition(), 10);
    window->setProgressPosition(-3);
    EXPECT_EQ(window->progressPosition(), 0);
    // A recording under a second gives an empty range: no busy animation then.
    window->setProgressRange(0, 0);
    EXPECT_EQ(window->progressMaximum(), 0);
    EXPECT_EQ(window->progressPosition(), 0);
    EXPECT_GT(window->ProgressBar1->maximum(), window->ProgressBar1->minimum());
}

// A chooser override that throws stands in for any handler that fails.
TEST_F(WindowTest, AnExceptionEndsItsHandlerInAMessageBoxAndTheProgramGoesOn)
{
    // The exception's text becomes the message, titled "Quillstone" with a warning icon, and the
    // window stays open.
    openFileOverride = [](const FileRequest&) -> std::optional<std::string> { throw std::runtime_error("chooser broke"); };
    window->Open1->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "chooser broke");
    EXPECT_EQ(messages[0].title, "Quillstone");
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(window->isVisible());

    // A throw deep inside a nested handler ends the whole button handler.
    window->queueOpenAnswer(writeRecording());
    window->Open1->trigger();
    waitForJob();
    // The MCI stub throws on its next command, so Play fails inside a nested call and only the
    // outer button handler reports it.
    mci.throwText = "device gone";
    click(window->Button1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "device gone");
    EXPECT_EQ(messages[1].title, "Quillstone");
    EXPECT_TRUE(window->isVisible());
}

// The load runs as a job, so right after triggering Open it is still running.
TEST_F(WindowTest, OpenIsDisabledWhileALoadRuns)
{
    answers.push_back(writeRecording());
    window->Open1->trigger();
    // While loading, Open is off and "Stop Loading" is on; after waitForJob both are back the
    // other way.
    EXPECT_TRUE(session().loading);
    EXPECT_FALSE(window->Open1->isEnabled());
    EXPECT_TRUE(window->StopLoadingEntry->isEnabled());
    waitForJob();
    EXPECT_TRUE(window->Open1->isEnabled());
    EXPECT_FALSE(window->StopLoadingEntry->isEnabled());
}

// Holds the reading thread of a load before second `at` of its pass until
// released: a load surely under way.
class HeldLoad {
public:
    // Installs a hook the recording reader calls before each second of its pass; only second `at`
    // blocks, until release.
    explicit HeldLoad(int32_t at)
    {
        // The hook captures this, so the HeldLoad must outlive the load it holds.
        recordingReadCalls().beforeSecond = [this, at](int32_t second) {
            if (second != at)
                return;
            std::unique_lock lock(m_);
            // The predicate form of wait guards against spurious wakeups and against release
            // coming before the thread reaches the wait.
            cv_.wait(lock, [this] { return released_; });
        };
    }
    // Releases first so a reader still blocked can finish, then clears the hook so later loads run
    // unheld.
    ~HeldLoad()
    {
        release();
        recordingReadCalls() = {};
    }
    // Setting the flag under the mutex before notifying ensures a waiting reader sees it.
    void release()
    {
        const std::lock_guard lock(m_);
        released_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    // Read and written only under m_.
    bool released_ = false;
};

// Esc (File > "Stop Loading"), closing the window or a stop signal while a
// recording loads cancels the load: the recording before it stays, and a
// close is carried out at the load's end, which comes at its next second.
enum class LoadStop { Esc, Close, Signal };
class LoadCancel : public WindowTest, public testing::WithParamInterface<LoadStop> {};

// A first recording is opened, then a second load is held at second 2 so it is surely still
// running when the stop arrives.
TEST_P(LoadCancel, LeavesTheRecordingBeforeItAndClosesWhenAsked)
{
    const std::string first = writeRecording();
    open(first);
    // Esc only cancels; Close and Signal also close the window once the load ends.
    const bool closes = GetParam() != LoadStop::Esc;
    HeldLoad held(2);
    answers.push_back(writeRecording("other.wav"));
    window->Open1->trigger();
    ASSERT_TRUE(session().loading);
    if (GetParam() == LoadStop::Esc) {
        // The window is activated so the Esc key event is handled by it.
        window->activateWindow();
        QTest::keyClick(window.get(), Qt::Key_Escape);
    } else {
        // close() returns bool and is cast to void so both branches of the conditional have type
        // void.
        GetParam() == LoadStop::Close ? (void)window->close() : window->closeUnasked();
        // A close during a load is deferred, so the window is still visible at this point.
        EXPECT_TRUE(window->isVisible()) << "closed once the load's end has come";
    }
    // The cancel is already requested before the held reader is released.
    EXPECT_TRUE(session().jobs.cancelRequested());
    // Releasing lets the reader reach its next second, where it sees the cancel and ends the load.
    held.release();
    waitForJob();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(doc().sourcePath, first) << "the recording before it stays";
    EXPECT_EQ(window->rowCount(GridId::StringGrid1), 12);
    // The window is gone only for Close and Signal.
    EXPECT_EQ(window->isVisible(), !closes);
}

// Gives each stop kind a readable test name.
std::string loadStopName(const testing::TestParamInfo<LoadStop>& i)
{
    return i.param == LoadStop::Esc ? "Esc" : i.param == LoadStop::Close ? "Close" : "Signal";
}

INSTANTIATE_TEST_SUITE_P(Window, LoadCancel, testing::Values(LoadStop::Esc, LoadStop::Close, LoadStop::Signal),
                         loadStopName);

// The close is deferred while generation runs and carried out when the job ends.
TEST_F(WindowTest, AClosingAskedForDuringGenerationWaitsForItsEnd)
{
    openWithBreakAt5();
    click(window->Button3);
    // Generation runs as a job, still under way right after the click.
    EXPECT_TRUE(session().generating);
    window->close();
    EXPECT_TRUE(window->isVisible());
    waitForJob();
    EXPECT_FALSE(session().generating);
    EXPECT_FALSE(window->isVisible());
}

// Every track file in folder is whole (its header and its bytes of the
// source) and no unfinished file is left; returns how many there are.
int wholeTracksIn(const std::filesystem::path& folder, const CutPlan& plan)
{
    // The whole source file is read so each track's bytes can be compared with its slice of the
    // source.
    std::ifstream in(plan.sourcePath, std::ios::binary);
    const std::vector<char> source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int whole = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Names starting with "." count as files still being written, and none should be left.
        EXPECT_FALSE(name.starts_with(".")) << "an unfinished file is left: " << name;
        // The source recording sits in the same folder and is skipped, as is anything not ending
        // in ".wav".
        if (entry.path() == std::filesystem::path(plan.sourcePath) || !name.ends_with(".wav"))
            continue;
        const auto cut = std::find_if(plan.tracks.begin(), plan.tracks.end(),
                                      [&](const TrackCut& t) { return t.fileName == name; });
        if (cut == plan.tracks.end()) {
            ADD_FAILURE() << "a file no track is named: " << name;
            continue;
        }
        std::ifstream track(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(track)), std::istreambuf_iterator<char>());
        // A whole track is exactly its header plus its byteCount bytes.
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), kTrackHeaderSize + cut->byteCount) << name;
        const auto from = source.begin() + plan.dataStart + cut->startByte;
        // The size check comes first so bytes.begin() + kTrackHeaderSize is never past the end;
        // the data must match the source from dataStart + startByte on.
        EXPECT_TRUE(bytes.size() >= kTrackHeaderSize &&
                    std::equal(bytes.begin() + kTrackHeaderSize, bytes.end(), from))
            << name;
        // Counts only files that match a track in the plan.
        ++whole;
    }
    return whole;
}

// Both stops are tried in turn: Esc on the window and the "Stop Writing" menu entry.
TEST_F(WindowTest, EscAndStopWritingStopAGenerationKeepingTheWholeTracks)
{
    openWithBreakAt5();
    const CutPlan plan = makeCutPlan(doc());
    // Each stop is a callable so one loop body covers both.
    const std::function<void()> stops[] = {
        [&] { QTest::keyClick(window.get(), Qt::Key_Escape); },
        [&] { window->StopWritingEntry->trigger(); },
    };
    for (const auto& stop : stops) {
        // Each round starts from an empty folder: a track the last round
        // kept is not one this round wrote.
        for (const TrackCut& track : plan.tracks)
            std::filesystem::remove(dir.path() / track.fileName);
        // "Stop Writing" is enabled only while a generation runs.
        EXPECT_FALSE(window->StopWritingEntry->isEnabled()) << "on only while tracks are written";
        click(window->Button3);
        EXPECT_TRUE(session().generating);
        EXPECT_TRUE(window->StopWritingEntry->isEnabled());
        stop();
        waitForJob();
        EXPECT_FALSE(session().generating);
        // The count is not checked, since a stop may come before or after either track is written;
        // only that every file left is whole.
        wholeTracksIn(dir.path(), plan);
        std::vector<int> missing;
        // The plan has two tracks, 0 and 1; any that is absent after the stop goes into the list
        // stoppedText summarises.
        for (int k = 0; k < 2; ++k)
            if (!std::filesystem::exists(dir.path() / plan.tracks[static_cast<size_t>(k)].fileName))
                missing.push_back(k);
        // Label11's summary is built from the missing indexes out of the 2 tracks.
        EXPECT_EQ(label(LabelId::Label11), stoppedText(missing, 2));
        EXPECT_TRUE(messages.empty()) << "a stop the user asked for is no failure";
        EXPECT_TRUE(window->isVisible());
        expectSetApplied(*window, EnableSetId::GeneratedSet);
    }
}

// Round one answers "keep writing"; round two answers "stop and close".
TEST_F(WindowTest, ClosingDuringGenerationAsksAndKeepsWritingOrStopsWithTheWholeTracks)
{
    for (const bool stopAndClose : {false, true}) {
        SCOPED_TRACE(stopAndClose);
        // Each round reopens, so the second starts from a freshly loaded document.
        openWithBreakAt5();
        const CutPlan plan = makeCutPlan(doc());
        questions.clear();
        // The second round first replaces the tracks of the first.
        questionAnswers = {stopAndClose};
        // In round two the first round's tracks exist, so a "Replace them?" question comes first
        // and is answered yes.
        if (stopAndClose)
            questionAnswers.push_front(true);
        click(window->Button3);
        window->close();
        waitForJob();
        EXPECT_FALSE(session().generating);
        ASSERT_FALSE(questions.empty());
        EXPECT_EQ(questions.back(),
                  "Track files are being written to " + window->outputFolder() + ". Stop and close?");
        // Every file left must be whole; when writing goes on, both tracks are written and Label11
        // reads "Done".
        const int whole = wholeTracksIn(dir.path(), plan);
        if (stopAndClose) {
            EXPECT_FALSE(window->isVisible());
        } else {
            EXPECT_EQ(whole, 2);
            EXPECT_EQ(label(LabelId::Label11), "Done");
            EXPECT_TRUE(window->isVisible());
        }
    }
}

// Esc closes a menu opened while tracks are written; the next Esc, which the
// menu bar holding the keyboard would take for itself, stops the writing.
TEST_F(WindowTest, TheFirstEscAfterAClosedMenuStopsWriting)
{
    // The window is activated so Alt+F and Esc reach it while tracks are written.
    openWithBreakAt5();
    window->activateWindow();
    click(window->Button3);
    // Alt+F opens the File menu as a popup.
    QTest::keyClick(window.get(), Qt::Key_F, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    // Recorded now, because the popup is closed before the expectations are checked.
    const bool menuOpened = popup == window->File1;
    if (popup != nullptr)
        QTest::keyClick(popup, Qt::Key_Escape);
    QWidget* focus = QApplication::focusWidget();
    // The second Esc goes to whatever widget holds focus after the menu closed, or to the window
    // if none does.
    QTest::keyClick(focus != nullptr ? focus : window.get(), Qt::Key_Escape);
    waitForJob();
    EXPECT_TRUE(menuOpened);
    EXPECT_TRUE(label(LabelId::Label11).starts_with("Stopped: ")) << label(LabelId::Label11);
}

// "Stop and close", then Cancel in "Save break points?": the window stays
// and the tracks go on being written to the end.
TEST_F(WindowTest, ACloseCancelledAfterStopAndCloseKeepsWriting)
{
    // "Stop and close" is answered yes, then the save question gets Cancel.
    openWithBreakAt5();
    const CutPlan plan = makeCutPlan(doc());
    questionAnswers = {true};
    // The save question is asked exactly once, and its Cancel keeps both the window and the
    // writing going.
    saveAnswers = {Choice::Cancel};
    click(window->Button3);
    window->close();
    waitForJob();
    EXPECT_EQ(saveQuestions.size(), 1u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(wholeTracksIn(dir.path(), plan), 2);
    EXPECT_EQ(label(LabelId::Label11), "Done");
}

// Label11 ends before "Time from Previous Break:": a long name is elided
// there, whole in its tooltip.
TEST_F(WindowTest, Label11FitsBeforeTheNextLabel)
{
    // Sixty characters is long enough to need eliding before Label4.
    const std::string name(60, 'x');
    window->setLabelText(LabelId::Label11, name);
    const QLabel* l11 = window->findChild<QLabel*>(QStringLiteral("Label11"));
    const QLabel* l4 = window->findChild<QLabel*>(QStringLiteral("Label4"));
    // Label11's right edge must not pass Label4's left edge.
    EXPECT_LE(l11->geometry().right(), l4->x());
    EXPECT_EQ(l11->toolTip().toStdString(), name);
    // label() returns the full text the logic set, while the widget itself shows the elided form.
    EXPECT_EQ(label(LabelId::Label11), name);
    window->setLabelText(LabelId::Label11, "Done");
    // A short text is shown whole and clears the tooltip.
    EXPECT_EQ(l11->text(), "Done");
    EXPECT_TRUE(l11->toolTip().isEmpty());

    // A stop's summary shows its count, not the two ends of the sentence.
    const std::string stopped = stoppedText({0}, 13);
    window->setLabelText(LabelId::Label11, stopped);
    EXPECT_LE(l11->geometry().right(), l4->x());
    const QString shown = l11->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Stopped: 12 of 13")) || shown == QStringLiteral("Stopped: 12/13"))
        << shown.toStdString();
    EXPECT_EQ(l11->toolTip().toStdString(), stopped);
    EXPECT_EQ(label(LabelId::Label11), stopped);
}

// closeUnasked is the stop signal's path: generation stops at once, no question is asked and the
// window closes.
TEST_F(WindowTest, AStopSignalDuringGenerationStopsWithoutAsking)
{
    openWithBreakAt5();
    const CutPlan plan = makeCutPlan(doc());
    click(window->Button3);
    // The window closes after the job's end; waitForJob lets that end arrive.
    window->closeUnasked();
    waitForJob();
    EXPECT_FALSE(session().generating);
    EXPECT_TRUE(questions.empty()) << "a signal cannot wait for an answer";
    EXPECT_FALSE(window->isVisible());
    wholeTracksIn(dir.path(), plan);
}

// With playback running, closing sends "close wfile" as its last device command and turns the
// timer off.
TEST_F(WindowTest, ClosingWhilePlayingClosesTheDeviceFirst)
{
    open(writeRecording());
    click(window->Button1);
    ASSERT_EQ(doc().playing, 1);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(mci.commands.back(), "close wfile");
    EXPECT_FALSE(window->timerEnabled());
}

// A stop signal while one of the window's own modal questions or dialogs is
// open (not scripted): it ends unanswered at once and the window closes, as
// it does for the save question at the close and the cue sheet's question
// at start-up, whichever handler asked it.
struct OpenModal {
    // Test name suffix and the name printed for the parameter.
    const char* name;
    std::function<void(WindowTest&)> prepare; // with the scripted dialogs
    std::function<void(WindowTest&)> ask;     // shows the real modal and waits in it
};
// Lets gtest print the parameter by name.
void PrintTo(const OpenModal& m, std::ostream* os) { *os << m.name; }

// Two modals: "Replace them?" asked on a second generation, and the Open dialog itself.
const OpenModal kOpenModals[] = {
    // "Replace them?", asked inside the generation.
    {"ReplaceTheTracks",
     [](WindowTest& t) {
         // A first generation writes the tracks, so the second click on Button3 asks whether to
         // replace them.
         t.openWithBreakAt5();
         click(t.window->Button3);
         t.waitForJob();
     },
     [](WindowTest& t) { click(t.window->Button3); }},
    {"TheOpenDialog", [](WindowTest&) {}, [](WindowTest& t) { t.window->Open1->trigger(); }},
};

// Parameterised over the modal to open.
class StopDuringModal : public WindowTest, public testing::WithParamInterface<OpenModal> {};

TEST_P(StopDuringModal, EndsTheQuestionAndClosesTheWindow)
{
    GetParam().prepare(*this);
    ASSERT_TRUE(window->isVisible());
    // Dropping the scripted dialogs makes the window show its real modal dialogs.
    window->setDialogs(nullptr);
    int ticks = 0;
    int signalledAt = -1;
    bool shown = false;
    bool outlivedTheSignal = false;
    // The watch timer keeps running inside the modal's own event loop, which is how the test acts
    // while ask blocks.
    QTimer watch;
    watch.setInterval(20);
    // Each tick is 20 ms: the first tick that sees a modal sends the stop signal; over 100 ticks
    // later, about 2 seconds, a modal still open is rejected by hand; after 500 ticks, about 10
    // seconds, the watch stops.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++ticks;
        QWidget* modal = QApplication::activeModalWidget();
        if (signalledAt < 0 && modal != nullptr) {
            shown = true;
            signalledAt = ticks;
            window->closeUnasked();
        } else if (signalledAt >= 0 && modal != nullptr && ticks - signalledAt > 100) {
            // Two seconds on, still open: answered here so that the test ends.
            outlivedTheSignal = true;
            // Rejecting lets ask return so the test can fail instead of hanging.
            qobject_cast<QDialog*>(modal)->reject();
        } else if (ticks > 500) {
            watch.stop();
        }
    });
    watch.start();
    // Blocks inside the modal until it ends.
    GetParam().ask(*this);
    // The window must close within 5 seconds of the modal ending.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 5000));
    watch.stop();
    EXPECT_TRUE(shown) << "the modal never came up";
    // Set only when the modal was still open 2 seconds after the signal.
    EXPECT_FALSE(outlivedTheSignal) << "the modal stayed open after the stop signal";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(session().generating);
}

// Names each instance after its modal.
INSTANTIATE_TEST_SUITE_P(Window, StopDuringModal, testing::ValuesIn(kOpenModals),
                         [](const testing::TestParamInfo<OpenModal>& i) { return std::string(i.param.name); });

} // namespace
} // namespace qs::test
