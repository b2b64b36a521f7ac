/*
 * Shows one cut up close and turns drags, keys and the wheel into signals, without changing the
 * document it reads through doc_. ensureData rebuilds what the view needs only after dataValid_ is
 * cleared: per-lane column peaks, taken from the analysis or computed from samples read by
 * reader_, or just the samples when they are drawn one by one. paintLayer renders that audio, the
 * ruler and the reach into the cached layer_, and paintEvent draws layer_ and then the cut lines,
 * proposal and caption over it. Every view change goes through viewChanged. Nothing draws until
 * showSecond has set second_ to zero or more.
 */
#include "ui/CutEditor.h"

#include "core/document/BreakPoints.h"
#include "core/text/TimeTexts.h"
#include "ui/WaveformPaint.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qs::ui {

namespace {
// limits() turns this into the finest seconds per pixel: at 44100 Hz, 1 / (44100 × 24) ≈ 9.4e-7 s
// a pixel.
constexpr double kMaxPixelsPerSample = 24.0; // the closest zoom
constexpr double kGrabPixels = 5.0;          // how near the cut line a press takes it
// One wheel notch (120 angle units) passes 1.25 to zoomAround, two notches 1.25² = 1.5625.
constexpr double kWheelStep = 1.25;
// Plus uses this factor and Minus its inverse, both around the cut.
constexpr double kKeyZoom = 2.0;
// From this many pixels a sample on, each one gets a dot.
constexpr double kDotPixels = 5.0;
// The loudest sample in view fills this much of a lane; never magnified more
// than kMaxGain (60 dB), so digital silence stays a flat line.
constexpr float kFill = 0.9f;
// With kFill 0.9, any view whose loudest sample is below 0.9 / 1000 = 0.0009 gets exactly this
// gain.
constexpr float kMaxGain = 1000.0f;
} // namespace

// doc_ is a reference, so the Document must outlive the editor.
CutEditor::CutEditor(const Document& doc, QWidget* parent) : QWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("CutEditor"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumHeight(70); // with the overview and the window, within a 768 px screen
    // paintEvent either fills the whole rect or draws layer_ from the top left, so Qt need not
    // clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont small = font();
    small.setPixelSize(10);
    setFont(small);
    setToolTip(tr("Drag the cut line to move the cut, or nudge it with Left, Right: 10 ms; with Shift: 100 ms.\n"
                  "Past 500 ms a break point goes on into the next second, unless that second has a break\n"
                  "point, is second 0 or lies past the end; other cuts stop at 500 ms. P: play around the cut.\n"
                  "Wheel, + and -: zoom down to single samples. Home: the whole 6 s."));
}

// The previous analysis belonged to another recording. second_ = -1 keeps hasRecording false until
// showSecond picks a second, so nothing is drawn from the new file before then.
void CutEditor::setRecording(std::shared_ptr<const RecordingFile> file, const WaveInfo& info, int64_t dataStart)
{
    reader_.open(std::move(file), info, dataStart);
    analysis_.reset();
    framesDone_ = 0;
    second_ = -1;
    dataValid_ = false;
    update();
}

void CutEditor::clearRecording()
{
    reader_.close();
    analysis_.reset();
    framesDone_ = 0;
    second_ = -1;
    dataValid_ = false;
    update();
}

// framesDone tells ensureData how far the analysis may be trusted. A grown analysis should come
// through analysisGrew, which redraws only when the view gains.
void CutEditor::setAnalysis(std::shared_ptr<const Analysis> analysis, int64_t framesDone)
{
    analysis_ = std::move(analysis);
    framesDone_ = framesDone;
    dataValid_ = false;
    update();
}

// framesDone_ is updated in any case, so a later rebuild sees the new count. The redraw happens
// only if the old count stopped short of the view's end. For example, with the view ending at
// frame 500000 and 600000 frames already read, more peaks change nothing shown.
void CutEditor::analysisGrew(int64_t framesDone)
{
    // Only a view past what was read gains from more peaks.
    const int64_t viewEnd = wave::columnFrames(view_, std::max(rate(), 1), view_.width).first;
    const bool gains = framesDone_ < viewEnd;
    framesDone_ = framesDone;
    if (gains) {
        dataValid_ = false;
        update();
    }
}

// Folding changes the lane count, so the columns must be made again.
void CutEditor::setFolded(bool folded)
{
    if (folded == folded_)
        return;
    folded_ = folded;
    dataValid_ = false;
    update();
}

// Also false until a second is chosen, which keeps second_-based lookups away from -1.
bool CutEditor::hasRecording() const { return reader_.isOpen() && second_ >= 0 && rate() > 0; }
int CutEditor::rate() const { return reader_.rate(); }
// Folded, one lane mixes all channels (kAllChannels). Otherwise there is a lane for each channel,
// and at least one even when the reader reports none.
int CutEditor::lanes() const { return folded_ ? 1 : std::max(reader_.channels(), 1); }
QRect CutEditor::waveRect() const { return QRect(0, kRulerHeight, width(), std::max(0, height() - kRulerHeight)); }

// Returns 0 before a rate or second is known. The time comes from wave::cutFrame, so it always
// falls on a frame boundary.
double CutEditor::cutSeconds() const
{
    if (rate() <= 0 || second_ < 0)
        return 0.0;
    return static_cast<double>(wave::cutFrame(second_, offsetOf(doc_, second_), rate())) / rate();
}

double CutEditor::xOfTime(double seconds) const { return wave::pixelAtTime(view_, seconds); }

// lo and hi are the reach around anchor_. The third field is the finest scale
// (kMaxPixelsPerSample), and maxSpp spreads the whole 6 s over the width: 600 px gives 0.01 s a
// pixel. Taking the larger of the two keeps maxSpp at or above the finest scale when the widget is
// very narrow.
wave::ViewLimits CutEditor::limits() const
{
    const double finest = 1.0 / (std::max(rate(), 1) * kMaxPixelsPerSample);
    const double widest = 2 * kReachSeconds / std::max(width(), 1);
    return {anchor_ - kReachSeconds, anchor_ + kReachSeconds, finest, std::max(finest, widest)};
}

void CutEditor::showSecond(int second)
{
    if (second == second_)
        return;
    // The dragged cut went on to a neighbour: the pointer stays on it.
    if (second == movingTo_) {
        second_ = second;
        layerValid_ = false;
        update();
        return;
    }
    second_ = second;
    // A new second re-centres the reach on its cut, then shows all 6 s.
    anchor_ = cutSeconds();
    showWhole();
}

void CutEditor::setEditable(bool editable, const QString& reason)
{
    if (editable == editable_ && reason == reason_)
        return;
    editable_ = editable;
    reason_ = reason;
    // Losing editability in the middle of a drag ends it; a pan in progress goes on.
    if (!editable_ && press_ == Press::Cut)
        press_ = Press::None;
    update();
}

void CutEditor::documentChanged() { update(); }

void CutEditor::setProposal(std::vector<double> seconds)
{
    proposal_ = std::move(seconds);
    update();
}

// The scan covers the whole seconds from one before the view's start to one after its end, clamped
// to 0 and lastListed. Because an offset moves a cut by up to 500 ms, this catches cuts whose
// second lies just outside the view. Some returned times may still fall outside the widget.
std::vector<double> CutEditor::otherCuts() const
{
    std::vector<double> cuts;
    if (!hasRecording())
        return cuts;
    const int first = std::max(static_cast<int>(std::floor(view_.startSeconds)) - 1, 0);
    const int last = std::min(static_cast<int>(std::ceil(wave::timeAtPixel(view_, view_.width))) + 1, lastListed(doc_));
    for (int s = first; s <= last; ++s)
        if (s != second_ && hasBreakAt(doc_, s))
            cuts.push_back(static_cast<double>(wave::cutFrame(s, offsetOf(doc_, s), rate())) / rate());
    return cuts;
}

QString CutEditor::caption() const
{
    const int offset = offsetOf(doc_, second_);
    // A positive offset gets a "+"; a negative one already carries its "-", and 0 shows as "0".
    const QString offsetText = (offset > 0 ? QStringLiteral("+") : QString()) + QString::number(offset);
    const QString second = QString::fromStdString(timeText(second_));
    // Second 0 starts the first track: a cut only when its offset moves it.
    if (hasBreakAt(doc_, second_) || (second_ == 0 && offset > 0))
        return tr("Cut on %1, offset %2 ms").arg(second, offsetText);
    return tr("%1, no break point, offset %2 ms").arg(second, offsetText);
}

// The widest scale starting at lo spans exactly the 6 s of reach across the width.
void CutEditor::showWhole()
{
    const wave::ViewLimits l = limits();
    view_ = wave::clampView({l.lo, l.maxSpp, width()}, l);
    viewChanged();
}

// The width always comes from the widget, whatever the caller passed, and the view is clamped to
// the current limits.
void CutEditor::setView(const wave::TimeView& view)
{
    wave::TimeView v = view;
    v.width = width();
    view_ = wave::clampView(v, limits());
    viewChanged();
}

void CutEditor::zoomToSamples(double pixelsPerSample)
{
    if (rate() <= 0)
        return;
    const double x = xOfTime(cutSeconds());
    // The factor by which the seconds per pixel must shrink. At 0.01 s a pixel and 44100 Hz there
    // are 441 samples a pixel, and for 12 pixels a sample the factor is 441 × 12 = 5292.
    const double factor = view_.secondsPerPixel * rate() * pixelsPerSample;
    view_ = wave::zoomAround(view_, x, factor, limits());
    viewChanged();
}

// Fewer than one frame a pixel, as when zoomed in beyond one sample a column.
bool CutEditor::drawsSamples() const { return view_.secondsPerPixel * std::max(rate(), 1) < 1.0; }

void CutEditor::viewChanged()
{
    dataValid_ = false;
    update();
}

// Returns false and does nothing while the data is valid. Otherwise it clears everything, resets
// the gain and fills exactly one source. The analysis peaks are used when the scale is coarse
// enough for them and the pass has read up to the view's end, or to the analysis' own end if that
// comes first. Any other view reads samples from the file.
bool CutEditor::ensureData()
{
    if (dataValid_)
        return false;
    dataValid_ = true;
    columns_.clear();
    samples_.clear();
    loudness_.clear();
    gain_ = 1.0f;
    if (!hasRecording() || view_.width <= 0)
        return true;
    const int n = lanes();
    const double framesPerColumn = view_.secondsPerPixel * rate();
    const int64_t viewFirst = wave::columnFrames(view_, rate(), 0).first;
    const int64_t viewEnd = wave::columnFrames(view_, rate(), view_.width).first;
    columns_.resize(static_cast<size_t>(n));
    // The fine peaks where they are read and coarse enough; the samples else.
    if (analysis_ && wave::peakSourceFor(framesPerColumn) != wave::PeakSource::Samples &&
        (framesDone_ >= std::min(viewEnd, analysis_->frames))) {
        for (int lane = 0; lane < n; ++lane)
            wave::columnPeaks(*analysis_, view_, folded_ ? wave::kAllChannels : lane, columns_[static_cast<size_t>(lane)]);
        // loudness_ is filled only on this path; the sample paths leave it empty.
        wave::columnLoudness(*analysis_, view_, loudness_);
        fitGain();
        return true;
    }
    // One frame more either side, so the lines run on to the edges.
    samplesFirst_ = std::max<int64_t>(0, viewFirst - 1);
    // The end is clamped to the file's length, and the count is never negative, so a view past the
    // end reads nothing.
    const int64_t end = std::min(reader_.frames(), viewEnd + 2);
    reader_.read(samplesFirst_, std::max<int64_t>(0, end - samplesFirst_), samples_);
    // columns_ is emptied, so fitGain and paintLayer both take the one-sample-at-a-time path on
    // samples_.
    if (drawsSamples()) {
        columns_.clear();
        fitGain();
        return true;
    }
    // Whole frames in samples_, since they are interleaved by channel.
    const auto count = static_cast<int64_t>(samples_.size()) / std::max(reader_.channels(), 1);
    for (int lane = 0; lane < n; ++lane)
        wave::columnPeaksFromSamples(samples_.data(), samplesFirst_, count, reader_.channels(), rate(), view_,
                                     folded_ ? wave::kAllChannels : lane, columns_[static_cast<size_t>(lane)]);
    fitGain();
    return true;
}

void CutEditor::fitGain()
{
    float peak = 0.0f;
    for (const auto& lane : columns_)
        for (const wave::PeakRange& r : lane)
            if (!r.empty())
                peak = std::max({peak, std::abs(r.min), std::abs(r.max)});
    if (columns_.empty())
        for (const float v : samples_)
            peak = std::max(peak, std::abs(v));
    gain_ = peak > 0 ? std::clamp(kFill / peak, 1.0f, kMaxGain) : 1.0f;
}

// Both getters rebuild stale data first, so callers see what the next paint would draw. A rebuild
// also invalidates the layer.
float CutEditor::gain()
{
    if (ensureData())
        layerValid_ = false;
    return gain_;
}

wave::PeakRange CutEditor::drawnPeak(int lane, int x)
{
    if (ensureData())
        layerValid_ = false;
    return peakAt(columns_, lane, x);
}

void CutEditor::paintLayer()
{
    // layerNeedsDrawing decides from layer_, layerValid_, the size and the device pixel ratio. A
    // layer still valid for them is reused untouched.
    if (!layerNeedsDrawing(layer_, layerValid_, size(), devicePixelRatioF()))
        return;
    const QPalette& pal = palette();
    layer_.fill(pal.color(QPalette::Base));
    const QRect area = waveRect();
    QPainter p(&layer_);
    p.setFont(font());

    // Where the cut may go: its second, 500 ms either way.
    QColor reach = pal.color(QPalette::Highlight);
    reach.setAlpha(22);
    // The reach runs from kMinOffsetMs to kMaxOffsetMs around the whole second, clipped to the
    // widget's width.
    const int ra = static_cast<int>(std::floor(xOfTime(second_ + kMinOffsetMs / 1000.0)));
    const int rb = static_cast<int>(std::ceil(xOfTime(second_ + kMaxOffsetMs / 1000.0)));
    p.fillRect(QRect(QPoint(std::max(ra, 0), area.top()), QPoint(std::min(rb, width()), area.bottom())), reach);
    // Before the first frame and after the last there is no audio.
    const QBrush none(pal.color(QPalette::Mid), Qt::BDiagPattern);
    // Hatching is drawn left of time 0 and right of the file's last frame, wherever they fall in
    // view.
    const int startX = static_cast<int>(std::ceil(xOfTime(0.0)));
    if (startX > 0)
        p.fillRect(QRect(0, area.top(), startX, area.height()), none);
    const int endX = static_cast<int>(std::floor(xOfTime(static_cast<double>(reader_.frames()) / rate())));
    if (endX < width())
        p.fillRect(QRect(std::max(endX, 0), area.top(), width() - std::max(endX, 0), area.height()), none);

    drawRuler(p, QRect(0, 0, width(), kRulerHeight), view_, pal, static_cast<double>(reader_.frames()) / rate());

    // The whole second the offset counts from.
    p.setPen(QPen(pal.color(QPalette::Mid), 1, Qt::DashLine));
    const int secondX = static_cast<int>(std::floor(xOfTime(second_)));
    p.drawLine(secondX, area.top(), secondX, area.bottom());

    const int n = lanes();
    const QColor waveColour = pal.color(QPalette::Highlight);
    if (!columns_.empty()) {
        // The painter is ended before rasterColumns and rasterLoudness work on layer_ itself, so
        // the two do not write to the image at once.
        p.end();
        for (int lane = 0; lane < n; ++lane) {
            const QRect at = laneRect(area, lane, n);
            rasterColumns(layer_, at, columns_[static_cast<size_t>(lane)], waveColour, pal.color(QPalette::Mid), gain_);
            rasterLoudness(layer_, at, loudness_, waveColour.darker(190), 0.7f);
        }
        return;
    }
    // Each sample a point, joined by lines; folded, the channels share a lane.
    const int ch = std::max(reader_.channels(), 1);
    const auto frames = static_cast<int64_t>(samples_.size()) / ch;
    const double pixelsPerSample = 1.0 / (view_.secondsPerPixel * rate());
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int c = 0; c < ch; ++c) {
        const QRect lane = laneRect(area, folded_ ? 0 : c, n);
        if (!folded_ || c == 0) {
            p.setPen(pal.color(QPalette::Mid));
            const int mid = sampleY(lane, 0.0f);
            p.drawLine(lane.left(), mid, lane.right(), mid);
        }
        std::vector<QPointF> points;
        points.reserve(static_cast<size_t>(frames));
        // Each frame becomes a point: x from its time, y from its channel's sample scaled by
        // gain_.
        for (int64_t i = 0; i < frames; ++i)
            points.emplace_back(xOfTime(static_cast<double>(samplesFirst_ + i) / rate()),
                                sampleY(lane, samples_[static_cast<size_t>(i * ch + c)], gain_));
        p.setPen(QPen(waveColour, 1.2));
        p.drawPolyline(points.data(), static_cast<int>(points.size()));
        // Dots are drawn only at 5 pixels a sample or more, where they stay apart.
        if (pixelsPerSample >= kDotPixels) {
            p.setBrush(waveColour);
            for (const QPointF& at : points)
                p.drawEllipse(at, 2.2, 2.2);
            p.setBrush(Qt::NoBrush);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void CutEditor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    // Without a recording and a chosen second there is only the placeholder text; no data is made.
    if (!hasRecording()) {
        p.fillRect(rect(), pal.color(QPalette::Base));
        p.setPen(pal.color(QPalette::PlaceholderText));
        p.drawText(rect(), Qt::AlignCenter, tr("The selected second's cut shows here"));
        return;
    }
    // The audio changes with the view; the cut line moves over it.
    if (ensureData())
        layerValid_ = false;
    paintLayer();
    p.drawImage(0, 0, layer_);
    const QRect area = waveRect();

    // The other cuts in view, thinner; the proposal dashed.
    const QColor cutColour = pal.color(QPalette::LinkVisited);
    p.setPen(QPen(cutColour, 1));
    // These lines are not checked against the width; the painter clips any outside the widget.
    for (const double t : otherCuts()) {
        const int ox = static_cast<int>(std::lround(xOfTime(t)));
        p.drawLine(ox, area.top(), ox, area.bottom());
    }
    p.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DashLine));
    for (const double t : proposal_) {
        const double px = xOfTime(t);
        if (px >= 0 && px < width())
            p.drawLine(static_cast<int>(std::lround(px)), area.top(), static_cast<int>(std::lround(px)), area.bottom());
    }

    // The selected second's cut point, on its frame.
    const double cx = xOfTime(cutSeconds());
    const int x = static_cast<int>(std::lround(cx));
    // The line is drawn thicker while it is being dragged.
    p.setPen(QPen(cutColour, press_ == Press::Cut ? 3 : 2));
    p.drawLine(x, area.top(), x, area.bottom());
    const QPoint handle[] = {{x - 6, area.top()}, {x + 6, area.top()}, {x, area.top() + 8}};
    p.setBrush(cutColour);
    p.drawPolygon(handle, 3);
    p.setBrush(Qt::NoBrush);

    QString caption = this->caption();
    // The gain is named only above 1.05. From 10 up it is rounded to a whole number, below 10 it
    // gets one decimal: 90 shows as ×90 and 1.8 as ×1.8.
    if (gain_ > 1.05f)
        caption += tr(", shown \u00d7%1").arg(gain_ >= 10 ? QString::number(std::lround(gain_)) : QString::number(gain_, 'f', 1));
    if (!editable_ && !reason_.isEmpty())
        caption += QStringLiteral(" \u2014 ") + reason_;
    const QFontMetrics metrics(font());
    const QRect text = metrics.boundingRect(caption).adjusted(-4, -1, 4, 1);
    // The caption box sits at the top right of the wave area, 2 px in from the edges.
    const QRect at(width() - text.width() - 2, area.top() + 2, text.width(), text.height());
    p.fillRect(at, pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Text));
    p.drawText(at, Qt::AlignCenter, caption);

    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CutEditor::changeEvent(QEvent* e)
{
    // The layer keeps the colours and font it was drawn with, so a change of either forces a
    // redraw.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::FontChange)
        layerValid_ = false;
    QWidget::changeEvent(e);
}

// The visible span is kept across the new width: 6 s over 600 px at 0.01 s a pixel becomes 0.005 s
// a pixel at 1200 px. clampView then applies limits(), whose widest scale follows the new width.
void CutEditor::resizeEvent(QResizeEvent*)
{
    // The same stretch of time, across the new width.
    const double seconds = wave::visibleSeconds(view_);
    view_.width = width();
    if (width() > 0 && seconds > 0)
        view_.secondsPerPixel = seconds / width();
    view_ = wave::clampView(view_, limits());
    viewChanged();
}

bool CutEditor::nearCut(double x) const
{
    return hasRecording() && std::abs(x - xOfTime(cutSeconds())) <= kGrabPixels;
}

// Any press takes focus, so the keys work afterwards. A left press within kGrabPixels of the cut
// starts a drag when editable; any other left press starts a pan. The drag remembers the starting
// offset and second, the pan the starting view.
void CutEditor::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton || !hasRecording())
        return;
    pressX_ = e->position().x();
    if (editable_ && nearCut(pressX_)) {
        press_ = Press::Cut;
        pressOffset_ = offsetOf(doc_, second_);
        pressSecond_ = second_;
        update();
    } else {
        press_ = Press::Pan;
        pressView_ = view_;
    }
}

void CutEditor::mouseMoveEvent(QMouseEvent* e)
{
    const double x = e->position().x();
    switch (press_) {
    case Press::Cut: {
        // Only a break point moves on to a neighbour, and only to a free one.
        const bool isBreak = hasBreakAt(doc_, pressSecond_);
        // A free neighbour is a listed second other than 0 that has no break point.
        const auto free = [this](int s) { return s > 0 && isListed(doc_, s) && !hasBreakAt(doc_, s); };
        // The pointer's travel since the press, in pixels, is turned into a second and offset by
        // wave::cutAfterDrag at the current scale.
        const wave::DraggedCut to = wave::cutAfterDrag(pressSecond_, pressOffset_, x - pressX_, view_.secondsPerPixel,
                                                       isBreak && free(pressSecond_ - 1), isBreak && free(pressSecond_ + 1));
        if (to.second == pressSecond_) {
            // Nothing is emitted while the offset stays the same, so small moves within one
            // millisecond send no signals.
            if (to.offsetMs != offsetOf(doc_, second_))
                emit offsetDragged(to.offsetMs);
            break;
        }
        // movingTo_ is set only for the length of the emit, so a showSecond(to.second) made by a
        // slot in that time keeps the view in place.
        movingTo_ = to.second;
        emit breakDragged(pressSecond_, to.second, to.offsetMs);
        movingTo_ = -1;
        // Moved: the drag goes on from the new second, the pointer where it is.
        if (second_ == to.second && hasBreakAt(doc_, to.second)) {
            pressSecond_ = to.second;
            pressOffset_ = offsetOf(doc_, to.second);
            pressX_ = xOfTime(cutSeconds());
        }
        break;
    }
    case Press::Pan:
        // The pan is always relative to the view at the press, so repeated moves do not add up.
        view_ = wave::panByPixels(pressView_, x - pressX_, limits());
        viewChanged();
        break;
    // Hovering shows the resize cursor only where a press would take the cut.
    case Press::None: setCursor(editable_ && nearCut(x) ? Qt::SizeHorCursor : Qt::ArrowCursor); break;
    }
}

void CutEditor::nudge(int deltaMs)
{
    // The drag's rule, a millisecond a pixel: a break point nudged past its
    // reach goes on to a free neighbour, as if dragged there.
    const bool isBreak = hasBreakAt(doc_, second_);
    const auto free = [this](int s) { return s > 0 && isListed(doc_, s) && !hasBreakAt(doc_, s); };
    // A seconds-per-pixel of 0.001 makes deltaMs count as pixels of 1 ms each. For example, +100
    // from an offset of 450 passes 500 and may carry a break point into the next free second.
    const wave::DraggedCut to = wave::cutAfterDrag(second_, offsetOf(doc_, second_), deltaMs, 0.001,
                                                   isBreak && free(second_ - 1), isBreak && free(second_ + 1));
    if (to.second == second_) {
        // Within the same second the change is reported as a delta through nudged, not as a new
        // offset.
        emit nudged(deltaMs);
        return;
    }
    movingTo_ = to.second;
    emit breakDragged(second_, to.second, to.offsetMs);
    movingTo_ = -1;
}

void CutEditor::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Releasing the left button ends whichever press was active.
    press_ = Press::None;
    update();
}

void CutEditor::wheelEvent(QWheelEvent* e)
{
    if (!hasRecording())
        return;
    const QPoint delta = e->angleDelta();
    // A horizontal delta, or Shift with the vertical wheel, pans by a tenth of the width a notch:
    // 60 px at 600 px wide. Otherwise the view zooms around the pointer.
    if (delta.x() != 0 || (e->modifiers() & Qt::ShiftModifier)) {
        const int d = delta.x() != 0 ? delta.x() : delta.y();
        view_ = wave::panByPixels(view_, d / 120.0 * width() / 10.0, limits());
    } else {
        view_ = wave::zoomAround(view_, e->position().x(), std::pow(kWheelStep, delta.y() / 120.0), limits());
    }
    viewChanged();
    e->accept();
}

void CutEditor::keyPressEvent(QKeyEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and Right are taken even when the editor is not editable, but then they do nothing.
        if (editable_)
            nudge((e->key() == Qt::Key_Left ? -1 : 1) * (shift ? 100 : 10));
        return;
    case Qt::Key_P:
        emit playAroundRequested();
        return;
    case Qt::Key_Plus:
    // Equal zooms in too, since it is the unshifted key under "+" on common layouts.
    case Qt::Key_Equal:
        view_ = wave::zoomAround(view_, xOfTime(cutSeconds()), kKeyZoom, limits());
        viewChanged();
        return;
    case Qt::Key_Minus:
        view_ = wave::zoomAround(view_, xOfTime(cutSeconds()), 1.0 / kKeyZoom, limits());
        viewChanged();
        return;
    case Qt::Key_Home: showWhole(); return;
    default: QWidget::keyPressEvent(e);
    }
}

} // namespace qs::ui
