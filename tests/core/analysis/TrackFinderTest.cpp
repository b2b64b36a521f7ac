// The track finder on recordings made here with known answers: where the
// gaps truly are, what is music, and what a quiet passage is. Every proposed
// cut must lie inside a true gap (or, for a live recording, near a dip), none
// inside music, and "exactly N" must give N - 1 cuts whenever N tracks fit.

#include "core/analysis/Analysis.h"
#include "core/analysis/FinderTexts.h"
#include "core/analysis/TrackFinder.h"
#include "core/document/BreakPoints.h"
#include "core/document/Recording.h"
#include "tests/support/WavBuilder.h"
#include "tests/support/WholeAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <optional>
#include <random>

namespace qs::test {
namespace {

constexpr int kRate = 8000;

// A stretch of the recording: music (noise shaped like a busy mix) at a
// level, or a gap holding only the floor; clicks may land anywhere.
struct Stretch {
    double seconds;
    double levelDb; // RMS of the stretch's own sound; the floor is added to all
    bool gap;
    std::optional<double> toDb = std::nullopt; // a ramp (fade-in, crescendo) from levelDb to this
};

struct Recording {
    double floorDb = -90.0;      // hiss or surface noise under everything
    double clicksPerSecond = 0.0; // single loud samples, as vinyl crackle
    std::vector<Stretch> stretches;
    double dc = 0.0; // added to every sample, as a fraction of full scale
};

std::vector<std::pair<double, double>> gapsOf(const Recording& r)
{
    std::vector<std::pair<double, double>> gaps;
    double t = 0;
    for (const Stretch& s : r.stretches) {
        if (s.gap)
            gaps.emplace_back(t, t + s.seconds);
        t += s.seconds;
    }
    return gaps;
}

std::string write(const TempDir& dir, const Recording& r)
{
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double floorAmp = std::pow(10.0, r.floorDb / 20.0) * 32768.0;
    std::vector<uint8_t> bytes;
    for (const Stretch& s : r.stretches) {
        const auto frames = static_cast<int64_t>(s.seconds * kRate);
        for (int64_t i = 0; i < frames; ++i) {
            const double db = s.toDb ? s.levelDb + (*s.toDb - s.levelDb) * static_cast<double>(i) / static_cast<double>(frames)
                                     : s.levelDb;
            const double amp = s.gap ? 0.0 : std::pow(10.0, db / 20.0) * 32768.0;
            // Music swells a little (4 Hz), as played notes do.
            const double swell = 1.0 + 0.3 * std::sin(2 * M_PI * 4.0 * static_cast<double>(i) / kRate);
            double v = amp * swell * gauss(random) + floorAmp * gauss(random) + r.dc * 32768.0;
            if (uniform(random) < r.clicksPerSecond / kRate)
                v = (uniform(random) < 0.5 ? -1 : 1) * 16000.0;
            putLe16(bytes, static_cast<uint32_t>(static_cast<int32_t>(std::clamp(v, -32768.0, 32767.0))) & 0xFFFF);
        }
    }
    const std::string path = (dir / "rec.wav").string();
    WavBuilder({1, 1, kRate, 16, false}).raw(bytes).write(path);
    return path;
}

FinderResult find(const std::string& path, const FinderSettings& settings)
{
    auto doc = makeDocument();
    EXPECT_TRUE(loadRecording(*doc, path).loaded());
    Analysis analysis;
    EXPECT_EQ(analyseRecording(path, doc->waveInfo, doc->dataStart, analysis).outcome, AnalysisOutcome::Done);
    return findTracks(analysis, settings);
}

Stretch music(double seconds, double db = -14) { return {seconds, db, false}; }
Stretch gap(double seconds) { return {seconds, 0, true}; }
// A soft start: from fromDb up to toDb over the stretch.
Stretch ramp(double seconds, double fromDb, double toDb) { return {seconds, fromDb, false, toDb}; }

FinderSettings exactly(FinderPreset preset, int tracks)
{
    FinderSettings s = presetSettings(preset);
    s.tracks = tracks;
    return s;
}

struct Case {
    const char* name;
    Recording recording;
    FinderSettings settings;
    size_t cuts;           // how many cuts
    size_t cutsInGaps;     // how many of them lie inside true gaps (the rest in music)
    bool shortfall = false;
};

TEST(TrackFinder, CutsLieInTheTrueGaps)
{
    const Case cases[] = {
        {"vinyl: surface noise at -60 dBFS, crackle everywhere",
         {-60, 6, {music(50), gap(2.5), music(45), gap(3), music(60), gap(2), music(40)}},
         presetSettings(FinderPreset::Vinyl), 3, 3},
        {"tape: hiss at -50 dBFS",
         {-50, 0, {music(40, -18), gap(3), music(70, -18), gap(4), music(35, -18)}},
         presetSettings(FinderPreset::Tape), 2, 2},
        {"a quiet classical passage is no gap",
         {-62, 1, {music(40), music(12, -46), music(40), gap(3), music(50)}},
         presetSettings(FinderPreset::Vinyl), 1, 1},
        {"a gap shorter than min-gap is no gap",
         {-60, 0, {music(40), gap(0.8), music(40), gap(2.5), music(40)}},
         presetSettings(FinderPreset::Vinyl), 1, 1},
        {"tracks shorter than min-track merge",
         {-60, 0, {music(40), gap(2), music(10), gap(2), music(40)}},
         presetSettings(FinderPreset::Vinyl), 1, 1},
        {"exactly 6 with 3 gaps: relaxed, then the quietest places",
         {-60, 2, {music(50), gap(2), music(100), gap(2.5), music(50), gap(3), music(60)}},
         exactly(FinderPreset::Vinyl, 6), 5, 3, true},
        {"exactly 3 where short gaps must do",
         {-60, 0, {music(40), gap(0.6), music(40), gap(0.7), music(40)}},
         exactly(FinderPreset::Vinyl, 3), 2, 2},
        {"exactly 3 with one long gap and one short: the relaxing goes on until both are found",
         {-60, 0, {music(40), gap(2.5), music(40), gap(0.7), music(40)}},
         exactly(FinderPreset::Vinyl, 3), 2, 2},
        {"shorter than 5 x min-track: as many as fit",
         {-60, 0, {music(40), gap(2), music(30), gap(2), music(30)}},
         exactly(FinderPreset::Vinyl, 5), 2, 2, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FinderResult r = find(write(dir, c.recording), c.settings);
        ASSERT_EQ(r.cuts.size(), c.cuts);
        EXPECT_EQ(!r.shortfall.empty(), c.shortfall) << r.shortfall;
        size_t inGaps = 0;
        double previous = 0;
        for (const ProposedCut& cut : r.cuts) {
            for (const auto& [from, to] : gapsOf(c.recording))
                if (cut.time >= from && cut.time <= to) {
                    ++inGaps;
                    EXPECT_EQ(cut.kind, CutKind::Gap) << cut.time;
                }
            EXPECT_GE(cut.time - previous, c.settings.minTrackSeconds - 1e-9) << "every track keeps min-track";
            previous = cut.time;
        }
        EXPECT_EQ(inGaps, c.cutsInGaps);
    }
}

// A live recording has no silence: the cuts go to the dips between songs
// (applause fading, a quieter announcement), each within two seconds of one.
TEST(TrackFinder, ALiveRecordingIsCutAtItsValleys)
{
    TempDir dir;
    Recording live{-40, 0, {music(130, -14), music(5, -30), music(120, -14), music(5, -32), music(125, -14)}};
    const FinderResult r = find(write(dir, live), exactly(FinderPreset::Live, 3));
    ASSERT_EQ(r.cuts.size(), 2u);
    EXPECT_NEAR(r.cuts[0].time, 132.5, 2.5);
    EXPECT_NEAR(r.cuts[1].time, 257.5, 2.5);
    for (const ProposedCut& c : r.cuts)
        EXPECT_EQ(c.kind, CutKind::Valley);
}

// The next track's music may start softly, a fade-in from the surface noise
// that stays quiet for seconds: the cut lies before it starts (in the gap),
// not where the music has grown loud. The gap's end is found from the first
// 50 ms that rise over the gap's own level; the run under the threshold ends
// only well into the crescendo.
TEST(TrackFinder, TheCutLiesBeforeASoftStart)
{
    TempDir dir;
    const struct {
        const char* name;
        Recording recording;
    } cases[] = {
        {"a fade-in from 10 dB over the surface, 6 s long",
         {-60, 2, {music(45), gap(2.0), ramp(6, -50, -40), ramp(3, -40, -14), music(45)}}},
        {"a quiet opening 8 dB over the hiss before the track proper",
         {-50, 0, {music(45, -16), gap(2.5), music(5, -42), music(45, -16)}}},
        {"a soft start after digital silence",
         {-120, 0, {music(45), gap(1.6), ramp(4, -60, -20), music(45)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto gaps = gapsOf(c.recording);
        const std::string path = write(dir, c.recording);
        for (const FinderSettings& settings : {presetSettings(FinderPreset::Vinyl), exactly(FinderPreset::Vinyl, 2)}) {
            const FinderResult r = find(path, settings);
            ASSERT_EQ(r.cuts.size(), 1u);
            EXPECT_GE(r.cuts[0].time, gaps[0].first);
            EXPECT_LE(r.cuts[0].time, gaps[0].second);
            EXPECT_EQ(r.cuts[0].kind, CutKind::Gap);
            EXPECT_NEAR(r.cuts[0].gapEnd, gaps[0].second, 0.3) << "the gap ends where the music sets in";
        }
    }
}

// Where the soft start begins on a 10 ms block's edge, the gap ends at that
// block, not the next, and the cut lies half a second before it: whether the
// gap is digital silence or surface noise the start rises 10 dB out of.
TEST(TrackFinder, ASoftStartEndsTheGapAtItsOwnBlock)
{
    TempDir dir;
    const struct {
        const char* name;
        Recording recording;
    } cases[] = {
        {"after digital silence", {-120, 0, {music(45), gap(1.6), ramp(4, -60, -20), music(45)}}},
        {"out of surface noise", {-60, 0, {music(45), gap(2.2), ramp(5, -50, -14), music(45)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(dir, c.recording);
        const double musicSetsIn = gapsOf(c.recording)[0].second;
        for (const FinderSettings& settings : {presetSettings(FinderPreset::Vinyl), exactly(FinderPreset::Vinyl, 2)}) {
            const FinderResult r = find(path, settings);
            ASSERT_EQ(r.cuts.size(), 1u);
            EXPECT_NEAR(r.cuts[0].gapEnd, musicSetsIn, 1e-6);
            EXPECT_NEAR(r.cuts[0].time, musicSetsIn - 0.5, 1e-6);
        }
    }
}

// What a gap must be: near the recording's own floor (not merely quieter
// than the music around it) and deep against the music on both sides; a
// short silence at the end of a long fade-out is a gap all the same.
TEST(TrackFinder, AGapSinksToTheFloorBetweenLouderMusic)
{
    const Case cases[] = {
        {"pianissimo bars 10 dB over the surface are no gap",
         {-62, 1, {music(40), music(10, -52), music(40), gap(2), music(40), music(8, -50), music(40)}},
         presetSettings(FinderPreset::Vinyl), 1, 1},
        {"a quiet track 7 dB over the hiss: no cut inside it",
         {-45, 0, {music(40, -16), gap(3), music(30, -38), music(2, -60), music(30, -38), gap(3), music(40, -16)}},
         presetSettings(FinderPreset::Tape), 0, 0},
        {"a quiet track 7 dB over the hiss, exactly 3 tracks: its ends",
         {-45, 0, {music(40, -16), gap(3), music(30, -38), music(2, -60), music(30, -38), gap(3), music(40, -16)}},
         exactly(FinderPreset::Tape, 3), 2, 2},
        {"fade-outs of 8 s into silences of 0.8 s",
         {-120, 0, {music(40), ramp(8, -14, -70), gap(0.8), music(40), ramp(10, -14, -80), gap(1.0), music(40)}},
         presetSettings(FinderPreset::Vinyl), 2, 2},
        // The run under the threshold ends only after 200 ms over it: a last
        // note in the tail of a fade-out does not split the gap it runs into.
        {"a last note in a fade-out's tail",
         {-120, 0, {music(40), ramp(6, -14, -56), music(0.15, -30), gap(0.8), music(40)}},
         presetSettings(FinderPreset::Vinyl), 1, 1},
        {"a side with a DC offset finds its gaps as a clean one",
         {-70, 0, {music(40), gap(2), music(40), gap(2.5), music(40)}, 0.008},
         presetSettings(FinderPreset::Vinyl), 2, 2},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FinderResult r = find(write(dir, c.recording), c.settings);
        ASSERT_EQ(r.cuts.size(), c.cuts);
        size_t inGaps = 0;
        for (const ProposedCut& cut : r.cuts)
            for (const auto& [from, to] : gapsOf(c.recording))
                inGaps += cut.time >= from && cut.time <= to ? 1 : 0;
        EXPECT_EQ(inGaps, c.cutsInGaps);
    }
}

// The sleeve's lengths choose the cuts: each found track as long as printed,
// give or take the sleeve's rounding and drift and a speed within 2 %.
struct Sleeve {
    const char* name;
    Recording recording;
    std::vector<double> offBy;      // seconds added to each true length (a sleeve's error)
    double speed = 1.0;             // the sleeve's lengths are the true ones times this
    std::vector<double> segues;     // boundaries with no gap: a cut within 2.5 s is right
    int differs = 0;                // tracks flagged as more than 5 s off
};

void PrintTo(const Sleeve& s, std::ostream* os) { *os << s.name; }

// The true lengths as a sleeve prints them: from the middle of one gap to the
// middle of the next, the first from its music, the last to its end.
std::vector<double> sleeveOf(const Recording& r, const std::vector<double>& segues)
{
    std::vector<double> marks;
    double t = 0, musicStart = -1, musicEnd = 0;
    for (const Stretch& s : r.stretches) {
        if (!s.gap && musicStart < 0)
            musicStart = t;
        if (s.gap && musicStart >= 0)
            marks.push_back(t + s.seconds / 2);
        t += s.seconds;
        if (!s.gap)
            musicEnd = t;
    }
    // The last gap is the run-out, no boundary.
    if (!r.stretches.empty() && r.stretches.back().gap)
        marks.pop_back();
    marks.insert(marks.end(), segues.begin(), segues.end());
    std::sort(marks.begin(), marks.end());
    marks.insert(marks.begin(), musicStart);
    marks.push_back(musicEnd);
    std::vector<double> lengths;
    for (size_t k = 1; k < marks.size(); ++k)
        lengths.push_back(marks[k] - marks[k - 1]);
    return lengths;
}

class SleeveLengths : public testing::TestWithParam<Sleeve> {};

TEST_P(SleeveLengths, ChooseTheCuts)
{
    const Sleeve& c = GetParam();
    TempDir dir;
    std::vector<double> durations = sleeveOf(c.recording, c.segues);
    ASSERT_EQ(durations.size(), c.offBy.size());
    for (size_t k = 0; k < durations.size(); ++k)
        durations[k] = std::round(durations[k] * c.speed + c.offBy[k]);
    FinderSettings settings = presetSettings(FinderPreset::Vinyl);
    settings.durations = durations;
    const FinderResult r = find(write(dir, c.recording), settings);
    ASSERT_EQ(r.cuts.size(), durations.size() - 1);
    ASSERT_EQ(r.lengths.size(), durations.size());
    std::vector<std::pair<double, double>> right = gapsOf(c.recording);
    for (const double s : c.segues)
        right.emplace_back(s - 2.5, s + 2.5);
    for (const ProposedCut& cut : r.cuts)
        EXPECT_TRUE(std::any_of(right.begin(), right.end(),
                                [&cut](const auto& g) { return cut.time >= g.first && cut.time <= g.second; }))
            << "cut at " << cut.time;
    int differs = 0;
    for (size_t k = 0; k < r.lengths.size(); ++k) {
        EXPECT_EQ(r.lengths[k].expected, durations[k]);
        EXPECT_EQ(r.lengths[k].differs, std::fabs(r.lengths[k].found - durations[k]) > kLengthDiffersSeconds);
        differs += r.lengths[k].differs ? 1 : 0;
    }
    EXPECT_EQ(differs, c.differs);
    if (std::all_of(c.offBy.begin(), c.offBy.end(), [](double d) { return d == 0; })) {
        EXPECT_NEAR(r.speed, 1 / c.speed, 0.006) << "found lengths over the sleeve's";
    }
    EXPECT_TRUE(r.shortfall.empty()) << r.shortfall;
}

// Five tracks of 40-60 s, surface noise at -60 dBFS with crackle, lead-in and
// run-out; the variations put each difficulty in.
Recording side(std::vector<Stretch> between)
{
    std::vector<Stretch> s{gap(3)};
    s.insert(s.end(), between.begin(), between.end());
    s.push_back(gap(4));
    return {-60, 2, s};
}

INSTANTIATE_TEST_SUITE_P(
    TrackFinder, SleeveLengths,
    testing::Values(
        Sleeve{"rounded", side({music(52), gap(2), music(41), gap(2.5), music(58), gap(1.8), music(47), gap(3), music(55)}),
               {0, 0, 0, 0, 0}, 1.0, {}, 0},
        Sleeve{"drifted", side({music(52), gap(2), music(41), gap(2.5), music(58), gap(1.8), music(47), gap(3), music(55)}),
               {3, -3, 2, -3, 3}, 1.0, {}, 0},
        // Long enough tracks that 1.5 % tells: 2-3 s each.
        Sleeve{"scaled",
               side({music(152), gap(2), music(171), gap(2.5), music(138), gap(1.8), music(167), gap(3), music(155)}),
               {0, 0, 0, 0, 0}, 1.015, {}, 0},
        // Track 3 runs into track 4 with no gap (at 3 + 52 + 2 + 41 + 2.5 + 58 s).
        Sleeve{"a missing gap",
               side({music(52), gap(2), music(41), gap(2.5), music(58), music(47, -20), gap(3), music(55)}),
               {1, -1, 0, 1, -1}, 1.0, {158.5}, 0},
        // A quiet passage in track 2, longer and quieter than the short gap
        // after it is long: the lengths tell them apart.
        Sleeve{"a quiet passage inside a track",
               side({music(52), gap(2), music(20), music(8, -52), music(21), gap(0.6), music(58), gap(1.8), music(47), gap(3),
                     music(55)}),
               {0, 0, 0, 0, 0}, 1.0, {}, 0},
        Sleeve{"a misprinted length",
               side({music(52), gap(2), music(41), gap(2.5), music(58), gap(1.8), music(47), gap(3), music(55)}),
               {0, 0, 9, 0, 0}, 1.0, {}, 1}),
    [](const testing::TestParamInfo<Sleeve>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// More lengths than the recording holds tracks of the minimum length, or
// than a recording can have, are refused at once, with the reason: no fit
// runs on them (10,000 once took minutes and gigabytes).
TEST(TrackFinder, SleeveLengthsBeyondWhatTheRecordingHoldsAreRefused)
{
    TempDir dir;
    const std::string path = write(dir, side({music(52), gap(2), music(41), gap(2.5), music(58)}));
    const struct {
        size_t lengths;
        double minTrack;
        const char* unmet;
    } rows[] = {
        {10000, 30, "The recording (162.5 s) holds only 5 tracks of at least 30 s, not 10000."},
        {6, 30, "The recording (162.5 s) holds only 5 tracks of at least 30 s, not 6."},
        {10000, 0, "The sleeve lists 10000 lengths: a recording has at most 9999 tracks."},
    };
    for (const auto& r : rows) {
        FinderSettings settings = presetSettings(FinderPreset::Vinyl);
        settings.minTrackSeconds = r.minTrack;
        settings.durations.assign(r.lengths, 2.0);
        const FinderResult found = find(path, settings);
        EXPECT_EQ(found.unmet, r.unmet);
        EXPECT_EQ(found.shortfall, r.unmet);
        EXPECT_TRUE(found.lengths.empty());
    }
}

TEST(TrackFinder, ACutBecomesABreakAndAnOffsetWithinHalfASecond)
{
    const struct {
        double t;
        int second, offset;
    } cases[] = {{42.5, 43, -500}, {42.4994, 42, 499}, {10.0, 10, 0}, {9.75, 10, -250}, {0.3, 0, 300}};
    for (const auto& c : cases) {
        const BreakAt b = cutToBreak(c.t);
        EXPECT_EQ(b.second, c.second) << c.t;
        EXPECT_EQ(b.offsetMs, c.offset) << c.t;
    }
}

// Applying replaces or adds to the breaks; a cut on second 0 or beyond the
// last listed second is dropped.
TEST(TrackFinder, ApplyingSetsBreaksAndOffsets)
{
    TempDir dir;
    const std::string path = write(dir, {-60, 0, {music(20), gap(3), music(20)}}); // 43 s: seconds 0..42
    auto doc = makeDocument();
    ASSERT_TRUE(loadRecording(*doc, path).loaded());
    ASSERT_EQ(setBreakAt(*doc, 30, true), BreakEdit::Set);
    ASSERT_TRUE(setOffsetAt(*doc, 30, 120));
    std::vector<ProposedCut> cuts(4);
    cuts[0].time = 0.2;  // on second 0: dropped
    cuts[1].time = 22.5; // 23 - 500 ms
    cuts[2].time = 9.75; // 10 - 250 ms
    cuts[3].time = 60.0; // beyond the end: dropped
    auto added = std::make_unique<Document>(*doc);
    EXPECT_EQ(applyCuts(*added, cutTimes(cuts), false), 2);
    EXPECT_EQ(added->breakCount, 3);
    EXPECT_EQ(offsetOf(*added, 30), 120);
    EXPECT_EQ(applyCuts(*doc, cutTimes(cuts), true), 2);
    EXPECT_EQ(doc->breakCount, 2);
    EXPECT_TRUE(hasBreakAt(*doc, 23));
    EXPECT_EQ(offsetOf(*doc, 23), -500);
    EXPECT_EQ(offsetOf(*doc, 10), -250);
    EXPECT_FALSE(hasBreakAt(*doc, 30));
    EXPECT_EQ(offsetOf(*doc, 30), 0) << "the replaced break's offset goes with it";
}

// The pass itself on a known signal: levels per 10 ms and peaks per 256 and
// 65536 frames, in every layout.
TEST(Analysis, LevelsAndPeaksOfAKnownSignal)
{
    TempDir dir;
    for (const WavFormat f : {WavFormat{1, 2, 44100, 16, false}, WavFormat{1, 1, 8000, 8, false},
                              WavFormat{1, 2, 48000, 24, false}, WavFormat{3, 1, 44100, 32, false},
                              WavFormat{1, 2, 22050, 32, true}}) {
        SCOPED_TRACE(std::to_string(f.bits) + " bits, tag " + std::to_string(f.formatTag));
        const std::string path = (dir / "k.wav").string();
        // 1 s of a half-scale sine, then 1 s of silence.
        WavBuilder(f).tone(1.0, 0.5, 200.0).silence(1.0).write(path);
        auto doc = makeDocument();
        ASSERT_TRUE(loadRecording(*doc, path).loaded());
        Analysis a;
        int64_t last = 0;
        AnalysisObserver progress;
        progress.progress = [&](int64_t done, int64_t total) {
            EXPECT_GT(done, last);
            EXPECT_LE(done, total);
            last = done;
        };
        ASSERT_EQ(analyseRecording(path, doc->waveInfo, doc->dataStart, a, progress).outcome, AnalysisOutcome::Done);
        EXPECT_EQ(last, a.frames);
        EXPECT_EQ(a.levels.size(), 200u);
        // A sine at half scale: RMS 0.354, -9.03 dBFS (8-bit rounding aside).
        EXPECT_NEAR(a.levels[50], -9.03, 0.3);
        EXPECT_EQ(a.levels[150], kSilenceDb);
        EXPECT_EQ(a.fine.entries(), (a.frames + 255) / 256);
        EXPECT_EQ(a.coarse.entries(), (a.frames + 65535) / 65536);
        EXPECT_NEAR(a.fine.max[static_cast<size_t>(10 * f.channels)], 0.5, 0.1);
        EXPECT_NEAR(a.coarse.min[0], -0.5, 0.01);
        EXPECT_NEAR(a.coarse.max[0], 0.5, 0.01);
        const int64_t silentEntry = (a.frames * 3 / 4) / 256;
        EXPECT_NEAR(a.fine.max[static_cast<size_t>(silentEntry * f.channels)], 0.0, 0.01);
    }
}

// A DC offset is no sound: silence riding on it measures as silence, and a
// tone over it at its own level (without the block's mean, squared in).
TEST(Analysis, ADcOffsetIsNoLevel)
{
    TempDir dir;
    const std::string path = (dir / "dc.wav").string();
    // +0.8 % of full scale, a second of it alone, then under a tone, then -0.8 %.
    WavBuilder b;
    b.constant(44100, 262);
    std::vector<uint8_t> tone;
    for (int i = 0; i < 44100; ++i) {
        const auto v = static_cast<int32_t>(std::lround(262 + 16384 * std::sin(2 * M_PI * 200.0 * i / 44100)));
        for (int c = 0; c < 2; ++c)
            putLe16(tone, static_cast<uint32_t>(v) & 0xFFFF);
    }
    b.raw(tone).constant(44100, -262).write(path);
    auto doc = makeDocument();
    ASSERT_TRUE(loadRecording(*doc, path).loaded());
    Analysis a;
    ASSERT_EQ(analyseRecording(path, doc->waveInfo, doc->dataStart, a).outcome, AnalysisOutcome::Done);
    ASSERT_EQ(a.levels.size(), 300u);
    EXPECT_EQ(a.levels[50], kSilenceDb);
    EXPECT_NEAR(a.levels[150], -9.03, 0.1);
    EXPECT_EQ(a.levels[250], kSilenceDb);
    EXPECT_NEAR(a.fine.max[0], 262.0 / 32768, 1e-4) << "the peaks keep the samples as they are";
}

TEST(Analysis, StopsWhenAskedAndSaysWhenItCannotRead)
{
    TempDir dir;
    const std::string path = (dir / "k.wav").string();
    WavBuilder().tone(30.0).write(path);
    auto doc = makeDocument();
    ASSERT_TRUE(loadRecording(*doc, path).loaded());
    Analysis a;
    int pieces = 0;
    AnalysisObserver stop;
    stop.progress = [&](int64_t, int64_t) { ++pieces; };
    stop.stopRequested = [&] { return pieces >= 2; };
    EXPECT_EQ(analyseRecording(path, doc->waveInfo, doc->dataStart, a, stop).outcome, AnalysisOutcome::Stopped);
    EXPECT_EQ(pieces, 2);
    std::filesystem::resize_file(path, 10000);
    const AnalysisResult cut = analyseRecording(path, doc->waveInfo, doc->dataStart, a);
    EXPECT_EQ(cut.outcome, AnalysisOutcome::ReadError);
    // Cut short since its header was walked: the file changed, the disk did not fail.
    EXPECT_EQ(cut.message, "The file " + path +
                               " has changed while it was read: its audio ends before its header says. Open it again.");
}

// The finder's words: what a person reads under the result and over each
// setting.
TEST(FinderTexts, SayTheResultInWords)
{
    FinderSettings automatic = presetSettings(FinderPreset::Vinyl);
    FinderResult r;
    r.thresholdDb = -55.2;
    r.floorDb = -64.6;
    r.musicDb = -20;
    r.cuts.resize(5);
    EXPECT_EQ(finderStatus(r, automatic),
              "6 tracks found; gaps quieter than -55 dB; the quietest passage of the recording is at -65 dB.");
    EXPECT_EQ(finderAdvice(r, automatic), "");
    EXPECT_EQ(thresholdUsedText(r), "-55 dB (automatic)");
    r.automaticThreshold = false;
    EXPECT_EQ(thresholdUsedText(r), "-55 dB");

    r.cuts[1].kind = CutKind::Valley;
    EXPECT_EQ(finderStatus(r, exactly(FinderPreset::Vinyl, 6)),
              "6 tracks found; 1 cut lies in the music's quietest moments, not in silence; gaps quieter than -55 dB; "
              "the quietest passage of the recording is at -65 dB.");

    r.cuts.resize(2);
    r.cuts[1].kind = CutKind::Gap;
    r.speed = 0.99;
    r.lengths = {{225, 226, false}, {252, 262, true}, {200, 199, false}};
    EXPECT_EQ(finderStatus(r, automatic),
              "3 tracks found to fit the sleeve's lengths (played at 99.0 %); 1 track differs from the sleeve by "
              "more than 5 s; gaps quieter than -55 dB; the quietest passage of the recording is at -65 dB.");
    EXPECT_EQ(lengthComparison(r.lengths[0]), "3:46 (sleeve 3:45)");
    EXPECT_EQ(lengthComparison(r.lengths[1]), "4:22 (sleeve 4:12, 10 s longer: listen)");

    r.cuts.clear();
    r.lengths.clear();
    EXPECT_EQ(finderStatus(r, automatic),
              "No track breaks found; gaps quieter than -55 dB; the quietest passage of the recording is at -65 dB.");
    EXPECT_EQ(finderAdvice(r, automatic),
              "No silent gaps. For a live recording without pauses, try the Live preset or Exactly N tracks.");
    r.floorDb = -24;
    EXPECT_TRUE(finderAdvice(r, automatic).starts_with("The recording is about as loud everywhere (-24 dB at its "
                                                       "quietest, -20 dB most of the time)"));
    EXPECT_TRUE(finderAdvice(r, presetSettings(FinderPreset::Live)).starts_with("No quiet moments between songs"));

    for (const char* tip : {presetTip(), minGapTip(), minTrackTip(), thresholdTip(), durationsTip()})
        EXPECT_GT(std::string(tip).size(), 40u);
    EXPECT_NE(std::string(minGapTip()).find("in seconds"), std::string::npos);
    EXPECT_NE(std::string(minTrackTip()).find("in seconds"), std::string::npos);
    EXPECT_NE(std::string(thresholdTip()).find("dBFS"), std::string::npos);
}

} // namespace
} // namespace qs::test
