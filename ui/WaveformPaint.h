#pragma once
// Drawing shared by the overview and the cut editor: the time ruler and the
// min/max columns of the channel lanes.

#include "core/analysis/WaveformMapping.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <limits>
#include <vector>

class QPainter;
class QPalette;

namespace qs::ui {

// The height of the ruler strip along the top of each view.
inline constexpr int kRulerHeight = 16;

// "HH:MM:SS", with ".t", ".hh" or ".mmm" when step is under a second.
QString rulerText(double seconds, double step);

// Labelled ticks every tickStep seconds, minor ones between, on the strip at,
// up to end (the recording's); past it the strip is left bare.
void drawRuler(QPainter& p, const QRect& at, const wave::TimeView& view, const QPalette& palette,
               double end = std::numeric_limits<double>::infinity());

// The lane of channel lane of lanes in area.
QRect laneRect(const QRect& area, int lane, int lanes);
// The y of a sample value (full scale -1..1) times gain, held within the lane.
int sampleY(const QRect& lane, float value, float gain = 1.0f);

// One vertical line a column from the lane's y of max to that of min, at
// least one pixel; empty columns are left out. The lane's centre line first.
// Written straight into an image's pixels (ARGB32, premultiplied, its device
// pixel ratio honoured) for the views' cached layers: through a painter, each
// of a thousand tall lines is a batch of spans the raster engine may hand to
// its thread pool, and the hand-over costs more than the drawing.
void rasterColumns(QImage& image, const QRect& lane, const std::vector<wave::PeakRange>& columns, const QColor& wave,
                   const QColor& centre, float gain = 1.0f);
// The loudness of each column (see wave::loudnessFill) as a band about the
// lane's centre line, shade laid over the image's own colour at alpha: over
// the peaks, so the quiet stretches of a recording whose clicks fill every
// column's peak still read. Columns of kNoLoudness are left out.
void rasterLoudness(QImage& image, const QRect& lane, const std::vector<float>& loudness, const QColor& shade,
                    float alpha);
// A band over the full height of area in each column x whose cover[x] > 0,
// shade laid over the image's own colour at maxAlpha x cover. The area is of
// one colour down each column (just filled): its top row is mixed and copied
// down.
void rasterBands(QImage& image, const QRect& area, const std::vector<float>& cover, const QColor& shade, float maxAlpha);

// The vertical lines p draws with QPen(colour) from (x, top) to (x, bottom)
// for each x of columns (ascending, each once), p painting on a QImage. Lines
// whose pixels touch are filled as one rectangle: a long recording's
// thousands of cuts crowd every column of an overview, and a painter's line
// costs a span a pixel row. Leaves p's pen at colour.
void drawColumnLines(QPainter& p, const std::vector<int>& columns, int top, int bottom, const QColor& colour);

// A view's cached layer at its widget's size in device pixels: false when the
// layer is valid and already that size (nothing to draw); otherwise the layer
// is (re)made at that size and ratio, marked valid, and is to be redrawn whole.
bool layerNeedsDrawing(QImage& layer, bool& valid, const QSize& size, qreal ratio);

// columns[lane][x], or an empty range outside them.
wave::PeakRange peakAt(const std::vector<std::vector<wave::PeakRange>>& columns, int lane, int x);

} // namespace qs::ui
