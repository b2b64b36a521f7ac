#pragma once
// Proposes where to cut from the analysis's 10 ms levels: gaps of quiet
// between tracks, scored, thinned to a minimum track length, or exactly N
// tracks (relaxing step by step, then the quietest valleys of the music).
// Nothing here changes the document: a proposal becomes break points and
// offsets through cutToBreak and the break and offset operations.

#include "core/analysis/Analysis.h"
#include "core/document/Document.h"

#include <array>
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
};

// The preset's min gap and min track (vinyl 1.5 s / 30 s, tape 2 s / 30 s,
// live: valleys only, 90 s), other settings as they are.
FinderSettings presetSettings(FinderPreset preset);
// "vinyl", "tape", "live".
const char* presetName(FinderPreset preset);
std::optional<FinderPreset> presetNamed(const std::string& name);

enum class CutKind { Gap, Valley };

struct ProposedCut {
    double time = 0.0;     // seconds: where the cut goes
    double gapStart = 0.0; // the quiet it lies in (for a valley, the second around it)
    double gapEnd = 0.0;
    double levelDb = 0.0;  // the gap's mean level
    double score = 0.0;
    CutKind kind = CutKind::Gap;
};

struct FinderResult {
    std::vector<ProposedCut> cuts; // in time order
    double thresholdDb = 0.0;      // the threshold used (after any relaxing)
    double floorDb = 0.0;
    double musicDb = 0.0;
    // Set when exactly N tracks were asked for and fewer fit: says why.
    std::string shortfall;
};

// The levels the finder reads: the running median of an analysis's 10 ms
// levels over 250 ms (the median of the 25 blocks centred on each, fewer at
// the ends), taken one level at a time as a pass hands them over, so a
// caller that needs nothing else never keeps the levels themselves.
class SmoothedLevels {
public:
    SmoothedLevels(int rate, int blockFrames, int64_t frames);
    // The next block's level, in order.
    void add(float level);
    // After the last level: the medians of the last blocks follow.
    void finish();
    // One median a block, once finished.
    const std::vector<float>& smooth() const { return smooth_; }
    double blockSeconds() const { return blockSeconds_; }
    double duration() const { return duration_; }

private:
    static constexpr int64_t kHalf = 12;   // blocks either side
    static constexpr int64_t kRecent = 32; // > 2 * kHalf + 1
    void push(int64_t block);

    double blockSeconds_ = 0.0;
    double duration_ = 0.0;
    std::vector<float> smooth_;
    std::array<float, kRecent> recent_{}; // the levels added last, by block % kRecent
    std::array<float, kRecent> window_{}; // the median's window, sorted: size_ levels
    int size_ = 0;
    int64_t added_ = 0;
    int64_t oldest_ = 0; // the first block still in the window
};

SmoothedLevels smoothLevels(const Analysis& analysis);

FinderResult findTracks(const Analysis& analysis, const FinderSettings& settings);
FinderResult findTracks(const SmoothedLevels& levels, const FinderSettings& settings);

// The cuts whose break lands on a listed second other than 0: the others are
// dropped (a cut can only move the start of a listed second).
std::vector<ProposedCut> listedCuts(const Document& doc, const std::vector<ProposedCut>& cuts);

// Makes each listed cut a break point with its offset. With replace, every
// other break point goes first, and with it its second's offset. The track
// table is not rebuilt. Returns how many seconds now carry one of the cuts.
int applyCuts(Document& doc, const std::vector<ProposedCut>& cuts, bool replace);

} // namespace qs
