// The track finder on recordings made here with known answers: where the
// gaps truly are, what is music, and what a quiet passage is. Every proposed
// cut must lie inside a true gap (or, for a live recording, near a dip), none
// inside music, and "exactly N" must give N - 1 cuts whenever N tracks fit.

#include "core/analysis/Analysis.h"
#include "core/analysis/TrackFinder.h"
#include "core/document/BreakPoints.h"
#include "core/document/Recording.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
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
};

struct Recording {
    double floorDb = -90.0;      // hiss or surface noise under everything
    double clicksPerSecond = 0.0; // single loud samples, as vinyl crackle
    std::vector<Stretch> stretches;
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
        const double amp = s.gap ? 0.0 : std::pow(10.0, s.levelDb / 20.0) * 32768.0;
        const auto frames = static_cast<int64_t>(s.seconds * kRate);
        for (int64_t i = 0; i < frames; ++i) {
            // Music swells a little (4 Hz), as played notes do.
            const double swell = 1.0 + 0.3 * std::sin(2 * M_PI * 4.0 * static_cast<double>(i) / kRate);
            double v = amp * swell * gauss(random) + floorAmp * gauss(random);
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
         exactly(FinderPreset::Vinyl, 6), 5, 3},
        {"exactly 3 where short gaps must do",
         {-60, 0, {music(40), gap(0.6), music(40), gap(0.7), music(40)}},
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
    EXPECT_EQ(applyCuts(*added, cuts, false), 2);
    EXPECT_EQ(added->breakCount, 3);
    EXPECT_EQ(offsetOf(*added, 30), 120);
    EXPECT_EQ(applyCuts(*doc, cuts, true), 2);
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
    EXPECT_EQ(cut.message, "Can not read the file " + path + ": Input/output error");
}

} // namespace
} // namespace qs::test
