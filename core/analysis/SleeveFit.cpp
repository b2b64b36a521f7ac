#include "core/analysis/SleeveFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qs {

namespace {

// A printed length is rounded and often a few seconds off: a length this far
// from it costs as much as the strongest gap is worth.
constexpr double kSpreadSeconds = 3.0;
// The first track's start and the last one's end are less sure.
constexpr double kEdgeSpreadSeconds = 8.0;
constexpr double kSpeedRange = 0.02;
constexpr int kSpeedSteps = 16; // 0.25 % apart
// Most records play at their speed: a speed off by kSpeedSpread costs as
// much as one track kSpreadSeconds off its length.
constexpr double kSpeedSpread = 0.02;

double lengthCost(double found, double expected, double spread)
{
    const double z = (found - expected) / spread;
    return z * z;
}

double reach(double expected) { return std::max(20.0, 0.2 * expected); }

} // namespace

SleeveFit fitSleeve(const std::vector<FitCandidate>& candidates, const std::vector<double>& durations, double musicStart,
                    double musicEnd)
{
    SleeveFit best;
    best.cost = std::numeric_limits<double>::infinity();
    const size_t tracks = durations.size();
    const size_t m = candidates.size();
    if (tracks < 2 || m < tracks - 1)
        return best;
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<double> times(m);
    for (size_t j = 0; j < m; ++j)
        times[j] = candidates[j].time;
    // cost[k][j]: the best cost of cuts 0..k with cut k at candidate j;
    // from[k][j] the candidate of cut k - 1 it came from.
    std::vector<std::vector<double>> cost(tracks - 1, std::vector<double>(m, inf));
    std::vector<std::vector<size_t>> from(tracks - 1, std::vector<size_t>(m, 0));
    for (int step = 0; step <= kSpeedSteps; ++step) {
        const double speed = 1.0 - kSpeedRange + 2.0 * kSpeedRange * step / kSpeedSteps;
        for (size_t k = 0; k + 1 < tracks; ++k) {
            const double expected = durations[k] * speed;
            const double r = reach(expected);
            const double spread = k == 0 ? kEdgeSpreadSeconds : kSpreadSeconds;
            for (size_t j = 0; j < m; ++j) {
                double c = inf;
                if (k == 0) {
                    if (std::fabs(times[j] - musicStart - expected) <= r + kEdgeSpreadSeconds)
                        c = lengthCost(times[j] - musicStart, expected, spread);
                } else {
                    // Previous cuts whose track to times[j] lies within reach.
                    const auto lo = std::lower_bound(times.begin(), times.begin() + static_cast<ptrdiff_t>(j),
                                                     times[j] - expected - r);
                    for (auto it = lo; it != times.begin() + static_cast<ptrdiff_t>(j); ++it) {
                        const size_t p = static_cast<size_t>(it - times.begin());
                        const double length = times[j] - times[p];
                        if (length < expected - r)
                            break;
                        const double prior = cost[k - 1][p];
                        if (prior == inf)
                            continue;
                        const double total = prior + lengthCost(length, expected, spread);
                        if (total < c) {
                            c = total;
                            from[k][j] = p;
                        }
                    }
                }
                cost[k][j] = c == inf ? inf : c - candidates[j].strength;
            }
        }
        const double lastExpected = durations[tracks - 1] * speed;
        const double speedCost = ((speed - 1.0) / kSpeedSpread) * ((speed - 1.0) / kSpeedSpread);
        for (size_t j = 0; j < m; ++j) {
            if (cost[tracks - 2][j] == inf)
                continue;
            const double length = musicEnd - times[j];
            if (std::fabs(length - lastExpected) > reach(lastExpected) + kEdgeSpreadSeconds)
                continue;
            const double total = cost[tracks - 2][j] + lengthCost(length, lastExpected, kEdgeSpreadSeconds) + speedCost;
            if (total < best.cost) {
                best.cost = total;
                best.speed = speed;
                best.chosen.assign(tracks - 1, 0);
                size_t at = j;
                for (size_t k = tracks - 1; k-- > 0;) {
                    best.chosen[k] = at;
                    at = from[k][at];
                }
            }
        }
    }
    if (best.chosen.empty())
        best.cost = 0.0;
    return best;
}

} // namespace qs
