// One QApplication for every window test of this executable. The window tests
// never need a screen: without a platform named, they run offscreen.

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Never the user's own settings, and none a test before left behind: each
// test starts as a first run (a test may point QSettings elsewhere itself).
class FirstRun : public ::testing::EmptyTestEventListener {
public:
    explicit FirstRun(QString folder) : folder_(std::move(folder)) {}
    void OnTestStart(const ::testing::TestInfo&) override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_);
        QSettings(QStringLiteral("Quillstone"), QStringLiteral("Quillstone")).clear();
    }

private:
    QString folder_;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QTemporaryDir settings;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FirstRun(settings.path()));
    return RUN_ALL_TESTS();
}
