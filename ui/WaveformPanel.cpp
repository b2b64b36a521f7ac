// View > "Waveform": the panel made and torn down, its settings, and where
// the rest of it lives:
//   WaveformPanelShow.cpp       the View menu, the panel's widgets, showing
//                               and hiding it in the window, on the screen
//   WaveformPanelRecording.cpp  the recording loaded and its analysis
//   WaveformPanelFollow.cpp     the session's announcements shown in the views
//   WaveformPanelActions.cpp    what a click, a drag or a key in the views does

#include "ui/WaveformPanel.h"

#include "ui/CutEditor.h"
#include "ui/FindTracksDialog.h"
#include "ui/TForm1.h"
#include "ui/WaveformOverview.h"

#include <QAction>
#include <QPushButton>
#include <QSettings>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>

namespace qs::ui {

namespace {

constexpr int kAnimateMs = 40;  // the playback line's steps while playing

const char* const kShownKey = "view/waveform";
const char* const kFoldedKey = "view/channelsFolded";
const char* const kSizeKey = "view/waveformWindowSize";

QSettings settings() { return QSettings(QStringLiteral("Quillstone"), QStringLiteral("Quillstone")); }

WaveformPanel* findPanel(TForm1& window) { return window.findChild<WaveformPanel*>(QString(), Qt::FindDirectChildrenOnly); }

} // namespace

WaveformPanel::WaveformPanel(TForm1& window) : QObject(&window), window_(window), analysis_(&window.analysis())
{
    setObjectName(QStringLiteral("WaveformPanelController"));
    buildMenu();
    buildPanel();

    connect(analysis_, &AnalysisService::grew, this, [this] { onAnalysisGrew(); });
    connect(analysis_, &AnalysisService::finished, this, [this](bool ok) { onAnalysisFinished(ok); });
    // Find Tracks started a pass over the recording shown (after one failed).
    connect(analysis_, &AnalysisService::started, this, [this] {
        if (!analysed_)
            return;
        overview_->setAnalysis(analysis_->analysis(), 0);
        editor_->setAnalysis(analysis_->analysis(), 0);
        overview_->setStatus(tr("Reading the recording..."));
    });

    // The proposal Find Tracks shows, dashed in both views while it shows it.
    connect(&window_.findTracks(), &FindTracksDialog::proposalShown, this, [this](const std::vector<double>& cuts) {
        proposal_ = cuts;
        overview_->setProposal(cuts);
        editor_->setProposal(cuts);
    });

    animate_.setInterval(kAnimateMs);
    connect(&animate_, &QTimer::timeout, this, [this] { followPlayback(); });

    // The session outlives no window, and the panel goes with its window:
    // the listener only has to know whether the panel is still there.
    window_.session().listen([panel = QPointer<WaveformPanel>(this)](Change change) {
        if (panel)
            panel->changed(change);
    });
    window_.installEventFilter(this);
    // "Play around the cut" follows "Play", the cut line the offset slider.
    window_.Button1->installEventFilter(this);
    window_.TrackBar2->installEventFilter(this);

    QSettings stored = settings();
    shownSize_ = stored.value(QString::fromLatin1(kSizeKey)).toSize();
    {
        const QSignalBlocker quiet(foldedEntry_);
        foldedEntry_->setChecked(stored.value(QString::fromLatin1(kFoldedKey), false).toBool());
    }
    setFolded(foldedEntry_->isChecked());
    if (stored.value(QString::fromLatin1(kShownKey), false).toBool())
        waveformEntry_->setChecked(true); // shows it
}

WaveformPanel::~WaveformPanel()
{
    // Shown, the container is the window's central widget and goes with the
    // window; hidden, it is this object's.
    if (container_ != nullptr && container_->parent() == nullptr)
        delete container_;
}

void WaveformPanel::saveSettings()
{
    QSettings stored = settings();
    stored.setValue(QString::fromLatin1(kShownKey), shown_);
    stored.setValue(QString::fromLatin1(kFoldedKey), foldedEntry_->isChecked());
    if (shownSize_.isValid())
        stored.setValue(QString::fromLatin1(kSizeKey), shownSize_);
}

WaveformPanel* installWaveformPanel(TForm1& window)
{
    if (WaveformPanel* existing = findPanel(window))
        return existing;
    return new WaveformPanel(window);
}

} // namespace qs::ui
