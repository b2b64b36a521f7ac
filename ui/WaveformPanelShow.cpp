// The waveform panel in the window: the View menu, the panel's widgets, and
// showing it: the window's client area moves into a container above the
// panel and the window grows, within the screen; hiding puts it all back.

#include "ui/WaveformPanel.h"

#include "core/document/BreakPoints.h"
#include "ui/CutEditor.h"
#include "ui/KeyMap.h"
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
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace qs::ui {

namespace {
constexpr int kPanelHeight = 330; // the panel's first height, under the client area
} // namespace

void WaveformPanel::buildMenu()
{
    viewMenu_ = new QMenu(tr("&View"), window_.menuBar());
    viewMenu_->setObjectName(QStringLiteral("View1"));
    window_.menuBar()->insertMenu(window_.Help1->menuAction(), viewMenu_);
    waveformEntry_ = viewMenu_->addAction(tr("&Waveform"));
    waveformEntry_->setObjectName(QStringLiteral("WaveformEntry"));
    waveformEntry_->setCheckable(true);
    waveformEntry_->setShortcuts(entryKeys("WaveformEntry"));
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

} // namespace qs::ui
