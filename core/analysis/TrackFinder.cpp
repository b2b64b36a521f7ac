#include "core/analysis/TrackFinder.h"

#include "core/document/BreakPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace qs {

namespace {

constexpr int kMedianBlocks = 25;   // 250 ms: clicks and crackle vanish
constexpr int kSecondBlocks = 100;  // 1 s
constexpr int kExitBlocks = 20;     // 200 ms above T + 3 dB end a gap
constexpr double kHysteresisDb = 3.0;
constexpr double kMinGapFloor = 0.25;
constexpr double kRaiseStepDb = 3.0;

// The 1 s running mean of the smoothed levels, worked out where it is asked
// for rather than kept: a centred window of kSecondBlocks blocks (shorter at
// the ends), as the difference of two prefix sums divided by the window's
// length. The prefix sums are added up in order from the first block, with
// every kCheckpointBlocks-th kept, so any of them is found again exactly,
// bit for bit, by adding on from the checkpoint before it.
class SecondLevels {
public:
    static constexpr int64_t kCheckpointBlocks = 4096;

    explicit SecondLevels(const std::vector<float>& smooth) : x_(smooth), n_(static_cast<int64_t>(smooth.size()))
    {
        double p = 0.0;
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
            return (high_.to(s_, b) - low_.to(s_, a)) / static_cast<double>(b - a);
        }

    private:
        // The prefix sum up to block j, walking forward (or restarting at a
        // checkpoint when j lies behind or far ahead).
        struct Prefix {
            int64_t j = -1;
            double p = 0.0;
            double to(const SecondLevels& s, int64_t want)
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
    const std::vector<float>& x_;
    int64_t n_;
    std::vector<double> checkpoints_;
};

// The value nth_element would put at position k of a sorted copy of x,
// found without a copy: a histogram of the top 16 bits of each float's
// ordering key, then of the low 16 bits within the bucket that holds it.
float orderStatistic(const std::vector<float>& x, size_t k)
{
    const auto key = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return (u & 0x80000000u) != 0 ? ~u : u | 0x80000000u;
    };
    std::vector<uint32_t> counts(65536);
    for (const float f : x)
        ++counts[key(f) >> 16];
    uint32_t top = 0;
    while (k >= counts[top])
        k -= counts[top++];
    std::fill(counts.begin(), counts.end(), 0u);
    for (const float f : x) {
        const uint32_t kk = key(f);
        if (kk >> 16 == top)
            ++counts[kk & 0xFFFFu];
    }
    uint32_t low = 0;
    while (k >= counts[low])
        k -= counts[low++];
    const uint32_t found = top << 16 | low;
    const uint32_t u = (found & 0x80000000u) != 0 ? found & 0x7FFFFFFFu : ~found;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

struct Levels {
    const std::vector<float>& smooth; // running median
    SecondLevels second;              // 1 s running mean of smooth
    double blockSeconds = 0.01;
    double duration = 0.0;
    double floorDb = 0.0;
    double musicDb = 0.0;
    double autoThreshold = 0.0;
    explicit Levels(const std::vector<float>& s) : smooth(s), second(s) {}
};

void measure(Levels& l)
{
    if (l.smooth.empty()) {
        l.floorDb = l.musicDb = l.autoThreshold = kSilenceDb;
        return;
    }
    // The quietest level held for a whole second: an LP side's gaps are often
    // under 1% of it, so no percentile would find them.
    double floor = 1e9;
    const int64_t n = static_cast<int64_t>(l.smooth.size());
    if (n <= kSecondBlocks) {
        floor = std::accumulate(l.smooth.begin(), l.smooth.end(), 0.0) / static_cast<double>(n);
    } else {
        double sum = std::accumulate(l.smooth.begin(), l.smooth.begin() + kSecondBlocks, 0.0);
        floor = sum;
        for (int64_t i = kSecondBlocks; i < n; ++i) {
            sum += l.smooth[static_cast<size_t>(i)] - l.smooth[static_cast<size_t>(i - kSecondBlocks)];
            floor = std::min(floor, sum);
        }
        floor /= kSecondBlocks;
    }
    l.floorDb = floor;
    l.musicDb = orderStatistic(l.smooth, static_cast<size_t>(n / 2));
    l.autoThreshold = l.floorDb + std::max(6.0, 0.25 * (l.musicDb - l.floorDb));
}

// Runs below T lasting at least minGap; a run ends only after 200 ms above
// T + 3 dB, so a quiet passage's flicker across T does not split it.
std::vector<ProposedCut> findGaps(const Levels& l, double threshold, double minGapSeconds)
{
    std::vector<ProposedCut> gaps;
    const int64_t n = static_cast<int64_t>(l.smooth.size());
    const int64_t minBlocks = std::max<int64_t>(1, std::llround(minGapSeconds / l.blockSeconds));
    int64_t i = 0;
    while (i < n) {
        if (l.smooth[static_cast<size_t>(i)] >= threshold) {
            ++i;
            continue;
        }
        const int64_t start = i;
        int64_t end = n;
        int64_t above = 0;
        for (int64_t j = i; j < n; ++j) {
            if (l.smooth[static_cast<size_t>(j)] > threshold + kHysteresisDb) {
                if (++above >= kExitBlocks) {
                    end = j - above + 1;
                    break;
                }
            } else {
                above = 0;
            }
        }
        if (end - start >= minBlocks) {
            double sum = 0.0;
            for (int64_t k = start; k < end; ++k)
                sum += l.smooth[static_cast<size_t>(k)];
            ProposedCut g;
            g.kind = CutKind::Gap;
            g.gapStart = static_cast<double>(start) * l.blockSeconds;
            g.gapEnd = std::min(l.duration, static_cast<double>(end) * l.blockSeconds);
            g.levelDb = sum / static_cast<double>(end - start);
            g.score = (g.gapEnd - g.gapStart) * (threshold - g.levelDb);
            // Half a second before the music comes back, inside the gap.
            g.time = std::clamp(g.gapEnd - 0.5, g.gapStart, g.gapEnd);
            gaps.push_back(g);
        }
        i = std::max(end, start + 1);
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
    case FinderPreset::Live: s.minGapSeconds = 1.5; s.minTrackSeconds = 90.0; break;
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

SmoothedLevels::SmoothedLevels(int rate, int blockFrames, int64_t frames)
    : blockSeconds_(rate > 0 ? static_cast<double>(blockFrames) / rate : 0.0),
      duration_(rate > 0 ? static_cast<double>(frames) / rate : 0.0)
{
    if (rate > 0 && blockFrames > 0)
        smooth_.reserve(static_cast<size_t>(frames / blockFrames + 1));
}

void SmoothedLevels::add(float level)
{
    if (std::isnan(level)) // no level the pass makes; kept out of the ordering
        level = static_cast<float>(kSilenceDb);
    const int64_t j = added_++;
    recent_[static_cast<size_t>(j % kRecent)] = level;
    // Into the sorted window, after any equal values: a plain shift, as the
    // window holds at most 2 * kHalf + 1 levels.
    int at = size_;
    for (; at > 0 && window_[static_cast<size_t>(at - 1)] > level; --at)
        window_[static_cast<size_t>(at)] = window_[static_cast<size_t>(at - 1)];
    window_[static_cast<size_t>(at)] = level;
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
        const float gone = recent_[static_cast<size_t>(oldest_ % kRecent)];
        int at = 0;
        while (window_[static_cast<size_t>(at)] != gone) // gone is in the window: no NaN reaches it
            ++at;
        for (--size_; at < size_; ++at)
            window_[static_cast<size_t>(at)] = window_[static_cast<size_t>(at + 1)];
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

FinderResult findTracks(const Analysis& analysis, const FinderSettings& settings)
{
    return findTracks(smoothLevels(analysis), settings);
}

FinderResult findTracks(const SmoothedLevels& levels, const FinderSettings& settings)
{
    FinderResult result;
    Levels l(levels.smooth());
    l.blockSeconds = levels.blockSeconds();
    l.duration = levels.duration();
    measure(l);
    result.floorDb = l.floorDb;
    result.musicDb = l.musicDb;
    double threshold = settings.thresholdDb.value_or(l.autoThreshold);
    result.thresholdDb = threshold;
    const double minTrack = std::max(0.0, settings.minTrackSeconds);
    const bool live = settings.preset == FinderPreset::Live;
    std::vector<ProposedCut> taken;

    if (settings.tracks <= 0) {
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
        size_t wanted = static_cast<size_t>(settings.tracks - 1);
        const double fitting = minTrack > 0 ? std::floor(l.duration / minTrack + 1e-9) : 1e18;
        if (static_cast<double>(settings.tracks) > fitting) {
            wanted = fitting >= 1 ? static_cast<size_t>(fitting) - 1 : 0;
            result.shortfall = "The recording (" + number(std::round(l.duration * 10) / 10) + " s) holds only " +
                               std::to_string(wanted + 1) + " track" + (wanted == 0 ? "" : "s") + " of at least " +
                               number(minTrack) + " s, not " + std::to_string(settings.tracks) + ".";
        }
        // The gaps of the least relaxed step that placed the most cuts.
        std::vector<ProposedCut> bestGaps;
        double bestThreshold = threshold;
        if (!live && wanted > 0) {
            // Relax step by step: shorter gaps first, then a higher threshold.
            double minGap = settings.minGapSeconds;
            for (;;) {
                std::vector<ProposedCut> gaps = findGaps(l, threshold, minGap);
                std::vector<ProposedCut> placed;
                take(byScore(gaps), placed, minTrack, l.duration, wanted);
                if (placed.size() > taken.size() || bestGaps.empty()) {
                    taken = std::move(placed);
                    bestGaps = std::move(gaps);
                    bestThreshold = threshold;
                }
                if (taken.size() >= wanted)
                    break;
                if (minGap > kMinGapFloor) {
                    minGap = std::max(kMinGapFloor, minGap / 2);
                } else if (threshold + kRaiseStepDb <= l.musicDb - 6.0) {
                    threshold += kRaiseStepDb;
                } else {
                    break;
                }
            }
            threshold = bestThreshold;
        }
        if (taken.size() < wanted)
            take(findValleys(l, threshold), taken, minTrack, l.duration, wanted);
        if (taken.size() < wanted)
            taken = spread(l, bestGaps, wanted, minTrack, threshold);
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

int applyCuts(Document& doc, const std::vector<ProposedCut>& cuts, bool replace)
{
    if (replace)
        clearBreakPoints(doc);
    int applied = 0;
    int previous = -1;
    for (const ProposedCut& c : listedCuts(doc, cuts)) {
        const BreakAt b = cutToBreak(c.time);
        const BreakEdit edit = setBreakAt(doc, b.second, true);
        if (edit != BreakEdit::Set && edit != BreakEdit::Unchanged)
            continue; // the break list is full
        setOffsetAt(doc, b.second, b.offsetMs);
        applied += b.second != previous ? 1 : 0;
        previous = b.second;
    }
    return applied;
}

} // namespace qs
