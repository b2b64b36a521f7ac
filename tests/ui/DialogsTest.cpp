// The output folder dialog and the About dialog: what each closing path leaves,
// and the main window disabled exactly while one of them is shown.

#include "WindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include "ui/TForm3.h"
#include "ui/TForm5.h"

namespace qs::test {
namespace {

std::string withSlash(const std::filesystem::path& p) { return p.string() + "/"; }

TEST_F(WindowTest, OpenPointsTheOutputFolderDialogAtTheFilesFolder)
{
    ui::TForm3& form = window->form3();
    EXPECT_EQ(form.windowTitle(), "Directory to Generate");
    EXPECT_EQ(form.size(), QSize(200, 282));
    EXPECT_EQ(form.outputFolder(), "") << "empty until a file is opened";
    QStringList volumes;
    for (int i = 0; i < form.DriveComboBox1->count(); ++i)
        volumes << form.DriveComboBox1->itemData(i).toString();
    EXPECT_TRUE(volumes.contains("/"));
    EXPECT_TRUE(volumes.contains(QDir::homePath()));

    open(writeRecording());
    EXPECT_EQ(form.outputFolder(), dir.folder());
    EXPECT_EQ(form.currentDirectory().toStdString(), dir.path().string());

    // A folder chosen earlier gives way to the next opened file's folder.
    std::filesystem::create_directory(dir / "other");
    form.browseTo(QString::fromStdString((dir / "other").string()));
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(label(LabelId::Label15), withSlash(dir / "other"));
    std::filesystem::create_directory(dir / "next");
    open(writeRecording("next/side B.wav"));
    EXPECT_EQ(window->outputFolder(), withSlash(dir / "next"));
    EXPECT_EQ(label(LabelId::Label15), withSlash(dir / "next"));
    EXPECT_EQ(form.currentDirectory().toStdString(), (dir / "next").string());
}

struct ClosingPath {
    const char* name;
    std::function<void(ui::TForm3&)> close;
    bool takesTheFolder;
};

void PrintTo(const ClosingPath& c, std::ostream* os) { *os << c.name; }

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

    QTest::mouseClick(window->Button9, Qt::LeftButton);
    ASSERT_TRUE(form.isVisible());
    EXPECT_FALSE(window->isEnabled(ControlId::Form1));
    form.browseTo(QString::fromStdString(live.string()));
    GetParam().close(form);

    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(window->isEnabled(ControlId::Form1));
    const std::string expected = GetParam().takesTheFolder ? withSlash(live) : dir.folder();
    EXPECT_EQ(window->outputFolder(), expected);
    EXPECT_EQ(label(LabelId::Label15), expected);

    // The dialog opens again where the user left it, whatever the path.
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    EXPECT_EQ(form.currentDirectory().toStdString(), live.string());
    EXPECT_FALSE(window->isEnabled(ControlId::Form1));
}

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
    QTest::keyClick(form.DirectoryListBox1, Qt::Key_Left);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(window->outputFolder(), withSlash(dir / "a"));

    // The root from the volume picker: a single "/".
    QTest::mouseClick(window->Button9, Qt::LeftButton);
    form.DriveComboBox1->setCurrentIndex(form.DriveComboBox1->findData(QDir::homePath()));
    QTest::keyClick(form.DriveComboBox1, Qt::Key_Home); // "/" sorts first
    EXPECT_EQ(form.currentDirectory(), "/");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(window->outputFolder(), "/");
    EXPECT_EQ(label(LabelId::Label15), "/");
}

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
    for (int showing = 0; showing < 2; ++showing) {
        window->AboutQuillstone1->trigger();
        ASSERT_TRUE(about.isVisible());
        EXPECT_FALSE(window->isEnabled(ControlId::Form1));
        EXPECT_FALSE(window->isEnabled());
        EXPECT_TRUE(about.isEnabled());
        EXPECT_EQ(about.windowTitle(), "About");
        EXPECT_EQ(about.Label1->text(), "Quillstone Version 1.02");
        GetParam().close(about);
        EXPECT_FALSE(about.isVisible());
        EXPECT_TRUE(window->isEnabled(ControlId::Form1));
    }
    EXPECT_EQ(about.size(), QSize(394, 227));
    const QFontInfo face(about.Label1->font());
    EXPECT_EQ(face.family(), "Liberation Sans");
    EXPECT_TRUE(face.bold());
    EXPECT_TRUE(face.italic());
    EXPECT_EQ(face.pixelSize(), 16);
}

INSTANTIATE_TEST_SUITE_P(Form5, Form5ClosingTest, ::testing::ValuesIn(kAboutClosings),
                         [](const ::testing::TestParamInfo<AboutClosing>& info) { return info.param.name; });

} // namespace
} // namespace qs::test
