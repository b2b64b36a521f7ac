#pragma once
// The cuts whose track lengths best match a sleeve's: dynamic programming
// over candidate cut times (gaps, valleys), each worth a strength, against
// the deviation of every resulting length from the printed one. Sleeves
// round to the second and are often a few seconds off per track; a
// turntable or tape machine may run up to 2 % fast or slow, so the lengths
// are matched at the one speed, from 0.98 to 1.02, that fits best.

#include <atomic>
#include <cstddef>
#include <vector>

namespace qs {

struct FitCandidate {
    double time = 0.0;     // seconds
    double strength = 0.0; // how surely a boundary lies here, 0 for a mere position
};

struct SleeveFit {
    std::vector<size_t> chosen; // candidate indexes, in time order; empty when no choice fits
    double speed = 1.0;         // found lengths / the sleeve's
    double cost = 0.0;
    bool cancelled = false;     // stopped by cancel: nothing chosen
};

// Chooses durations.size() - 1 of the candidates (sorted by time). The first
// track runs from musicStart, the last to musicEnd: those two ends are
// guesses (applause, a lead-in groove), so their lengths weigh less. No
// track may differ from its sleeve length (at the chosen speed) by more than
// a fifth of it or 20 s, whichever is more.
//
// Time grows as the speeds tried x the cuts x the candidates each cut can
// reach (those within the lengths' reach of both ends) x the logarithm of
// the candidates within one track's reach; memory as the candidates x the
// square root of the cuts, never as their product. cancel, when given, is
// read between rows: set, the fit stops soon with cancelled and no choice.
SleeveFit fitSleeve(const std::vector<FitCandidate>& candidates, const std::vector<double>& durations, double musicStart,
                    double musicEnd, const std::atomic<bool>* cancel = nullptr);

} // namespace qs
