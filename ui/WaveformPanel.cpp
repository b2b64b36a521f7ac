#include "ui/WaveformPanel.h"

#include "core/analysis/WaveformMapping.h"
#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "session/BreakControls.h"
#include "session/SecondSelection.h"
#include "ui/CutEditor.h"
#include "ui/FindTracksDialog.h"
#include "ui/ScreenFit.h"
#include "ui/StringGridView.h"
#include "ui/TForm1.h"
#include "ui/WaveformOverview.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <sys/stat.h>

namespace qs::ui {

namespace {

constexpr int kAnimateMs = 40;  // the playback line's steps while playing
constexpr int kPanelHeight = 330; // the panel's first height, under the client area

const char* const kShownKey = "view/waveform";
const char* const kFoldedKey = "view/channelsFolded";
const char* const kSizeKey = "view/waveformWindowSize";

QSettings settings() { return QSettings(QStringLiteral("Quillstone"), QStringLiteral("Quillstone")); }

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

void WaveformPanel::buildMenu()
{
    viewMenu_ = new QMenu(tr("&View"), window_.menuBar());
    viewMenu_->setObjectName(QStringLiteral("View1"));
    window_.menuBar()->insertMenu(window_.Help1->menuAction(), viewMenu_);
    waveformEntry_ = viewMenu_->addAction(tr("&Waveform"));
    waveformEntry_->setObjectName(QStringLiteral("WaveformEntry"));
    waveformEntry_->setCheckable(true);
    waveformEntry_->setShortcut(QKeySequence(Qt::Key_F2));
    waveformEntry_->setShortcutContext(Qt::WindowShortcut);
    foldedEntry_ = viewMenu_->addAction(tr("Channels folded"));
    foldedEntry_->setObjectName(QStringLiteral("ChannelsFoldedEntry"));
    foldedEntry_->setCheckable(true);
    connect(waveformEntry_, &QAction::toggled, this, [this](bool on) {
        setShown(on);
        saveSettings();
    });
    connect(foldedEntry_, &QAction::toggled, this, [this](bool on) {
        setFolded(on);
        saveSettings();
    });
}

void WaveformPanel::buildPanel()
{
    const Document& doc = window_.session().doc;
    panel_ = new QWidget;
    panel_->setObjectName(QStringLiteral("WaveformPanel"));
    panel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    splitter_ = new QSplitter(Qt::Vertical, panel_);
    splitter_->setChildrenCollapsible(false);
    overview_ = new WaveformOverview(doc, splitter_);
    editor_ = new CutEditor(doc, splitter_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);
    layout->addWidget(splitter_, 1);
    auto* row = new QHBoxLayout;
    playAround_ = new QPushButton(tr("Play around the cut"), panel_);
    playAround_->setObjectName(QStringLiteral("PlayAroundButton"));
    playAround_->setAutoDefault(false);
    playAround_->setToolTip(tr("Plays from about 2 s before the cut to 2 s after it (P in the cut editor)"));
    auto* hint = new QLabel(tr("Drag the cut line; Left/Right 10 ms, Shift 100 ms; P plays around the cut"), panel_);
    hint->setEnabled(false);
    row->addWidget(playAround_);
    row->addWidget(hint, 1);
    layout->addLayout(row);

    container_ = new QWidget;
    container_->setObjectName(QStringLiteral("WaveformContainer"));
    auto* column = new QVBoxLayout(container_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(panel_, 1);

    connect(overview_, &WaveformOverview::secondClicked, this, [this](int s) { selectSecond(s); });
    connect(overview_, &WaveformOverview::secondDoubleClicked, this, [this](int s) { breakAtSecond(s); });
    connect(editor_, &CutEditor::offsetDragged, this, [this](int ms) { setOffset(ms); });
    connect(editor_, &CutEditor::breakDragged, this, [this](int from, int to, int ms) { moveCut(from, to, ms); });
    connect(editor_, &CutEditor::nudged, this,
            [this](int d) { setOffset(offsetOf(window_.session().doc, editor_->second()) + d); });
    connect(editor_, &CutEditor::playAroundRequested, this, [this] { playAroundCut(); });
    connect(playAround_, &QPushButton::clicked, this, [this] { playAroundCut(); });
}

void WaveformPanel::setShown(bool shown)
{
    if (shown == shown_)
        return;
    QWidget* focus = QApplication::focusWidget();
    auto* column = static_cast<QVBoxLayout*>(container_->layout());
    QLayout* frame = window_.layout();
    if (shown) {
        // Laid out now, should the window not have been shown yet: its
        // fixed size is what the panel is added to.
        frame->activate();
        const QSize fixed = window_.size();
        client_ = window_.takeCentralWidget();
        column->insertWidget(0, client_, 0, Qt::AlignLeft | Qt::AlignTop);
        client_->show();
        window_.setCentralWidget(container_);
        container_->show();
        frame->setSizeConstraint(QLayout::SetDefaultConstraint);
        window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        frame->activate();
        const QSize first(fixed.width(), fixed.height() + kPanelHeight);
        window_.resize((shownSize_.isValid() ? shownSize_ : first).expandedTo(window_.minimumSize()));
        keepOnScreen();
        shown_ = true;
        refresh();
    } else {
        shownSize_ = window_.size();
        shown_ = false;
        animate_.stop();
        window_.takeCentralWidget(); // the container, now this object's again
        column->removeWidget(client_);
        window_.setCentralWidget(client_);
        client_->show();
        frame->setSizeConstraint(QLayout::SetFixedSize);
        frame->activate();
        // Back where it was before it grew.
        if (raisedBy_ > 0)
            window_.move(window_.x(), window_.y() + raisedBy_);
        raisedBy_ = 0;
    }
    // The keyboard stays where it was; out of a panel that went away, it
    // goes to the seconds list.
    if (focus != nullptr && focus->isVisibleTo(&window_))
        focus->setFocus(Qt::OtherFocusReason);
    else if (focus != nullptr && window_.StringGrid1->isEnabled())
        window_.StringGrid1->setFocus(Qt::OtherFocusReason);
    if (waveformEntry_->isChecked() != shown) {
        const QSignalBlocker quiet(waveformEntry_);
        waveformEntry_->setChecked(shown);
    }
}

void WaveformPanel::keepOnScreen()
{
    const QScreen* screen = window_.screen();
    if (screen == nullptr)
        return;
    const QRect frame = window_.frameGeometry();
    const QRect inner = window_.geometry();
    // Before the window is first shown it has no frame yet: the frame's edges
    // count as nothing until then, and this runs again once it shows.
    const QMargins chrome = window_.isVisible() ? QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                                           frame.right() - inner.right(), frame.bottom() - inner.bottom())
                                                : QMargins();
    // A window manager puts its frame around a window a moment after it
    // shows; until then the frame reads as none. Fitted again once it moves.
    refitWhenFramed_ = window_.isVisible() && chrome.isNull() && !window_.windowFlags().testFlag(Qt::FramelessWindowHint);
    const WindowFit fit = fitToScreen(window_.isVisible() ? frame : inner, chrome, screen->availableGeometry(),
                                      window_.minimumSize());
    if (fit.clientSize != window_.size())
        window_.resize(fit.clientSize);
    const QPoint at = window_.isVisible() ? frame.topLeft() : inner.topLeft();
    if (fit.framePosition != at) {
        raisedBy_ += std::max(0, at.y() - fit.framePosition.y());
        window_.move(fit.framePosition);
    }
}

void WaveformPanel::setFolded(bool folded)
{
    overview_->setFolded(folded);
    editor_->setFolded(folded);
}

void WaveformPanel::saveSettings()
{
    QSettings stored = settings();
    stored.setValue(QString::fromLatin1(kShownKey), shown_);
    stored.setValue(QString::fromLatin1(kFoldedKey), foldedEntry_->isChecked());
    if (shownSize_.isValid())
        stored.setValue(QString::fromLatin1(kSizeKey), shownSize_);
}

bool WaveformPanel::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != &window_) {
        if (e->type() == QEvent::EnabledChange && shown_)
            updateEditable();
        return false;
    }
    switch (e->type()) {
    case QEvent::Resize:
        if (shown_)
            shownSize_ = window_.size();
        if (shown_ && refitWhenFramed_)
            QTimer::singleShot(0, this, [this] { keepOnScreen(); });
        break;
    case QEvent::Hide:
        // Closed (a minimised window hides spontaneously and keeps reading).
        if (!e->spontaneous()) {
            if (analysis_)
                analysis_->release(AnalysisService::Waveform);
            // The size it was given; a window that never showed the panel
            // leaves the settings as they are.
            if (shown_)
                saveSettings();
        }
        break;
    case QEvent::Move:
        if (shown_ && refitWhenFramed_)
            QTimer::singleShot(0, this, [this] { keepOnScreen(); });
        break;
    case QEvent::Show:
        // Grown before it was first shown: placed now that it has a screen.
        if (shown_)
            QTimer::singleShot(0, this, [this] { keepOnScreen(); });
        // Shown again after a close: a pass that was cut short starts over.
        if (shown_ && analysed_ && analysis_ && !analysis_->complete() && !analysis_->running() &&
            analysis_->error().isEmpty())
            startAnalysis();
        break;
    default: break;
    }
    return false;
}

WaveformPanel::LoadKey WaveformPanel::currentKey() const
{
    const Document& doc = window_.session().doc;
    return {doc.sourcePath,          doc.dataStart,           doc.waveInfo.audioBytes, doc.waveInfo.samplesPerSec,
            doc.waveInfo.channels, doc.waveInfo.blockAlign, doc.waveInfo.formatTag,  doc.secondRowCount};
}

bool WaveformPanel::recordingLoaded() const
{
    const Session& s = window_.session();
    const WaveInfo& info = s.doc.waveInfo;
    return !s.loading && !s.doc.sourcePath.empty() && info.samplesPerSec > 0 && info.channels > 0 &&
           info.blockAlign > 0 && s.doc.secondRowCount >= 2;
}

namespace {
WaveformPanel* findPanel(TForm1& window) { return window.findChild<WaveformPanel*>(QString(), Qt::FindDirectChildrenOnly); }
} // namespace

void WaveformPanel::checkLoad(bool fileMayHaveChanged)
{
    if (window_.session().loading)
        return;
    // The identity the load took: "Re-load" of a file rewritten in place may
    // leave every field of the key as it was, but not the file's identity.
    const auto& file = window_.session().doc.recording;
    const LoadKey key = currentKey();
    bool changed = !(key == loaded_);
    // Held no longer than it answers for the document's: a later load of
    // the same file unchanged takes its place.
    const bool compared = !changed && fileMayHaveChanged && recordingLoaded();
    if (compared)
        changed = !sameRecording(file, loadedFile_);
    if (changed || compared)
        loadedFile_ = file;
    if (changed) {
        loaded_ = key;
        recordingChanged();
    } else if (shown_ && recordingLoaded() && !analysed_) {
        startAnalysis();
    }
}

void WaveformPanel::recordingChanged()
{
    // The window dropped the old recording's analysis; a pass of it that
    // only this panel waited for stops.
    analysis_->release(AnalysisService::Waveform);
    analysed_ = false;
    heldCut_ = -1;
    overview_->setStatus({});
    overview_->recordingChanged();
    const Document& doc = window_.session().doc;
    if (recordingLoaded())
        editor_->setRecording(doc.recording, doc.waveInfo, doc.dataStart);
    else
        editor_->clearRecording();
    if (shown_ && recordingLoaded())
        startAnalysis();
    followSelection();
    documentChanged();
}

void WaveformPanel::startAnalysis()
{
    const Document& doc = window_.session().doc;
    analysed_ = true;
    // A pass Find Tracks started, or finished, serves here as it is.
    analysis_->require(analysisSourceOf(doc), AnalysisService::Waveform);
    const int64_t done = analysis_->framesDone();
    overview_->setAnalysis(analysis_->analysis(), done);
    editor_->setAnalysis(analysis_->analysis(), done);
    overview_->setStatus(analysis_->complete() ? QString() : tr("Reading the recording..."));
}

void WaveformPanel::onAnalysisGrew()
{
    if (!analysed_)
        return;
    const int64_t done = analysis_->framesDone();
    // The analysis grows in place; a new pass comes as a new object.
    overview_->setAnalysis(analysis_->analysis(), done);
    editor_->analysisGrew(done);
    if (analysis_->complete())
        editor_->setAnalysis(analysis_->analysis(), done);
    const int64_t total = std::max<int64_t>(analysis_->framesTotal(), 1);
    if (!analysis_->complete())
        overview_->setStatus(tr("Reading the recording... %1%").arg(static_cast<int>(done * 100 / total)));
}

void WaveformPanel::onAnalysisFinished(bool ok)
{
    if (!analysed_)
        return;
    overview_->setStatus(ok ? QString() : tr("The recording could not be read to the end: %1").arg(analysis_->error()));
}

int WaveformPanel::selectedSecond() const
{
    return recordingLoaded() ? window_.currentRow(GridId::StringGrid1) - 1 : -1;
}

void WaveformPanel::followSelection()
{
    const int second = selectedSecond();
    overview_->setSelectedSecond(second);
    if (!recordingLoaded())
        return;
    editor_->showSecond(heldCut_ >= 0 ? heldCut_ : std::max(second, 0));
    updateEditable();
}

void WaveformPanel::updateEditable()
{
    const Session& s = window_.session();
    if (!recordingLoaded()) {
        editor_->setEditable(false);
        playAround_->setEnabled(false);
        return;
    }
    playAround_->setEnabled(window_.Button1->isEnabled());
    if (s.doc.playing == 1)
        editor_->setEditable(false, tr("playing"));
    else if (!window_.isEnabled(ControlId::TrackBar2))
        editor_->setEditable(false, tr("the offset cannot be changed now"));
    else if (editor_->second() != selectedSecond())
        editor_->setEditable(false, tr("select its second to move it"));
    else
        editor_->setEditable(true);
}

void WaveformPanel::followPlayback()
{
    const Session& s = window_.session();
    if (s.doc.playing == 1) {
        if (s.playbackMs != playMs_) {
            playMs_ = s.playbackMs;
            playSince_.start();
        }
        // The device is asked twice a second: in between, the line runs on
        // at the playing speed, never past the next whole second it may say.
        const double within = std::min(playSince_.isValid() ? playSince_.elapsed() / 1000.0 : 0.0, 0.999);
        overview_->setPlayhead(playMs_ >= 0 ? playMs_ / 1000 + within : -1.0);
        if (!animate_.isActive())
            animate_.start();
    } else {
        overview_->setPlayhead(-1.0);
        playMs_ = -1;
        animate_.stop();
        // "Play around the cut" ended: its cut is selected again.
        if (heldCut_ >= 0 && !startingHeld_) {
            const int cut = heldCut_;
            heldCut_ = -1;
            if (recordingLoaded() && isListed(s.doc, cut) && window_.currentRow(GridId::StringGrid1) != cut + 1)
                guarded([this, cut] { qs::selectSecond(window_.session(), cut); });
        }
    }
    followSelection();
}

void WaveformPanel::documentChanged()
{
    overview_->breaksChanged();
    editor_->documentChanged();
    updateEditable();
}

void WaveformPanel::changed(Change change)
{
    // Hidden, the panel only notes a new recording; it looks at the rest when shown.
    if (window_.session().loading || (!shown_ && change != Change::Recording))
        return;
    switch (change) {
    case Change::Recording:
        checkLoad(true);
        // A Re-load at another zero level finds other silent seconds in the same file.
        overview_->silenceChanged();
        documentChanged();
        break;
    case Change::Breaks: documentChanged(); break;
    case Change::Texts: updateEditable(); break;
    case Change::Selection:
        // A selection ends the hold of "Play around the cut", unless it is
        // the one that starts it; the playback's own row moves are no selection.
        if (!startingHeld_)
            heldCut_ = -1;
        followSelection();
        // Selected elsewhere (the grid, Find Tracks' list): the overview
        // brings it into view.
        if (selectedSecond() >= 0)
            overview_->reveal(selectedSecond() + 0.5);
        break;
    case Change::Playback: followPlayback(); break;
    }
}

void WaveformPanel::refresh()
{
    if (!shown_ || window_.session().loading)
        return;
    checkLoad(false);
    followPlayback();
    documentChanged();
}

void WaveformPanel::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        window_.showMessage(e.what(), "Quillstone", MessageIcon::Warning);
    } catch (...) {
        window_.showMessage("Unknown exception", "Quillstone", MessageIcon::Warning);
    }
}

void WaveformPanel::selectSecond(int second)
{
    // Only where a click on the grid's row could be made.
    if (!recordingLoaded() || !isListed(window_.session().doc, second) || !window_.isEnabled(ControlId::StringGrid1))
        return;
    heldCut_ = -1;
    // A click on the current row is a selection too: it runs (and restarts
    // a running playback) as for any other row.
    guarded([this, second] { qs::selectSecond(window_.session(), second); });
    followSelection();
}

void WaveformPanel::breakAtSecond(int second)
{
    // As "Break" itself: nothing while it is off.
    if (!window_.isEnabled(ControlId::Button10) || !window_.isEnabled(ControlId::Form1))
        return;
    selectSecond(second);
    if (selectedSecond() == second)
        guarded([this] { toggleBreak(window_.session()); });
}

void WaveformPanel::setOffset(int ms)
{
    updateEditable();
    if (!editor_->editable())
        return;
    guarded([this, ms] { qs::setOffset(window_.session(), selectedSecond(), ms); });
}

void WaveformPanel::moveCut(int from, int to, int ms)
{
    updateEditable();
    if (!editor_->editable() || from != selectedSecond())
        return;
    guarded([&] { moveBreak(window_.session(), from, to, ms); });
}

void WaveformPanel::playAroundCut()
{
    // As "Play": only while it could be pressed.
    if (!recordingLoaded() || !window_.Button1->isEnabled() || editor_->second() < 0)
        return;
    const Document& doc = window_.session().doc;
    const int cut = editor_->second();
    int cutMs = cutPointMs(doc, cut);
    // No cut on the second, a proposed one in its reach: that is the one to hear.
    if (!hasBreakAt(doc, cut))
        for (const double t : proposal_)
            if (cutToBreak(t).second == cut)
                cutMs = static_cast<int>(std::lround(t * 1000.0));
    // The controller plays from the cut point of the selected second, so the
    // lead-in is that of the nearest second about 2 s before: within half a
    // second (at most a second with offsets on both) of 2 s.
    const int lead = wave::leadInSecond(doc, cut, cutMs);
    const int64_t endMs = cutMs + 2000;
    heldCut_ = cut;
    startingHeld_ = true;
    guarded([&] {
        qs::selectSecond(window_.session(), lead);
        // Past the end of the audio the play would be refused: to the end then.
        window_.controller().startPlayback(endMs < audioMs(doc.waveInfo) ? static_cast<int>(endMs) : 0);
    });
    startingHeld_ = false;
    followPlayback();
}

WaveformPanel* installWaveformPanel(TForm1& window)
{
    if (WaveformPanel* existing = findPanel(window))
        return existing;
    return new WaveformPanel(window);
}

} // namespace qs::ui
