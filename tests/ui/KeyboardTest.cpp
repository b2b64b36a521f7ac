// The window as a person uses it: boxes that leave it usable, a refused Open
// that changes nothing, a current row that never hides, and every shortcut
// doing exactly what its control does, with real key and mouse events.

#include "WindowFixture.h"

#include "core/text/MessageTexts.h"
#include "core/text/TimeTexts.h"
#include "session/BreakControls.h"
#include "ui/CutEditor.h"
#include "ui/KeyMap.h"
#include "ui/ShortcutsDialog.h"
#include "ui/WaveformOverview.h"
#include "ui/WaveformPanel.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTableWidget>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace qs::test {
namespace {

// A command channel that fails every command, as a device that cannot open.
class FailingMci : public MciChannel {
public:
    int sendCommand(const std::string& command, std::string& reply) override
    {
        commands.push_back(command);
        reply = "The device cannot be opened.";
        return -1;
    }
    std::vector<std::string> commands;
};

// A real message box (no sink) stays open while "Stop" is clicked in the
// main window; the tick loop then ends at its next tick, and never more than
// one box is open at a time.
TEST(Boxes, LeaveTheMainWindowUsableSoStopEndsTheTickLoop)
{
    FailingMci mci;
    ui::TForm1 window(mci);
    window.queueOpenAnswer([] {
        static TempDir dir;
        const std::string path = (dir / "rec.wav").string();
        WavBuilder().tone(3.0).write(path);
        return path;
    }());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Open1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.session().jobs.running(); }, 60000));
    ASSERT_EQ(window.rowCount(GridId::StringGrid1), 4);

    size_t mostOpen = 0;
    int boxesSeen = 0;
    bool stopClicked = false;
    bool stopWasEnabled = false;
    QTimer closer;
    closer.setInterval(30);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        const auto& open = window.openBoxes();
        mostOpen = std::max(mostOpen, open.size());
        if (open.empty())
            return;
        QMessageBox* box = open.back();
        // The first box of a tick: click "Stop" in the main window first.
        if (!stopClicked && box->windowTitle() == "Error to get mode") {
            stopWasEnabled = window.Button2->isEnabled() && window.isEnabled();
            QTest::mouseClick(window.Button2, Qt::LeftButton);
            stopClicked = true;
        }
        ++boxesSeen;
        box->button(QMessageBox::Ok)->click();
    });
    closer.start();
    QTest::mouseClick(window.Button1, Qt::LeftButton); // "Play": open, set time and play fail
    QTRY_VERIFY_WITH_TIMEOUT(stopClicked && !window.timerEnabled() && window.openBoxes().empty(), 10000);
    closer.stop();
    EXPECT_TRUE(stopWasEnabled) << "a box must not lock the main window";
    EXPECT_EQ(mostOpen, 1u) << "boxes never pile up";
    EXPECT_EQ(window.session().doc.playing, 0);
    EXPECT_TRUE(window.Button1->isEnabled()) << "StoppedSet after the tick that saw the stop";
    // The three failures of Play, the tick's mode and position, then the
    // stopping tick's mode and close: nothing more.
    EXPECT_LE(boxesSeen, 8);
    const size_t sent = mci.commands.size();
    QTest::qWait(1200);
    EXPECT_EQ(mci.commands.size(), sent) << "the tick loop has ended";
    window.close();
}

// A refused Open changes nothing on screen, after a good file and with none.
TEST_F(WindowTest, ARefusedOpenLeavesTheWindowExactlyAsItWas)
{
    writeFile(dir / "notes.wav", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
    WavBuilder({2, 2, 44100, 4, false}).raw(std::vector<uint8_t>(4000, 0)).write(dir / "adpcm.wav");
    std::vector<uint8_t> tooLong = WavBuilder({1, 1, 1, 8, false}).declaredDataSize(100001).bytes();
    tooLong.resize(tooLong.size() + 100001, 128);
    writeFile(dir / "long.wav", tooLong);
    const struct {
        const char* file;
        const char* message;
    } refusals[] = {
        {"gone.wav", msg::kCannotOpen},
        {"notes.wav", msg::kNotWav},
        {"adpcm.wav", msg::kFormatRefused},
        {"long.wav", msg::kTooLong},
    };
    // Everything a user can see or act on.
    const auto snapshot = [this] {
        std::vector<std::string> s;
        for (const LabelId id : {LabelId::Label2, LabelId::Label5, LabelId::Label6, LabelId::Label9, LabelId::Label11,
                                 LabelId::Label12, LabelId::Label15})
            s.push_back(label(id));
        s.push_back(window->labelVisible(LabelId::Label8) ? "8 shown" : "8 hidden");
        for (int i = 0; i < kControlCount; ++i)
            s.push_back(window->isEnabled(static_cast<ControlId>(i)) ? "on" : "off");
        for (const GridId g : {GridId::StringGrid1, GridId::StringGrid2}) {
            s.push_back(std::to_string(window->rowCount(g)) + " rows, current " + std::to_string(window->currentRow(g)));
            for (int r = 0; r < window->rowCount(g); ++r)
                for (int c = 0; c < 4; ++c)
                    s.push_back(window->cell(g, c, r));
        }
        s.push_back(doc().sourcePath);
        s.push_back(window->outputFolder());
        s.push_back(std::to_string(window->TrackBar2->value()));
        return s;
    };

    for (const bool withRecording : {false, true}) {
        if (withRecording) {
            openWithBreakAt5();
            clickCell(1, 3);
            window->TrackBar2->setValue(-40);
        }
        for (const auto& r : refusals) {
            SCOPED_TRACE(std::string(r.file) + (withRecording ? " over a recording" : " on a fresh window"));
            const auto before = snapshot();
            messages.clear();
            open((dir / r.file).string());
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, r.message);
            EXPECT_EQ(snapshot(), before);
        }
    }
    // Re-load and "Generate Files" still act on the loaded recording.
    messages.clear();
    QTest::mouseClick(window->Button4, Qt::LeftButton);
    waitForJob();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(cell1(3, 6), "B");
}

// The current row stays highlighted and in view whatever moves it.
TEST_F(WindowTest, TheCurrentRowIsAlwaysHighlightedAndInView)
{
    open(writeRecording("long.wav", 200.0)); // seconds 0..206
    ui::StringGridView* g = window->StringGrid1;
    const int last = window->rowCount(GridId::StringGrid1) - 1;
    const struct {
        const char* what;
        std::function<void()> act;
        int row;
    } steps[] = {
        {"click", [&] { clickCell(1, 4); }, 4},
        {"Home", [&] { QTest::keyClick(g, Qt::Key_Home); }, 1},
        {"Left twice", [&] { QTest::keyClick(g, Qt::Key_Left); QTest::keyClick(g, Qt::Key_Left); }, 1},
        {"Down", [&] { QTest::keyClick(g, Qt::Key_Down); }, 2},
        {"End", [&] { QTest::keyClick(g, Qt::Key_End); }, last},
        {"Right", [&] { QTest::keyClick(g, Qt::Key_Right); }, last},
        {"Up", [&] { QTest::keyClick(g, Qt::Key_Up); }, last - 1},
        {"Page Up", [&] { QTest::keyClick(g, Qt::Key_PageUp); }, last - 1 - (g->viewport()->height() / 15 - 1)},
        {"Down past the end", [&] { QTest::keyClick(g, Qt::Key_End); QTest::keyClick(g, Qt::Key_Down); }, last},
        {"P", [&] { QTest::mouseClick(window->Button7, Qt::LeftButton); }, 1},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.what);
        st.act();
        EXPECT_EQ(window->currentRow(GridId::StringGrid1), st.row);
        const QModelIndexList selected = g->selectionModel()->selectedRows(1);
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.front().row(), st.row);
        EXPECT_TRUE(g->viewport()->rect().contains(g->cellRect(1, st.row))) << "the row is in view";
        EXPECT_EQ(label(LabelId::Label12), timeText(st.row - 1)) << "the selection is the second acted on";
    }
    // "Break" acts on the highlighted row.
    QTest::mouseClick(window->Button10, Qt::LeftButton);
    EXPECT_EQ(cell1(3, 1), "") << "second 0 takes no break";
    QTest::keyClick(g, Qt::Key_Down);
    QTest::keyClick(g, Qt::Key_B);
    EXPECT_EQ(cell1(3, 2), "B");
}

// Every shortcut does what its control does, and nothing while the control
// is disabled.
struct Shortcut {
    const char* name;
    std::function<void(WindowTest&)> press;
    std::function<void(WindowTest&)> expectDone;
    ControlId control; // disabled, the key must do nothing
    int offsetBefore = 0; // the selected second's offset before the key
};

void key(WindowTest& t, QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    (void)t;
    w->setFocus();
    QTest::keyClick(w, static_cast<Qt::Key>(k), m);
}

const Shortcut kShortcuts[] = {
    {"B sets a break", [](WindowTest& t) { key(t, t.window->StringGrid1, Qt::Key_B); },
     [](WindowTest& t) { EXPECT_EQ(t.cell1(3, 3), "B"); }, ControlId::Button10},
    {"Left moves the offset 10 ms", [](WindowTest& t) { key(t, t.window->StringGrid1, Qt::Key_Left); },
     [](WindowTest& t) { EXPECT_EQ(t.cell1(2, 3), "-10"); }, ControlId::TrackBar2},
    {"Shift+Right moves it 100 ms", [](WindowTest& t) { key(t, t.window->StringGrid1, Qt::Key_Right, Qt::ShiftModifier); },
     [](WindowTest& t) { EXPECT_EQ(t.cell1(2, 3), "100"); }, ControlId::TrackBar2},
    {"0 clears the offset", [](WindowTest& t) { key(t, t.window->StringGrid1, Qt::Key_0); },
     [](WindowTest& t) { EXPECT_EQ(t.cell1(2, 3), "0"); }, ControlId::Button5, 70},
    {"] goes to the next break", [](WindowTest& t) { key(t, t.window->StringGrid1, Qt::Key_BracketRight); },
     [](WindowTest& t) { EXPECT_EQ(t.window->currentRow(GridId::StringGrid1), 6); }, ControlId::Button8},
    {"[ goes to the previous break",
     [](WindowTest& t) {
         t.clickCell(1, 9);
         key(t, t.window->StringGrid1, Qt::Key_BracketLeft);
     },
     [](WindowTest& t) { EXPECT_EQ(t.window->currentRow(GridId::StringGrid1), 6); }, ControlId::Button7},
    {"Space plays", [](WindowTest& t) { key(t, t.window->StringGrid1, Qt::Key_Space); },
     [](WindowTest& t) { EXPECT_TRUE(t.mci.sent("play wfile from 2000")); }, ControlId::Button1},
    {"Shift+Space plays to the break", [](WindowTest& t) { key(t, t.window->StringGrid1, Qt::Key_Space, Qt::ShiftModifier); },
     [](WindowTest& t) { EXPECT_TRUE(t.mci.sent("play wfile from 2000 to 4999")); }, ControlId::Button6},
    {"Ctrl+R re-loads",
     [](WindowTest& t) {
         t.window->TrackBar1->setValue(0); // at zero level 0 every second is sound
         key(t, t.window.get(), Qt::Key_R, Qt::ControlModifier);
     },
     [](WindowTest& t) { EXPECT_EQ(t.cell1(1, 6), "") << "measured again"; }, ControlId::Button4},
    {"Ctrl+G generates", [](WindowTest& t) { key(t, t.window.get(), Qt::Key_G, Qt::ControlModifier); },
     [](WindowTest& t) { EXPECT_TRUE(std::filesystem::exists(t.dir / "Track010.wav")); }, ControlId::Button3},
    {"Ctrl+D changes the folder", [](WindowTest& t) { key(t, t.window.get(), Qt::Key_D, Qt::ControlModifier); },
     [](WindowTest& t) { EXPECT_TRUE(t.window->form3().isVisible()); }, ControlId::Button9},
    {"Ctrl+O opens", [](WindowTest& t) { key(t, t.window.get(), Qt::Key_O, Qt::ControlModifier); },
     [](WindowTest& t) { EXPECT_EQ(t.chooserCalls, 2); }, ControlId::Open1},
    {"Enter presses the focused button", [](WindowTest& t) { key(t, t.window->Button10, Qt::Key_Return); },
     [](WindowTest& t) { EXPECT_EQ(t.cell1(3, 3), "B"); }, ControlId::Button10},
};

class ShortcutTest : public WindowTest, public testing::WithParamInterface<Shortcut> {};

TEST_P(ShortcutTest, DoesWhatItsControlDoesAndNothingWhileItIsDisabled)
{
    openWithBreakAt5(); // the break on second 5; select second 2
    clickCell(1, 3);
    window->activateWindow();
    const Shortcut& sc = GetParam();
    window->TrackBar2->setValue(sc.offsetBefore);
    const int chosen = chooserCalls;
    window->setEnabled(sc.control, false);
    const auto cells = [this] {
        std::vector<std::string> all;
        for (int r = 1; r < window->rowCount(GridId::StringGrid1); ++r)
            for (int c = 0; c < 4; ++c)
                all.push_back(cell1(c, r));
        return all;
    };
    const auto before = cells();
    const size_t sent = mci.commands.size();
    sc.press(*this);
    EXPECT_EQ(cells(), before) << "disabled: nothing";
    EXPECT_EQ(mci.commands.size(), sent) << "disabled: nothing";
    EXPECT_EQ(chooserCalls, chosen);
    EXPECT_FALSE(std::filesystem::exists(dir / "Track000.wav"));
    EXPECT_FALSE(window->form3().isVisible());

    window->setEnabled(sc.control, true);
    clickCell(1, 3);
    sc.press(*this);
    waitForJob();
    sc.expectDone(*this);
}

INSTANTIATE_TEST_SUITE_P(Window, ShortcutTest, testing::ValuesIn(kShortcuts),
                         [](const testing::TestParamInfo<Shortcut>& i) {
                             std::string n;
                             for (const char* p = i.param.name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     n += *p;
                             return n;
                         });

TEST_F(WindowTest, MenusCarryMnemonicsAndShortcutsAndListThemInHelp)
{
    const struct {
        QAction* entry;
        const char* text;
        const char* keys;
    } entries[] = {
        {window->Open1, "&Open...", "Ctrl+O"},          {window->ReloadEntry, "&Re-load", "Ctrl+R"},
        {window->ChangeDirEntry, "Change &Dir...", "Ctrl+D"}, {window->GenerateEntry, "&Generate Files", "Ctrl+G"},
        {window->Exit1, "E&xit", "Ctrl+Q"},             {window->AboutQuillstone1, "&About Quillstone", "F1"},
    };
    const std::string help = ui::shortcutsText();
    for (const auto& e : entries) {
        EXPECT_EQ(e.entry->text().toStdString(), e.text);
        EXPECT_EQ(e.entry->shortcut().toString().toStdString(), e.keys);
        EXPECT_NE(help.find(e.keys), std::string::npos) << e.keys << " is listed in Help";
    }
    EXPECT_EQ(window->File1->title(), "&File");
    EXPECT_EQ(window->Help1->title(), "&Help");
    // The entries that press a button follow its state.
    EXPECT_FALSE(window->GenerateEntry->isEnabled());
    openWithBreakAt5();
    EXPECT_TRUE(window->GenerateEntry->isEnabled());
    EXPECT_TRUE(window->ReloadEntry->isEnabled());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->Label15->toolTip().toStdString(), dir.folder());
}

// Help > "Keyboard Shortcuts" lies whole on the screen, however many keys it
// lists: a table that scrolls, in a dialog that can be resized, its Close
// button in reach. The test screen is smaller than the 768 px the program
// must fit.
TEST_F(WindowTest, TheShortcutsDialogFitsTheScreenAndScrollsItsKeys)
{
    window->ShortcutsEntry->trigger();
    auto* help = window->findChild<ui::ShortcutsDialog*>(QStringLiteral("ShortcutsBox"));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isVisible());
    QCoreApplication::processEvents();
    const QRect room = window->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(help->frameGeometry())) << "on a screen of " << room.height() << " px";
    EXPECT_LT(help->minimumHeight(), help->maximumHeight()) << "resizable";
    EXPECT_TRUE(help->rect().contains(help->CloseButton->geometry()));

    // Every line of the list a row: a heading spans both columns.
    std::istringstream lines(ui::shortcutsText());
    int row = 0;
    for (std::string line; std::getline(lines, line); ++row) {
        const size_t tab = line.find('\t');
        ASSERT_LT(row, help->Table->rowCount());
        EXPECT_EQ(help->Table->item(row, 0)->text().toStdString(), line.substr(0, tab));
        EXPECT_EQ(help->Table->columnSpan(row, 0), tab == std::string::npos ? 2 : 1) << line;
        if (tab != std::string::npos) {
            EXPECT_EQ(help->Table->item(row, 1)->text().toStdString(), line.substr(tab + 1));
        }
    }
    EXPECT_EQ(row, help->Table->rowCount());
    EXPECT_GT(help->Table->verticalScrollBar()->maximum(), 0) << "more keys than room: the table scrolls";

    // Asked for again: the same dialog, not a second one.
    window->ShortcutsEntry->trigger();
    EXPECT_EQ(window->findChildren<ui::ShortcutsDialog*>().size(), 1);
    QTest::mouseClick(help->CloseButton, Qt::LeftButton);
    EXPECT_FALSE(help->isVisible());
}

// The offset keys move the selected second's own offset, whatever the
// slider shows: after another recording is opened it may still stand where
// a second of the last one left it.
TEST_F(WindowTest, TheOffsetKeysStartFromTheSelectedSecondsOwnOffset)
{
    openWithBreakAt5(); // second 5 selected
    window->TrackBar2->setValue(-280);
    ASSERT_EQ(cell1(2, 6), "-280");
    open(writeRecording("side B.wav"));
    ASSERT_EQ(doc().sourcePath, (dir / "side B.wav").string());
    const int second = window->currentRow(GridId::StringGrid1) - 1;
    ASSERT_EQ(offsetOf(doc(), second), 0);
    EXPECT_EQ(window->TrackBar2->value(), 0) << "the slider shows the selected second's offset";
    QTest::keyClick(window->StringGrid1, Qt::Key_Right);
    EXPECT_EQ(offsetOf(doc(), second), 10);
    window->setSliderPosition(SliderId::TrackBar2, 300); // moved by the program, not the user
    QTest::keyClick(window->StringGrid1, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(offsetOf(doc(), second), 110);
    EXPECT_EQ(window->TrackBar2->value(), 110);
}

// Edit > Undo and Redo: their keys, the step they name, off with nothing to
// take back and while "Break" is (a load, a generation).
TEST_F(WindowTest, EditUndoesAndRedoesByItsKeysNamingTheStep)
{
    EXPECT_EQ(window->Edit1->title(), "&Edit");
    EXPECT_EQ(window->UndoEntry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(window->RedoEntry->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}));
    const auto entries = [this] {
        const auto entry = [](QAction* a) { return a->text().toStdString() + (a->isEnabled() ? "" : " (off)"); };
        return entry(window->UndoEntry) + " / " + entry(window->RedoEntry);
    };
    EXPECT_EQ(entries(), "Undo (off) / Redo (off)");
    openWithBreakAt5();
    EXPECT_EQ(entries(), "Undo Set Break / Redo (off)");

    window->activateWindow();
    window->StringGrid1->setFocus();
    const struct {
        QKeySequence keys;
        const char* breakCell;
        const char* entries;
    } steps[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Z), "", "Undo (off) / Redo Set Break"},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), "B", "Undo Set Break / Redo (off)"},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), "", "Undo (off) / Redo Set Break"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "B", "Undo Set Break / Redo (off)"},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.keys.toString().toStdString());
        QTest::keySequence(window.get(), st.keys);
        EXPECT_EQ(cell1(3, 6), st.breakCell);
        EXPECT_EQ(entries(), st.entries);
    }

    window->setEnabled(ControlId::Button10, false);
    EXPECT_EQ(entries(), "Undo Set Break (off) / Redo (off)");
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(cell1(3, 6), "B") << "nothing undone while off";
    window->setEnabled(ControlId::Button10, true);
    EXPECT_EQ(entries(), "Undo Set Break / Redo (off)");
}

// Help lists every key the seconds list, the waveform overview and the cut
// editor take: each key a widget handles is found in its group.
TEST_F(WindowTest, HelpListsEveryKeyTheListsAndTheWaveformTake)
{
    openWithBreakAt5();
    ui::WaveformPanel* panel = ui::installWaveformPanel(*window);
    panel->waveformEntry()->trigger();
    ASSERT_TRUE(panel->isShown());
    // Help's groups, by their heading: the keys of each row.
    std::map<std::string, std::set<std::string>> listed;
    std::string group = "Anywhere:";
    std::istringstream lines(ui::shortcutsText());
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            group = line;
            continue;
        }
        std::istringstream keys(line.substr(0, tab));
        for (std::string k; std::getline(keys, k, ',');)
            listed[group].insert(k.substr(k.find_first_not_of(' ')));
    }
    EXPECT_TRUE(listed["Anywhere:"].contains("Ctrl+Z"));
    EXPECT_TRUE(listed["Anywhere:"].contains("Ctrl+Y"));
    EXPECT_TRUE(listed["In the titles list:"].contains("Ctrl+V"));

    std::vector<int> keys = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                             Qt::Key_Home, Qt::Key_End, Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Backspace};
    for (int k = Qt::Key_Space; k <= Qt::Key_AsciiTilde; ++k)
        keys.push_back(k);
    // The names Help gives where Qt's are shorter.
    const std::map<std::string, std::string> spelled = {{"PgUp", "Page Up"}, {"PgDown", "Page Down"}};
    const struct {
        QWidget* widget;
        const char* group;
    } widgets[] = {
        {window->StringGrid1, "In the seconds list:"},
        {panel->overview(), "In the waveform overview:"},
        {panel->editor(), "In the cut editor:"},
    };
    for (const auto& w : widgets) {
        ASSERT_NE(w.widget, nullptr) << w.group;
        for (const Qt::KeyboardModifier shift : {Qt::NoModifier, Qt::ShiftModifier})
            for (const int k : keys) {
                QKeyEvent press(QEvent::KeyPress, k, shift, k < 0x100 ? QString(QChar(k)) : QString());
                const bool handled = QApplication::sendEvent(w.widget, &press) && press.isAccepted();
                QKeyEvent release(QEvent::KeyRelease, k, shift);
                QApplication::sendEvent(w.widget, &release);
                if (!handled)
                    continue;
                std::string name = QKeySequence(k).toString().toStdString();
                if (const auto s = spelled.find(name); s != spelled.end())
                    name = s->second;
                // Listed plain or with Shift: a key's Shift form is one more row of it.
                const std::set<std::string>& group = listed[w.group];
                EXPECT_TRUE(group.contains(name) || group.contains("Shift+" + name))
                    << w.group << " takes " << (shift ? "Shift+" : "") << name << ", which Help does not list";
            }
    }
    // None of the keys opened a box.
    EXPECT_TRUE(window->openBoxes().empty());
}

// Help's rows are the keys bound: each menu entry a row names carries
// exactly that row's keys, and every key a bound row names is a key Qt reads
// back the same (a misspelt one would bind nothing and still be listed).
TEST_F(WindowTest, TheKeyMapBindsTheKeysHelpLists)
{
    ui::installWaveformPanel(*window); // View > "Waveform" takes its key from the map too
    int entries = 0;
    for (const ui::KeyMapRow& row : ui::keyMap()) {
        const bool seconds = row.acts[0] != ui::SecondsListAct::Unbound;
        if (row.entry == nullptr && !seconds)
            continue;
        SCOPED_TRACE(row.keys);
        QStringList texts = QString::fromUtf8(row.keys).split(QStringLiteral(", "));
        QList<QKeySequence> keys;
        for (const QString& t : texts) {
            const QKeySequence k = ui::keySequenceOf(t.toStdString());
            EXPECT_EQ(k.count(), 1);
            EXPECT_EQ(k.toString(QKeySequence::PortableText), t) << "read back";
            keys.append(k);
        }
        if (seconds) {
            const auto bound = std::count_if(row.acts.begin(), row.acts.end(),
                                             [](ui::SecondsListAct a) { return a != ui::SecondsListAct::Unbound; });
            EXPECT_EQ(bound, texts.size()) << "an act for each key";
            for (const QKeySequence& k : keys)
                EXPECT_NE(ui::secondsListAct(k[0]), ui::SecondsListAct::Unbound);
            continue;
        }
        ++entries;
        const auto* action = window->findChild<QAction*>(QString::fromUtf8(row.entry));
        ASSERT_NE(action, nullptr) << row.entry;
        EXPECT_EQ(action->shortcuts(), keys) << row.entry;
    }
    EXPECT_EQ(entries, 15);
    EXPECT_EQ(ui::secondsListAct(QKeyCombination(Qt::ControlModifier, Qt::Key_B)), ui::SecondsListAct::Unbound);
    EXPECT_EQ(ui::secondsListAct(QKeyCombination(Qt::KeypadModifier, Qt::Key_0)), ui::SecondsListAct::Unbound);
}

// A file name is bytes: one that is no valid UTF-8 (a Latin-1 "é" here)
// opens as it is named on the command line, and its tracks land beside it.
TEST_F(WindowTest, AFileNameThatIsNoValidTextOpensAndCuts)
{
    const std::string name = "caf\xe9 side.wav";
    const std::string path = (dir / name).string();
    WavBuilder().tone(3.5).write(path);
    window->queueOpenAnswer(path);
    window->Open1->trigger();
    waitForJob();
    ASSERT_TRUE(messages.empty()) << messages.front().text;
    EXPECT_EQ(doc().sourcePath, path);
    clickCell(1, 3);
    QTest::keyClick(window->StringGrid1, Qt::Key_B);
    QTest::mouseClick(window->Button3, Qt::LeftButton);
    waitForJob();
    ASSERT_TRUE(messages.empty()) << messages.front().text;
    EXPECT_EQ(std::filesystem::file_size(dir / "Track000.wav"), 58u + 2 * 176400);
}

TEST(Sliders, TicksAreAtLeastFourPixelsApart)
{
    const struct {
        int range, width, step;
    } cases[] = {{2000, 153, 100}, {1000, 145, 50}, {10, 200, 1}, {100, 40, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(ui::readableTickInterval(c.range, c.width), c.step) << c.range << " over " << c.width;
        EXPECT_GE(c.width * c.step / c.range, 4);
    }
}

} // namespace
} // namespace qs::test
