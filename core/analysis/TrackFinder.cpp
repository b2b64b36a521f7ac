#include "core/analysis/TrackFinder.h"

#include "core/analysis/SleeveFit.h"
#include "core/document/BreakPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <optional>
#include <tuple>

namespace qs {

namespace {

constexpr int kSecondBlocks = 100;  // 1 s
constexpr int kExitBlocks = 20;     // 200 ms above the run's level + 3 dB end a run
constexpr double kHysteresisDb = 3.0;
constexpr double kMinGapFloor = 0.25;
constexpr double kRaiseStepDb = 3.0;
// The automatic threshold over the recording's floor: a gap between tracks
// sinks to the record's own silence (the lead-in's surface, the tape's hiss),
// a pause inside the music does not.
constexpr double kNearFloorDb = 6.0;
// The quiet under the threshold lasts this long without a break, longer
// than the moments a pianissimo bar touches the floor between its notes.
constexpr double kMinCoreSeconds = 0.6;
// A gap reaches from where the music fell this far under its median, so a
// fade-out into a short silence counts whole towards the minimum gap.
constexpr double kExtentUnderMusicDb = 30.0;
// The music on both sides of a gap, within kContextSeconds, is at least this
// much louder than the gap: a dip between two quiet bars is no gap. (Nor is
// the end of a track that stays this close to the noise: too like its own
// pauses to tell by level; exactly N tracks, or the sleeve, finds it.)
constexpr double kDeepDb = 15.0;
// Exactly N tracks relaxes that first, before it takes shorter gaps: a long
// silence beside a quiet ending is surer than a short one in the music.
constexpr double kRelaxedDeepDb = 9.0;
constexpr double kContextSeconds = 15.0;
// The next track sets in at the first kOnsetBlocks blocks in a row (50 ms,
// longer than a click) that rise kOnsetRiseDb over the gap's level (the
// median of its 250 ms medians under the threshold).
constexpr double kOnsetRiseDb = 3.0;
constexpr int kOnsetBlocks = 5;
// A cut lies this far before the onset, or in the middle of a shorter gap.
constexpr double kCutMarginSeconds = 0.5;


// The 1 s running mean of the smoothed levels, worked out where it is asked
// for rather than kept: a centred window of kSecondBlocks blocks (shorter at
// the ends), as the difference of two prefix sums divided by the window's
// length. The prefix sums of the levels' hundredths of a dB are exact
// integers added up in order from the first block, with every
// kCheckpointBlocks-th kept, so any of them is found again by adding on from
// the checkpoint before it.
class SecondLevels {
public:
    static constexpr int64_t kCheckpointBlocks = 4096;

    explicit SecondLevels(const std::vector<int16_t>& smooth) : x_(smooth), n_(static_cast<int64_t>(smooth.size()))
    {
        int64_t p = 0;
        for (int64_t i = 0; i < n_; ++i) {
            if (i % kCheckpointBlocks == 0)
                checkpoints_.push_back(p);
            p += x_[static_cast<size_t>(i)];
        }
        checkpoints_.push_back(p); // for n_ itself when it is a multiple
    }

    int64_t size() const { return n_; }

    // Reads the means of blocks in increasing order, each prefix sum added
    // once: seek, then at(i) for i not below the last.
    class Cursor {
    public:
        explicit Cursor(const SecondLevels& s) : s_(s) {}
        double at(int64_t i)
        {
            const int64_t half = kSecondBlocks / 2;
            const int64_t a = std::max<int64_t>(0, i - half), b = std::min(s_.n_, i - half + kSecondBlocks);
            return static_cast<double>(high_.to(s_, b) - low_.to(s_, a)) * 0.01 / static_cast<double>(b - a);
        }

    private:
        // The prefix sum up to block j, walking forward (or restarting at a
        // checkpoint when j lies behind or far ahead).
        struct Prefix {
            int64_t j = -1;
            int64_t p = 0;
            int64_t to(const SecondLevels& s, int64_t want)
            {
                if (j < 0 || want < j || want - j > kCheckpointBlocks) {
                    j = want / kCheckpointBlocks * kCheckpointBlocks;
                    p = s.checkpoints_[static_cast<size_t>(j / kCheckpointBlocks)];
                }
                for (; j < want; ++j)
                    p += s.x_[static_cast<size_t>(j)];
                return p;
            }
        };
        const SecondLevels& s_;
        Prefix low_, high_;
    };

private:
    const std::vector<int16_t>& x_;
    int64_t n_;
    std::vector<int64_t> checkpoints_;
};

// The value nth_element would put at position k of a sorted copy of x,
// found without a copy, from a histogram of the values.
int16_t orderStatistic(const std::vector<int16_t>& x, size_t k)
{
    std::vector<uint32_t> counts(65536);
    for (const int16_t v : x)
        ++counts[static_cast<size_t>(v + 32768)];
    size_t at = 0;
    while (k >= counts[at])
        k -= counts[at++];
    return static_cast<int16_t>(static_cast<int>(at) - 32768);
}

struct Levels {
    const SmoothedLevels& src;
    const std::vector<int16_t>& smooth; // running median, hundredths of a dB
    SecondLevels second;              // 1 s running mean of smooth
    double blockSeconds = 0.01;
    double duration = 0.0;
    double floorDb = 0.0;
    double musicDb = 0.0;
    double autoThreshold = 0.0;
    explicit Levels(const SmoothedLevels& s)
        : src(s), smooth(s.smooth()), second(s.smooth()), blockSeconds(s.blockSeconds()), duration(s.duration())
    {
    }
    int64_t size() const { return static_cast<int64_t>(smooth.size()); }
    float rawAt(int64_t i) const { return src.level(i); }
    double smoothAt(int64_t i) const { return smooth[static_cast<size_t>(i)] * 0.01; }
    int64_t block(double t) const
    {
        return std::clamp<int64_t>(std::llround(t / blockSeconds), 0, std::max<int64_t>(0, size() - 1));
    }
    // The loudest second within [from, to) blocks (clipped), or nothing.
    std::optional<double> loudest(int64_t from, int64_t to) const
    {
        from = std::max<int64_t>(0, from);
        to = std::min(size(), to);
        if (from >= to)
            return std::nullopt;
        SecondLevels::Cursor cursor(second);
        double most = cursor.at(from);
        for (int64_t i = from + 1; i < to; ++i)
            most = std::max(most, cursor.at(i));
        return most;
    }
};

void measure(Levels& l)
{
    if (l.smooth.empty()) {
        l.floorDb = l.musicDb = l.autoThreshold = kSilenceDb;
        return;
    }
    // The quietest level held for a whole second: an LP side's gaps are often
    // under 1% of it, so no percentile would find them.
    const int64_t n = static_cast<int64_t>(l.smooth.size());
    const auto sumOf = [&l](int64_t from, int64_t to) {
        return std::accumulate(l.smooth.begin() + from, l.smooth.begin() + to, int64_t{0});
    };
    if (n <= kSecondBlocks) {
        l.floorDb = static_cast<double>(sumOf(0, n)) * 0.01 / static_cast<double>(n);
    } else {
        int64_t sum = sumOf(0, kSecondBlocks);
        int64_t floor = sum;
        for (int64_t i = kSecondBlocks; i < n; ++i) {
            sum += l.smooth[static_cast<size_t>(i)] - l.smooth[static_cast<size_t>(i - kSecondBlocks)];
            floor = std::min(floor, sum);
        }
        l.floorDb = static_cast<double>(floor) * 0.01 / kSecondBlocks;
    }
    l.musicDb = orderStatistic(l.smooth, static_cast<size_t>(n / 2)) * 0.01;
    l.autoThreshold = std::min(l.floorDb + kNearFloorDb, std::max(l.floorDb, l.musicDb - kNearFloorDb));
}

// Where the next music sets in after the quiet at `from`, up to `limit`
// (returned when it does not): the first kOnsetBlocks unsmoothed blocks in a
// row that are kOnsetRiseDb louder than the gap's level gapDb.
int64_t onsetAfter(const Levels& l, int64_t from, int64_t limit, double gapDb)
{
    const double rise = gapDb + kOnsetRiseDb;
    int64_t run = 0;
    for (int64_t j = from; j < limit; ++j) {
        run = l.rawAt(j) > rise ? run + 1 : 0;
        if (run >= kOnsetBlocks)
            return j - run + 1;
    }
    return limit;
}

// Gaps: runs under the extent level (the threshold, or kExtentUnderMusicDb
// under the music when that is higher, so a fade-out's tail belongs to the
// gap) whose quietest 250 ms lie under the threshold, lasting minGap up to
// the next track's onset, with music at least kDeepDb louder on both sides.
// A run ends only after 200 ms above its level + 3 dB, so a quiet passage's
// flicker across it does not split it; the onset, not that end, places the
// cut, so a soft start is not taken for more of the gap.
std::vector<ProposedCut> findGaps(const Levels& l, double threshold, double minGapSeconds, double deepDb = kDeepDb)
{
    std::vector<ProposedCut> gaps;
    const int64_t n = l.size();
    const int64_t minBlocks = std::max<int64_t>(1, std::llround(minGapSeconds / l.blockSeconds));
    const int64_t context = std::llround(kContextSeconds / l.blockSeconds);
    const int64_t coreBlocks = std::llround(kMinCoreSeconds / l.blockSeconds);
    const double extent = std::max(threshold, l.musicDb - kExtentUnderMusicDb);
    int64_t i = 0;
    while (i < n) {
        if (l.smoothAt(i) >= extent) {
            ++i;
            continue;
        }
        const int64_t start = i;
        int64_t end = n;
        int64_t above = 0;
        for (int64_t j = i; j < n; ++j) {
            if (l.smoothAt(j) > extent + kHysteresisDb) {
                if (++above >= kExitBlocks) {
                    end = j - above + 1;
                    break;
                }
            } else {
                above = 0;
            }
        }
        i = std::max(end, start + 1);
        // The quietest point; of equals the last, nearest the next music.
        int64_t deepest = start;
        int64_t core = 0, longestCore = 0;
        std::vector<double> under;
        for (int64_t k = start; k < end; ++k) {
            if (l.smoothAt(k) <= l.smoothAt(deepest))
                deepest = k;
            core = l.smoothAt(k) < threshold ? core + 1 : 0;
            longestCore = std::max(longestCore, core);
            if (core > 0)
                under.push_back(l.smoothAt(k));
        }
        if (longestCore < std::min(minBlocks, coreBlocks))
            continue;
        std::nth_element(under.begin(), under.begin() + static_cast<ptrdiff_t>(under.size() / 2), under.end());
        const double gapDb = under[under.size() / 2];
        const int64_t onset = onsetAfter(l, deepest, end, gapDb);
        if (onset - start < minBlocks)
            continue;
        const auto before = l.loudest(start - context, start);
        const auto after = l.loudest(onset, onset + context);
        if ((before && *before < gapDb + deepDb) || (after && *after < gapDb + deepDb))
            continue;
        double sum = 0.0;
        for (int64_t k = start; k < onset; ++k)
            sum += l.smoothAt(k);
        ProposedCut g;
        g.kind = CutKind::Gap;
        g.gapStart = static_cast<double>(start) * l.blockSeconds;
        g.gapEnd = std::min(l.duration, static_cast<double>(onset) * l.blockSeconds);
        g.levelDb = sum / static_cast<double>(onset - start);
        g.score = (g.gapEnd - g.gapStart) * (extent - gapDb);
        // Before the next music sets in, never after: half a second before it,
        // or the middle of a shorter gap.
        g.time = std::clamp(std::max(g.gapEnd - kCutMarginSeconds, (g.gapStart + g.gapEnd) / 2), g.gapStart, g.gapEnd);
        gaps.push_back(g);
    }
    return gaps;
}

// The quietest points of the 1 s level that are the lowest within half a
// second either side: where a live recording's applause dips between songs.
std::vector<ProposedCut> findValleys(const Levels& l, double threshold)
{
    std::vector<ProposedCut> valleys;
    const int64_t n = l.second.size();
    const int64_t half = kSecondBlocks / 2;
    // The means of blocks i - half .. i + half, computed in order.
    constexpr int64_t kRing = 128;
    static_assert(kRing > kSecondBlocks + 1);
    std::vector<double> ring(kRing);
    SecondLevels::Cursor cursor(l.second);
    int64_t computed = 0;
    const auto second = [&](int64_t k) { return ring[static_cast<size_t>(k % kRing)]; };
    for (int64_t i = 0; i < n; ++i) {
        for (; computed < std::min(n, i + half + 1); ++computed)
            ring[static_cast<size_t>(computed % kRing)] = cursor.at(computed);
        const double v = second(i);
        bool lowest = true;
        for (int64_t k = std::max<int64_t>(0, i - half); k < std::min(n, i + half + 1) && lowest; ++k)
            lowest = second(k) > v || (second(k) == v && k >= i);
        if (!lowest)
            continue;
        ProposedCut c;
        c.kind = CutKind::Valley;
        c.time = (static_cast<double>(i) + 0.5) * l.blockSeconds;
        c.gapStart = std::max(0.0, c.time - 0.5);
        c.gapEnd = std::min(l.duration, c.time + 0.5);
        c.levelDb = v;
        c.score = threshold - v;
        valleys.push_back(c);
    }
    std::sort(valleys.begin(), valleys.end(), [](const ProposedCut& a, const ProposedCut& b) { return a.levelDb < b.levelDb; });
    return valleys;
}

bool fits(const ProposedCut& c, const std::vector<ProposedCut>& taken, double minTrack, double duration)
{
    if (c.time < minTrack || duration - c.time < minTrack)
        return false;
    for (const ProposedCut& t : taken)
        if (std::fabs(t.time - c.time) < minTrack)
            return false;
    return true;
}

// Takes candidates in the order given while they keep every track at least
// minTrack long, up to `limit` in all (none: no limit).
void take(const std::vector<ProposedCut>& candidates, std::vector<ProposedCut>& taken, double minTrack,
          double duration, size_t limit)
{
    for (const ProposedCut& c : candidates) {
        if (taken.size() >= limit)
            return;
        if (fits(c, taken, minTrack, duration))
            taken.push_back(c);
    }
}

std::vector<ProposedCut> byScore(std::vector<ProposedCut> cuts)
{
    std::stable_sort(cuts.begin(), cuts.end(), [](const ProposedCut& a, const ProposedCut& b) { return a.score > b.score; });
    return cuts;
}

// Exactly `count` cuts when the gaps and valleys could not place them: the
// recording in count + 1 equal parts, each cut moved to the best gap, or else
// the quietest point, within reach. Each may move by (L - minTrack) / 2, so
// every track stays at least minTrack long.
std::vector<ProposedCut> spread(const Levels& l, const std::vector<ProposedCut>& gaps, size_t count, double minTrack,
                                double threshold)
{
    std::vector<ProposedCut> cuts;
    const double part = l.duration / static_cast<double>(count + 1);
    const double reach = std::max(0.0, (part - minTrack) / 2.0);
    for (size_t k = 1; k <= count; ++k) {
        const double centre = part * static_cast<double>(k);
        const ProposedCut* best = nullptr;
        for (const ProposedCut& g : gaps)
            if (std::fabs(g.time - centre) <= reach && (best == nullptr || g.score > best->score))
                best = &g;
        if (best != nullptr) {
            cuts.push_back(*best);
            continue;
        }
        const auto block = [&](double t) {
            return std::clamp<int64_t>(std::llround(t / l.blockSeconds), 0, l.second.size() - 1);
        };
        int64_t at = block(centre);
        double atLevel = SecondLevels::Cursor(l.second).at(at);
        SecondLevels::Cursor cursor(l.second);
        for (int64_t b = block(centre - reach); b <= block(centre + reach); ++b) {
            const double level = cursor.at(b);
            if (level < atLevel) {
                at = b;
                atLevel = level;
            }
        }
        ProposedCut c;
        c.kind = CutKind::Valley;
        c.time = std::clamp((static_cast<double>(at) + 0.5) * l.blockSeconds, centre - reach, centre + reach);
        c.gapStart = std::max(0.0, c.time - 0.5);
        c.gapEnd = std::min(l.duration, c.time + 0.5);
        c.levelDb = atLevel;
        c.score = threshold - c.levelDb;
        cuts.push_back(c);
    }
    return cuts;
}

// Where the first track's music starts and the last one's ends: the first
// and last second clearly over the floor (the whole recording when none is).
std::pair<double, double> musicSpan(const Levels& l, double threshold)
{
    const int64_t n = l.size();
    int64_t first = -1, last = -1;
    SecondLevels::Cursor cursor(l.second);
    for (int64_t i = 0; i < n; ++i)
        if (cursor.at(i) >= threshold) {
            first = first < 0 ? i : first;
            last = i + 1;
        }
    if (first < 0)
        return {0.0, l.duration};
    return {static_cast<double>(first) * l.blockSeconds, std::min(l.duration, static_cast<double>(last) * l.blockSeconds)};
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

} // namespace

FinderSettings presetSettings(FinderPreset preset)
{
    FinderSettings s;
    s.preset = preset;
    switch (preset) {
    case FinderPreset::Vinyl: s.minGapSeconds = 1.5; s.minTrackSeconds = 30.0; break;
    case FinderPreset::Tape: s.minGapSeconds = 2.0; s.minTrackSeconds = 30.0; break;
    case FinderPreset::Live: s.minGapSeconds = 1.5; s.minTrackSeconds = 45.0; break;
    }
    return s;
}

const char* presetName(FinderPreset preset)
{
    switch (preset) {
    case FinderPreset::Vinyl: return "vinyl";
    case FinderPreset::Tape: return "tape";
    case FinderPreset::Live: return "live";
    }
    return "vinyl";
}

std::optional<FinderPreset> presetNamed(const std::string& name)
{
    for (const FinderPreset p : {FinderPreset::Vinyl, FinderPreset::Tape, FinderPreset::Live})
        if (name == presetName(p))
            return p;
    return std::nullopt;
}

int FinderResult::gapCuts() const
{
    return static_cast<int>(std::count_if(cuts.begin(), cuts.end(), [](const ProposedCut& c) { return c.kind == CutKind::Gap; }));
}

namespace {

// How surely a boundary lies at a valley, by how much quieter it is than the
// music around it; a gap is surer than any valley.
constexpr double kValleyStrengthPerDb = 0.25;
constexpr double kValleyDepthCapDb = 24.0;
constexpr double kGapStrength = 8.0;

// The N - 1 cuts that fit the sleeve's lengths best, of the gaps (even short
// ones) and the valleys; nothing when no choice keeps every track near its
// printed length.
std::vector<ProposedCut> cutsForDurations(const Levels& l, double threshold, const std::vector<double>& durations,
                                          FinderResult& result, const std::atomic<bool>* cancel)
{
    std::vector<ProposedCut> all = findGaps(l, threshold, kMinGapFloor);
    const size_t gapCount = all.size();
    for (const ProposedCut& v : findValleys(l, threshold)) {
        const bool inGap = std::any_of(all.begin(), all.begin() + static_cast<ptrdiff_t>(gapCount),
                                       [&v](const ProposedCut& g) { return v.time >= g.gapStart && v.time <= g.gapEnd; });
        if (!inGap)
            all.push_back(v);
    }
    std::sort(all.begin(), all.end(), [](const ProposedCut& a, const ProposedCut& b) { return a.time < b.time; });
    const int64_t context = std::llround(kContextSeconds / l.blockSeconds);
    std::vector<FitCandidate> candidates;
    candidates.reserve(all.size());
    for (const ProposedCut& c : all) {
        double strength = kGapStrength;
        if (c.kind == CutKind::Valley) {
            const int64_t at = l.block(c.time);
            const double around = l.loudest(at - context, at + context).value_or(c.levelDb);
            strength = kValleyStrengthPerDb * std::clamp(around - c.levelDb, 0.0, kValleyDepthCapDb);
        }
        candidates.push_back({c.time, strength});
    }
    const SleeveFit fit = fitSleeve(candidates, durations, result.musicStart, result.musicEnd, cancel);
    result.cancelled = fit.cancelled;
    std::vector<ProposedCut> cuts;
    for (const size_t j : fit.chosen)
        cuts.push_back(all[j]);
    if (cuts.empty())
        return cuts;
    result.speed = fit.speed;
    for (size_t k = 0; k < durations.size(); ++k) {
        const double from = k == 0 ? result.musicStart : cuts[k - 1].time;
        const double to = k + 1 == durations.size() ? result.musicEnd : cuts[k].time;
        TrackLength t;
        t.expected = durations[k];
        t.found = to - from;
        t.differs = std::fabs(t.found - t.expected) > kLengthDiffersSeconds;
        result.lengths.push_back(t);
    }
    return cuts;
}

} // namespace

SmoothedLevels::SmoothedLevels(int rate, int blockFrames, int64_t frames)
    : blockSeconds_(rate > 0 ? static_cast<double>(blockFrames) / rate : 0.0),
      duration_(rate > 0 ? static_cast<double>(frames) / rate : 0.0)
{
    if (rate > 0 && blockFrames > 0) {
        smooth_.reserve(static_cast<size_t>(frames / blockFrames + 1));
        levels_.reserve(smooth_.capacity());
    }
}

void SmoothedLevels::add(float level)
{
    if (std::isnan(level)) // no level the pass makes; kept out of the ordering
        level = static_cast<float>(kSilenceDb);
    const int64_t j = added_++;
    const auto hundredths =
        static_cast<int16_t>(std::lround(std::clamp(level, static_cast<float>(kSilenceDb), 0.0f) * 100.0f));
    levels_.push_back(hundredths);
    // Into the sorted window, after any equal values.
    const int at = countInWindow([hundredths](int16_t v) { return v <= hundredths; });
    std::memmove(&window_[static_cast<size_t>(at) + 1], &window_[static_cast<size_t>(at)],
                 sizeof(int16_t) * static_cast<size_t>(size_ - at));
    window_[static_cast<size_t>(at)] = hundredths;
    ++size_;
    if (j >= kHalf)
        push(j - kHalf);
}

void SmoothedLevels::finish()
{
    for (int64_t i = std::max<int64_t>(0, added_ - kHalf); i < added_; ++i)
        push(i);
}

// The median of blocks max(0, i - kHalf) .. min(n, i + kHalf + 1): the
// window holds every level added from the oldest one kept on.
void SmoothedLevels::push(int64_t i)
{
    for (; oldest_ < i - kHalf; ++oldest_) {
        // Its first copy: equal levels are alike, and gone is in the window.
        const int16_t gone = levels_[static_cast<size_t>(oldest_)];
        const int at = countInWindow([gone](int16_t v) { return v < gone; });
        --size_;
        std::memmove(&window_[static_cast<size_t>(at)], &window_[static_cast<size_t>(at) + 1],
                     sizeof(int16_t) * static_cast<size_t>(size_ - at));
    }
    // What nth_element at size / 2 of the window gives: the upper median.
    smooth_.push_back(window_[static_cast<size_t>(size_ / 2)]);
}

SmoothedLevels smoothLevels(const Analysis& analysis)
{
    SmoothedLevels s(analysis.rate, analysis.blockFrames, analysis.frames);
    for (const float level : analysis.levels)
        s.add(level);
    s.finish();
    return s;
}

FinderResult findTracks(const Analysis& analysis, const FinderSettings& settings, const std::atomic<bool>* cancel)
{
    return findTracks(smoothLevels(analysis), settings, cancel);
}

FinderResult findTracks(const SmoothedLevels& levels, const FinderSettings& settings, const std::atomic<bool>* cancel)
{
    FinderResult result;
    Levels l(levels);
    measure(l);
    result.floorDb = l.floorDb;
    result.musicDb = l.musicDb;
    result.automaticThreshold = !settings.thresholdDb.has_value();
    double threshold = settings.thresholdDb.value_or(l.autoThreshold);
    result.thresholdDb = threshold;
    std::tie(result.musicStart, result.musicEnd) = musicSpan(l, threshold + kNearFloorDb);
    const double minTrack = std::max(0.0, settings.minTrackSeconds);
    const bool live = settings.preset == FinderPreset::Live;
    std::vector<ProposedCut> taken;

    const int tracks = settings.durations.size() >= 2 ? static_cast<int>(settings.durations.size()) : settings.tracks;
    // No more tracks than the recording holds at the minimum length: the
    // count below says so, and the fit never runs on a list that cannot fit.
    const double fitting = minTrack > 0 ? std::floor(l.duration / minTrack + 1e-9) : 1e18;
    if (settings.durations.size() > static_cast<size_t>(kMaxBreaks) + 1 &&
        static_cast<double>(settings.durations.size()) <= fitting) {
        result.unmet = "The sleeve lists " + std::to_string(settings.durations.size()) +
                       " lengths: a recording has at most " + std::to_string(kMaxBreaks + 1) + " tracks.";
        result.shortfall = result.unmet;
        return result;
    }
    if (settings.durations.size() >= 2 && static_cast<double>(settings.durations.size()) <= fitting) {
        taken = cutsForDurations(l, threshold, settings.durations, result, cancel);
        if (result.cancelled)
            return result;
        if (taken.empty()) {
            result.unmet = "No choice of cuts gives tracks near the sleeve's lengths (" +
                           number(std::round(std::accumulate(settings.durations.begin(), settings.durations.end(), 0.0))) +
                           " s in all, the recording's music " +
                           number(std::round(result.musicEnd - result.musicStart)) + " s).";
            result.shortfall = result.unmet;
            result.shortfall.back() = ':';
            result.shortfall += " the cuts below ignore the lengths.";
        }
    }
    if (!taken.empty()) {
        // the sleeve placed them
    } else if (tracks <= 0) {
        if (live) {
            take(findValleys(l, threshold), taken, minTrack, l.duration, SIZE_MAX);
            taken.erase(std::remove_if(taken.begin(), taken.end(),
                                       [threshold](const ProposedCut& c) { return c.levelDb >= threshold; }),
                        taken.end());
        } else {
            take(byScore(findGaps(l, threshold, settings.minGapSeconds)), taken, minTrack, l.duration, SIZE_MAX);
        }
    } else {
        // As many tracks of minTrack as the recording holds, at most the number asked.
        size_t wanted = static_cast<size_t>(tracks - 1);
        if (static_cast<double>(tracks) > fitting) {
            wanted = fitting >= 1 ? static_cast<size_t>(fitting) - 1 : 0;
            result.shortfall = "The recording (" + number(std::round(l.duration * 10) / 10) + " s) holds only " +
                               std::to_string(wanted + 1) + " track" + (wanted == 0 ? "" : "s") + " of at least " +
                               number(minTrack) + " s, not " + std::to_string(tracks) + ".";
            result.unmet = result.shortfall;
        }
        // Relax step by step: gaps less deep against the music around them,
        // shorter gaps, then a higher threshold, keeping what each stricter
        // step placed: a gap found strictly is
        // surer than one the relaxing turns up beside it.
        std::vector<ProposedCut> allGaps;
        if (!live && wanted > 0) {
            double minGap = settings.minGapSeconds;
            double deep = kDeepDb;
            double placedAt = threshold;
            for (double step = threshold;;) {
                std::vector<ProposedCut> gaps = findGaps(l, step, minGap, deep);
                const size_t before = taken.size();
                take(byScore(gaps), taken, minTrack, l.duration, wanted);
                if (taken.size() > before)
                    placedAt = step;
                allGaps.insert(allGaps.end(), gaps.begin(), gaps.end());
                if (taken.size() >= wanted)
                    break;
                if (deep > kRelaxedDeepDb) {
                    deep = kRelaxedDeepDb;
                } else if (minGap > kMinGapFloor) {
                    minGap = std::max(kMinGapFloor, minGap / 2);
                } else if (step + kRaiseStepDb <= l.musicDb - 6.0) {
                    step += kRaiseStepDb;
                } else {
                    break;
                }
            }
            threshold = placedAt;
        }
        const size_t inGaps = taken.size();
        if (taken.size() < wanted)
            take(findValleys(l, threshold), taken, minTrack, l.duration, wanted);
        if (taken.size() < wanted)
            taken = spread(l, allGaps, wanted, minTrack, threshold);
        if (result.shortfall.empty() && inGaps < wanted) {
            const size_t rest = wanted - inGaps;
            result.shortfall = live ? std::string()
                                    : "Only " + std::to_string(inGaps) + " quiet gap" + (inGaps == 1 ? "" : "s") +
                                          " for " + std::to_string(wanted + 1) + " tracks: " + std::to_string(rest) +
                                          (rest == 1 ? " cut lies" : " cuts lie") +
                                          " at the quietest moment the music has there. Listen to " +
                                          (rest == 1 ? "it" : "them") + " before you apply.";
        }
        result.thresholdDb = threshold;
    }
    std::sort(taken.begin(), taken.end(), [](const ProposedCut& a, const ProposedCut& b) { return a.time < b.time; });
    result.cuts = std::move(taken);
    return result;
}

std::vector<ProposedCut> listedCuts(const Document& doc, const std::vector<ProposedCut>& cuts)
{
    std::vector<ProposedCut> kept;
    for (const ProposedCut& c : cuts) {
        const BreakAt b = cutToBreak(c.time);
        if (b.second > 0 && isListed(doc, b.second))
            kept.push_back(c);
    }
    return kept;
}

std::vector<double> cutTimes(const std::vector<ProposedCut>& cuts)
{
    std::vector<double> times;
    times.reserve(cuts.size());
    for (const ProposedCut& c : cuts)
        times.push_back(c.time);
    return times;
}

} // namespace qs
