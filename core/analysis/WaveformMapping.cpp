/*
 * Turns a TimeView, a left-edge time plus seconds per pixel across width columns, into per-column
 * data and turns pointer positions back into document positions. columnFrames is the shared step:
 * the peak, sample and loudness passes each map a column to its frames, then fold what lies there
 * from a peak summary, an interleaved sample buffer or per-block levels. zoomAround and
 * panByPixels both end in clampView, so the views they return keep the given limits. extendCoarse
 * can be called again as the fine summary grows, since each call refolds only from the last coarse
 * entry on. The drag and click helpers turn pointer travel into a second and an offset held within
 * kMinOffsetMs..kMaxOffsetMs.
 */
#include "core/analysis/WaveformMapping.h"

#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qs::wave {

double timeAtPixel(const TimeView& v, double x) { return v.startSeconds + x * v.secondsPerPixel; }

double pixelAtTime(const TimeView& v, double seconds)
{
    // A zero, negative or NaN scale gives 0 instead of dividing by it.
    return v.secondsPerPixel > 0 ? (seconds - v.startSeconds) / v.secondsPerPixel : 0.0;
}

double visibleSeconds(const TimeView& v) { return v.width * v.secondsPerPixel; }

FrameSpan columnFrames(const TimeView& v, int rate, int x)
{
    // Each edge is timed at its own pixel and floored, so neighbouring columns share an edge and
    // no frame falls between them. Example: start 0, 0.002 s a pixel, rate 1000, x = 3 gives
    // frames [6, 8).
    const auto frameAt = [&](double pixel) {
        return static_cast<int64_t>(std::floor(timeAtPixel(v, pixel) * rate));
    };
    return {frameAt(x), frameAt(x + 1)};
}

PeakSource peakSourceFor(double framesPerColumn)
{
    // The coarse size is tested first: a column spanning at least one coarse entry reads the
    // coarse summary, one spanning at least one fine entry reads the fine one, and anything
    // narrower needs the samples.
    if (framesPerColumn >= kCoarsePeakFrames)
        return PeakSource::Coarse;
    if (framesPerColumn >= kFinePeakFrames)
        return PeakSource::Fine;
    return PeakSource::Samples;
}

// One fine entry in seconds, kFinePeakFrames over rate; a rate of 0 or below gives 1 s rather than
// dividing by it.
double finestOverviewSecondsPerPixel(int rate) { return rate > 0 ? static_cast<double>(kFinePeakFrames) / rate : 1.0; }

namespace {

// The extremes of n values a stride apart folded into r. Four running pairs:
// one pair alone waits on its last comparison at every value.
inline void foldStrided(const float* mins, const float* maxs, int64_t n, int64_t stride, PeakRange& r)
{
    // Every pair starts from r, so folding zero values leaves r unchanged, and an empty r
    // (infinity, -infinity) yields to the first values met.
    float lo0 = r.min, lo1 = r.min, lo2 = r.min, lo3 = r.min;
    float hi0 = r.max, hi1 = r.max, hi2 = r.max, hi3 = r.max;
    int64_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const float* mn = mins + k * stride;
        const float* mx = maxs + k * stride;
        lo0 = std::min(lo0, mn[0]);
        lo1 = std::min(lo1, mn[stride]);
        lo2 = std::min(lo2, mn[2 * stride]);
        lo3 = std::min(lo3, mn[3 * stride]);
        hi0 = std::max(hi0, mx[0]);
        hi1 = std::max(hi1, mx[stride]);
        hi2 = std::max(hi2, mx[2 * stride]);
        hi3 = std::max(hi3, mx[3 * stride]);
    }
    // The zero to three values left over go into the first pair alone.
    for (; k < n; ++k) {
        lo0 = std::min(lo0, mins[k * stride]);
        hi0 = std::max(hi0, maxs[k * stride]);
    }
    // The four pairs meet only here, giving the same extremes a single pair would have.
    r.min = std::min(std::min(lo0, lo1), std::min(lo2, lo3));
    r.max = std::max(std::max(hi0, hi1), std::max(hi2, hi3));
}

// Folds entries [e0, e1] (inclusive, within the summary) of one channel or all.
inline void foldEntries(const PeakSummary& s, int channel, int64_t e0, int64_t e1, PeakRange& r)
{
    const int ch = s.channels;
    if (channel >= 0) {
        // One channel: start at that channel's slot of entry e0 and step ch floats to reach the
        // same channel of each next entry.
        const size_t i = static_cast<size_t>(e0 * ch + channel);
        foldStrided(s.min.data() + i, s.max.data() + i, e1 - e0 + 1, ch, r);
        return;
    }
    // Folded: the channels of an entry lie side by side.
    const size_t i = static_cast<size_t>(e0 * ch);
    foldStrided(s.min.data() + i, s.max.data() + i, (e1 - e0 + 1) * ch, 1, r);
}

} // namespace

PeakRange foldSummary(const PeakSummary& summary, int channel, FrameSpan span)
{
    PeakRange r;
    const int64_t entries = summary.entries();
    // No entry size, no entries, an empty span or a channel past the last gives the empty range r
    // starts as.
    if (summary.framesPerEntry <= 0 || entries == 0 || span.count() == 0 || channel >= summary.channels)
        return r;
    // Integer division maps frames to the entries holding them: at 256 frames an entry, span [300,
    // 600) gives entries 1..2, frames 256..767. The max guards a span starting before frame 0, the
    // min one reaching past what the summary holds yet.
    const int64_t e0 = std::max<int64_t>(0, span.first / summary.framesPerEntry);
    const int64_t e1 = std::min(entries - 1, (span.end - 1) / summary.framesPerEntry);
    // Division truncates toward zero, so a span ending at or before frame 0 would still give e1 =
    // 0; the end test refuses it, and e0 > e1 catches a span wholly past the summary.
    if (span.end <= 0 || e0 > e1)
        return r;
    foldEntries(summary, channel, e0, e1, r);
    return r;
}

void columnPeaks(const Analysis& analysis, const TimeView& v, int channel, std::vector<PeakRange>& out)
{
    // Every column starts empty, so an early return still leaves width columns; a negative width
    // gives none.
    out.assign(static_cast<size_t>(std::max(v.width, 0)), PeakRange{});
    if (analysis.rate <= 0)
        return;
    // Below one fine entry a column only the samples could tell apart; the
    // fine summary is the best the summaries hold.
    const PeakSummary& summary = peakSourceFor(v.secondsPerPixel * analysis.rate) == PeakSource::Coarse
                                     ? analysis.coarse
                                     : analysis.fine;
    for (int x = 0; x < v.width; ++x)
        out[static_cast<size_t>(x)] = foldSummary(summary, channel, columnFrames(v, analysis.rate, x));
}

void columnPeaksFromSamples(const float* samples, int64_t first, int64_t count, int channels, int rate,
                            const TimeView& v, int channel, std::vector<PeakRange>& out)
{
    out.assign(static_cast<size_t>(std::max(v.width, 0)), PeakRange{});
    if (channels <= 0 || rate <= 0 || count <= 0 || channel >= channels)
        return;
    const int64_t end = first + count;
    for (int x = 0; x < v.width; ++x) {
        const FrameSpan span = columnFrames(v, rate, x);
        // Only the part of the column's frames held in the buffer is folded; a column with none
        // there is skipped and stays empty.
        const int64_t a = std::max(span.first, first);
        const int64_t b = std::min(span.end, end);
        if (a >= b)
            continue;
        PeakRange& r = out[static_cast<size_t>(x)];
        // Frame f starts (f - first) * channels floats in; q lies just past frame b - 1. Each
        // sample is both the low and the high of its own range.
        const float* p = samples + (a - first) * channels;
        const float* q = samples + (b - first) * channels;
        // One channel reads every channels-th float from its own slot; all channels read every
        // float in turn.
        if (channel >= 0) {
            for (p += channel; p < q; p += channels)
                r.add(*p, *p);
        } else {
            for (; p < q; ++p)
                r.add(*p, *p);
        }
    }
}

void extendCoarse(const PeakSummary& fine, PeakSummary& coarse)
{
    if (fine.framesPerEntry <= 0 || fine.channels <= 0)
        return;
    coarse.framesPerEntry = kCoarsePeakFrames;
    coarse.channels = fine.channels;
    // How many fine entries make one coarse entry, by integer division.
    const int64_t per = kCoarsePeakFrames / fine.framesPerEntry;
    const int ch = fine.channels;
    const int64_t fineEntries = fine.entries();
    // The last coarse entry may not have folded all of its fine entries yet.
    const int64_t from = std::max<int64_t>(0, coarse.entries() - 1);
    // Cutting back to from entries drops the last coarse entry so it is refolded whole. Example:
    // per 16, 40 fine entries, 2 coarse: from = 1, and the loop folds fine 16..31 and 32..39,
    // leaving 3 coarse entries, the last still partial.
    coarse.min.resize(static_cast<size_t>(from * ch));
    coarse.max.resize(static_cast<size_t>(from * ch));
    for (int64_t e = from * per; e < fineEntries; e += per) {
        const int64_t last = std::min(fineEntries, e + per) - 1;
        // Each coarse entry stores its channels side by side, the layout foldEntries reads.
        for (int c = 0; c < ch; ++c) {
            PeakRange r;
            foldEntries(fine, c, e, last, r);
            coarse.min.push_back(r.min);
            coarse.max.push_back(r.max);
        }
    }
}

TimeView clampView(TimeView v, const ViewLimits& limits)
{
    // The max keeps clamp's bounds in order when maxSpp lies below minSpp; minSpp then wins.
    v.secondsPerPixel = std::clamp(v.secondsPerPixel, limits.minSpp, std::max(limits.minSpp, limits.maxSpp));
    // When the view is wider than lo..hi, hi - visible falls below lo and the max lifts it,
    // keeping clamp's bounds ordered so the view starts at lo.
    const double maxStart = std::max(limits.lo, limits.hi - visibleSeconds(v));
    v.startSeconds = std::clamp(v.startSeconds, limits.lo, maxStart);
    return v;
}

TimeView zoomAround(const TimeView& v, double x, double factor, const ViewLimits& limits)
{
    // A zero, negative or NaN factor does not zoom; the view is only clamped.
    if (!(factor > 0))
        return clampView(v, limits);
    const double anchor = timeAtPixel(v, x);
    TimeView z = v;
    z.secondsPerPixel = std::clamp(v.secondsPerPixel / factor, limits.minSpp, std::max(limits.minSpp, limits.maxSpp));
    // The start is chosen so pixel x shows the anchor again: 0.01 s a pixel from 10 s, x = 100,
    // factor 2 gives anchor 11 s, 0.005 s a pixel and start 10.5 s. The closing clampView may
    // still move it near lo or hi.
    z.startSeconds = anchor - x * z.secondsPerPixel;
    return clampView(z, limits);
}

TimeView panByPixels(const TimeView& v, double dx, const ViewLimits& limits)
{
    TimeView p = v;
    // For dx > 0 the start moves earlier: 50 pixels at 0.02 s a pixel is 1 s.
    p.startSeconds -= dx * v.secondsPerPixel;
    return clampView(p, limits);
}

double tickStep(double secondsPerPixel, double minPixels)
{
    static constexpr double kSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,  0.5,   1,     2,
                                        5,     10,    15,    30,   60,   120,  300,  600,  900,   1800,  3600,
                                        7200,  10800, 21600, 43200};
    // The first listed step at least this wide wins: 0.05 s a pixel with 60 pixels wants 3 s and
    // gets 5 s.
    const double wanted = secondsPerPixel * minPixels;
    for (const double step : kSteps)
        if (step >= wanted)
            return step;
    // Past half a day: whole days, doubling.
    double step = 86400;
    // Doubling from one day: a wish of 200000 s passes 172800 and takes 345600.
    while (step < wanted)
        step *= 2;
    return step;
}

std::vector<double> rulerTicks(const TimeView& v, double step, double end)
{
    std::vector<double> ticks;
    if (!(step > 0) || v.width <= 0)
        return ticks;
    // Ticks stop at the view's right edge or at end, whichever is earlier.
    const double last = std::min(timeAtPixel(v, v.width), end);
    // The first tick is the first multiple of step at or after the left edge: from 3.2 s with step
    // 1 the ticks run 4, 5 and on. Each tick is k * step, so no rounding builds up from adding
    // steps.
    for (double k = std::ceil(timeAtPixel(v, 0) / step); k * step <= last; k += 1)
        ticks.push_back(k * step);
    return ticks;
}

void columnLoudness(const Analysis& analysis, const TimeView& v, std::vector<float>& out)
{
    // Every column starts as kNoLoudness, which stays wherever no block covers it.
    out.assign(static_cast<size_t>(v.width > 0 ? v.width : 0), kNoLoudness);
    const auto blocks = static_cast<int64_t>(analysis.levels.size());
    if (analysis.rate <= 0 || analysis.blockFrames <= 0 || blocks == 0)
        return;
    // Only frames that both the recording and the held levels cover count.
    const int64_t frames = std::min(analysis.frames, blocks * analysis.blockFrames);
    for (int x = 0; x < v.width; ++x) {
        FrameSpan f = columnFrames(v, analysis.rate, x);
        // A column narrower than a frame still shows the block it lies in.
        if (f.end <= f.first)
            f.end = f.first + 1;
        // Held to the frames counted; a column wholly before 0 or past them stays kNoLoudness.
        f.first = std::max<int64_t>(f.first, 0);
        f.end = std::min(f.end, frames);
        if (f.end <= f.first)
            continue;
        // Blocks b0..b1 hold the column's first and last frame.
        const int64_t b0 = f.first / analysis.blockFrames;
        const int64_t b1 = std::min((f.end - 1) / analysis.blockFrames, blocks - 1);
        double power = 0.0;
        // Averaged as power, then back to decibels: blocks at -20 and -40 dB give 0.01 and 0.0001,
        // mean 0.00505, about -23 dB.
        for (int64_t b = b0; b <= b1; ++b)
            power += std::pow(10.0, analysis.levels[static_cast<size_t>(b)] / 10.0);
        out[static_cast<size_t>(x)] = static_cast<float>(10.0 * std::log10(power / static_cast<double>(b1 - b0 + 1)));
    }
}

void silentCover(const TimeView& v, const std::vector<SecondRun>& runs, std::vector<float>& out)
{
    out.assign(static_cast<size_t>(v.width > 0 ? v.width : 0), 0.0f);
    // pixelAtTime returns 0 for any time at a zero or NaN scale, so such a view gets no cover.
    if (v.width <= 0 || runs.empty() || !(v.secondsPerPixel > 0))
        return;
    const double t0 = v.startSeconds;
    const double t1 = timeAtPixel(v, v.width);
    // The seconds first..last lie in view; a run is taken only as far as it does.
    const int first = static_cast<int>(t0 < 0 ? 0 : t0);
    // Times are truncated to whole seconds; last is capped at the final second inside a run, so a
    // view reaching past the runs stops there.
    const int last = t1 < runs.back().end ? static_cast<int>(t1) : runs.back().end - 1;
    // Runs are in order, so this binary search finds the first run ending past first, the first
    // that can reach into view.
    auto run = std::upper_bound(runs.begin(), runs.end(), first,
                                [](int s, const SecondRun& r) { return s < r.end; });
    for (; run != runs.end() && run->first <= last; ++run) {
        // A run of silent seconds adds its length to every column it crosses.
        const int s = std::max(run->first, first);
        const int e = std::min(run->end, last + 1);
        // The clipped seconds s..e in pixels; each column x gets the length of [a, b] inside [x, x
        // + 1]. At 0.5 s a pixel from 0, seconds 3..4 span pixels 6..10 and fill columns 6 to 9;
        // at 10 s a pixel they add 0.2 to column 0.
        const double a = pixelAtTime(v, s);
        const double b = pixelAtTime(v, e);
        const int xa = a < 0 ? 0 : static_cast<int>(a);
        // When b is whole, xb is b itself; that column gets hi == lo and nothing added.
        const int xb = b >= v.width ? v.width - 1 : static_cast<int>(b);
        for (int x = xa; x <= xb; ++x) {
            const double lo = a > x ? a : x;
            const double hi = b < x + 1 ? b : x + 1;
            if (hi > lo)
                out[static_cast<size_t>(x)] += static_cast<float>(hi - lo);
        }
    }
    for (float& c : out)
        c = c > 1.0f ? 1.0f : c;
}

float loudnessFill(float db)
{
    // At or below the floor, and for NaN, nothing is filled.
    if (!(db > kLoudnessFloorDb))
        return 0.0f;
    // Linear in decibels: -30 dB over a -60 dB floor fills (-30 + 60) / 60 = 0.5; 0 dB fills 1.
    return std::min(1.0f, (db - kLoudnessFloorDb) / -kLoudnessFloorDb);
}

DraggedCut cutAfterDrag(int second, int startOffsetMs, double dx, double secondsPerPixel, bool earlier, bool later)
{
    // Never further than one second on from the start of the drag.
    const double moved = std::clamp(dx * secondsPerPixel * 1000.0, -2.0 * kMaxOffsetMs - 1000.0, 2.0 * kMaxOffsetMs + 1000.0);
    // The pointer's travel is rounded to whole milliseconds before adding it to the starting
    // offset.
    const long target = static_cast<long>(startOffsetMs) + std::lround(moved);
    const auto held = [](long ms) { return static_cast<int>(std::clamp<long>(ms, kMinOffsetMs, kMaxOffsetMs)); };
    // Past the top, when a later second is allowed, the cut moves on and the offset drops by a
    // second to keep its time: a target of 700 ms becomes -300 ms on second + 1. Otherwise the
    // offset is held at the limit.
    if (target > kMaxOffsetMs && later)
        return {second + 1, held(target - 1000)};
    if (target < kMinOffsetMs && earlier)
        return {second - 1, held(target + 1000)};
    return {second, held(target)};
}

int offsetAfterDrag(int startOffsetMs, double dx, double secondsPerPixel)
{
    // The travel is bounded before lround, and the result is held to the offset range with no
    // change of second.
    const double moved = std::clamp(dx * secondsPerPixel * 1000.0, -2.0 * kMaxOffsetMs, 2.0 * kMaxOffsetMs);
    const long target = static_cast<long>(startOffsetMs) + std::lround(moved);
    return static_cast<int>(std::clamp<long>(target, kMinOffsetMs, kMaxOffsetMs));
}

namespace {
int heldSecond(double second, int lastListed)
{
    // Nothing listed gives -1 before any other test.
    if (lastListed < 0)
        return -1;
    if (!(second > 0)) // negative, and NaN alike
        return 0;
    // From lastListed on gives lastListed; below it the cast truncates, exact here since callers
    // floor or round first.
    return second >= lastListed ? lastListed : static_cast<int>(second);
}
} // namespace

int secondAtPixel(const TimeView& v, double x, int lastListed)
{
    // floor picks the second the time lies in: 2.7 s gives 2.
    return heldSecond(std::floor(timeAtPixel(v, x)), lastListed);
}

int nearestSecondAtPixel(const TimeView& v, double x, int lastListed)
{
    // round picks the nearest second: 2.7 s gives 3, 2.4 s gives 2.
    return heldSecond(std::round(timeAtPixel(v, x)), lastListed);
}

// Takes the second's own cut point as the cut.
int leadInSecond(const Document& doc, int second) { return leadInSecond(doc, second, cutPointMs(doc, second)); }

int leadInSecond(const Document& doc, int second, int cutMs)
{
    // Aims 2 s before the cut: with the cut at 10000 ms the aim is 8000, and candidates whose cut
    // points lie at 7000, 8050 and 9000 ms pick the one at 8050.
    const int target = cutMs - 2000;
    int best = 0;
    int bestDistance = -1;
    for (int k = second - 3; k <= second - 1; ++k) {
        if (!isListed(doc, k))
            continue;
        const int distance = std::abs(cutPointMs(doc, k) - target);
        // Strict < keeps the earlier second on a tie, since k rises; with no listed candidate best
        // stays 0.
        if (bestDistance < 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace qs::wave
