// The window's one analysis of the loaded recording, shared by Find Tracks
// and the waveform panel: one pass serves both, whichever asks first; a pass
// that throws is a failure said in words and the window goes on; Open and
// Re-load take the analysis with them; Find's Cancel leaves a pass the panel
// still draws from.

#include "WindowFixture.h"

#include "ui/AnalysisService.h"
#include "ui/FindTracksDialog.h"
#include "ui/WaveformOverview.h"
#include "ui/WaveformPanel.h"

#include <QAction>
#include <QLabel>
#include <QSettings>
#include <QTableWidget>

#include <atomic>
#include <fstream>
#include <new>

namespace qs::test {
namespace {

// Fixture for the window's shared analysis: settings go to an emptied temporary store, the
// waveform panel is installed on the window, and every pass the service runs is counted in
// filePasses.
class AnalysisServiceTest : public WindowTest {
public:
    void SetUp() override
    {
        // The settings path is set and the store cleared before WindowTest::SetUp builds the
        // window, so the window starts from empty settings rather than the user's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settingsDir.folder()));
        QSettings(QStringLiteral("Quillstone"), QStringLiteral("Quillstone")).clear();
        WindowTest::SetUp();
        panel = ui::installWaveformPanel(*window);
        // Every pass the service runs goes through here and is counted.
        service().setPass([this](const AnalysisSource& source, const AnalysisObserver& observer) {
            // filePasses is atomic because the pass runs on the service's worker, not on the
            // test's thread.
            ++filePasses;
            return runAnalysisPass(source, observer);
        });
        applyAnswer = Choice::Cancel;
    }
    void TearDown() override
    {
        window->findTracks().hide();
        WindowTest::TearDown();
    }

    ui::AnalysisService& service() { return window->analysis(); }
    ui::FindTracksDialog& dialog() { return window->findTracks(); }

    // 8 kHz mono with two gaps: the finder cuts at 42.5 s and 87.5 s.
    std::string writeSide(const std::string& name = "side.wav", double tailSeconds = 40.0)
    {
        const std::filesystem::path path = dir / name;
        // Lengths add up to 40 + 3 + 42 + 3 + tail seconds: 128 s with the default tail, 138 s
        // with a tail of 50.
        WavBuilder({1, 1, 8000, 16, false}).tone(40.0, 0.3).silence(3.0).tone(42.0, 0.3).silence(3.0).tone(tailSeconds, 0.3).write(path);
        return path.string();
    }
    void showPanel()
    {
        // The entry is triggered only while the panel is hidden, so calling showPanel twice leaves
        // it as it is.
        if (!panel->isShown())
            panel->waveformEntry()->trigger();
        panel->refresh();
    }
    void find()
    {
        dialog().show();
        QTest::mouseClick(dialog().FindButton, Qt::LeftButton);
        // Both must settle: the service's pass and the dialog's Find. The ASSERT leaves only this
        // helper, and processEvents runs what is still queued before the test checks anything.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !service().running() && !dialog().finding(); }, 60000));
        QCoreApplication::processEvents();
    }
    // The number of cuts Find proposes: 2 for a recording made by writeSide.
    size_t proposed() const { return window->findTracks().proposal().size(); }

    TempDir settingsDir;
    ui::WaveformPanel* panel = nullptr;
    std::atomic<int> filePasses{0};
};

TEST_F(AnalysisServiceTest, OnePassServesThePanelAndThenFind)
{
    open(writeSide());
    showPanel();
    ASSERT_TRUE(service().running()) << "the panel asked first";
    find();
    EXPECT_EQ(proposed(), 2u);
    EXPECT_TRUE(panel->analysis().complete());
    EXPECT_EQ(panel->overview()->analysis(), service().analysis()) << "the panel draws the one analysis";
    find();
    // filePasses counts calls through the pass set in SetUp, and passes() is the service's own
    // count; both stay at 1 across two Finds and the panel.
    EXPECT_EQ(filePasses, 1);
    EXPECT_EQ(service().passes(), 1);
}

TEST_F(AnalysisServiceTest, OnePassServesFindAndThenThePanel)
{
    open(writeSide());
    find();
    ASSERT_EQ(proposed(), 2u);
    showPanel();
    // The pass already finished for Find, so showing the panel starts no new one.
    EXPECT_FALSE(service().running()) << "the finished analysis is drawn, not read again";
    EXPECT_EQ(panel->overview()->analysis(), service().analysis());
    EXPECT_FALSE(panel->overview()->drawnPeak(0, 10).empty());
    EXPECT_EQ(filePasses, 1);
}

TEST_F(AnalysisServiceTest, FindsCancelLeavesThePassThePanelDrawsFrom)
{
    // A 900 s tail makes the pass long enough that it is still running when Cancel is clicked.
    open(writeSide("long.wav", 900.0));
    showPanel();
    dialog().show();
    QTest::mouseClick(dialog().FindButton, Qt::LeftButton);
    ASSERT_TRUE(service().running());
    QTest::mouseClick(dialog().CancelButton, Qt::LeftButton);
    EXPECT_EQ(dialog().Note->text(), "Cancelled.");
    EXPECT_TRUE(dialog().FindButton->isEnabled());
    EXPECT_TRUE(window->Open1->isEnabled()) << "the hold of Find ends with it";
    EXPECT_TRUE(service().running()) << "the panel still waits for it";
    // Once the pass completes, the cancelled Find still proposes nothing, and the next Find uses
    // the finished analysis without reading the file again.
    ASSERT_TRUE(QTest::qWaitFor([this] { return service().complete(); }, 60000));
    EXPECT_EQ(proposed(), 0u) << "a cancelled Find proposes nothing when the pass ends";
    find();
    EXPECT_EQ(proposed(), 2u);
    EXPECT_EQ(filePasses, 1);
}

// name labels the test instance, raise throws inside the pass, and reason is the text expected
// after the path in the message.
struct Thrown {
    const char* name;
    std::function<void()> raise;
    const char* reason;
};
void PrintTo(const Thrown& t, std::ostream* os) { *os << t.name; }

class AnalysisFailure : public AnalysisServiceTest, public testing::WithParamInterface<Thrown> {};

TEST_P(AnalysisFailure, IsSaidInWordsAndTheWindowGoesOn)
{
    const std::string path = writeSide();
    open(path);
    showPanel();
    panel->overview()->setStatus({});
    // The pass throws on its worker after the first pieces.
    service().drop();
    service().setPass([this](const AnalysisSource& source, const AnalysisObserver& observer) {
        ++filePasses;
        AnalysisObserver failing = observer;
        int pieces = 0;
        // Each piece is forwarded before the count is checked, so the third piece reaches the
        // panel and then the throw ends the pass partway.
        failing.piece = [&](AnalysisPiece& piece) {
            observer.piece(piece);
            if (++pieces == 3)
                GetParam().raise();
        };
        return runAnalysisPass(source, failing);
    });
    find();
    // bad_alloc is reported with the system's words for it; a thrown int, being no standard
    // exception, becomes "an unexpected error".
    const std::string text = "Can not analyse the file " + path + ": " + GetParam().reason;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, text);
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(proposed(), 0u);
    EXPECT_FALSE(service().complete());
    EXPECT_EQ(service().error().toStdString(), text);
    EXPECT_TRUE(window->Open1->isEnabled());
    EXPECT_TRUE(dialog().FindButton->isEnabled());

    // The window goes on: the next Find reads again, and the panel with it.
    service().setPass([this](const AnalysisSource& source, const AnalysisObserver& observer) {
        ++filePasses;
        return runAnalysisPass(source, observer);
    });
    find();
    EXPECT_EQ(proposed(), 2u);
    EXPECT_TRUE(panel->analysis().complete());
    EXPECT_EQ(panel->overview()->analysis(), service().analysis());
}

INSTANTIATE_TEST_SUITE_P(Throws, AnalysisFailure,
                         testing::Values(Thrown{"OutOfMemory", [] { throw std::bad_alloc(); }, "Cannot allocate memory"},
                                         Thrown{"Anything", [] { throw 7; }, "an unexpected error"}),
                         [](const testing::TestParamInfo<Thrown>& info) { return info.param.name; });

TEST_F(AnalysisServiceTest, OpenAndReloadDropTheAnalysis)
{
    const std::string side = writeSide();
    open(side);
    find();
    ASSERT_TRUE(service().complete());
    // The source of the loaded recording, kept so the test can check after Re-load that the
    // service no longer holds it.
    const AnalysisSource first = analysisSourceOf(doc());

    // Button4 is Re-load; waitForJob lets the reload finish.
    QTest::mouseClick(window->Button4, Qt::LeftButton);
    waitForJob();
    EXPECT_EQ(service().analysis(), nullptr) << "Re-load: the file may have changed";
    EXPECT_FALSE(service().holds(first));
    find();
    EXPECT_EQ(filePasses, 2);

    open(writeSide("other.wav", 50.0));
    EXPECT_EQ(service().analysis(), nullptr) << "Open: another recording";
    find();
    EXPECT_EQ(filePasses, 3);
    // other.wav has a 50 s tail: 40 + 3 + 42 + 3 + 50 = 138 s at 8000 frames a second.
    EXPECT_EQ(service().analysis()->frames, static_cast<int64_t>(138 * 8000));

    // A refused Open keeps the recording, and with it its analysis.
    const std::filesystem::path notWav = dir / "notes.wav";
    // A file named .wav that holds text: the open dialog is answered with it, the Open is refused,
    // and filePasses stays at 3.
    std::ofstream(notWav) << "not a recording";
    answers.push_back(notWav.string());
    window->Open1->trigger();
    waitForJob();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(service().complete());
    EXPECT_EQ(filePasses, 3);
}

} // namespace
} // namespace qs::test
