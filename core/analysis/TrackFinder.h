#pragma once
// Proposes where to cut from the analysis's 10 ms levels: gaps of quiet
// between tracks, scored, thinned to a minimum track length, or exactly N
// tracks (relaxing step by step, then the quietest valleys of the music), or
// the N tracks whose lengths best match a sleeve's.
// Nothing here changes the document: a proposal becomes break points and
// offsets through applyCuts (core/document/BreakPoints.h) over cutTimes.

#include "core/analysis/Analysis.h"
#include "core/document/Document.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qs {

enum class FinderPreset { Vinyl, Tape, Live };

struct FinderSettings {
    FinderPreset preset = FinderPreset::Vinyl;
    double minGapSeconds = 1.5;
    double minTrackSeconds = 30.0;
    std::optional<double> thresholdDb; // automatic when empty
    int tracks = 0;                    // exactly this many tracks; 0: as many as the gaps give
    // The sleeve's length of each track in seconds, in order. With two or
    // more, exactly that many tracks (tracks and minTrackSeconds aside): the
    // cuts whose track lengths best match these, at one speed within 2 %.
    std::vector<double> durations;
};

// The preset's min gap and min track (vinyl 1.5 s / 30 s, tape 2 s / 30 s,
// live: valleys only, 45 s: a live set has songs of a minute), other settings
// as they are.
FinderSettings presetSettings(FinderPreset preset);
// "vinyl", "tape", "live".
const char* presetName(FinderPreset preset);
std::optional<FinderPreset> presetNamed(const std::string& name);

enum class CutKind { Gap, Valley };

struct ProposedCut {
    double time = 0.0;     // seconds: where the cut goes
    double gapStart = 0.0; // the quiet it lies in (for a valley, the second around it);
    double gapEnd = 0.0;   // a gap ends where the next music sets in, never before the cut
    double levelDb = 0.0;  // the gap's mean level
    double score = 0.0;
    CutKind kind = CutKind::Gap;
};

// A difference between a sleeve's length and the track found that a person
// should listen to: more than a sleeve's rounding and drift explain.
inline constexpr double kLengthDiffersSeconds = 5.0;

// One track of a durations-guided proposal.
struct TrackLength {
    double expected = 0.0; // the sleeve's length, seconds
    double found = 0.0;    // from cut to cut (the first from where its music starts, the last to where it ends)
    bool differs = false;  // |found - expected| > kLengthDiffersSeconds
};

struct FinderResult {
    std::vector<ProposedCut> cuts; // in time order
    double thresholdDb = 0.0;      // the threshold used (after any relaxing): gaps are quieter than this
    bool automaticThreshold = true; // thresholdDb was worked out, not given
    double floorDb = 0.0;           // the quietest second of the recording
    double musicDb = 0.0;           // the median level: the music's
    // Set when exactly N tracks were asked for and fewer silent gaps, or
    // fewer tracks of the minimum length, were there: says why, in words.
    std::string shortfall;
    // Set when the track count or the sleeve's lengths asked for cannot be
    // had at all (the shortfall then says what the proposal does instead):
    // why, in one sentence. A split given them writes nothing then.
    std::string unmet;
    // With the sleeve's durations: one entry a track, and the speed they were
    // matched at (found length / sleeve length, 0.98 to 1.02).
    std::vector<TrackLength> lengths;
    double speed = 1.0;
    bool cancelled = false; // the fit was cancelled: nothing is proposed
    // Where the first track's music starts and the last one's ends, seconds.
    double musicStart = 0.0;
    double musicEnd = 0.0;
    // How many of the cuts lie in gaps (the rest at valleys).
    int gapCuts() const;
};

// The levels the finder reads: the running median of an analysis's 10 ms
// levels over 250 ms (the median of the 25 blocks centred on each, fewer at
// the ends), taken one level at a time as a pass hands them over, and each
// block's own level to 0.01 dB in two bytes, where the finder looks for the
// moment the next music sets in; a caller that needs nothing else keeps
// neither the analysis's levels nor its peaks.
class SmoothedLevels {
public:
    SmoothedLevels(int rate, int blockFrames, int64_t frames);
    // The next block's level, in order.
    void add(float level);
    // After the last level: the medians of the last blocks follow.
    void finish();
    // One median a block, once finished, in hundredths of a dB: 2 bytes a
    // block keep a 27-hour recording's levels and medians in 40 MB.
    const std::vector<int16_t>& smooth() const { return smooth_; }
    // Block i's own level, dBFS (to 0.01 dB).
    float level(int64_t i) const { return static_cast<float>(levels_[static_cast<size_t>(i)]) * 0.01f; }
    double blockSeconds() const { return blockSeconds_; }
    double duration() const { return duration_; }

private:
    static constexpr int64_t kHalf = 12;   // blocks either side: 250 ms, where clicks and crackle vanish
    static constexpr int64_t kWindow = 32; // > 2 * kHalf + 1
    void push(int64_t block);
    // How many of the window's levels pass: over the whole array, without a
    // branch on the data, as these run a hundred times for every second of audio.
    template <class Test> int countInWindow(Test test) const
    {
        int n = 0;
        for (int k = 0; k < kWindow; ++k)
            n += static_cast<int>(k < size_) & static_cast<int>(test(window_[static_cast<size_t>(k)]));
        return n;
    }

    double blockSeconds_ = 0.0;
    double duration_ = 0.0;
    std::vector<int16_t> smooth_;
    std::vector<int16_t> levels_; // hundredths of a dB
    std::array<int16_t, kWindow> window_{}; // the median's window, sorted: size_ levels
    int size_ = 0;
    int64_t added_ = 0;
    int64_t oldest_ = 0; // the first block still in the window
};

SmoothedLevels smoothLevels(const Analysis& analysis);

// cancel, when given, is read while the sleeve's lengths are fitted: set,
// the proposal ends soon with cancelled and no cuts. Sleeve lengths are
// fitted only when the recording can hold that many tracks of the minimum
// length (and a recording that many tracks); otherwise unmet says so.
FinderResult findTracks(const Analysis& analysis, const FinderSettings& settings,
                        const std::atomic<bool>* cancel = nullptr);
FinderResult findTracks(const SmoothedLevels& levels, const FinderSettings& settings,
                        const std::atomic<bool>* cancel = nullptr);

// The cuts whose break lands on a listed second other than 0: the others are
// dropped (a cut can only move the start of a listed second).
std::vector<ProposedCut> listedCuts(const Document& doc, const std::vector<ProposedCut>& cuts);

// The times of the cuts, in their order: what applyCuts takes.
std::vector<double> cutTimes(const std::vector<ProposedCut>& cuts);

} // namespace qs
