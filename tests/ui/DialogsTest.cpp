// The output folder dialog and the About dialog: what each closing path leaves,
// the main window disabled exactly while one of them is shown, both kept above
// and centred on it; typed paths and new folders in the output folder dialog.

#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>
#include <QWindow>

#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>

#include "ui/TForm3.h"
#include "ui/TForm5.h"

namespace qs::test {
namespace {

// Drives the main window fixture and its two dialogs, TForm3 (the output folder) and TForm5
// (About), with Qt Test clicks, keys and events, then checks the widgets, the fixture's output
// folder and label, and the files made on disk. Parameterised gtest suites run one body per
// closing path, typed path, New Folder failure and dialog. Each test opens a recording first
// wherever it needs the folder dialog, since Button9 waits for one. Answers to the dialog's
// questions and name prompts are queued beforehand through questionAnswers and folderName, and
// what it asked or said is read back from questions and messages.
std::string withSlash(const std::filesystem::path& p) { return p.string() + "/"; }
// Gives the QString form of a path, for comparing with the dialogs' QString getters and for typing
// into the path field.
QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

TEST_F(WindowTest, OpenPointsTheOutputFolderDialogAtTheFilesFolder)
{
    ui::TForm3& form = window->form3();
    EXPECT_EQ(form.windowTitle(), "Directory to Generate");
    EXPECT_EQ(form.outputFolder(), "") << "empty until a file is opened";
    QStringList volumes;
    // Item data holds each volume's path, whatever the visible text says; both the root and the
    // home folder must be offered.
    for (int i = 0; i < form.DriveComboBox1->count(); ++i)
        volumes << form.DriveComboBox1->itemData(i).toString();
    EXPECT_TRUE(volumes.contains("/"));
    EXPECT_TRUE(volumes.contains(QDir::homePath()));

    open(writeRecording());
    // The dialog's folder comes from the opened recording; the window-side getter below carries
    // one trailing slash instead.
    EXPECT_EQ(form.outputFolder(), dir.folder());
    EXPECT_EQ(form.currentDirectory().toStdString(), dir.path().string());

    // A folder chosen earlier gives way to the next opened file's folder.
    std::filesystem::create_directory(dir / "other");
    form.browseTo(QString::fromStdString((dir / "other").string()));
    // Ok takes the folder browsed to, and the label shows it with a single slash.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(label(LabelId::Label15), withSlash(dir / "other"));
    std::filesystem::create_directory(dir / "next");
    open(writeRecording("next/side B.wav"));
    EXPECT_EQ(window->outputFolder(), withSlash(dir / "next"));
    EXPECT_EQ(label(LabelId::Label15), withSlash(dir / "next"));
    EXPECT_EQ(form.currentDirectory().toStdString(), (dir / "next").string());
}

// One way of closing the folder dialog: a name for test output, the action that closes it, and
// whether the folder browsed to should become the output folder.
struct ClosingPath {
    const char* name;
    std::function<void(ui::TForm3&)> close;
    bool takesTheFolder;
};

// gtest prints the parameter by this name in failure output instead of dumping its bytes.
void PrintTo(const ClosingPath& c, std::ostream* os) { *os << c.name; }

// Only Ok takes the folder; close() stands for the window's close box.
const ClosingPath kClosingPaths[] = {
    {"Ok", [](ui::TForm3& f) { QTest::mouseClick(f.Button1, Qt::LeftButton); }, true},
    {"Cancel", [](ui::TForm3& f) { QTest::mouseClick(f.Button2, Qt::LeftButton); }, false},
    {"CloseBox", [](ui::TForm3& f) { f.close(); }, false},
};

class Form3ClosingTest : public WindowTest, public ::testing::WithParamInterface<ClosingPath> {};

TEST_P(Form3ClosingTest, EnablesTheMainWindowAndTakesTheFolderOnlyOnOk)
{
    open(writeRecording());
    const std::filesystem::path live = dir / "Live";
    std::filesystem::create_directory(live);
    ui::TForm3& form = window->form3();

    // Button9 shows the dialog and must disable the main window while it stays up.
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    ASSERT_TRUE(form.isVisible());
    EXPECT_FALSE(window->isEnabled(ControlId::Form1));
    form.browseTo(QString::fromStdString(live.string()));
    GetParam().close(form);

    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(window->isEnabled(ControlId::Form1));
    // Ok gives the browsed folder with one slash; Cancel and the close box leave the folder that
    // open() set.
    const std::string expected = GetParam().takesTheFolder ? withSlash(live) : dir.folder();
    EXPECT_EQ(window->outputFolder(), expected);
    EXPECT_EQ(label(LabelId::Label15), expected);

    // The dialog opens again where the user left it, whatever the path.
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    // After Cancel too, the dialog reopens in the folder browsed to, not in the output folder.
    EXPECT_EQ(form.currentDirectory().toStdString(), live.string());
    EXPECT_FALSE(window->isEnabled(ControlId::Form1));
}

// The name generator gives each case a readable test name, such as Form3/Form3ClosingTest.…/Ok;
// the names must stay valid identifiers.
INSTANTIATE_TEST_SUITE_P(Form3, Form3ClosingTest, ::testing::ValuesIn(kClosingPaths),
                         [](const ::testing::TestParamInfo<ClosingPath>& info) { return info.param.name; });

TEST_F(WindowTest, TheFolderTakenIsWhereTheUserBrowsedEndingInOneSlash)
{
    open(writeRecording());
    ui::TForm3& form = window->form3();
    const std::filesystem::path deep = dir / "a" / "b";
    std::filesystem::create_directories(deep);

    // Up one level in the tree with the keyboard.
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    form.browseTo(QString::fromStdString(deep.string()));
    // Left on the tree's current item is expected to move to its parent, from b up to a.
    QTest::keyClick(form.DirectoryListBox1, Qt::Key_Left);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(window->outputFolder(), withSlash(dir / "a"));

    // The root picked from the volume picker's list: a single "/".
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    QComboBox* picker = form.DriveComboBox1;
    picker->showPopup();
    // Highlighting an entry by its item data is not enough by itself; the Return below commits it
    // as a pick from the list.
    picker->view()->setCurrentIndex(picker->model()->index(picker->findData(QStringLiteral("/")), 0));
    QTest::keyClick(picker->view(), Qt::Key_Return);
    EXPECT_EQ(form.currentDirectory(), "/");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    // The root is kept as "/" and never becomes "//" when the slash is added.
    EXPECT_EQ(window->outputFolder(), "/");
    EXPECT_EQ(label(LabelId::Label15), "/");
}

// The About dialog has nothing to take, so a closing path is only a name and an action.
struct AboutClosing {
    const char* name;
    std::function<void(ui::TForm5&)> close;
};

void PrintTo(const AboutClosing& c, std::ostream* os) { *os << c.name; }

const AboutClosing kAboutClosings[] = {
    {"OK", [](ui::TForm5& f) { QTest::mouseClick(f.Button1, Qt::LeftButton); }},
    {"CloseBox", [](ui::TForm5& f) { f.close(); }},
};

class Form5ClosingTest : public WindowTest, public ::testing::WithParamInterface<AboutClosing> {};

TEST_P(Form5ClosingTest, DisablesTheMainWindowWhileShownAndShowsAgainAfterwards)
{
    ui::TForm5& about = window->form5();
    // Shown twice, so closing must leave the same dialog ready to show again with the same state.
    for (int showing = 0; showing < 2; ++showing) {
        window->AboutQuillstone1->trigger();
        ASSERT_TRUE(about.isVisible());
        EXPECT_FALSE(window->isEnabled(ControlId::Form1));
        // The plain isEnabled() is false too, while the dialog itself stays enabled, so the dialog
        // cannot be a child widget of the main window.
        EXPECT_FALSE(window->isEnabled());
        EXPECT_TRUE(about.isEnabled());
        EXPECT_EQ(about.windowTitle(), "About");
        EXPECT_EQ(about.Label1->text(), "Quillstone Version 1.02");
        GetParam().close(about);
        EXPECT_FALSE(about.isVisible());
        EXPECT_TRUE(window->isEnabled(ControlId::Form1));
    }
    // Checked after both showings, so closing and reopening change neither the size nor the
    // label's font.
    EXPECT_EQ(about.size(), QSize(394, 227));
    const QFontInfo face(about.Label1->font());
    EXPECT_EQ(face.family(), "Liberation Sans");
    EXPECT_TRUE(face.bold());
    EXPECT_TRUE(face.italic());
    EXPECT_EQ(face.pixelSize(), 16);
}

INSTANTIATE_TEST_SUITE_P(Form5, Form5ClosingTest, ::testing::ValuesIn(kAboutClosings),
                         [](const ::testing::TestParamInfo<AboutClosing>& info) { return info.param.name; });

// Lays out a resized dialog now rather than at the next event loop turn.
void settle(QWidget& w)
{
    // Delivers the pending resize and layout-request events first, so that activate() works from
    // the new size.
    QCoreApplication::sendPostedEvents();
    w.layout()->activate();
}

// Whether the path field shows its whole text, frame and margins included.
bool showsWhole(const QLineEdit& edit)
{
    // With the fixed 10 px allowance, a text 250 px wide needs a field at least 260 px wide.
    return edit.fontMetrics().horizontalAdvance(edit.text()) + 10 <= edit.width();
}

TEST_F(WindowTest, TheOutputFolderDialogGrowsAndItsPathShowsWhole)
{
    open(writeRecording());
    const std::filesystem::path concert = dir / "Concert recordings 2024-05-17";
    std::filesystem::create_directory(concert);
    ui::TForm3& form = window->form3();
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    form.browseTo(qpath(concert));
    settle(form);
    EXPECT_EQ(form.PathEdit1->text(), qpath(concert));
    EXPECT_TRUE(showsWhole(*form.PathEdit1)) << "at the size it opens with";

    // The smallest the user can make it still shows an ordinary path.
    form.resize(1, 1);
    settle(form);
    EXPECT_GE(form.width(), 360);
    // Checks a path of ordinary length at the minimum width rather than the long folder name used
    // above.
    form.PathEdit1->setText("/home/musician/Recordings/Concert recordings");
    EXPECT_TRUE(showsWhole(*form.PathEdit1)) << "at " << form.width() << " px";

    // Room given to the dialog goes to the tree.
    const QSize tree = form.DirectoryListBox1->size();
    form.resize(form.size() + QSize(150, 120));
    settle(form);
    // All the extra width and height go to the tree; the other widgets keep their size.
    EXPECT_EQ(form.DirectoryListBox1->size(), tree + QSize(150, 120));
}

// One path typed into the field and where Enter or Ok should lead, or the wording of the refusal.
struct TypedPath {
    const char* name;
    std::string typed;    // taken from the recording's folder when relative
    std::string goesTo;   // under the recording's folder; empty: refused
    const char* hint;     // the refusal names the path after this
};

void PrintTo(const TypedPath& c, std::ostream* os) { *os << c.name; }

// "<dir>" is replaced at run time by the recording's folder; "Live set/2024/../" is expected to
// clean to "Live set".
const TypedPath kTypedPaths[] = {
    {"Absolute", "<dir>/Live set", "Live set", nullptr},
    {"TrailingSlashAndDotDot", "<dir>/Live set/2024/../", "Live set", nullptr},
    {"Relative", "Live set/2024", "Live set/2024", nullptr},
    {"File", "<dir>/side A.wav", "", "Not a folder: "},
    // Offered to be made, and declined (see TheFolderTypedIsMadeWhenTheUserSaysSo).
    {"Missing", "<dir>/Live set/2025", "", "No such folder: "},
};

class TypedPathTest : public WindowTest, public ::testing::WithParamInterface<TypedPath> {};

TEST_P(TypedPathTest, EnterBrowsesToAFolderAndRefusesAnythingElseVisibly)
{
    open(writeRecording());
    // Makes the folders that the Absolute, TrailingSlashAndDotDot and Relative cases reach; 2025
    // is left missing.
    std::filesystem::create_directories(dir / "Live set" / "2024");
    ui::TForm3& form = window->form3();
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    ASSERT_EQ(form.currentDirectory(), qpath(dir.path()));

    QString typed = QString::fromStdString(GetParam().typed);
    typed.replace("<dir>", qpath(dir.path()));
    // Two declined offers are queued for the Missing case: one on Enter and one on the later Ok
    // with the shortened text, which still names no folder.
    questionAnswers = {false, false};
    form.PathEdit1->selectAll();
    QTest::keyClicks(form.PathEdit1, typed);
    // Return is sent to the field itself; the assertion below checks that it does not act as the
    // default button.
    QTest::keyClick(form.PathEdit1, Qt::Key_Return);

    ASSERT_TRUE(form.isVisible()) << "Enter in the path field is no \"Ok\"";
    EXPECT_FALSE(window->isEnabled(ControlId::Form1));
    if (GetParam().hint) {
        EXPECT_EQ(form.currentDirectory(), qpath(dir.path()));
        EXPECT_EQ(form.PathEdit1->text(), typed) << "kept, to be corrected";
        ASSERT_TRUE(form.PathHint1->isVisible());
        // The hint names the cleaned path, without a trailing slash and with ".." resolved.
        const std::string path = QDir::cleanPath(typed).toStdString();
        EXPECT_EQ(form.PathHint1->text().toStdString(), GetParam().hint + path);
        // Any edit of the field hides the hint.
        QTest::keyClick(form.PathEdit1, Qt::Key_Backspace);
        EXPECT_FALSE(form.PathHint1->isVisible()) << "gone once the text is edited";
        // After Backspace, "…/2025" becomes "…/202", which still names no folder, so Ok refuses
        // again and shows the hint again.
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible()) << "\"Ok\" refuses what names no folder, and stays";
        EXPECT_TRUE(form.PathHint1->isVisible());
        EXPECT_EQ(window->outputFolder(), dir.folder());
        // Cancel after a refusal still leaves the folder that open() set.
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        EXPECT_EQ(window->outputFolder(), dir.folder());
        return;
    }
    const std::filesystem::path there = dir / GetParam().goesTo;
    // On success the field is rewritten to the absolute, cleaned folder, so a relative "Live
    // set/2024" becomes the recording's folder followed by "/Live set/2024".
    EXPECT_EQ(form.currentDirectory(), qpath(there));
    EXPECT_EQ(form.PathEdit1->text(), qpath(there));
    EXPECT_FALSE(form.PathHint1->isVisible());
    // The field names the folder shown now: Enter again is "Ok".
    QTest::keyClick(form.PathEdit1, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(window->outputFolder(), withSlash(there));
    EXPECT_EQ(label(LabelId::Label15), withSlash(there));
    EXPECT_TRUE(window->isEnabled(ControlId::Form1));
}

// A path typed and "Ok" pressed at once, without Enter: taken when it names a
// folder; refused in words otherwise, the dialog staying open. (It used to be
// dropped without a word, and the tracks went to the folder shown.)
TEST_P(TypedPathTest, OkTakesATypedFolderOrRefusesItAndStaysOpen)
{
    open(writeRecording());
    std::filesystem::create_directories(dir / "Live set" / "2024");
    ui::TForm3& form = window->form3();
    QTest::mouseClick(window->Button9, Qt::LeftButton);

    QString typed = QString::fromStdString(GetParam().typed);
    typed.replace("<dir>", qpath(dir.path()));
    // One declined offer, used only by the Missing case; the other cases ask nothing.
    questionAnswers = {false};
    form.PathEdit1->selectAll();
    QTest::keyClicks(form.PathEdit1, typed);
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    if (GetParam().hint) {
        ASSERT_TRUE(form.isVisible());
        // The same refusal text as the one Enter gives, built from the cleaned path.
        EXPECT_EQ(form.PathHint1->text().toStdString(), GetParam().hint + QDir::cleanPath(typed).toStdString());
        EXPECT_EQ(window->outputFolder(), dir.folder());
        EXPECT_FALSE(window->isEnabled(ControlId::Form1));
        return;
    }
    EXPECT_FALSE(form.isVisible());
    // A relative or "../" path typed is taken resolved, with one trailing slash.
    EXPECT_EQ(window->outputFolder(), withSlash(dir / GetParam().goesTo));
    EXPECT_EQ(label(LabelId::Label15), withSlash(dir / GetParam().goesTo));
}

INSTANTIATE_TEST_SUITE_P(Form3, TypedPathTest, ::testing::ValuesIn(kTypedPaths),
                         [](const ::testing::TestParamInfo<TypedPath>& info) { return info.param.name; });

// With the focus on the volume picker, keys that would pick an entry without
// the user choosing one (type-ahead, arrows, the wheel) change nothing: typed
// text goes to the path field. Only an entry picked from the list moves.
TEST_F(WindowTest, TheVolumePickerMovesOnlyWhenAnEntryIsPicked)
{
    open(writeRecording());
    ui::TForm3& form = window->form3();
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    const QString start = form.currentDirectory();
    ASSERT_EQ(start, qpath(dir.path()));
    QComboBox* picker = form.DriveComboBox1;
    // The focus is moved to the picker, so the keys below go to it rather than to the field.
    picker->setFocus();

    // Type-ahead would normally select a matching entry; here the text goes to the path field.
    QTest::keyClicks(picker, "/tmp");
    EXPECT_EQ(form.currentDirectory(), start);
    EXPECT_EQ(form.PathEdit1->text(), "/tmp") << "the typed path lands in the path field";
    // Keys that move a combo box's selection without opening its list.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown})
        QTest::keyClick(picker, key);
    // An angle delta of -120 is one notch of the wheel turned down.
    QWheelEvent wheel(QPointF(5, 5), picker->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the wheel event synchronously, so the check right after sees its effect.
    QApplication::sendEvent(picker, &wheel);
    EXPECT_EQ(form.currentDirectory(), start);

    // Escape in the field rejects the dialog just as Cancel does, so the output folder is
    // unchanged.
    QTest::keyClick(form.PathEdit1, Qt::Key_Escape); // leaves the dialog: Cancel
    EXPECT_EQ(window->outputFolder(), dir.folder());

    QTest::mouseClick(window->Button9, Qt::LeftButton);
    const int root = picker->findData(QStringLiteral("/"));
    // findData gives -1 when no entry holds "/", which would make the index below invalid.
    ASSERT_GE(root, 0);
    picker->showPopup();
    picker->view()->setCurrentIndex(picker->model()->index(root, 0));
    QTest::keyClick(picker->view(), Qt::Key_Return);
    EXPECT_EQ(form.currentDirectory(), "/");
}

TEST_F(WindowTest, ThePathFieldFollowsTheTree)
{
    open(writeRecording());
    std::filesystem::create_directory(dir / "Live");
    ui::TForm3& form = window->form3();
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    form.browseTo(qpath(dir / "Live"));
    EXPECT_EQ(form.PathEdit1->text(), qpath(dir / "Live"));
    QTest::keyClick(form.DirectoryListBox1, Qt::Key_Left); // up one level
    EXPECT_EQ(form.PathEdit1->text(), qpath(dir.path()));

    // A refusal is not left behind for the next showing.
    form.PathEdit1->setText("/no/such/folder");
    questionAnswers = {false}; // not made
    QTest::keyClick(form.PathEdit1, Qt::Key_Return);
    ASSERT_TRUE(form.PathHint1->isVisible());
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    // Reopening clears the hint and resets the field to the folder shown.
    EXPECT_FALSE(form.PathHint1->isVisible());
    EXPECT_EQ(form.PathEdit1->text(), qpath(dir.path()));
}

TEST_F(WindowTest, TheOutputFolderDialogOpensWithItsFolderInSight)
{
    open(writeRecording());
    ui::TForm3& form = window->form3();
    QTreeView* tree = form.DirectoryListBox1;
    // The current folder is in sight when its row's rectangle overlaps the tree's viewport.
    const auto inSight = [tree] { return tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex())); };
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    ASSERT_TRUE(inSight());

    // Scrolled away from it, to whichever end hides it.
    QScrollBar* bar = tree->verticalScrollBar();
    // Scrolls to the top first and, if the row is still visible, to the bottom; if it is still
    // visible after that, the tree has nothing to scroll.
    bar->setValue(bar->minimum());
    if (inSight())
        bar->setValue(bar->maximum());
    if (inSight())
        GTEST_SKIP() << "the whole tree fits in the dialog";
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    // Cancel and reopen: showing the dialog again must scroll the current folder back into view.
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    EXPECT_TRUE(inSight());
}

// A folder typed that does not exist yet is offered to be made, with the
// folders on its way; "New Folder" makes its folder under the one typed.
TEST_F(WindowTest, TheFolderTypedIsMadeWhenTheUserSaysSo)
{
    open(writeRecording());
    ui::TForm3& form = window->form3();
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    const std::filesystem::path job = dir / "Live set" / "2025";
    form.PathEdit1->selectAll();
    QTest::keyClicks(form.PathEdit1, qpath(job));
    // Ok with a missing folder asks exactly once; the test expects the folder made, with "Live
    // set" on its way, and taken.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(questions, std::vector<std::string>{"Make the folder " + job.string() + "?"});
    EXPECT_TRUE(std::filesystem::is_directory(job));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(window->outputFolder(), withSlash(job));

    // New Folder with a path typed: inside that path, made first if asked.
    std::vector<QString> askedIn;
    // Stands in for the name prompt: records which folder it was asked in and always answers "Disc
    // 1".
    folderName = [&](const std::string& inFolder) {
        askedIn.push_back(QString::fromStdString(inFolder));
        return std::optional<std::string>("Disc 1");
    };
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    const std::filesystem::path box = dir / "Box set";
    form.PathEdit1->selectAll();
    QTest::keyClicks(form.PathEdit1, qpath(box));
    // The typed folder is made first, the new one inside it, and the dialog goes into the new
    // folder without any message.
    QTest::mouseClick(form.NewFolderButton1, Qt::LeftButton);
    EXPECT_EQ(askedIn, std::vector<QString>{qpath(box)});
    EXPECT_TRUE(std::filesystem::is_directory(box / "Disc 1"));
    EXPECT_EQ(form.currentDirectory(), qpath(box / "Disc 1"));
    EXPECT_TRUE(messages.empty());
    // Cancel closes the dialog, leaving the folder taken above as the output folder.
    QTest::mouseClick(form.Button2, Qt::LeftButton);
}

TEST_F(WindowTest, NewFolderMakesAFolderInTheCurrentOneAndGoesIntoIt)
{
    open(writeRecording());
    ui::TForm3& form = window->form3();
    std::vector<QString> askedIn;
    std::optional<std::string> answer;
    // An empty optional answers as if the user cancelled the prompt.
    folderName = [&](const std::string& inFolder) {
        askedIn.push_back(QString::fromStdString(inFolder));
        return answer;
    };
    QTest::mouseClick(window->Button9, Qt::LeftButton);

    // Cancelled: nothing made, nothing said.
    QTest::mouseClick(form.NewFolderButton1, Qt::LeftButton);
    // The prompt is asked in the current folder once, and the dialog stays where it was.
    EXPECT_EQ(askedIn, std::vector<QString>{qpath(dir.path())});
    EXPECT_EQ(form.currentDirectory(), qpath(dir.path()));

    // Spaces at both ends should be trimmed away, giving "Take 2".
    answer = " Take 2 ";
    QTest::mouseClick(form.NewFolderButton1, Qt::LeftButton);
    const std::filesystem::path made = dir / "Take 2";
    EXPECT_TRUE(std::filesystem::is_directory(made)) << "spaces at the ends dropped";
    EXPECT_EQ(form.currentDirectory(), qpath(made));
    EXPECT_EQ(form.PathEdit1->text(), qpath(made));
    EXPECT_TRUE(messages.empty());
    using Listing = std::filesystem::directory_iterator;
    // Exactly two entries, which rules out a second folder made under the untrimmed name.
    EXPECT_EQ(std::distance(Listing(dir.path()), Listing{}), 2) << "the recording and the folder, nothing else";
    ASSERT_TRUE(form.isVisible());
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(window->outputFolder(), withSlash(made));
}

// One New Folder failure: a setup run on the current folder after browsing into it, the name
// answered, the path the message should name (empty: the current folder itself), and the reason.
struct NewFolderFailure {
    const char* name;
    std::function<void(const std::filesystem::path& in)> prepare;
    std::string answer;
    std::string named;    // the path the message names, under the current folder
    std::string reason;
};

void PrintTo(const NewFolderFailure& c, std::ostream* os) { *os << c.name; }

// The standard library's text for an errno value, so the expected wording follows the platform's
// messages.
std::string systemReason(int e) { return std::generic_category().message(e); }

// TooLong exceeds the usual 255-byte limit on one name; CurrentFolderGone and NotWritable act on
// the folder the dialog already shows.
const NewFolderFailure kNewFolderFailures[] = {
    {"Exists", [](const std::filesystem::path& in) { std::filesystem::create_directory(in / "Live"); }, "Live",
     "Live", systemReason(EEXIST)},
    {"FileOfThatName", [](const std::filesystem::path& in) { writeFile(in / "Live", {1}); }, "Live", "Live",
     systemReason(EEXIST)},
    {"SlashInName", [](const std::filesystem::path&) {}, "Live/2024", "Live/2024",
     "a folder name cannot contain \"/\""},
    {"DotDot", [](const std::filesystem::path&) {}, "..", "..", "\"..\" is not a name a new folder can have"},
    {"Empty", [](const std::filesystem::path&) {}, "  ", "", "no name was given"},
    {"TooLong", [](const std::filesystem::path&) {}, std::string(300, 'x'), std::string(300, 'x'),
     systemReason(ENAMETOOLONG)},
    {"CurrentFolderGone", [](const std::filesystem::path& in) { std::filesystem::remove(in); }, "Live", "Live",
     systemReason(ENOENT)},
    {"NotWritable",
     [](const std::filesystem::path& in) {
         std::filesystem::permissions(in, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
     },
     "Live", "Live", systemReason(EACCES)},
};

class NewFolderFailureTest : public WindowTest, public ::testing::WithParamInterface<NewFolderFailure> {};

TEST_P(NewFolderFailureTest, SaysWhichPathAndWhyOnceAndStaysWhereItWas)
{
    // The superuser is not bound by the write permission, so NotWritable would succeed.
    if (std::string(GetParam().name) == "NotWritable" && ::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    open(writeRecording());
    const std::filesystem::path in = dir / "in";
    std::filesystem::create_directory(in);
    ui::TForm3& form = window->form3();
    // GetParam() is static, so the lambda needs no capture to answer with this case's name.
    folderName = [](const std::string&) { return std::optional<std::string>(GetParam().answer); };
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    form.browseTo(qpath(in));
    // Prepared after browsing, so the dialog already shows the folder when it is removed or made
    // read-only.
    GetParam().prepare(in);

    // The error_code overload keeps a removed folder from throwing: its listing is empty and the
    // loop stops.
    const auto listing = [&] {
        std::set<std::filesystem::path> names;
        std::error_code gone;
        for (std::filesystem::directory_iterator i(in, gone), end; !gone && i != end; ++i)
            names.insert(i->path());
        return names;
    };
    const std::set<std::filesystem::path> before = listing();

    QTest::mouseClick(form.NewFolderButton1, Qt::LeftButton);
    EXPECT_EQ(listing(), before) << "nothing made";
    std::error_code ignored;
    // Restored before any ASSERT can end the test early, so the folder is writable again however
    // the test ends; the error_code keeps this from throwing when the folder was removed.
    std::filesystem::permissions(in, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);

    // Exactly one warning, with no second message for the same failure.
    ASSERT_EQ(messages.size(), 1u);
    const std::string named = GetParam().named.empty() ? in.string() : (in / GetParam().named).string();
    // For Empty the message names the current folder itself, as the empty named field asks.
    EXPECT_EQ(messages[0].text, "Cannot create the folder " + named + ": " + GetParam().reason + ".");
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(form.currentDirectory(), qpath(in));
    EXPECT_TRUE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Form3, NewFolderFailureTest, ::testing::ValuesIn(kNewFolderFailures),
                         [](const ::testing::TestParamInfo<NewFolderFailure>& info) { return info.param.name; });

// One way of showing a dialog from the main window, returning the dialog it shows.
struct DialogShowing {
    const char* name;
    std::function<QDialog&(ui::TForm1&)> show;
};

void PrintTo(const DialogShowing& c, std::ostream* os) { *os << c.name; }

const DialogShowing kShowings[] = {
    {"ChangeDir",
     [](ui::TForm1& w) -> QDialog& {
         QTest::mouseClick(w.Button9, Qt::LeftButton);
         return w.form3();
     }},
    {"About",
     [](ui::TForm1& w) -> QDialog& {
         w.AboutQuillstone1->trigger();
         return w.form5();
     }},
};

class DialogPlacementTest : public WindowTest, public ::testing::WithParamInterface<DialogShowing> {};

TEST_P(DialogPlacementTest, StaysAboveTheMainWindowCentredOnItEachTime)
{
    open(writeRecording()); // "Change Dir" waits for a recording
    // The available geometry leaves out panels and docks, so "on the screen" means the usable
    // area.
    const QRect room = window->screen()->availableGeometry();
    // Starts near the top-left corner, leaving room for the centred dialog.
    window->move(room.topLeft() + QPoint(10, 10));
    for (int showing = 0; showing < 2; ++showing) {
        QDialog& dialog = GetParam().show(*window);
        ASSERT_TRUE(dialog.isVisible());
        ASSERT_NE(dialog.windowHandle(), nullptr);
        // Its transient parent is the main window, which keeps it above that window.
        EXPECT_EQ(dialog.windowHandle()->transientParent(), window->windowHandle());
        EXPECT_TRUE(dialog.isEnabled()) << "no child of the disabled main window";
        const QPoint off = dialog.frameGeometry().center() - window->frameGeometry().center();
        // Manhattan length is |dx| + |dy|; up to 4 px is allowed for rounding and for frame
        // differences.
        EXPECT_LE(off.manhattanLength(), 4) << "showing " << showing << " off by " << off.x() << "," << off.y();
        // reject() closes either dialog as Cancel does.
        dialog.reject();
        ASSERT_TRUE(window->isEnabled(ControlId::Form1));
        // The main window moved: the next showing follows it.
        window->move(window->pos() + QPoint(30, 12));
    }

    // Near the screen's corner, centring would push it off the screen.
    window->move(room.bottomRight() - QPoint(120, 90));
    QDialog& dialog = GetParam().show(*window);
    EXPECT_TRUE(room.contains(dialog.frameGeometry()));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogPlacementTest, ::testing::ValuesIn(kShowings),
                         [](const ::testing::TestParamInfo<DialogShowing>& info) { return info.param.name; });

TEST_F(WindowTest, AboutIsAPlainDialogWithATitleAndACloseBox)
{
    window->AboutQuillstone1->trigger();
    ui::TForm5& about = window->form5();
    ASSERT_TRUE(about.isVisible());
    // The flags as the native window got them.
    const Qt::WindowFlags flags = about.windowHandle()->flags();
    // The type bits must be exactly Dialog, with title and close box but no minimise or maximise
    // button.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

} // namespace
} // namespace qs::test
