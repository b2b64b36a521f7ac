// The sleeve fit: the cuts it chooses are the best ones a plain dynamic
// program over every pair of candidates finds, however many lengths there
// are, and a cancel stops it.

#include "core/analysis/SleeveFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace qs::test {
namespace {

// The fit written the plain way, every row of every speed kept: the answer
// the bounded one must give.
SleeveFit plainFit(const std::vector<FitCandidate>& c, const std::vector<double>& d, double start, double end)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const auto cost = [](double found, double expected, double spread) {
        return ((found - expected) / spread) * ((found - expected) / spread);
    };
    const auto reach = [](double expected) { return std::max(20.0, 0.2 * expected); };
    SleeveFit best;
    best.cost = inf;
    const size_t n = d.size();
    const size_t m = c.size();
    for (int step = 0; step <= 16; ++step) {
        const double speed = 0.98 + 0.04 * step / 16;
        std::vector<std::vector<double>> row(n - 1, std::vector<double>(m, inf));
        std::vector<std::vector<size_t>> from(n - 1, std::vector<size_t>(m, 0));
        for (size_t k = 0; k + 1 < n; ++k) {
            const double e = d[k] * speed;
            for (size_t j = 0; j < m; ++j) {
                double best_ = inf;
                if (k == 0) {
                    if (std::fabs(c[j].time - start - e) <= reach(e) + 8.0)
                        best_ = cost(c[j].time - start, e, 8.0);
                } else {
                    for (size_t p = 0; p < j; ++p) {
                        const double length = c[j].time - c[p].time;
                        if (std::fabs(length - e) > reach(e) || row[k - 1][p] == inf)
                            continue;
                        if (const double t = row[k - 1][p] + cost(length, e, 3.0); t < best_) {
                            best_ = t;
                            from[k][j] = p;
                        }
                    }
                }
                row[k][j] = best_ == inf ? inf : best_ - c[j].strength;
            }
        }
        const double last = d[n - 1] * speed;
        for (size_t j = 0; j < m; ++j) {
            if (row[n - 2][j] == inf || std::fabs(end - c[j].time - last) > reach(last) + 8.0)
                continue;
            const double total =
                row[n - 2][j] + cost(end - c[j].time, last, 8.0) + ((speed - 1) / 0.02) * ((speed - 1) / 0.02);
            if (total < best.cost) {
                best.cost = total;
                best.speed = speed;
                best.chosen.assign(n - 1, 0);
                for (size_t k = n - 1, at = j; k-- > 0;) {
                    best.chosen[k] = at;
                    at = from[k][at];
                }
            }
        }
    }
    if (best.chosen.empty())
        best.cost = 0;
    return best;
}

// A side of `tracks` tracks of 20-300 s with a gap between each two, and
// decoys (valleys) of little strength every few seconds; the sleeve's
// lengths rounded to the second, some a few seconds off.
struct Side {
    std::vector<FitCandidate> candidates;
    std::vector<size_t> gaps; // the true cuts' candidates
    std::vector<double> durations;
    double end = 0;
};

Side makeSide(unsigned seed, size_t tracks, double decoyEvery, double minLength = 20, double maxLength = 300)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> length(minLength, maxLength);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> cuts;
    double t = 2.0;
    for (size_t k = 0; k < tracks; ++k) {
        const double l = length(random);
        t += l;
        cuts.push_back(t);
    }
    Side side;
    side.end = cuts.back();
    cuts.pop_back();
    double previous = 2.0;
    for (const double cut : cuts) {
        side.durations.push_back(std::round(cut - previous + (unit(random) < 0.2 ? 3 * (unit(random) - 0.5) : 0)));
        previous = cut;
    }
    side.durations.push_back(std::round(side.end - previous));
    std::vector<std::pair<double, double>> all;
    for (const double cut : cuts)
        all.emplace_back(cut, 8.0);
    for (double d = decoyEvery * unit(random); d < side.end; d += decoyEvery * (0.5 + unit(random)))
        all.emplace_back(d, 6.0 * unit(random));
    std::sort(all.begin(), all.end());
    for (const auto& [time, strength] : all) {
        if (strength == 8.0 && std::find(cuts.begin(), cuts.end(), time) != cuts.end())
            side.gaps.push_back(side.candidates.size());
        side.candidates.push_back({time, strength});
    }
    return side;
}

TEST(SleeveFit, ChoosesWhatEveryPairOfCandidatesWouldChoose)
{
    const struct {
        unsigned seed;
        size_t tracks;
        double decoyEvery;
        double minLength, maxLength;
    } rows[] = {
        {1, 2, 7.0, 20, 300},  {2, 5, 3.0, 20, 300}, {3, 9, 1.5, 20, 120}, {4, 14, 4.0, 5, 40},
        {5, 6, 0.7, 10, 60},   {6, 20, 2.0, 2, 30},  {7, 3, 0.3, 20, 50},  {8, 12, 5.0, 100, 400},
    };
    for (const auto& r : rows) {
        const Side side = makeSide(r.seed, r.tracks, r.decoyEvery, r.minLength, r.maxLength);
        const SleeveFit want = plainFit(side.candidates, side.durations, 2.0, side.end);
        const SleeveFit got = fitSleeve(side.candidates, side.durations, 2.0, side.end);
        EXPECT_EQ(got.chosen, want.chosen) << "seed " << r.seed;
        EXPECT_EQ(got.speed, want.speed) << "seed " << r.seed;
        EXPECT_NEAR(got.cost, want.cost, 1e-6 * (1 + std::fabs(want.cost))) << "seed " << r.seed;
        EXPECT_FALSE(got.cancelled);
    }
}

// Hundreds of lengths over hours of candidates: the true gaps come back.
// (How long and how much memory 10,000 lengths take: bench/SleeveFitBench.)
TEST(SleeveFit, ManyLengthsAreFitted)
{
    const Side side = makeSide(42, 600, 4.0, 20, 60);
    const SleeveFit fit = fitSleeve(side.candidates, side.durations, 2.0, side.end);
    EXPECT_EQ(fit.chosen, side.gaps);
}

TEST(SleeveFit, ACancelStopsTheFit)
{
    const Side side = makeSide(9, 2000, 1.0, 20, 60);
    std::atomic<bool> cancel{true};
    const SleeveFit before = fitSleeve(side.candidates, side.durations, 2.0, side.end, &cancel);
    EXPECT_TRUE(before.cancelled);
    EXPECT_TRUE(before.chosen.empty());

    // From another thread, while it runs.
    cancel = false;
    std::thread stopper([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancel = true;
    });
    const SleeveFit during = fitSleeve(side.candidates, side.durations, 2.0, side.end, &cancel);
    stopper.join();
    // Stopped with nothing chosen, or done with every cut: never half a fit.
    if (during.cancelled)
        EXPECT_TRUE(during.chosen.empty());
    else
        EXPECT_EQ(during.chosen, side.gaps);
}

} // namespace
} // namespace qs::test
