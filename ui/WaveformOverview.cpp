/*
 * Draws the recording as a zoomable time view: the peaks and loudness of each lane, the silent
 * seconds shaded, a ruler, the cuts with their track numbers, a proposed set of cuts, the selected
 * second, the playhead and a status text. Drawing goes through cached stages. The ensure functions
 * compute per-column data; paintLayer rasterises it into layer_; paintScene copies the layer into
 * scene_ and adds the cuts, labels, selection and proposal; paintEvent draws scene_, then the
 * playhead, status and focus frame. Each setter clears only the flags of the stages it affects and
 * calls update. Mouse, wheel and keys change view_ through wave helpers bounded by limits(), and
 * clicks emit the second under the pointer.
 */
#include "ui/WaveformOverview.h"

#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "ui/WaveformPaint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <utility>
#include <cmath>

namespace qs::ui {

namespace {

// One notch is 120 units of angleDelta.
constexpr double kWheelStep = 1.25; // zoom per wheel notch
// The zoom factor for one + or - press.
constexpr double kKeyZoom = 2.0;

} // namespace

WaveformOverview::WaveformOverview(const Document& doc, QWidget* parent) : QWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("WaveformOverview"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(60); // with the cut editor and the window, within a 768 px screen
    // Every branch of paintEvent covers the whole widget, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont small = font();
    small.setPixelSize(10);
    setFont(small);
    setToolTip(tr("Click: select the second. Double click: Break at the nearest second.\n"
                  "Wheel: zoom. Drag: pan. Home, End, + and - from the keyboard."));
}

bool WaveformOverview::hasRecording() const
{
    // Without all three, paintEvent shows the placeholder text and the mouse and wheel do nothing.
    return doc_.secondRowCount > 0 && doc_.waveInfo.samplesPerSec > 0 && doc_.waveInfo.duration > 0;
}

int WaveformOverview::rate() const { return doc_.waveInfo.samplesPerSec; }

int WaveformOverview::lanes() const
{
    // The lane count comes from the analysis when there is one, else from the wave info; folding
    // gives a single lane, and there is never less than one.
    const int channels = analysis_ ? analysis_->channels : doc_.waveInfo.channels;
    return folded_ ? 1 : std::max(channels, 1);
}

// The area under the ruler; on a widget shorter than the ruler its height is 0, not negative.
QRect WaveformOverview::waveRect() const { return QRect(0, kRulerHeight, width(), std::max(0, height() - kRulerHeight)); }

wave::ViewLimits WaveformOverview::limits() const
{
    const double duration = hasRecording() ? doc_.waveInfo.duration : 1.0;
    const double finest = wave::finestOverviewSecondsPerPixel(std::max(rate(), 1));
    // The time runs from 0 to the duration. The coarsest scale fits the whole duration in the
    // width, but is never finer than finest: 3600 s over 1200 px gives 3 s per pixel. With no
    // recording, the duration is taken as 1 s.
    return {0.0, duration, finest, std::max(finest, duration / std::max(width(), 1))};
}

void WaveformOverview::showWhole()
{
    const wave::ViewLimits l = limits();
    // Start 0 at the coarsest scale; whole_ makes a resize fit the whole again.
    view_ = wave::clampView({0.0, l.maxSpp, width()}, l);
    whole_ = true;
    viewChanged();
}

void WaveformOverview::viewChanged()
{
    // Everything held per pixel goes stale; the cuts, held in seconds, stay valid.
    columnsValid_ = false;
    // -1 means no partial regrowth: the next ensureColumns makes every column again.
    grownFrom_ = -1;
    silenceValid_ = false;
    labelsValid_ = false;
    update();
}

void WaveformOverview::setView(const wave::TimeView& view)
{
    const wave::ViewLimits l = limits();
    wave::TimeView v = view;
    v.width = width();
    view_ = wave::clampView(v, l);
    // A view held at the coarsest scale counts as the whole recording.
    whole_ = view_.secondsPerPixel >= l.maxSpp;
    viewChanged();
}

double WaveformOverview::xOfTime(double seconds) const { return wave::pixelAtTime(view_, seconds); }

void WaveformOverview::recordingChanged()
{
    // Everything about the old recording is dropped, including the silent runs taken from its
    // seconds table.
    analysis_.reset();
    framesDone_ = 0;
    selected_ = -1;
    playhead_ = -1.0;
    cutsValid_ = false;
    runsValid_ = false;
    silenceValid_ = false;
    showWhole();
}

void WaveformOverview::setAnalysis(std::shared_ptr<const Analysis> analysis, int64_t framesDone)
{
    // The analysis grows in place: the same object again is more of it.
    if (analysis.get() == analysis_.get()) {
        analysisGrew(framesDone);
        return;
    }
    analysis_ = std::move(analysis);
    framesDone_ = framesDone;
    // A different analysis object: every column is made again.
    columnsValid_ = false;
    grownFrom_ = -1;
    update();
}

void WaveformOverview::analysisGrew(int64_t framesDone)
{
    // Only the columns from the old end on change: over hours, all of them
    // at every piece would hold the window up for a good part of 100 ms.
    if (framesDone == framesDone_ && columnsValid_) {
        update();
        return;
    }
    // Columns stale for another reason (a new view) are all made again.
    if (framesDone > framesDone_ && (columnsValid_ || grownFrom_ >= 0))
        grownFrom_ = grownFrom_ < 0 ? framesDone_ : std::min(grownFrom_, framesDone_);
    else
        grownFrom_ = -1;
    framesDone_ = framesDone;
    columnsValid_ = false;
    update();
}

void WaveformOverview::setStatus(const QString& text)
{
    if (text == status_)
        return;
    status_ = text;
    update();
}

void WaveformOverview::setFolded(bool folded)
{
    if (folded == folded_)
        return;
    folded_ = folded;
    columnsValid_ = false;
    grownFrom_ = -1;
    update();
}

void WaveformOverview::setSelectedSecond(int second)
{
    if (second == selected_)
        return;
    selected_ = second;
    // The selection is drawn only in the scene, so the layer stays.
    sceneValid_ = false;
    update();
}

void WaveformOverview::setPlayhead(double seconds)
{
    if (seconds == playhead_)
        return;
    playhead_ = seconds;
    // The playhead is drawn over the scene at each paint, so no cache is cleared.
    update();
}

void WaveformOverview::breaksChanged()
{
    // ensureCuts then also clears the labels and the scene.
    cutsValid_ = false;
    update();
}

void WaveformOverview::silenceChanged()
{
    // The runs depend on the seconds table and the cover on both the runs and the view, so both
    // are made again.
    runsValid_ = false;
    silenceValid_ = false;
    update();
}

bool WaveformOverview::ensureColumns()
{
    if (columnsValid_)
        return false;
    columnsValid_ = true;
    // Reads and clears grownFrom_ in one step, so each growth gives one partial remake.
    const int64_t grownFrom = std::exchange(grownFrom_, -1);
    const int n = lanes();
    const size_t width = static_cast<size_t>(std::max(view_.width, 0));
    // A partial remake is possible only when the stored columns match the current lane count and
    // width.
    const bool sized = columns_.size() == static_cast<size_t>(n) && loudness_.size() == width &&
                       std::all_of(columns_.begin(), columns_.end(), [width](const auto& c) { return c.size() == width; });
    // When only the analysis grew since the columns were made, those from
    // one column before the old end on (it may have lain inside that one).
    int x0 = 0;
    // One column before the old end's pixel, kept within 0..width: an old end at 60 s, with the
    // view starting at 0 at 0.5 s per pixel, lies at pixel 120 and gives x0 = 119.
    if (grownFrom >= 0 && analysis_ && sized)
        x0 = std::clamp(
            static_cast<int>(std::floor(wave::pixelAtTime(view_, static_cast<double>(grownFrom) / rate()))) - 1, 0,
            static_cast<int>(width));
    // A full remake resets every column to empty ranges and kNoLoudness first.
    if (x0 == 0) {
        columns_.assign(static_cast<size_t>(n), std::vector<wave::PeakRange>(width));
        loudness_.assign(width, wave::kNoLoudness);
    }
    // With no analysis the columns stay blank but count as made.
    if (!analysis_)
        return true;
    wave::TimeView rest = view_;
    rest.startSeconds = wave::timeAtPixel(view_, x0);
    // rest covers the columns from x0 to the right edge.
    rest.width = static_cast<int>(width) - x0;
    std::vector<wave::PeakRange> peaks;
    for (int lane = 0; lane < n; ++lane) {
        // Folded, the single lane combines all channels.
        wave::columnPeaks(*analysis_, rest, folded_ ? wave::kAllChannels : lane, peaks);
        std::copy(peaks.begin(), peaks.end(), columns_[static_cast<size_t>(lane)].begin() + x0);
    }
    std::vector<float> loud;
    wave::columnLoudness(*analysis_, rest, loud);
    std::copy(loud.begin(), loud.end(), loudness_.begin() + x0);
    return true;
}

bool WaveformOverview::ensureSilence()
{
    if (silenceValid_)
        return false;
    silenceValid_ = true;
    // The seconds' table is walked once a load, not at every view.
    if (!runsValid_) {
        runsValid_ = true;
        // Covers the seconds up to lastListed, none when it is negative; a second counts as silent
        // when its sound value is 0.
        silentRuns_ = wave::silentRuns(std::max(lastListed(doc_) + 1, 0), [this](int s) {
            return doc_.secondTable[static_cast<size_t>(s)].sound == 0;
        });
    }
    // Only the cover of the current view is made again at each view change.
    wave::silentCover(view_, silentRuns_, silence_);
    return true;
}

void WaveformOverview::ensureCuts()
{
    if (cutsValid_)
        return;
    cutsValid_ = true;
    labelsValid_ = false;
    sceneValid_ = false;
    cuts_.clear();
    if (!hasRecording())
        return;
    const CutPlan plan = makeCutPlan(doc_);
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        const TrackCut& t = plan.tracks[k];
        // The first track starts at the first frame unless second 0 carries
        // a positive offset: only then is there a cut to show.
        if (k == 0 && t.firstFrame == 0)
            continue;
        // Stores the start in seconds, the 1-based track number and the start second: with k = 2,
        // firstFrame 441000 and 44100 frames a second, the cut lies at 10.0 s and is labelled 3.
        cuts_.push_back({static_cast<double>(t.firstFrame) / rate(), static_cast<int>(k) + 1, t.startSecond});
    }
}

const std::vector<WaveformOverview::Cut>& WaveformOverview::cuts()
{
    ensureCuts();
    return cuts_;
}

wave::PeakRange WaveformOverview::drawnPeak(int lane, int x)
{
    if (ensureColumns())
        layerValid_ = false;
    // Columns made again mean the layer must be drawn again.
    return peakAt(columns_, lane, x);
}

float WaveformOverview::drawnLoudness(int x)
{
    if (ensureColumns())
        layerValid_ = false;
    // A column outside the stored range reads as kNoLoudness.
    return x >= 0 && x < static_cast<int>(loudness_.size()) ? loudness_[static_cast<size_t>(x)] : wave::kNoLoudness;
}

void WaveformOverview::reveal(double seconds)
{
    if (!hasRecording() || seconds < 0)
        return;
    // The margin is a twentieth of the view. With 100 s shown from 0, a time of 97 s gives start
    // 97 + 5 - 100 = 2, and 3 s gives -2, which setView clamps.
    const double margin = wave::visibleSeconds(view_) / 20.0;
    double start = view_.startSeconds;
    if (seconds < start + margin)
        start = seconds - margin;
    else if (seconds > wave::timeAtPixel(view_, view_.width) - margin)
        start = seconds + margin - wave::visibleSeconds(view_);
    else
        return;
    // setView clamps the start and updates whole_.
    setView({start, view_.secondsPerPixel, width()});
}

void WaveformOverview::setProposal(std::vector<double> seconds)
{
    // An equal proposal changes nothing and triggers no repaint.
    if (seconds == proposal_)
        return;
    proposal_ = std::move(seconds);
    sceneValid_ = false;
    update();
}

// Returns a copy of the cached labels.
std::vector<WaveformOverview::CutLabel> WaveformOverview::cutLabels() { return ensureLabels(); }

const std::vector<WaveformOverview::CutLabel>& WaveformOverview::ensureLabels()
{
    ensureCuts();
    if (labelsValid_)
        return labels_;
    labelsValid_ = true;
    // Thousands of cuts on a long recording: only the labels that fit are
    // measured, each clear of the one before, and each number once a font.
    labels_.clear();
    const QFontMetrics metrics(font());
    const int top = waveRect().top() + 1;
    int labelsEnd = -1;
    for (const Cut& c : cuts_) {
        const double fx = xOfTime(c.seconds);
        // Cuts up to 40 px left of the view are kept, so a label that begins past the left edge
        // can still show its right part.
        if (fx < -40 || fx >= width())
            continue;
        const int x = static_cast<int>(std::floor(fx));
        // A label too close to the one before is skipped. A box from 100 that is 12 px wide ends
        // at 111, so labelsEnd is 115, and a cut at x 114 is skipped while one at 115 is labelled.
        if (x + 1 <= labelsEnd)
            continue;
        const QString number = QString::number(c.track);
        const auto k = static_cast<size_t>(std::max(c.track, 0));
        // Widths are cached by track number, with -1 for not yet measured; a font change clears
        // them.
        if (k >= numberWidths_.size())
            numberWidths_.resize(k + 1, -1);
        if (numberWidths_[k] < 0)
            numberWidths_[k] = metrics.horizontalAdvance(number);
        const QRect box(x + 1, top, numberWidths_[k] + 4, metrics.height());
        labels_.push_back({box, number, c.second});
        labelsEnd = box.right() + 4;
    }
    return labels_;
}

bool WaveformOverview::paintLayer()
{
    // layerNeedsDrawing is given the flag, the widget size and the pixel ratio. When it says no,
    // the layer stays and false tells paintEvent the scene may stay too.
    if (!layerNeedsDrawing(layer_, layerValid_, size(), devicePixelRatioF()))
        return false;
    const QPalette& pal = palette();
    // The background (opaque), the silent seconds a band as dark as the share
    // of the column they cover, and the peaks, straight into the pixels.
    layer_.fill(pal.color(QPalette::Base));
    const QRect area = waveRect();
    rasterBands(layer_, area, silence_, pal.color(QPalette::Mid), 0.45f);
    const int n = lanes();
    // The loudness over the peaks, darker: the levels are the loudest
    // channel's, the same band in every lane.
    const QColor loud = pal.color(QPalette::Highlight).darker(190);
    for (int lane = 0; lane < n; ++lane) {
        const QRect at = laneRect(area, lane, n);
        rasterColumns(layer_, at, columns_[static_cast<size_t>(lane)], pal.color(QPalette::Highlight), pal.color(QPalette::Mid));
        rasterLoudness(layer_, at, loudness_, loud, 0.7f);
    }

    QPainter p(&layer_);
    p.setFont(font());
    // The ruler's end is the duration.
    drawRuler(p, QRect(0, 0, width(), kRulerHeight), view_, pal, limits().hi);

    // What the pass has not read yet.
    if (analysis_ == nullptr || framesDone_ < analysis_->frames) {
        const double read = analysis_ ? static_cast<double>(framesDone_) / rate() : 0.0;
        const int x = std::clamp(static_cast<int>(std::ceil(xOfTime(read))), 0, width());
        if (x < width())
            p.fillRect(QRect(x, area.top(), width() - x, area.height()), QBrush(pal.color(QPalette::Mid), Qt::BDiagPattern));
    }
    return true;
}

void WaveformOverview::paintScene()
{
    // The scene stays as it is while valid and the same size as the layer.
    if (sceneValid_ && scene_.size() == layer_.size())
        return;
    sceneValid_ = true;
    // A copy of its own: the layer written again later must not find its
    // pixels shared.
    if (scene_.size() != layer_.size() || scene_.format() != layer_.format())
        scene_ = QImage(layer_.size(), layer_.format());
    scene_.setDevicePixelRatio(layer_.devicePixelRatio());
    std::copy_n(layer_.constBits(), layer_.sizeInBytes(), scene_.bits());

    const QPalette& pal = palette();
    const QRect area = waveRect();
    QPainter p(&scene_);
    p.setFont(font());

    // The selected second under the cuts, so their numbers stay readable.
    if (selected_ >= 0) {
        const int a = static_cast<int>(std::floor(xOfTime(selected_)));
        // At least 2 px wide, even when a second spans less than one pixel.
        const int b = std::max(a + 2, static_cast<int>(std::ceil(xOfTime(selected_ + 1))));
        QColor band = pal.color(QPalette::Highlight);
        band.setAlpha(70);
        p.fillRect(QRect(a, 0, b - a, height()), band);
        p.setPen(pal.color(QPalette::Highlight).darker(140));
        p.drawLine(a, 0, a, height());
    }

    // The cuts, each with the number of the track it starts where there is
    // room for it; many share a column on a long recording.
    const QColor cutColour = pal.color(QPalette::LinkVisited);
    std::vector<int> cutColumns;
    for (const Cut& c : cuts_) {
        const double fx = xOfTime(c.seconds);
        if (fx < -40 || fx >= width())
            continue;
        const int x = static_cast<int>(std::floor(fx));
        // Cuts that come one after another in the same column give one line.
        if (cutColumns.empty() || cutColumns.back() != x)
            cutColumns.push_back(x);
    }
    drawColumnLines(p, cutColumns, area.top(), area.bottom(), cutColour);
    for (const CutLabel& l : ensureLabels()) {
        p.fillRect(l.box, cutColour);
        p.setPen(pal.color(QPalette::Base));
        p.drawText(l.box, Qt::AlignCenter, l.text);
    }

    // The proposal: dashed, its numbers hollow boxes along the bottom, so
    // they never hide a real cut's.
    if (!proposal_.empty()) {
        const QFontMetrics metrics(font());
        const QColor proposed = pal.color(QPalette::Text);
        for (size_t k = 0; k < proposal_.size(); ++k) {
            const double fx = xOfTime(proposal_[k]);
            if (fx < -40 || fx >= width())
                continue;
            const int x = static_cast<int>(std::floor(fx));
            p.setPen(QPen(proposed, 1, Qt::DashLine));
            p.drawLine(x, area.top(), x, area.bottom());
            // The proposal's first time starts track 2, so entry k is numbered k + 2.
            const QString number = QString::number(k + 2);
            const QRect box(x + 1, area.bottom() - metrics.height() - 1, metrics.horizontalAdvance(number) + 4,
                            metrics.height());
            p.fillRect(box, pal.color(QPalette::Base));
            p.setPen(proposed);
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.drawText(box, Qt::AlignCenter, number);
        }
    }
}

void WaveformOverview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    if (!hasRecording()) {
        p.fillRect(rect(), pal.color(QPalette::Base));
        p.setPen(pal.color(QPalette::PlaceholderText));
        p.drawText(rect(), Qt::AlignCenter, tr("No recording loaded"));
        return;
    }
    // The peaks and the shading change with the view and the analysis; the
    // cuts and the selection lie on them until either changes; the playback
    // line, the status and the focus are drawn over them afresh.
    const bool columnsChanged = ensureColumns();
    const bool silenceChanged = ensureSilence();
    // The layer is drawn again when either the columns or the silence cover changed.
    if (columnsChanged || silenceChanged)
        layerValid_ = false;
    ensureCuts();
    // A layer drawn again makes the scene copy it again.
    if (paintLayer())
        sceneValid_ = false;
    paintScene();
    p.drawImage(0, 0, scene_);

    if (playhead_ >= 0) {
        const int x = static_cast<int>(std::floor(xOfTime(playhead_)));
        p.fillRect(QRect(x - 1, 0, 2, height()), pal.color(QPalette::Text));
    }

    if (!status_.isEmpty()) {
        const QFontMetrics metrics(font());
        // The text gets 4 px of padding at the sides and 1 px above and below, and sits 2 px
        // inside the bottom right corner.
        const QRect text = metrics.boundingRect(status_).adjusted(-4, -1, 4, 1);
        const QRect at(width() - text.width() - 2, height() - text.height() - 2, text.width(), text.height());
        p.fillRect(at, pal.color(QPalette::Base));
        p.setPen(pal.color(QPalette::Text));
        p.drawText(at, Qt::AlignCenter, status_);
    }
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void WaveformOverview::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::FontChange) {
        layerValid_ = false;
        labelsValid_ = false;
        // The cached number widths were measured with the old font.
        numberWidths_.clear();
    }
    QWidget::changeEvent(e);
}

void WaveformOverview::resizeEvent(QResizeEvent*)
{
    // A view of the whole recording fits the new width; any other keeps its start and scale,
    // clamped.
    if (whole_) {
        showWhole();
        return;
    }
    view_.width = width();
    view_ = wave::clampView(view_, limits());
    viewChanged();
}

void WaveformOverview::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    panning_ = false;
    pressAt_ = e->position().toPoint();
    // Each drag step pans from the view at the press, by the total distance moved, not step by
    // step.
    pressView_ = view_;
}

void WaveformOverview::mouseMoveEvent(QMouseEvent* e)
{
    if (!pressed_)
        return;
    const int dx = e->position().toPoint().x() - pressAt_.x();
    // Moves shorter than the platform's drag distance leave the press a click.
    if (!panning_ && std::abs(dx) >= QApplication::startDragDistance())
        panning_ = true;
    if (panning_) {
        view_ = wave::panByPixels(pressView_, dx, limits());
        viewChanged();
    }
}

void WaveformOverview::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    // The release that ends a pan selects nothing.
    if (panning_ || !hasRecording())
        return;
    // A cut's number stands for its cut, whichever second lies under it.
    for (const CutLabel& l : ensureLabels()) {
        if (l.box.contains(e->position().toPoint())) {
            emit secondClicked(l.second);
            return;
        }
    }
    // A negative result means no second lies under the pointer.
    const int second = wave::secondAtPixel(view_, e->position().x(), lastListed(doc_));
    if (second >= 0)
        emit secondClicked(second);
}

void WaveformOverview::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !hasRecording())
        return;
    // The press of the double click is no start of a pan, and its release
    // selects nothing more.
    pressed_ = false;
    // The nearest second, not the one under the pointer, because a double click places a Break.
    const int second = wave::nearestSecondAtPixel(view_, e->position().x(), lastListed(doc_));
    if (second >= 0)
        emit secondDoubleClicked(second);
}

void WaveformOverview::wheelEvent(QWheelEvent* e)
{
    if (!hasRecording())
        return;
    const QPoint delta = e->angleDelta();
    // Shift turns the vertical wheel into a pan.
    const bool sideways = delta.x() != 0 || (e->modifiers() & Qt::ShiftModifier);
    if (sideways) {
        const int d = delta.x() != 0 ? delta.x() : delta.y();
        // One notch pans a tenth of the width: 80 px on an 800 px widget.
        view_ = wave::panByPixels(view_, d / 120.0 * width() / 10.0, limits());
    } else {
        // The factor is 1.25 raised to the number of notches: two notches give 1.5625, and turning
        // the other way gives the inverse.
        view_ = wave::zoomAround(view_, e->position().x(), std::pow(kWheelStep, delta.y() / 120.0), limits());
    }
    whole_ = view_.secondsPerPixel >= limits().maxSpp;
    viewChanged();
    e->accept();
}

void WaveformOverview::keyPressEvent(QKeyEvent* e)
{
    const wave::ViewLimits l = limits();
    switch (e->key()) {
    // Home puts the start at the beginning; End puts it at the end, and clampView brings it back
    // within the limits.
    case Qt::Key_Home: view_ = wave::clampView({l.lo, view_.secondsPerPixel, width()}, l); break;
    case Qt::Key_End: view_ = wave::clampView({l.hi, view_.secondsPerPixel, width()}, l); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: view_ = wave::zoomAround(view_, width() / 2.0, kKeyZoom, l); break;
    case Qt::Key_Minus: view_ = wave::zoomAround(view_, width() / 2.0, 1.0 / kKeyZoom, l); break;
    // Left pans as a drag to the right by an eighth of the width would; Right pans the other way.
    case Qt::Key_Left: view_ = wave::panByPixels(view_, width() / 8.0, l); break;
    case Qt::Key_Right: view_ = wave::panByPixels(view_, -width() / 8.0, l); break;
    // Other keys go to QWidget and leave the view unchanged.
    default: QWidget::keyPressEvent(e); return;
    }
    whole_ = view_.secondsPerPixel >= l.maxSpp;
    viewChanged();
}

} // namespace qs::ui
