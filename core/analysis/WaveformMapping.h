#pragma once
// The arithmetic behind the waveform views: where a time lies on screen at a
// zoom, which frames a pixel column covers, the smallest and largest sample
// drawn in that column, and what a click or a drag of the pointer means for
// the document. No drawing here, so every rule can be checked on numbers.
//
// A view is a time line laid over pixel columns: column x covers the times
// [start + x * secondsPerPixel, start + (x + 1) * secondsPerPixel) and the
// frames whose start time lies there. A column's peak folds the summary
// entries that overlap its frames, so it may reach up to one entry past
// either edge; it never misses a sample of its own frames.

#include "core/analysis/Analysis.h"
#include "core/document/CutPlan.h"
#include "core/document/Document.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace qs::wave {

struct TimeView {
    double startSeconds = 0.0;    // the time at the left edge of column 0
    double secondsPerPixel = 1.0; // > 0
    int width = 0;                // columns across
};

double timeAtPixel(const TimeView& v, double x);
double pixelAtTime(const TimeView& v, double seconds);
double visibleSeconds(const TimeView& v);

// Frames [first, end) of the recording, at rate frames a second.
struct FrameSpan {
    int64_t first = 0;
    int64_t end = 0;
    int64_t count() const { return end > first ? end - first : 0; }
};

// The frames whose start time lies in column x: floor(t * rate) of either edge.
// Not clamped to the recording.
FrameSpan columnFrames(const TimeView& v, int rate, int x);

// The smallest and largest sample of a range, full scale -1..1. An empty
// range (no frames, or none summarised yet) has min > max.
struct PeakRange {
    float min = std::numeric_limits<float>::infinity();
    float max = -std::numeric_limits<float>::infinity();
    bool empty() const { return min > max; }
    void add(float lo, float hi)
    {
        min = lo < min ? lo : min;
        max = hi > max ? hi : max;
    }
};

// Which data a view's columns are drawn from. The overview never zooms in past
// one fine entry a column; only the cut editor reads the samples themselves.
enum class PeakSource { Coarse, Fine, Samples };
PeakSource peakSourceFor(double framesPerColumn);
// The narrowest column the overview allows, in seconds: one fine entry.
double finestOverviewSecondsPerPixel(int rate);

// Every channel folded into one: the extremes over all of them.
inline constexpr int kAllChannels = -1;

// The entries of summary that overlap the frames of span, folded, for one
// channel or kAllChannels. Only the entries the summary holds count: a
// summary still being filled gives an empty range past its end.
PeakRange foldSummary(const PeakSummary& summary, int channel, FrameSpan span);

// The peak of every column of the view, from the coarse summary when a column
// covers at least one coarse entry, else from the fine one. out gets width
// ranges; columns before the recording or past what is summarised are empty.
void columnPeaks(const Analysis& analysis, const TimeView& v, int channel, std::vector<PeakRange>& out);

// The peak of every column from samples in memory: frames [first, first +
// count) interleaved, channels a frame. Columns whose frames lie outside them
// are empty.
void columnPeaksFromSamples(const float* samples, int64_t first, int64_t count, int channels, int rate,
                            const TimeView& v, int channel, std::vector<PeakRange>& out);

// The coarse summary of a fine one still being filled: the coarse entries from
// the last one (which may have been partial) on are folded again from fine, so
// after every extension coarse equals what the finished pass folds.
void extendCoarse(const PeakSummary& fine, PeakSummary& coarse);

// The loudness of every column: the RMS level, in dBFS, of the analysis's
// 10 ms blocks whose frames overlap the column's, folded as power (the mean
// of 10^(L/10) over those blocks, back to decibels), so a click among quiet
// blocks raises a column far less than it raises its peak. out gets width
// values; columns before the recording or past the levels held are
// kNoLoudness.
inline constexpr float kNoLoudness = -std::numeric_limits<float>::infinity();
void columnLoudness(const Analysis& analysis, const TimeView& v, std::vector<float>& out);
// How much of a lane's half height a loudness fills: 0 at kLoudnessFloorDb
// and below, 1 at full scale, in decibels between, so the difference between
// a gap (-60 dB) and quiet music (-35 dB) is as plain as that between quiet
// and loud music.
inline constexpr float kLoudnessFloorDb = -60.0f;
float loudnessFill(float db);

// The runs of silent seconds [first, end) among listed seconds 0..seconds - 1,
// in order: silent(s) says whether second s is silent. Made once a load, they
// serve every view.
struct SecondRun {
    int first = 0;
    int end = 0;
    bool operator==(const SecondRun&) const = default;
};
template <class Silent>
std::vector<SecondRun> silentRuns(int seconds, Silent silent);

// How much of each column is silent seconds, 0..1, from the runs of the
// listed ones (silentRuns): seconds past the list count as not silent.
void silentCover(const TimeView& v, const std::vector<SecondRun>& runs, std::vector<float>& out);

// How far a view may zoom and where it may lie: its left edge within
// lo..hi - visible (lo when the whole range fits), secondsPerPixel within
// minSpp..maxSpp. The overview's range is the recording, 0..duration; the cut
// editor's the seconds around its cut.
struct ViewLimits {
    double lo = 0.0;
    double hi = 0.0;
    double minSpp = 0.0;
    double maxSpp = 1.0;
};

TimeView clampView(TimeView v, const ViewLimits& limits);
// factor > 1 zooms in; the time under pixel x stays under it, as far as the
// limits allow.
TimeView zoomAround(const TimeView& v, double x, double factor, const ViewLimits& limits);
// dx > 0 moves the picture right: earlier times come into view.
TimeView panByPixels(const TimeView& v, double dx, const ViewLimits& limits);

// The step between two labelled ticks of a time ruler: the smallest round
// step (1, 2, 5 ms ... 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2,
// 3, 6, 12 h ...) at least minPixels wide.
double tickStep(double secondsPerPixel, double minPixels);
// The times of a ruler's ticks, step apart, across the view and no later
// than end: a recording shorter than the view's narrowest span has no ruler
// past its end.
std::vector<double> rulerTicks(const TimeView& v, double step, double end);

// A drag of the cut line by dx pixels, started at startOffsetMs: the offset
// follows the pointer to the millisecond, held within -500..500.
int offsetAfterDrag(int startOffsetMs, double dx, double secondsPerPixel);

// A drag of the cut line of second (whose cut is a break point) by dx
// pixels, started at startOffsetMs: the offset follows the pointer to the
// millisecond. Past -500 or +500 ms the cut goes to the neighbouring second
// (when earlier, or later, allows it) with the offset that keeps it under the
// pointer, held within that second's -500..500; otherwise it stops at the
// limit. One neighbour a step: a drag further on starts from there.
struct DraggedCut {
    int second = 0;
    int offsetMs = 0;
    bool operator==(const DraggedCut&) const = default;
};
DraggedCut cutAfterDrag(int second, int startOffsetMs, double dx, double secondsPerPixel, bool earlier, bool later);

// The second a click at x selects: the whole second the time lies in, held
// within the listed seconds 0..lastListed. -1 when nothing is listed.
int secondAtPixel(const TimeView& v, double x, int lastListed);
// The second nearest to the time at x, held the same way.
int nearestSecondAtPixel(const TimeView& v, double x, int lastListed);

// The frame a cut on second s lies on at offsetMs: the track writer's own
// formula (core/document/CutPlan.h).
using qs::cutFrame;

// "Play around the cut" plays from the cut point of a listed second, the
// controller's only way to start: of the seconds two or three before the cut
// and the one after those, the one whose own cut point lies nearest 2 s before
// the cut of second (the earlier one on a tie). Second 0 for a cut within
// the first two seconds.
int leadInSecond(const Document& doc, int second);
// The same for a cut at cutMs that lies within second's reach but is not (yet)
// its cut point: a proposed one.
int leadInSecond(const Document& doc, int second, int cutMs);

// --- template definitions ----------------------------------------------------

template <class Silent>
std::vector<SecondRun> silentRuns(int seconds, Silent silent)
{
    std::vector<SecondRun> runs;
    for (int s = 0; s < seconds; ++s) {
        if (!silent(s))
            continue;
        int e = s + 1;
        while (e < seconds && silent(e))
            ++e;
        runs.push_back({s, e});
        s = e;
    }
    return runs;
}

} // namespace qs::wave
