// Break points that travel, in the window: File > "Export Cue Sheet..." and
// "Import Break Points...", the cue sheet offered beside a recording just
// opened, the question before break points not saved are left behind, and
// Tracks > "Titles..." with its pasted track lists.

#include "WindowFixture.h"

#include "core/document/BreakPoints.h"
#include "core/interchange/BreakPointFiles.h"
#include "ui/TitlesDialog.h"
#include "ui/TrackFilesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qs::test {
namespace {

using Save = Choice;
using Import = Choice;
using Breaks = std::vector<std::pair<int, int>>;

std::string contents(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The usual recording, seconds 0 to 10, cut at second 5.
const char* const kCueAt5 = "FILE \"side A.wav\" WAVE\n"
                            "  TRACK 01 AUDIO\n"
                            "    INDEX 01 00:00:00\n"
                            "  TRACK 02 AUDIO\n"
                            "    INDEX 01 00:05:00\n";

class BreakPointFilesTest : public WindowTest {
public:
    void exportAs(const std::filesystem::path& path, bool labelFilter = false)
    {
        exportAnswers.push_back({path.string(), labelFilter});
        window->ExportCueEntry->trigger();
    }
    void importFrom(const std::filesystem::path& path)
    {
        importAnswers.push_back(path.string());
        window->ImportBreaksEntry->trigger();
    }
    std::filesystem::path write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    // A break point on second s, with an offset of ms, set as the user does.
    void setBreakWithOffset(int second, int ms)
    {
        clickCell(1, second + 1);
        QTest::keyClick(window->StringGrid1, Qt::Key_B);
        window->TrackBar2->setValue(ms);
    }
    // Every break point with its offset, second 0 when its offset is moved.
    Breaks breaks()
    {
        Breaks b;
        for (int s = 0; s <= lastListed(doc()); ++s)
            if (hasBreakAt(doc(), s) || (s == 0 && offsetOf(doc(), 0) != 0))
                b.emplace_back(s, offsetOf(doc(), s));
        return b;
    }
    std::vector<std::string> titles()
    {
        std::vector<std::string> t;
        for (const TrackText& text : session().texts.tracks)
            t.push_back(text.title);
        return t;
    }
    ui::TitlesDialog& titlesDialog() { return window->titles(); }
    std::string titleCell(int row) { return titlesDialog().TrackList->item(row, 2)->text().toStdString(); }

};

TEST_F(BreakPointFilesTest, ExportWritesACueSheetOrALabelFileAsTheNameOrTheFilterSays)
{
    for (QAction* entry : {window->ExportCueEntry, window->ImportBreaksEntry, window->TitlesEntry})
        EXPECT_FALSE(entry->isEnabled()) << entry->text().toStdString() << ": nothing is loaded";
    window->ExportCueEntry->trigger();
    EXPECT_TRUE(suggestions.empty());

    openWithBreakAt5();
    for (QAction* entry : {window->ExportCueEntry, window->ImportBreaksEntry, window->TitlesEntry})
        EXPECT_TRUE(entry->isEnabled()) << entry->text().toStdString();
    const std::string labels = "0.000000\t5.000000\t\n5.000000\t10.500000\t\n";
    const struct {
        const char* name;
        bool labelFilter;
        std::string text;
    } cases[] = {
        {"side A.cue", false, kCueAt5},  {"sheet.cue", true, kCueAt5}, {"labels.txt", false, labels},
        {"LABELS.TXT", false, labels},   {"plain", true, labels},      {"plain cue", false, kCueAt5},
    };
    for (const auto& c : cases) {
        exportAs(dir / c.name, c.labelFilter);
        EXPECT_EQ(contents(dir / c.name), c.text) << c.name;
    }
    EXPECT_EQ(suggestions.front(), (dir / "side A.cue").string()) << "offered beside the recording";
    EXPECT_TRUE(messages.empty()) << messages.front().text;

    // What was exported is saved: closing asks nothing.
    window->close();
    EXPECT_TRUE(saveQuestions.empty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(BreakPointFilesTest, AnExportThatCannotBeWrittenSaysWhyAndWritesNothing)
{
    openWithBreakAt5();
    const std::string recording = doc().sourcePath;
    const std::string bytes = contents(recording);
    const struct {
        std::filesystem::path path;
        bool labelFilter;
        std::string message;
    } cases[] = {
        {recording, false, recording + " is the recording itself: Quillstone never writes over it."},
        {dir / "gone" / "x.cue", false,
         "Can not write the cue sheet " + (dir / "gone" / "x.cue").string() + ": No such file or directory"},
        {dir / "gone" / "x.txt", false,
         "Can not write the label file " + (dir / "gone" / "x.txt").string() + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        messages.clear();
        exportAs(c.path, c.labelFilter);
        ASSERT_EQ(messages.size(), 1u) << c.path;
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].title, "Export Cue Sheet");
        EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    }
    EXPECT_EQ(contents(recording), bytes) << "the recording is never written";
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
    window->close();
    EXPECT_EQ(saveQuestions.size(), 1u) << "nothing was saved";
}

TEST_F(BreakPointFilesTest, AHundredTracksGoIntoALabelFileOnly)
{
    // Two minutes; 99 break points from a list of times make 100 tracks.
    const std::filesystem::path path = dir / "long.wav";
    WavBuilder({1, 1, 8000, 16, false}).tone(120.0, 0.3).write(path);
    open(path.string());
    std::string times;
    for (int s = 1; s <= 99; ++s)
        times += std::to_string(s) + "\n";
    importFrom(write("times.txt", times));
    ASSERT_EQ(doc().breakCount, 99);
    EXPECT_EQ(label(LabelId::Label5), "99");

    exportAs(dir / "long.cue");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "A cue sheet numbers at most 99 tracks; the break points make 100. A label file (.txt) has no such limit.");
    EXPECT_FALSE(std::filesystem::exists(dir / "long.cue"));
    exportAs(dir / "long.txt");
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(contents(dir / "long.txt").ends_with("99.000000\t120.000000\t\n"));
}

// The real dialogs: the save dialog offers Name.cue beside the recording,
// the open dialog starts in its folder. (What a chosen file does is the
// scripted dialogs' tests'.)
TEST_F(BreakPointFilesTest, TheFileDialogsStartBesideTheRecording)
{
    openWithBreakAt5();
    dialogs.onSaveFile = [this](const FileRequest& r) { return window->qtDialogs().chooseSaveFile(r); };
    dialogs.onOpenFile = [this](const FileRequest& r) { return window->qtDialogs().chooseOpenFile(r); };
    QString offered, folder;
    std::function<void(QFileDialog*)> answer;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            offered = d->selectedFiles().value(0);
            folder = d->directory().absolutePath();
            answer(d);
        }
    });
    poll.start();
    // QDialog::accept reaches the file dialog's own, which is protected.
    answer = [](QFileDialog* d) { static_cast<QDialog*>(d)->accept(); };
    window->ExportCueEntry->trigger();
    EXPECT_EQ(offered.toStdString(), (dir / "side A.cue").string());
    EXPECT_EQ(contents(dir / "side A.cue"), kCueAt5);

    QStringList filters;
    answer = [&](QFileDialog* d) {
        filters = d->nameFilters();
        d->reject();
    };
    window->ImportBreaksEntry->trigger();
    poll.stop();
    EXPECT_EQ(folder.toStdString(), dir.path().string());
    EXPECT_EQ(filters, QStringList({"Cue sheets and label files (*.cue *.txt)", "All files (*)"}));
    EXPECT_EQ(breaks(), (Breaks{{5, 0}})) << "cancelled: nothing imported";
    EXPECT_TRUE(messages.empty()) << messages.front().text;
}

// Break points already set: the import asks, and each answer does what it
// says, to the break points, the grids and the titles.
struct OverBreaks {
    const char* name;
    Import answer;
    Breaks breaks;
    std::vector<std::string> titles;
    bool asksOnClose; // the break points differ from the file's
};
void PrintTo(const OverBreaks& c, std::ostream* os) { *os << c.name; }

class ImportOverBreaks : public BreakPointFilesTest, public testing::WithParamInterface<OverBreaks> {};

TEST_P(ImportOverBreaks, AsksWhetherToReplaceOrAdd)
{
    const OverBreaks& c = GetParam();
    open(writeRecording());
    setBreakWithOffset(2, 100);
    importAnswer = c.answer;
    importFrom(write("times.txt", "0:00 One\n0:05.250 Two\n0:08 Three\n"));

    EXPECT_TRUE(messages.empty()) << messages.front().text;
    EXPECT_EQ(importQuestions, std::vector<std::string>{"The recording has 1 break point already. Replace it with the "
                                                        "2 break points of times.txt, or add those to it?"});
    EXPECT_EQ(breaks(), c.breaks);
    for (int s = 1; s <= 10; ++s) {
        EXPECT_EQ(cell1(2, s + 1), std::to_string(offsetOf(doc(), s))) << s;
        EXPECT_EQ(cell1(3, s + 1), hasBreakAt(doc(), s) ? "B" : "") << s;
    }
    EXPECT_EQ(label(LabelId::Label5), std::to_string(c.breaks.size()));
    const int tracks = static_cast<int>(c.breaks.size()) + 1;
    EXPECT_EQ(cell2(0, tracks), "Track0" + std::to_string(tracks - 1) + "0.wav");
    EXPECT_EQ(cell2(0, tracks + 1), "");
    EXPECT_EQ(titles(), c.titles);

    window->close();
    EXPECT_EQ(saveQuestions.size(), c.asksOnClose ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ImportOverBreaks,
    testing::Values(OverBreaks{"Replace", Import::Replace, {{5, 250}, {8, 0}}, {"One", "Two", "Three"}, false},
                    OverBreaks{"Add", Import::Add, {{2, 100}, {5, 250}, {8, 0}}, {"One", "", "Two", "Three"}, true},
                    OverBreaks{"Cancel", Import::Cancel, {{2, 100}}, {}, true}),
    [](const testing::TestParamInfo<OverBreaks>& info) { return info.param.name; });

TEST_F(BreakPointFilesTest, AnImportRefusedSaysWhereAndChangesNothing)
{
    open(writeRecording());
    setBreakWithOffset(5, 0);
    importAnswer = Import::Add;
    const struct {
        const char* file;
        std::string text; // none: the file does not exist
        const char* reason;
    } cases[] = {
        {"bad.txt", "0\n12.5x\n", "line 2: '12.5x' is not a time (h:mm:ss.sss, m:ss.sss or seconds)"},
        {"long.txt", "0\n30\n", "line 2: 30 lies beyond the recording's end (0:10.500)"},
        {"gone.cue", "", "cannot be opened: No such file or directory"},
    };
    for (const auto& c : cases) {
        messages.clear();
        const std::filesystem::path path = c.text.empty() ? dir / c.file : write(c.file, c.text);
        importFrom(path);
        ASSERT_EQ(messages.size(), 1u) << c.file;
        EXPECT_EQ(messages[0].text, "Can not import " + path.string() + ": " + c.reason);
        EXPECT_EQ(messages[0].title, "Import Break Points");
        EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    }
    EXPECT_TRUE(importQuestions.empty()) << "refused before asking";

    // Added over a break point that cuts elsewhere on the same second.
    messages.clear();
    const std::filesystem::path clash = write("clash.txt", "5.3\n");
    importFrom(clash);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Can not add the break points of " + clash.string() +
                                    ": line 1: 5.300 s falls on second 5, whose break point cuts at 5.000 s: a second "
                                    "carries one break point");
    EXPECT_EQ(breaks(), (Breaks{{5, 0}}));
    EXPECT_EQ(label(LabelId::Label5), "1");
}

TEST_F(BreakPointFilesTest, ACueSheetBesideTheRecordingIsOfferedOncePerOpening)
{
    const std::string recording = writeRecording();
    write("side A.cue", "PERFORMER \"Band\"\nTITLE \"Album\"\nFILE \"side A.wav\" WAVE\n"
                        "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:05:00\n");
    const std::string offer = "side A.cue lies beside the recording. Load the break points it holds?";

    questionAnswers = {false};
    open(recording);
    EXPECT_EQ(questions, std::vector<std::string>{offer});
    EXPECT_TRUE(breaks().empty());
    QTest::mouseClick(window->Button4, Qt::LeftButton); // "Re-load" is no new opening
    waitForJob();
    EXPECT_EQ(questions.size(), 1u);

    questionAnswers = {true};
    open(recording);
    EXPECT_EQ(questions, (std::vector<std::string>{offer, offer}));
    EXPECT_TRUE(messages.empty()) << messages.front().text;
    EXPECT_EQ(breaks(), (Breaks{{5, 0}}));
    EXPECT_EQ(cell1(3, 6), "B");
    EXPECT_EQ(label(LabelId::Label5), "1");
    EXPECT_EQ(cell2(0, 2), "Track010.wav");
    EXPECT_TRUE(window->Button3->isEnabled());
    EXPECT_EQ(session().texts.album, "Album");
    EXPECT_EQ(session().texts.albumArtist, "Band");
    EXPECT_EQ(titles(), (std::vector<std::string>{"One", "Two"}));

    // As loaded: nothing to save. Another opening starts without texts.
    const std::string other = writeRecording("side B.wav");
    open(other);
    EXPECT_TRUE(saveQuestions.empty());
    EXPECT_EQ(session().texts, AlbumTexts{});

    // One that cannot be read is said so, naming it.
    write("side B.cue", "FILE \"side B.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:61:00\n");
    questionAnswers = {true};
    open(other);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Can not import " + (dir / "side B.cue").string() +
                                    ": line 3: '00:61:00' is not a cue time (mm:ss:ff, 75 frames a second)");
    EXPECT_EQ(messages[0].title, "Load Break Points");
    EXPECT_TRUE(breaks().empty());
}

// Closing the window or opening another recording with break points not
// saved: the question, and what each answer does.
struct Leaving {
    const char* name;
    bool byClosing; // else by opening another recording
    Save answer;
    bool saved;
    bool left;
};
void PrintTo(const Leaving& c, std::ostream* os) { *os << c.name; }

class LeavingBreaks : public BreakPointFilesTest, public testing::WithParamInterface<Leaving> {};

TEST_P(LeavingBreaks, AsksToSaveThemBesideTheRecording)
{
    const Leaving& c = GetParam();
    const std::string other = writeRecording("side B.wav");
    openWithBreakAt5();
    const int chosen = chooserCalls;
    saveAnswers = {c.answer};
    if (c.byClosing)
        window->close();
    else
        open(other);

    EXPECT_EQ(saveQuestions, std::vector<std::string>{"Save the break points as side A.cue beside the recording?"});
    EXPECT_TRUE(messages.empty()) << messages.front().text;
    if (c.saved)
        EXPECT_EQ(contents(dir / "side A.cue"), kCueAt5);
    else
        EXPECT_FALSE(std::filesystem::exists(dir / "side A.cue"));
    if (c.byClosing) {
        EXPECT_EQ(!window->isVisible(), c.left);
    } else {
        EXPECT_EQ(chooserCalls, chosen + (c.left ? 1 : 0)) << "asked before the open dialog";
        EXPECT_EQ(doc().sourcePath, c.left ? other : (dir / "side A.wav").string());
    }
    if (c.left)
        return;
    // Cancelled: all as it was, and the question comes again.
    EXPECT_EQ(breaks(), (Breaks{{5, 0}}));
    EXPECT_EQ(cell2(0, 2), "Track010.wav");
    window->close();
    EXPECT_EQ(saveQuestions.size(), 2u);
    EXPECT_FALSE(window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Answers, LeavingBreaks,
                         testing::Values(Leaving{"CloseSave", true, Save::Save, true, true},
                                         Leaving{"CloseDiscard", true, Save::Discard, false, true},
                                         Leaving{"CloseCancel", true, Save::Cancel, false, false},
                                         Leaving{"OpenSave", false, Save::Save, true, true},
                                         Leaving{"OpenDiscard", false, Save::Discard, false, true},
                                         Leaving{"OpenCancel", false, Save::Cancel, false, false}),
                         [](const testing::TestParamInfo<Leaving>& info) { return info.param.name; });

TEST_F(BreakPointFilesTest, OnlyBreakPointsThatDifferAreAskedAboutAndAFailedSaveKeepsTheWindow)
{
    open(writeRecording());
    // Set and removed again: as loaded.
    setBreakWithOffset(5, 0);
    QTest::keyClick(window->StringGrid1, Qt::Key_B);
    // An offset alone moves no cut of a track.
    setBreakWithOffset(3, 0);
    QTest::keyClick(window->StringGrid1, Qt::Key_B);
    window->TrackBar2->setValue(120);
    ASSERT_EQ(breaks(), Breaks{});
    open(writeRecording("side B.wav"));
    EXPECT_TRUE(saveQuestions.empty());
    ASSERT_EQ(doc().sourcePath, (dir / "side B.wav").string());

    // A folder where the cue sheet would go: the save fails, the window stays.
    std::filesystem::create_directory(dir / "side B.cue");
    setBreakWithOffset(5, -40);
    saveAnswers = {Save::Save};
    window->close();
    ASSERT_EQ(saveQuestions.size(), 1u);
    EXPECT_EQ(saveQuestions[0], "Save the break points as side B.cue beside the recording?\n\n"
                                "The side B.cue there now is replaced.");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Can not write the cue sheet " + (dir / "side B.cue").string() + ": Is a directory");
    EXPECT_EQ(messages[0].title, "Save Break Points");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->closing());
}

// Second 0 holds no break point, but its offset moves where the first track
// starts: a cue sheet says so, and leaving it unsaved is asked about.
TEST_F(BreakPointFilesTest, MovingTheFirstTracksStartIsAskedAbout)
{
    open(writeRecording());
    clickCell(1, 1);
    window->TrackBar2->setValue(200);
    ASSERT_EQ(breaks(), (Breaks{{0, 200}}));
    window->close();
    EXPECT_EQ(saveQuestions.size(), 1u);
}

TEST_F(BreakPointFilesTest, TitlesAreTypedAndPastedAndTravelInTheCueSheet)
{
    openWithBreakAt5();
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    ui::TitlesDialog& d = titlesDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.windowTitle(), "Titles");
    ASSERT_EQ(d.TrackList->rowCount(), 2);
    EXPECT_EQ(d.TrackList->item(1, 0)->text(), "2");
    EXPECT_EQ(d.TrackList->item(1, 1)->text(), "0:00:05.000");
    EXPECT_FALSE(d.TrackList->item(1, 1)->flags() & Qt::ItemIsEditable);

    // Each control has its mnemonic, and Tab goes through them in order.
    for (const auto& [control, caption] : {std::pair<QWidget*, QString>{d.Album, "&Album:"}, {d.AlbumArtist, "Album a&rtist:"},
                                      {d.Date, "&Date:"}, {d.Genre, "&Genre:"}, {d.TrackList, "&Tracks:"}}) {
        // A lambda takes copies: a structured binding is no variable it may capture (clang 14).
        QWidget* const buddy = control;
        const QString text = caption;
        const auto labels = d.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [&](QLabel* l) { return l->buddy() == buddy && l->text() == text; }))
            << text.toStdString();
    }
    EXPECT_EQ(d.PasteButton->text(), "&Paste Track List");
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.Album->setFocus();
    std::vector<QWidget*> chain;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        chain.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(chain, (std::vector<QWidget*>{d.AlbumArtist, d.Date, d.Genre, d.TrackList, d.PasteButton, d.OkButton,
                                            d.CancelButton}));

    // Typed: the album's texts, and the first title in its cell.
    QTest::keyClicks(d.Album, "Side A");
    QTest::keyClicks(d.Date, "1971");
    d.TrackList->setFocus();
    d.TrackList->setCurrentCell(0, 2);
    for (const char c : std::string("Intro"))
        QTest::keyClick(QApplication::focusWidget(), c);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // ends the cell, once its events have run
    EXPECT_TRUE(QTest::qWaitFor([&] { return titleCell(0) == "Intro"; })) << titleCell(0);
    EXPECT_TRUE(d.isVisible()) << "the Enter that ends a cell is not OK";
    // Esc is Cancel: nothing kept.
    QTest::keyClick(d.TrackList, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(session().texts, AlbumTexts{});

    // A pasted list fills the titles from the first track on.
    window->TitlesEntry->trigger();
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(titleCell(0), "") << "shown as kept";
    QGuiApplication::clipboard()->setText(QStringLiteral("1. Intro 1:05\n2. Main Theme (4:10)\n3. Extra\n"));
    QTest::mouseClick(d.PasteButton, Qt::LeftButton);
    EXPECT_EQ(titleCell(0), "Intro");
    EXPECT_EQ(titleCell(1), "Main Theme");
    EXPECT_EQ(d.Note->text(), "Pasted 2 titles; the rest wait until the recording is cut into the list's 3 tracks.");
    // Ctrl+V on the list: from the current row on.
    QGuiApplication::clipboard()->setText(QStringLiteral("Theme 4:10"));
    d.TrackList->setCurrentCell(1, 3);
    QTest::keyClick(d.TrackList, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(titleCell(0), "Intro");
    EXPECT_EQ(titleCell(1), "Theme");
    EXPECT_EQ(d.Note->text(), "Pasted 1 title.");
    QTest::keyClicks(d.AlbumArtist, "The Band");
    // Enter on the list is OK.
    d.TrackList->setFocus();
    QTest::keyClick(d.TrackList, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    const AlbumTexts typed{"", "The Band", "", "", {{"Intro", ""}, {"Theme", ""}}};
    EXPECT_EQ(session().texts, typed);

    // A removed cut merges its tracks under the first title; Undo brings
    // back the cut with its title. The cue sheet carries them.
    clickCell(1, 6);
    QTest::mouseClick(window->Button10, Qt::LeftButton); // the break on 5 goes
    window->TitlesEntry->trigger();
    ASSERT_EQ(d.TrackList->rowCount(), 1);
    EXPECT_EQ(titleCell(0), "Intro");
    QTest::mouseClick(d.OkButton, Qt::LeftButton);
    EXPECT_EQ(session().texts, (AlbumTexts{"", "The Band", "", "", {{"Intro", ""}}}));
    EXPECT_EQ(window->UndoEntry->text(), "Undo Remove Break") << "an OK that changed nothing is no step";
    window->UndoEntry->trigger();
    EXPECT_EQ(session().texts, typed);
    EXPECT_EQ(cell1(3, 6), "B");
    exportAs(dir / "side A.cue");
    EXPECT_EQ(contents(dir / "side A.cue"), "PERFORMER \"The Band\"\n"
                                            "FILE \"side A.wav\" WAVE\n"
                                            "  TRACK 01 AUDIO\n"
                                            "    TITLE \"Intro\"\n"
                                            "    INDEX 01 00:00:00\n"
                                            "  TRACK 02 AUDIO\n"
                                            "    TITLE \"Theme\"\n"
                                            "    INDEX 01 00:05:00\n");
    EXPECT_TRUE(messages.empty()) << messages.front().text;

    // Saved; a title changed afterwards is not, and closing asks.
    window->TitlesEntry->trigger();
    d.TrackList->item(1, 2)->setText(QStringLiteral("Finale"));
    QTest::mouseClick(d.OkButton, Qt::LeftButton);
    saveAnswers = {Save::Cancel};
    window->close();
    EXPECT_EQ(saveQuestions.size(), 1u);
    EXPECT_TRUE(window->isVisible());
}

// Tracks > "Track Files...": FLAC, named from the titles by a pattern, the
// preview showing the names and a pattern with a fault refused; "Generate
// Files" then writes them, tagged, under those names.
TEST_F(BreakPointFilesTest, TrackFilesChosenInTheWindowAreNamedTaggedFlac)
{
    openWithBreakAt5();
    importAnswer = Import::Replace;
    importFrom(write("titles.cue", "TITLE \"Side A\"\nFILE \"side A.wav\" WAVE\n"
                                   "  TRACK 01 AUDIO\n    TITLE \"Intro\"\n    INDEX 01 00:00:00\n"
                                   "  TRACK 02 AUDIO\n    TITLE \"Song: Two\"\n    INDEX 01 00:05:00\n"));
    ASSERT_EQ(titles(), (std::vector<std::string>{"Intro", "Song: Two"}));

    ui::TrackFilesDialog& d = window->trackFiles();
    window->TrackFilesEntry->trigger();
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(d.Preview->text().toStdString(), "Track000.wav\nTrack010.wav");
    d.Format->setCurrentIndex(1);
    d.Names->setEditText("%n - %x");
    EXPECT_FALSE(d.OkButton->isEnabled());
    EXPECT_NE(d.Preview->text().toStdString().find("%x is not a field"), std::string::npos);
    d.Names->setEditText("%n - %t");
    EXPECT_EQ(d.Preview->text().toStdString(), "01 - Intro.flac\n02 - Song: Two.flac");
    d.Portable->setChecked(true);
    d.FlacLevel->setValue(8);
    EXPECT_EQ(d.Preview->text().toStdString(), "01 - Intro.flac\n02 - Song_ Two.flac");
    QTest::mouseClick(d.OkButton, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(cell2(0, 1), "01 - Intro.flac") << "the track grid shows the names written";
    EXPECT_EQ(cell2(0, 2), "02 - Song_ Two.flac");

    // The choice is there again in the next run; the output folder is not kept.
    {
        FakeMci otherMci;
        ui::TForm1 next(otherMci);
        const GenerationOptions& o = next.session().trackFiles;
        EXPECT_EQ(o.format, OutputFormat::Flac);
        EXPECT_EQ(o.flacLevel, 8);
        EXPECT_EQ(o.namePattern, "%n - %t");
        EXPECT_TRUE(o.portableNames);
        // The entry waits for a recording; what it opens shows the choice.
        EXPECT_FALSE(next.TrackFilesEntry->isEnabled());
        next.TrackFilesEntryClick();
        EXPECT_EQ(next.trackFiles().Names->currentText(), "%n - %t");
        next.trackFiles().reject();
    }

    QTest::mouseClick(window->Button3, Qt::LeftButton);
    waitForJob();
    EXPECT_TRUE(messages.empty()) << messages.front().text;
    EXPECT_EQ(label(LabelId::Label11), "Done");
    for (const char* name : {"01 - Intro.flac", "02 - Song_ Two.flac"}) {
        const std::string bytes = contents(dir / name);
        EXPECT_EQ(bytes.substr(0, 4), "fLaC") << name;
        EXPECT_NE(bytes.find("ALBUM=Side A"), std::string::npos) << name;
    }
    EXPECT_NE(contents(dir / "02 - Song_ Two.flac").find("TITLE=Song: Two"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "Track000.wav"));

    // A new track has no title yet: its name says so.
    clickCell(1, 9);
    QTest::mouseClick(window->Button10, Qt::LeftButton);
    EXPECT_EQ(cell2(0, 3), "03 - Track 03.flac");
    EXPECT_EQ(cell2(0, 2), "02 - Song_ Two.flac");
}

} // namespace
} // namespace qs::test
