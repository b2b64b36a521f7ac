#include "core/analysis/SleeveFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qs {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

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

double speedAt(int step) { return 1.0 - kSpeedRange + 2.0 * kSpeedRange * step / kSpeedSteps; }

// One row of the fit: the best cost of cuts 0..k with cut k at candidate
// lo + i, for the candidates from lo on that any fit can reach; kInf where
// none does.
struct Row {
    size_t lo = 0;
    std::vector<double> cost;
    size_t hi() const { return lo + cost.size(); }
};

// The previous row's costs as parabolas over the cut's time: candidate p
// offers cost(p) + ((t - x)/spread)^2 at time t, x being its time plus the
// expected length. All share one width, so any two cross once and the one
// with the greater x wins after the crossing: their lower envelope is a
// sequence ordered by x, as lines in the convex hull trick are.
struct Parabola {
    double x = 0.0;
    double c = 0.0;
    uint32_t p = 0; // the candidate
};

// A lower envelope of parabolas pushed in rising x (or, mirrored, in falling
// x: the caller negates x and t), that takes back its pushes one by one.
class Envelope {
public:
    explicit Envelope(double spread = 1.0) : spread2_(spread * spread) {}
    void reset(double spread)
    {
        spread2_ = spread * spread;
        hull_.clear();
        size_ = 0;
        undo_.clear();
    }
    bool empty() const { return size_ == 0; }
    double at(const Parabola& a, double t) const { return a.c + (t - a.x) * (t - a.x) / spread2_; }

    void push(const Parabola& a)
    {
        // The same x as the last: the lower of the two is all that counts.
        if (size_ > 0 && hull_[size_ - 1].x == a.x && hull_[size_ - 1].c <= a.c) {
            undo_.push_back({0, size_, Parabola{}, false});
            return;
        }
        // The first of the envelope's parabolas that never wins once a is
        // there, nor any after it: a takes its place (kept for pop).
        size_t lo = size_ == 0 ? 0 : 1;
        size_t hi = size_;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (useless(hull_[mid - 1], hull_[mid], a))
                hi = mid;
            else
                lo = mid + 1;
        }
        size_t pos = lo;
        if (pos == 1 && hull_[0].x == a.x)
            pos = 0; // and a is the lower
        undo_.push_back({pos, size_, pos < hull_.size() ? hull_[pos] : Parabola{}, true});
        if (pos == hull_.size())
            hull_.push_back(a);
        else
            hull_[pos] = a;
        size_ = pos + 1;
    }

    void pop()
    {
        const Undo u = undo_.back();
        undo_.pop_back();
        if (u.wrote)
            hull_[u.pos] = u.old;
        size_ = u.size;
    }

    // The parabola lowest at t.
    const Parabola& lowest(double t) const
    {
        size_t lo = 0;
        size_t hi = size_ - 1;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (at(hull_[mid], t) <= at(hull_[mid + 1], t))
                hi = mid;
            else
                lo = mid + 1;
        }
        return hull_[lo];
    }

private:
    // b lies nowhere under both a and c (a.x < b.x <= c.x).
    bool useless(const Parabola& a, const Parabola& b, const Parabola& c) const
    {
        // Where b starts to win over a, and where c starts to win over b.
        const double ab = (a.x + b.x) / 2 + spread2_ * (b.c - a.c) / (2 * (b.x - a.x));
        if (!(b.x < c.x))
            return c.c <= b.c;
        const double bc = (b.x + c.x) / 2 + spread2_ * (c.c - b.c) / (2 * (c.x - b.x));
        return ab >= bc;
    }

    struct Undo {
        size_t pos;
        size_t size;
        Parabola old;
        bool wrote;
    };
    double spread2_;
    std::vector<Parabola> hull_;
    size_t size_ = 0;
    std::vector<Undo> undo_;
};

// The lowest of a sliding window of parabolas, pushed at the back in rising
// x and dropped at the front: a queue of two stacks, each an envelope; the
// back one is turned over onto the front one (mirrored) when the front runs
// out. Every parabola is pushed at most twice, each push and query is a
// binary search.
class WindowEnvelope {
public:
    void reset(double spread)
    {
        spread_ = spread;
        back_.reset(spread);
        front_.reset(spread);
        backItems_.clear();
        frontItems_.clear();
    }
    bool empty() const { return backItems_.empty() && frontItems_.empty(); }
    uint32_t frontCandidate()
    {
        if (frontItems_.empty())
            turnOver();
        return frontItems_.back().p;
    }
    void pushBack(const Parabola& a)
    {
        backItems_.push_back(a);
        back_.push(a);
    }
    void popFront()
    {
        if (frontItems_.empty())
            turnOver();
        frontItems_.pop_back();
        front_.pop();
    }
    // The candidate lowest at t; the window is not empty.
    uint32_t lowest(double t) const
    {
        const Parabola* best = nullptr;
        double value = kInf;
        if (!front_.empty()) {
            const Parabola& f = front_.lowest(-t);
            best = &f;
            value = front_.at(f, -t);
        }
        if (!back_.empty()) {
            const Parabola& b = back_.lowest(t);
            // On a tie the earlier candidate, as a scan in time order keeps it.
            if (best == nullptr || back_.at(b, t) < value)
                return b.p;
        }
        return best->p;
    }

private:
    void turnOver()
    {
        for (size_t i = backItems_.size(); i-- > 0;) {
            const Parabola& a = backItems_[i];
            frontItems_.push_back(a);
            front_.push({-a.x, a.c, a.p});
        }
        backItems_.clear();
        back_.reset(spread_);
    }

    double spread_ = 1.0;
    Envelope back_;
    Envelope front_;
    std::vector<Parabola> backItems_;
    std::vector<Parabola> frontItems_; // the front of the queue last
};

// The fit at one speed, a row at a time, over the candidates each cut can
// have: those a fit reaches from the first track's start and from which one
// reaches the last track's end.
class SpeedFit {
public:
    SpeedFit(const std::vector<FitCandidate>& candidates, const std::vector<double>& durations, double musicStart,
             double musicEnd, double speed)
        : candidates_(candidates), durations_(durations), musicStart_(musicStart), musicEnd_(musicEnd),
          speed_(speed), tracks_(durations.size())
    {
        times_.reserve(candidates.size());
        for (const FitCandidate& c : candidates)
            times_.push_back(c.time);
        // How far before the end cut k may lie: the tracks after it, each
        // within its reach (the last one within its edge too).
        const double lastExpected = durations[tracks_ - 1] * speed;
        const double lastReach = reach(lastExpected) + kEdgeSpreadSeconds;
        afterLo_.assign(tracks_ - 1, 0.0);
        afterHi_.assign(tracks_ - 1, 0.0);
        double lo = lastExpected - lastReach;
        double hi = lastExpected + lastReach;
        for (size_t k = tracks_ - 1; k-- > 0;) {
            afterLo_[k] = lo;
            afterHi_[k] = hi;
            const double expected = durations[k] * speed;
            lo += expected - reach(expected);
            hi += expected + reach(expected);
        }
    }

    double speed() const { return speed_; }
    size_t cuts() const { return tracks_ - 1; }

    // Row 0: the first track from musicStart.
    void first(Row& row) const
    {
        const double expected = durations_[0] * speed_;
        const double r = reach(expected) + kEdgeSpreadSeconds;
        const auto [lo, hi] = band(0, musicStart_ + expected - r, musicStart_ + expected + r);
        row.lo = lo;
        row.cost.assign(hi - lo, kInf);
        for (size_t j = lo; j < hi; ++j)
            if (std::fabs(times_[j] - musicStart_ - expected) <= r)
                row.cost[j - lo] = lengthCost(times_[j] - musicStart_, expected, kEdgeSpreadSeconds) -
                                   candidates_[j].strength;
        trim(row);
    }

    // Row k from row k - 1; from, when given, gets the candidate of cut k - 1
    // each of row k's came from (as row k's own cost vector is laid out).
    void next(size_t k, const Row& prev, Row& row, std::vector<uint32_t>* from)
    {
        const double expected = durations_[k] * speed_;
        const double r = reach(expected);
        row.cost.clear();
        if (prev.cost.empty()) {
            row.lo = 0;
            return;
        }
        const double earliest = times_[prev.lo] + expected - r;
        const double latest = times_[prev.hi() - 1] + expected + r;
        const auto [lo, hi] = band(k, earliest, latest);
        row.lo = lo;
        row.cost.assign(hi > lo ? hi - lo : 0, kInf);
        if (from != nullptr)
            from->assign(row.cost.size(), 0);
        window_.reset(kSpreadSeconds);
        size_t in = prev.lo; // the next candidate of row k - 1 to enter the window
        for (size_t j = lo; j < hi; ++j) {
            // Previous cuts whose track to times[j] lies within reach: from
            // times[j] - expected - r to times[j] - expected + r, and before j.
            for (; in < prev.hi() && in < j && times_[j] - times_[in] >= expected - r; ++in)
                if (const double c = prev.cost[in - prev.lo]; c != kInf)
                    window_.pushBack({times_[in] + expected, c, static_cast<uint32_t>(in)});
            while (!window_.empty() && times_[window_.frontCandidate()] < times_[j] - expected - r)
                window_.popFront();
            if (window_.empty())
                continue;
            const size_t p = window_.lowest(times_[j]);
            const double total = prev.cost[p - prev.lo] + lengthCost(times_[j] - times_[p], expected, kSpreadSeconds);
            row.cost[j - lo] = total - candidates_[j].strength;
            if (from != nullptr)
                (*from)[j - lo] = static_cast<uint32_t>(p);
        }
        if (from == nullptr)
            trim(row); // the back-pointers are laid out as the untrimmed row
    }

    // The best total with the last cut at one of row's candidates: the cost,
    // and the candidate (row.hi() when none ends within reach).
    std::pair<double, size_t> last(const Row& row) const
    {
        const double lastExpected = durations_[tracks_ - 1] * speed_;
        const double speedCost = ((speed_ - 1.0) / kSpeedSpread) * ((speed_ - 1.0) / kSpeedSpread);
        double best = kInf;
        size_t at = row.hi();
        for (size_t j = row.lo; j < row.hi(); ++j) {
            const double c = row.cost[j - row.lo];
            if (c == kInf)
                continue;
            const double length = musicEnd_ - times_[j];
            if (std::fabs(length - lastExpected) > reach(lastExpected) + kEdgeSpreadSeconds)
                continue;
            const double total = c + lengthCost(length, lastExpected, kEdgeSpreadSeconds) + speedCost;
            if (total < best) {
                best = total;
                at = j;
            }
        }
        return {best, at};
    }

private:
    // The candidates from earliest to latest that can also still reach the
    // end from cut k; a margin keeps rounding from dropping one on the edge.
    std::pair<size_t, size_t> band(size_t k, double earliest, double latest) const
    {
        const double margin = 1e-6 * (1.0 + std::fabs(musicEnd_));
        earliest = std::max(earliest, musicEnd_ - afterHi_[k]) - margin;
        latest = std::min(latest, musicEnd_ - afterLo_[k]) + margin;
        const auto lo = std::lower_bound(times_.begin(), times_.end(), earliest);
        const auto hi = std::upper_bound(times_.begin(), times_.end(), latest);
        const auto l = static_cast<size_t>(lo - times_.begin());
        const auto h = static_cast<size_t>(hi - times_.begin());
        return {l, std::max(l, h)};
    }

    static void trim(Row& row)
    {
        size_t first = 0;
        while (first < row.cost.size() && row.cost[first] == kInf)
            ++first;
        size_t end = row.cost.size();
        while (end > first && row.cost[end - 1] == kInf)
            --end;
        row.cost.erase(row.cost.begin() + static_cast<ptrdiff_t>(end), row.cost.end());
        row.cost.erase(row.cost.begin(), row.cost.begin() + static_cast<ptrdiff_t>(first));
        row.lo += first;
    }

    const std::vector<FitCandidate>& candidates_;
    const std::vector<double>& durations_;
    double musicStart_;
    double musicEnd_;
    double speed_;
    size_t tracks_;
    std::vector<double> times_;
    std::vector<double> afterLo_; // the tracks after cut k: their least and most length in all
    std::vector<double> afterHi_;
    WindowEnvelope window_;
};

bool cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }

} // namespace

SleeveFit fitSleeve(const std::vector<FitCandidate>& candidates, const std::vector<double>& durations, double musicStart,
                    double musicEnd, const std::atomic<bool>* cancel)
{
    SleeveFit best;
    best.cost = kInf;
    const size_t tracks = durations.size();
    const size_t m = candidates.size();
    if (tracks < 2 || m < tracks - 1 || m > UINT32_MAX)
        return best;
    const size_t cuts = tracks - 1;

    // Each speed's best cost, two rows at a time.
    int bestStep = -1;
    Row a;
    Row b;
    for (int step = 0; step <= kSpeedSteps; ++step) {
        SpeedFit fit(candidates, durations, musicStart, musicEnd, speedAt(step));
        fit.first(a);
        for (size_t k = 1; k < cuts; ++k) {
            if (cancelled(cancel)) {
                best.cancelled = true;
                best.cost = 0.0;
                return best;
            }
            fit.next(k, a, b, nullptr);
            std::swap(a, b);
        }
        if (const auto [cost, at] = fit.last(a); cost < best.cost) {
            best.cost = cost;
            best.speed = fit.speed();
            bestStep = step;
        }
    }
    if (bestStep < 0) {
        best.cost = 0.0;
        return best;
    }

    // The cuts of the best speed: its rows again, kept only every
    // `stride` rows; then, from the last segment back, each segment's rows
    // once more with where each cost came from. Memory grows as the square
    // root of the cuts, times the candidates a row holds.
    SpeedFit fit(candidates, durations, musicStart, musicEnd, best.speed);
    const size_t stride = std::max<size_t>(1, static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(cuts)))));
    std::vector<Row> kept; // rows 0, stride, 2 x stride, ...
    fit.first(a);
    kept.push_back(a);
    for (size_t k = 1; k < cuts; ++k) {
        if (cancelled(cancel)) {
            best = {};
            best.cancelled = true;
            return best;
        }
        fit.next(k, a, b, nullptr);
        std::swap(a, b);
        if (k % stride == 0)
            kept.push_back(a);
    }
    size_t at = fit.last(a).second;
    best.chosen.assign(cuts, 0);
    best.chosen[cuts - 1] = at;
    std::vector<Row> rows(stride + 1);
    std::vector<std::vector<uint32_t>> from(stride + 1);
    for (size_t end = cuts - 1; end > 0;) {
        if (cancelled(cancel)) {
            best = {};
            best.cancelled = true;
            return best;
        }
        const size_t start = (end - 1) / stride * stride; // a kept row
        // rows[i] is row start + i; from[i] its back-pointers (i >= 1).
        rows[0] = kept[start / stride];
        for (size_t k = start + 1; k <= end; ++k)
            fit.next(k, rows[k - start - 1], rows[k - start], &from[k - start]);
        for (size_t k = end; k > start; --k) {
            const Row& row = rows[k - start];
            at = from[k - start][at - row.lo];
            best.chosen[k - 1] = at;
        }
        end = start;
    }
    return best;
}

} // namespace qs
