/*
 * Draws the time ruler and writes the waveform views' cached layers straight into ARGB32
 * premultiplied pixels: peak columns, loudness bands over them, and full-height shaded bands. Each
 * raster maps logical columns and rows to device pixels through the image's device pixel ratio
 * with deviceSpan. Pixels holds the line pointers, taken once, and Mixer caches the blend of a
 * shade over the last colour it saw. drawColumnLines merges touching vertical lines into
 * rectangles, and falls back to painter lines where the image's edge cuts them. layerNeedsDrawing
 * and peakAt serve the views' caches.
 */
#include "ui/WaveformPaint.h"

#include "core/text/TimeTexts.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace qs::ui {

QString rulerText(double seconds, double step)
{
    // The 1e-9 keeps a tick that arithmetic left at 2.9999999999 from flooring to 2; its fraction
    // then goes negative and is clamped to 0.
    const double whole = std::floor(seconds + 1e-9);
    QString text = QString::fromStdString(timeText(static_cast<int32_t>(whole)));
    if (step >= 1.0)
        return text;
    // The digits follow the step: a step of 0.5 gives one digit, 0.05 gives two, and anything
    // finer gives three.
    const int digits = step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
    const double fraction = std::max(0.0, seconds - whole);
    // The rounded fraction is capped at 10^digits - 1, so 0.96 at one digit reads ".9" rather than
    // ".10" beside an unchanged whole second.
    const int scaled = std::min(static_cast<int>(std::lround(fraction * std::pow(10.0, digits))),
                                static_cast<int>(std::pow(10.0, digits)) - 1);
    return text + QStringLiteral(".%1").arg(scaled, digits, 10, QLatin1Char('0'));
}

void drawRuler(QPainter& p, const QRect& at, const wave::TimeView& view, const QPalette& palette, double end)
{
    p.fillRect(at, palette.color(QPalette::AlternateBase));
    // Past the recording's end the strip is repainted in the window colour, from the column after
    // ceil(endX).
    const double endX = wave::pixelAtTime(view, end);
    if (endX < at.width())
        p.fillRect(QRect(at.left() + std::max(0, static_cast<int>(std::ceil(endX))) + 1, at.top(), at.width(), at.height()),
                   palette.color(QPalette::Window));
    p.setPen(palette.color(QPalette::Mid));
    p.drawLine(at.bottomLeft(), at.bottomRight());
    const QFontMetrics metrics(p.font());
    // Labels are spaced at least the width of the widest label plus 12 px, so neighbouring labels
    // cannot overlap.
    const double minPixels = metrics.horizontalAdvance(QStringLiteral("00:00:00.000")) + 12;
    const double step = wave::tickStep(view.secondsPerPixel, minPixels);
    // The copy takes the strip's width, so rulerTicks covers exactly the strip's columns.
    wave::TimeView across = view;
    across.width = at.width();
    // Minor ticks, then the labelled ones over them.
    for (const double t : wave::rulerTicks(across, step / 5, end)) {
        const int x = at.left() + static_cast<int>(std::floor(wave::pixelAtTime(view, t)));
        p.drawLine(x, at.bottom() - 3, x, at.bottom());
    }
    p.setPen(palette.color(QPalette::Text));
    for (const double t : wave::rulerTicks(across, step, end)) {
        const int x = at.left() + static_cast<int>(std::floor(wave::pixelAtTime(view, t)));
        p.drawLine(x, at.top() + 2, x, at.bottom());
        // Ticks before time 0 are drawn but left unlabelled.
        if (t >= 0)
            p.drawText(QRect(x + 3, at.top(), static_cast<int>(minPixels), at.height() - 1),
                       Qt::AlignLeft | Qt::AlignVCenter, rulerText(t, step));
    }
}

QRect laneRect(const QRect& area, int lane, int lanes)
{
    // Fewer than one lane counts as one, which avoids a division by zero. The integer division
    // shares the remainder: a height of 100 over 3 lanes gives rows 0–33, 33–66 and 66–100, with
    // no gaps.
    lanes = std::max(lanes, 1);
    const int top = area.top() + area.height() * lane / lanes;
    const int bottom = area.top() + area.height() * (lane + 1) / lanes;
    return QRect(area.left(), top, area.width(), bottom - top);
}

int sampleY(const QRect& lane, float value, float gain)
{
    // The scaled value is held to full scale, and the amplitude leaves a pixel's margin. At height
    // 21, mid is top+10 and the amplitude is 9, so +1 lands on top+1 and -1 on top+19.
    const double v = std::clamp(static_cast<double>(value) * gain, -1.0, 1.0);
    const double mid = lane.top() + (lane.height() - 1) / 2.0;
    const double amplitude = (lane.height() - 3) / 2.0;
    return static_cast<int>(std::lround(mid - v * amplitude));
}

namespace {

// Device pixel rows or columns [from, to) of logical ones [a, b).
struct DeviceSpan {
    int from, to;
};
DeviceSpan deviceSpan(int a, int b, qreal ratio, int limit)
{
    // Both ends are floored and to is never below from. At least one device pixel is kept whenever
    // from lies inside the limit.
    const int from = std::clamp(static_cast<int>(std::floor(a * ratio)), 0, limit);
    const int to = std::clamp(static_cast<int>(std::floor(b * ratio)), from, limit);
    return {from, std::max(to, std::min(from + 1, limit))};
}

// The image's pixels, taken once per raster: every scanLine() call asks
// whether the image must be detached, which over a tall lane costs more than
// the filling.
struct Pixels {
    uchar* bits;
    qsizetype stride;
    explicit Pixels(QImage& image) : bits(image.bits()), stride(image.bytesPerLine()) {}
    // No bounds check: y must be a row of the image.
    QRgb* line(int y) const { return reinterpret_cast<QRgb*>(bits + stride * y); }
};

void fillDevice(const Pixels& pixels, DeviceSpan cols, DeviceSpan rows, QRgb colour)
{
    // A single device column is written one pixel a row instead of through std::fill.
    if (cols.to - cols.from == 1) {
        for (int y = rows.from; y < rows.to; ++y)
            pixels.line(y)[cols.from] = colour;
        return;
    }
    for (int y = rows.from; y < rows.to; ++y) {
        QRgb* line = pixels.line(y);
        std::fill(line + cols.from, line + cols.to, colour);
    }
}

} // namespace

void rasterColumns(QImage& image, const QRect& lane, const std::vector<wave::PeakRange>& columns, const QColor& wave,
                   const QColor& centre, float gain)
{
    // Other formats or an empty lane draw nothing, since pixels are written as premultiplied ARGB
    // words.
    if (image.format() != QImage::Format_ARGB32_Premultiplied || lane.isEmpty())
        return;
    const qreal ratio = image.devicePixelRatio();
    const QRgb waveRgb = qPremultiply(wave.rgba());
    const QRgb centreRgb = qPremultiply(centre.rgba());
    // The centre line goes down first, so the peak columns overwrite it where they cross.
    const int mid = sampleY(lane, 0.0f);
    const Pixels pixels(image);
    fillDevice(pixels, deviceSpan(lane.left(), lane.right() + 1, ratio, image.width()),
               deviceSpan(mid, mid + 1, ratio, image.height()), centreRgb);
    // Columns past the lane's width are ignored, and lane columns without data are left as they
    // are.
    const int n = std::min(static_cast<int>(columns.size()), lane.width());
    for (int x = 0; x < n; ++x) {
        const wave::PeakRange& r = columns[static_cast<size_t>(x)];
        if (r.empty())
            continue;
        const int top = sampleY(lane, r.max, gain);
        // Screen y grows downward, so max is the top. Clamping bottom to at least top fills one
        // row even for a range that collapses.
        const int bottom = std::max(sampleY(lane, r.min, gain), top);
        fillDevice(pixels, deviceSpan(lane.left() + x, lane.left() + x + 1, ratio, image.width()),
                   deviceSpan(top, bottom + 1, ratio, image.height()), waveRgb);
    }
}

namespace {

// shade laid over a pixel at alpha a. A column holds few colours (the
// background, the wave, the centre line): each is mixed once.
class Mixer {
public:
    Mixer(const QColor& shade, float a) : red_(shade.red()), green_(shade.green()), blue_(shade.blue()), a_(a) {}
    QRgb operator()(QRgb under)
    {
        // A blend is recomputed only when the input colour changes. A run of background, wave or
        // centre pixels then costs one mix, and the under pixel's alpha is kept.
        if (!mixed_ || under != lastUnder_) {
            lastUnder_ = under;
            lastMixed_ = qRgba(mix(qRed(under), red_), mix(qGreen(under), green_), mix(qBlue(under), blue_),
                               qAlpha(under));
            mixed_ = true;
        }
        return lastMixed_;
    }

private:
    // This is a linear interpolation: under 0, over 200 at a = 0.25 gives 50.
    int mix(int under, int over) const { return static_cast<int>(std::lround(under + (over - under) * a_)); }
    int red_, green_, blue_;
    float a_;
    QRgb lastUnder_ = 0, lastMixed_ = 0;
    bool mixed_ = false;
};

// shade laid over the device pixels of cols x rows at alpha a.
void blendDevice(const Pixels& pixels, DeviceSpan cols, DeviceSpan rows, const QColor& shade, float a)
{
    Mixer mix(shade, a);
    for (int y = rows.from; y < rows.to; ++y) {
        QRgb* line = pixels.line(y);
        for (int c = cols.from; c < cols.to; ++c)
            line[c] = mix(line[c]);
    }
}

} // namespace

void rasterLoudness(QImage& image, const QRect& lane, const std::vector<float>& loudness, const QColor& shade,
                    float alpha)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied || lane.isEmpty())
        return;
    const qreal ratio = image.devicePixelRatio();
    const Pixels pixels(image);
    const int n = std::min(static_cast<int>(loudness.size()), lane.width());
    for (int x = 0; x < n; ++x) {
        const float db = loudness[static_cast<size_t>(x)];
        // kNoLoudness is a sentinel, so it is compared exactly.
        if (db == wave::kNoLoudness)
            continue;
        // The band runs from the y of +fill to that of -fill, symmetric about the centre line.
        const float fill = wave::loudnessFill(db);
        const int top = sampleY(lane, fill);
        const int bottom = std::max(sampleY(lane, -fill), top);
        blendDevice(pixels, deviceSpan(lane.left() + x, lane.left() + x + 1, ratio, image.width()),
                    deviceSpan(top, bottom + 1, ratio, image.height()), shade, alpha);
    }
}

void rasterBands(QImage& image, const QRect& area, const std::vector<float>& cover, const QColor& shade, float maxAlpha)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied || area.isEmpty())
        return;
    const qreal ratio = image.devicePixelRatio();
    const DeviceSpan rows = deviceSpan(area.top(), area.bottom() + 1, ratio, image.height());
    const DeviceSpan cols = deviceSpan(area.left(), area.right() + 1, ratio, image.width());
    const int n = std::min(static_cast<int>(cover.size()), area.width());
    // If no device rows remain, nothing is mixed or copied.
    if (rows.to <= rows.from)
        return;
    const Pixels pixels(image);
    // The top row mixed, then copied down the area.
    QRgb* top = pixels.line(rows.from);
    for (int x = 0; x < n; ++x) {
        // The alpha is cover times maxAlpha, clamped: a cover of 0.5 at maxAlpha 0.4 gives 0.2.
        // Cover of zero or below leaves the column untouched.
        const float a = std::clamp(cover[static_cast<size_t>(x)] * maxAlpha, 0.0f, 1.0f);
        if (a <= 0)
            continue;
        // Each column gets its own Mixer because its alpha differs.
        Mixer mix(shade, a);
        const DeviceSpan at = deviceSpan(area.left() + x, area.left() + x + 1, ratio, image.width());
        for (int c = at.from; c < at.to; ++c)
            top[c] = mix(top[c]);
    }
    // The whole column span is copied, unshaded columns included. This holds only because each
    // column of the area is one colour down its height.
    for (int y = rows.from + 1; y < rows.to; ++y)
        std::copy(top + cols.from, top + cols.to, pixels.line(y) + cols.from);
}

void drawColumnLines(QPainter& p, const std::vector<int>& columns, int top, int bottom, const QColor& colour)
{
    // Without a QImage under the painter, nothing is drawn.
    if (columns.empty() || p.device() == nullptr || p.device()->devType() != QInternal::Image)
        return;
    QImage& image = *static_cast<QImage*>(p.device());
    const qreal ratio = image.devicePixelRatio();
    // The device pixels of a line at logical x (or row y): at ratio 1 the
    // painter's cosmetic stroke takes column x itself; scaled, the 1 px pen
    // is stroked as [x - 0.5, x + 0.5] and filled where pixel centres lie,
    // a centre on the far edge in.
    const auto first = [ratio](int at) {
        // At ratio 2, x = 10 gives device columns 19 and 20; at ratio 1.5 it gives 14 and 15.
        return ratio == 1.0 ? at : static_cast<int>(std::floor((at - 0.5) * ratio - 0.5)) + 1;
    };
    const auto end = [ratio](int at) {
        return ratio == 1.0 ? at + 1 : static_cast<int>(std::floor((at + 0.5) * ratio - 0.5)) + 1;
    };
    const int y0 = first(top);
    const int y1 = end(bottom);
    const int width = image.width();
    // If the line's rows fall outside the image, every line is stroked through the painter
    // instead.
    if (y0 < 0 || y1 > image.height() || y1 <= y0) {
        p.setPen(colour);
        for (const int x : columns)
            p.drawLine(x, top, x, bottom);
        return;
    }
    // A painter on the same pixels at ratio 1, so each run is one rectangle
    // in device pixels and the colour is laid down as the painter lays it.
    QImage device(image.bits(), width, image.height(), image.bytesPerLine(), image.format());
    QPainter d(&device);
    // A run is a range of device columns. A line whose first column lies past the run's end starts
    // a new run; touching or overlapping lines extend it. This relies on columns ascending.
    int runFrom = 0, runTo = 0; // empty
    const auto flush = [&] {
        if (runTo > runFrom)
            d.fillRect(QRect(runFrom, y0, runTo - runFrom, y1 - y0), colour);
    };
    // The pen is set before the loop, so the fallback strokes use it and p is left at colour
    // either way.
    p.setPen(colour);
    for (const int x : columns) {
        const int from = first(x);
        const int to = end(x);
        // Lines wholly off the image are skipped.
        if (to <= 0 || from >= width)
            continue;
        if (from < 0 || to > width) {
            // Cut by the image's edge: the painter clips a stroke with
            // rounding of its own.
            p.drawLine(x, top, x, bottom);
            continue;
        }
        if (from > runTo) {
            flush();
            runFrom = from;
        }
        runTo = std::max(runTo, to);
    }
    flush();
}

bool layerNeedsDrawing(QImage& layer, bool& valid, const QSize& size, qreal ratio)
{
    const QSize pixels = size * ratio;
    // The pixel size is size times ratio. A new image is made only when that size changed; its
    // contents are then undefined, so the caller must redraw it whole.
    if (valid && layer.size() == pixels)
        return false;
    valid = true;
    if (layer.size() != pixels)
        layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    return true;
}

wave::PeakRange peakAt(const std::vector<std::vector<wave::PeakRange>>& columns, int lane, int x)
{
    // A lane or column out of range yields a default, empty range instead of an out-of-bounds
    // read.
    if (lane < 0 || lane >= static_cast<int>(columns.size()) || x < 0 ||
        x >= static_cast<int>(columns[static_cast<size_t>(lane)].size()))
        return {};
    return columns[static_cast<size_t>(lane)][static_cast<size_t>(x)];
}

} // namespace qs::ui
