// The waveform's arithmetic: pixels and times at several zooms, the frames a
// column covers and the peak drawn for it, the drag of a cut line, the second
// a click selects, and the samples read around a cut. Recordings are made
// here, analysed by the real pass, and the peaks checked against the samples
// that were written.

#include "core/analysis/Analysis.h"
#include "core/analysis/WaveformMapping.h"
#include "core/analysis/WaveformSamples.h"
#include "core/document/BreakPoints.h"
#include "core/document/CutPlan.h"
#include "tests/support/Desk.h"
#include "tests/support/WavBuilder.h"
#include "tests/support/WholeAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace qs::test {
namespace {

using wave::FrameSpan;
using wave::PeakRange;
using wave::TimeView;

// --- pixels and times ---------------------------------------------------------

struct PixelCase {
    TimeView view;
    double x;
    double seconds;
};

TEST(WaveformMapping, PixelAndTimeMapBothWaysAtEveryZoom)
{
    const PixelCase cases[] = {
        {{0.0, 1.0, 100}, 0, 0.0},              // a second a pixel
        {{0.0, 1.0, 100}, 37, 37.0},
        {{10.0, 0.5, 100}, 4, 12.0},            // two pixels a second, from 10 s
        {{3600.0, 100.0, 1000}, 1000, 103600.0}, // the whole of 27 hours
        {{5.0, 1.0 / 44100, 800}, 441, 5.01},   // a pixel a sample
        {{5.0, 1.0 / (44100 * 24.0), 800}, 24, 5.0 + 1.0 / 44100}, // 24 px a sample
        {{-3.0, 0.01, 600}, 150, -1.5},         // the cut editor before second 0
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.view.startSeconds << " spp " << c.view.secondsPerPixel);
        EXPECT_NEAR(wave::timeAtPixel(c.view, c.x), c.seconds, 1e-9);
        EXPECT_NEAR(wave::pixelAtTime(c.view, c.seconds), c.x, 1e-6);
    }
}

struct ColumnCase {
    TimeView view;
    int rate;
    int x;
    FrameSpan frames;
};

TEST(WaveformMapping, AColumnCoversTheFramesWhoseStartLiesInIt)
{
    const ColumnCase cases[] = {
        {{0.0, 1.0, 10}, 8000, 0, {0, 8000}},
        {{0.0, 1.0, 10}, 8000, 3, {24000, 32000}},
        {{0.0, 1.0 / 64, 10}, 32768, 1, {512, 1024}},  // two fine entries exactly
        {{0.5, 0.25, 10}, 1000, 2, {1000, 1250}},
        {{0.0, 0.3 / 1000, 10}, 1000, 1, {0, 0}},       // under a frame: none starts there
        {{0.0, 0.3 / 1000, 10}, 1000, 3, {0, 1}},
        {{-1.0, 0.5, 10}, 100, 0, {-100, -50}},         // before the recording: not clamped
    };
    for (const ColumnCase& c : cases) {
        const FrameSpan f = wave::columnFrames(c.view, c.rate, c.x);
        EXPECT_EQ(f.first, c.frames.first) << "column " << c.x;
        EXPECT_EQ(f.end, c.frames.end) << "column " << c.x;
    }
}

TEST(WaveformMapping, ColumnsOfAFineEntryOrMoreUseTheSummariesAndOnlyNarrowerOnesTheSamples)
{
    const std::pair<double, wave::PeakSource> cases[] = {
        {1.0, wave::PeakSource::Samples},    {255.9, wave::PeakSource::Samples}, {256.0, wave::PeakSource::Fine},
        {65535.0, wave::PeakSource::Fine},   {65536.0, wave::PeakSource::Coarse}, {4.4e6, wave::PeakSource::Coarse},
    };
    for (const auto& [frames, source] : cases)
        EXPECT_EQ(wave::peakSourceFor(frames), source) << frames << " frames a column";
    EXPECT_DOUBLE_EQ(wave::finestOverviewSecondsPerPixel(44100), 256.0 / 44100);
}

// --- peaks --------------------------------------------------------------------

// A hand-made summary of one channel: entries of 4 frames.
PeakSummary summaryOf(std::vector<std::pair<float, float>> entries, int framesPerEntry = 4)
{
    PeakSummary s{framesPerEntry, 1, {}, {}};
    for (auto [lo, hi] : entries) {
        s.min.push_back(lo);
        s.max.push_back(hi);
    }
    return s;
}

TEST(WaveformMapping, AFoldTakesEveryEntryTheFramesTouchAndNoOther)
{
    const PeakSummary s = summaryOf({{-0.1f, 0.1f}, {-0.5f, 0.2f}, {-0.2f, 0.9f}, {0.0f, 0.0f}});
    struct Case {
        FrameSpan span;
        float min, max;
    } const cases[] = {
        {{0, 4}, -0.1f, 0.1f},   // exactly entry 0
        {{3, 5}, -0.5f, 0.2f},   // the last frame of 0, the first of 1
        {{4, 12}, -0.5f, 0.9f},  // 1 and 2
        {{11, 13}, -0.2f, 0.9f}, // 2 and 3
        {{-8, 1}, -0.1f, 0.1f},  // before the recording: only what lies in it
        {{14, 40}, 0.0f, 0.0f},  // past the summary: only what it holds
    };
    for (const Case& c : cases) {
        const PeakRange r = wave::foldSummary(s, 0, c.span);
        EXPECT_EQ(r.min, c.min) << c.span.first << ".." << c.span.end;
        EXPECT_EQ(r.max, c.max) << c.span.first << ".." << c.span.end;
    }
    EXPECT_TRUE(wave::foldSummary(s, 0, {16, 40}).empty()) << "nothing summarised there yet";
    EXPECT_TRUE(wave::foldSummary(s, 0, {5, 5}).empty()) << "no frames";
    EXPECT_TRUE(wave::foldSummary(s, 0, {-9, -1}).empty());
}

// The format fields of a recording the builder made, as a load fills them.
WaveInfo infoOf(const WavFormat& f, const WavBuilder& wav)
{
    WaveInfo info;
    info.formatTag = f.extensible ? kFormatExtensible : f.formatTag;
    info.subFormatTag = f.formatTag;
    info.channels = f.channels;
    info.samplesPerSec = f.rate;
    info.blockAlign = wav.blockAlign();
    info.avgBytesPerSec = f.rate * wav.blockAlign();
    info.bitsPerSample = f.bits;
    info.dataSize = wav.audio().size();
    info.audioBytes = static_cast<int64_t>(wav.audio().size());
    info.duration = static_cast<double>(wav.frames()) / f.rate;
    return info;
}

// Writes wav and runs the real pass over it.
Analysis analyse(const TempDir& dir, const std::string& name, const WavFormat& f, const WavBuilder& wav)
{
    const std::string path = writeWav(dir, name, wav);
    Analysis a;
    EXPECT_EQ(analyseRecording(path, infoOf(f, wav), wav.dataStart(), a).outcome, AnalysisOutcome::Done);
    return a;
}

// The peak of a column as its definition reads: every summary entry whose
// frames meet the column's frames, by brute force.
PeakRange expectedPeak(const PeakSummary& s, int channel, FrameSpan span)
{
    PeakRange r;
    // Every entry within two of the span's ends, each tested for overlap.
    const int64_t from = std::max<int64_t>(0, span.first / s.framesPerEntry - 2);
    const int64_t to = std::min(s.entries(), span.end / s.framesPerEntry + 3);
    for (int64_t e = from; e < to; ++e) {
        const int64_t first = e * s.framesPerEntry;
        const int64_t end = first + s.framesPerEntry;
        if (end <= span.first || first >= span.end)
            continue;
        for (int c = 0; c < s.channels; ++c)
            if (channel == wave::kAllChannels || c == channel)
                r.add(s.min[static_cast<size_t>(e * s.channels + c)], s.max[static_cast<size_t>(e * s.channels + c)]);
    }
    return r;
}

// A stereo recording whose channels differ: noise bursts left, a tone
// right, a gap of digital silence between.
WavBuilder stereoMix(int rate, double seconds)
{
    WavBuilder wav(pcmFormat(2, rate, 16));
    std::mt19937 random(5);
    std::uniform_int_distribution<int> noise(-20000, 20000);
    std::vector<uint8_t> bytes;
    const auto frames = static_cast<int64_t>(seconds * rate);
    for (int64_t i = 0; i < frames; ++i) {
        const bool gap = i > frames / 3 && i < frames / 2;
        const int left = gap ? 0 : (i / 3000) % 2 ? noise(random) : noise(random) / 20;
        const int right = gap ? 0 : static_cast<int>(12000 * std::sin(2 * M_PI * 220.0 * static_cast<double>(i) / rate));
        putLe16(bytes, static_cast<uint16_t>(static_cast<int16_t>(left)));
        putLe16(bytes, static_cast<uint16_t>(static_cast<int16_t>(right)));
    }
    wav.raw(bytes);
    return wav;
}

TEST(WaveformMapping, ThePeakDrawnForAColumnIsTheSummariesOverItsFrames)
{
    TempDir dir;
    const int rate = 44100;
    const Analysis a = analyse(dir, "mix.wav", pcmFormat(2, rate, 16), stereoMix(rate, 120.0));
    const double duration = 120.0;
    // From the whole recording on 1000 px down to a fine entry a column, and
    // views that start off any entry boundary.
    const TimeView views[] = {
        {0.0, duration / 1000, 1000},       // 8820 frames a column: fine
        {0.0, duration / 100, 100},         // 88200 frames a column: coarse
        {13.37, 65536.0 / rate, 300},       // exactly one coarse entry a column, shifted
        {50.123, 1.0 / 64, 640},            // 689 frames a column: fine
        {66.6, 256.0 / rate, 500},          // a fine entry a column
        {119.0, 0.01, 400},                 // running past the end
    };
    std::vector<PeakRange> drawn;
    for (const TimeView& v : views) {
        for (const int channel : {0, 1, wave::kAllChannels}) {
            wave::columnPeaks(a, v, channel, drawn);
            ASSERT_EQ(static_cast<int>(drawn.size()), v.width);
            const PeakSummary& s =
                wave::peakSourceFor(v.secondsPerPixel * rate) == wave::PeakSource::Coarse ? a.coarse : a.fine;
            for (int x = 0; x < v.width; ++x) {
                const PeakRange want = expectedPeak(s, channel, wave::columnFrames(v, rate, x));
                ASSERT_EQ(drawn[static_cast<size_t>(x)].min, want.min)
                    << "view from " << v.startSeconds << " column " << x << " channel " << channel;
                ASSERT_EQ(drawn[static_cast<size_t>(x)].max, want.max)
                    << "view from " << v.startSeconds << " column " << x << " channel " << channel;
            }
        }
    }
}

// Samples of the builder's 16-bit audio, full scale.
float sample16(const WavBuilder& wav, int64_t frame, int channel, int channels)
{
    const auto* p = wav.audio().data() + (frame * channels + channel) * 2;
    return static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8)) / 32768.0f;
}

TEST(WaveformMapping, AColumnOnEntryBoundariesShowsExactlyTheSamplesItCovers)
{
    TempDir dir;
    // 32768 Hz: 1/64 s is 512 frames, two fine entries, exactly.
    const int rate = 32768;
    const WavBuilder wav = stereoMix(rate, 20.0);
    const Analysis a = analyse(dir, "aligned.wav", pcmFormat(2, rate, 16), wav);
    const TimeView views[] = {{2.0, 1.0 / 64, 300}, {0.0, 2.0, 10}}; // fine, then coarse (65536 frames)
    std::vector<PeakRange> drawn;
    for (const TimeView& v : views) {
        for (int channel = 0; channel < 2; ++channel) {
            wave::columnPeaks(a, v, channel, drawn);
            for (int x = 0; x < v.width; ++x) {
                const FrameSpan f = wave::columnFrames(v, rate, x);
                PeakRange truth;
                for (int64_t i = f.first; i < std::min(f.end, wav.frames()); ++i) {
                    const float s = sample16(wav, i, channel, 2);
                    truth.add(s, s);
                }
                ASSERT_EQ(drawn[static_cast<size_t>(x)].min, truth.min) << "column " << x << " channel " << channel;
                ASSERT_EQ(drawn[static_cast<size_t>(x)].max, truth.max) << "column " << x << " channel " << channel;
            }
        }
    }
}

TEST(WaveformMapping, ACoarseSummaryExtendedPieceByPieceEqualsTheFinishedOne)
{
    TempDir dir;
    const Analysis a = analyse(dir, "pieces.wav", pcmFormat(2, 44100, 16), stereoMix(44100, 30.0));
    ASSERT_GT(a.coarse.entries(), 10);
    // Fine entries arriving in uneven pieces, as the worker posts them.
    PeakSummary fine{a.fine.framesPerEntry, a.fine.channels, {}, {}};
    PeakSummary coarse;
    std::mt19937 random(3);
    std::uniform_int_distribution<int64_t> pieceSize(1, 700);
    for (int64_t e = 0; e < a.fine.entries();) {
        const int64_t n = std::min(pieceSize(random), a.fine.entries() - e);
        const auto from = a.fine.min.begin() + e * 2;
        fine.min.insert(fine.min.end(), from, from + n * 2);
        const auto fromMax = a.fine.max.begin() + e * 2;
        fine.max.insert(fine.max.end(), fromMax, fromMax + n * 2);
        wave::extendCoarse(fine, coarse);
        e += n;
    }
    EXPECT_EQ(coarse.framesPerEntry, kCoarsePeakFrames);
    EXPECT_EQ(coarse.min, a.coarse.min);
    EXPECT_EQ(coarse.max, a.coarse.max);
}

TEST(WaveformMapping, SilentCoverIsTheShareOfEachColumnInSilentSeconds)
{
    // Seconds 2, 3 and 7 silent, at half a second a column and at 4 s a column.
    const auto silent = [](int s) { return s == 2 || s == 3 || s == 7; };
    const std::vector<wave::SecondRun> runs = wave::silentRuns(10, silent);
    EXPECT_EQ(runs, (std::vector<wave::SecondRun>{{2, 4}, {7, 8}}));
    std::vector<float> cover;
    wave::silentCover({0.0, 0.5, 20}, runs, cover);
    const std::vector<float> halfSecond = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(cover, halfSecond);
    wave::silentCover({0.0, 4.0, 3}, runs, cover);
    EXPECT_EQ(cover, (std::vector<float>{0.5f, 0.25f, 0.0f})) << "the last column runs past the listed seconds";
    // A view starting inside a run takes only its part in view; the last
    // listed second silent ends its run at the list's end.
    wave::silentCover({3.5, 0.5, 4}, runs, cover);
    EXPECT_EQ(cover, (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(wave::silentRuns(10, [](int s) { return s >= 8; }), (std::vector<wave::SecondRun>{{8, 10}}));
}

// --- views, drags and clicks ----------------------------------------------------

TEST(WaveformMapping, ZoomKeepsTheTimeUnderThePointerAndTheViewOnTheRecording)
{
    const wave::ViewLimits limits{0.0, 3600.0, 256.0 / 44100, 3.6};
    const TimeView whole{0.0, 3.6, 1000};
    const TimeView in = wave::zoomAround(whole, 250, 4.0, limits);
    EXPECT_DOUBLE_EQ(in.secondsPerPixel, 0.9);
    EXPECT_NEAR(wave::timeAtPixel(in, 250), 900.0, 1e-9) << "the time under the pointer stays";
    // Zooming in by far more than allowed stops at one fine entry a column.
    const TimeView deep = wave::zoomAround(in, 500, 1e9, limits);
    EXPECT_DOUBLE_EQ(deep.secondsPerPixel, limits.minSpp);
    EXPECT_NEAR(wave::timeAtPixel(deep, 500), wave::timeAtPixel(in, 500), 1e-9);
    // Out again, near an end: the view shows the whole recording, from 0.
    const TimeView out = wave::zoomAround(in, 990, 1e-6, limits);
    EXPECT_DOUBLE_EQ(out.secondsPerPixel, 3.6);
    EXPECT_DOUBLE_EQ(out.startSeconds, 0.0);
    // A pan stops at either end of the recording.
    EXPECT_DOUBLE_EQ(wave::panByPixels(in, 10000, limits).startSeconds, 0.0);
    EXPECT_DOUBLE_EQ(wave::panByPixels(in, -1e6, limits).startSeconds, 3600.0 - 900.0);
    EXPECT_DOUBLE_EQ(wave::panByPixels(in, -100, limits).startSeconds, in.startSeconds + 90.0);
    // A range shorter than the view starts at its low end.
    const wave::ViewLimits editor{97.0, 103.0, 1e-6, 0.006};
    EXPECT_DOUBLE_EQ(wave::clampView({0.0, 0.006, 2000}, editor).startSeconds, 97.0);
}

struct DragCase {
    int startMs;
    double dx;
    double secondsPerPixel;
    int expectMs;
};

TEST(WaveformMapping, ADragMovesTheOffsetByThePointersTimeToTheMillisecondWithinHalfASecond)
{
    const DragCase cases[] = {
        {0, 10, 0.001, 10},            // a millisecond a pixel
        {0, -10, 0.001, -10},
        {120, 3, 0.0005, 122},         // 1.5 ms rounds away from zero
        {120, -3, 0.0005, 118},
        {0, 1, 1.0 / 44100, 0},        // zoomed to samples: under a millisecond
        {0, 50, 1.0 / 44100, 1},       // 1.13 ms
        {490, 20, 0.001, 500},         // held at +500
        {-480, -100, 0.001, -500},     // held at -500
        {-500, 1e12, 1.0, 500},        // an absurd drag still holds
        {300, 0, 0.006, 300},
        {0, 100, 6.0 / 1000, 500},     // the editor zoomed out: 6 ms a pixel
    };
    for (const DragCase& c : cases)
        EXPECT_EQ(wave::offsetAfterDrag(c.startMs, c.dx, c.secondsPerPixel), c.expectMs)
            << c.startMs << " ms dragged " << c.dx << " px at " << c.secondsPerPixel << " s/px";
}

// A break point dragged past its second's reach goes on to a free neighbour,
// keeping the cut under the pointer; one that may not move stops at the limit.
struct CutDragCase {
    const char* name;
    int startMs;
    double dx; // pixels, at 1 ms a pixel
    bool earlier, later;
    wave::DraggedCut expect;
};

TEST(WaveformMapping, ACutDraggedPastItsReachGoesOnToTheNeighbouringSecond)
{
    const CutDragCase cases[] = {
        {"within the reach", 0, 400, true, true, {5, 400}},
        {"to the limit exactly", 0, 500, true, true, {5, 500}},
        {"a millisecond past it", 0, 501, true, true, {6, -499}},
        {"later", 400, 200, true, true, {6, -400}},
        {"earlier", -400, -200, true, true, {4, 400}},
        {"later not free", 400, 200, true, false, {5, 500}},
        {"earlier not free", -400, -200, false, true, {5, -500}},
        {"far past: one neighbour a step", 0, 1e9, true, true, {6, 500}},
        {"far back", 0, -1e9, true, true, {4, -500}},
    };
    for (const CutDragCase& c : cases)
        EXPECT_EQ(wave::cutAfterDrag(5, c.startMs, c.dx, 0.001, c.earlier, c.later), c.expect) << c.name;
}

// A 3 s recording at the overview's narrowest columns spans 7.5 s of
// width: the ruler's ticks stop at its end.
TEST(WaveformMapping, TheRulerEndsAtTheRecordingsEnd)
{
    const wave::TimeView v{0.0, 1.0 / 256, 1920}; // 7.5 s, exact in binary
    const std::vector<double> ticks = wave::rulerTicks(v, 0.5, 3.0);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), 0.0);
    EXPECT_EQ(ticks.back(), 3.0) << "a tick on the end itself";
    EXPECT_EQ(ticks.size(), 7u);
    EXPECT_EQ(wave::rulerTicks(v, 0.5, 100.0).back(), 7.5) << "a longer recording: to the view's edge";
    EXPECT_EQ(wave::rulerTicks({10.2, 0.01, 100}, 0.5, 100.0), (std::vector<double>{10.5, 11.0}));
}

// --- loudness -----------------------------------------------------------------

// 8 frames a block at 1024 Hz (every time below exact in binary), 10
// blocks: a loud start, digital silence, a click among quiet blocks, quiet
// music to the end.
constexpr double kBlock = 8.0 / 1024;

Analysis levelsOnly()
{
    Analysis a;
    a.rate = 1024;
    a.channels = 1;
    a.frames = 80;
    a.blockFrames = 8;
    a.levels = {-6.0f, -6.0f, -120.0f, -20.0f, -1.0f, -60.0f, -60.0f, -60.0f, -30.0f, -30.0f};
    return a;
}

struct LoudnessCase {
    const char* name;
    TimeView view;
    std::vector<float> expect; // dBFS; kNoLoudness where nothing is
};

TEST(WaveformMapping, ALoudnessColumnIsThePowerMeanOfItsBlocks)
{
    const float none = wave::kNoLoudness;
    const LoudnessCase cases[] = {
        {"a block a column", {0.0, kBlock, 10}, {-6, -6, -120, -20, -1, -60, -60, -60, -30, -30}},
        // (10^-0.6 + 10^-0.6) / 2; (10^-12 + 10^-2) / 2: silence halves the power.
        {"two blocks a column", {0.0, 2 * kBlock, 5}, {-6, -23.0103f, -4.0103f, -60, -30}},
        // A click of -1 dB among three quiet blocks raises the column to -7 dB
        // (its peak to full scale).
        {"four blocks a column", {4 * kBlock, 4 * kBlock, 1}, {-7.0206f}},
        {"before the recording and past the levels",
         {-2 * kBlock, kBlock, 14},
         {none, none, -6, -6, -120, -20, -1, -60, -60, -60, -30, -30, none, none}},
        {"narrower than a frame", {3 * kBlock + 2.0 / 1024, 0.25 / 1024, 3}, {-20, -20, -20}},
    };
    for (const LoudnessCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> out;
        wave::columnLoudness(levelsOnly(), c.view, out);
        ASSERT_EQ(out.size(), c.expect.size());
        for (size_t x = 0; x < out.size(); ++x) {
            if (c.expect[x] == none)
                EXPECT_EQ(out[x], none) << "column " << x;
            else
                EXPECT_NEAR(out[x], c.expect[x], 1e-3) << "column " << x;
        }
    }
    // A pass still reading: only the levels held count.
    Analysis partial = levelsOnly();
    partial.levels.resize(3);
    std::vector<float> out;
    wave::columnLoudness(partial, {0.0, 2 * kBlock, 5}, out);
    EXPECT_NEAR(out[0], -6.0f, 1e-3);
    EXPECT_NEAR(out[1], -120.0f, 1e-3) << "block 2 alone";
    EXPECT_EQ(out[2], none);
}

struct ClickCase {
    TimeView view;
    double x;
    int lastListed;
    int floorSecond;
    int nearestSecond;
};

TEST(WaveformMapping, AClickSelectsTheSecondItsTimeLiesInHeldToTheListedSeconds)
{
    const ClickCase cases[] = {
        {{0.0, 0.1, 500}, 0, 10, 0, 0},
        {{0.0, 0.1, 500}, 34, 10, 3, 3},    // 3.4 s
        {{0.0, 0.1, 500}, 36, 10, 3, 4},    // 3.6 s
        {{0.0, 0.1, 500}, 9.99, 10, 0, 1},  // 0.999 s
        {{0.0, 0.1, 500}, 200, 10, 10, 10}, // past the last listed second
        {{-3.0, 0.01, 600}, 100, 10, 0, 0}, // before second 0
        {{100.0, 1.0 / 44100, 800}, 44099, 500, 100, 101},
        {{0.0, 1.0, 100}, 5, -1, -1, -1},   // nothing listed
    };
    for (const ClickCase& c : cases) {
        EXPECT_EQ(wave::secondAtPixel(c.view, c.x, c.lastListed), c.floorSecond) << "x " << c.x;
        EXPECT_EQ(wave::nearestSecondAtPixel(c.view, c.x, c.lastListed), c.nearestSecond) << "x " << c.x;
    }
}

TEST(WaveformMapping, RulerTicksAreRoundStepsWideEnoughForTheirLabels)
{
    const std::pair<double, double> cases[] = {
        {1.0 / 44100, 0.002},  // 80 px at a sample a pixel: 1.8 ms, so 2 ms
        {0.001, 0.1},          // 80 ms, so 100 ms
        {0.1, 10.0},
        {3.6, 300.0},          // an hour on 1000 px
        {100.0, 10800.0},      // 27 hours on 1000 px
        {10000.0, 86400.0 * 16},
    };
    for (const auto& [spp, step] : cases)
        EXPECT_DOUBLE_EQ(wave::tickStep(spp, 80), step) << spp << " s a pixel";
}

TEST(WaveformMapping, TheCutFrameIsWhereTheTrackWriterCuts)
{
    TempDir dir;
    Desk desk;
    desk.open(writeWav(dir, "cut.wav", WavBuilder().tone(12.0, 0.3)));
    for (const int offset : {-500, -499, -1, 0, 1, 7, 333, 500}) {
        desk.offsetAt(5, offset);
        const int64_t byte = bytePosition(desk.doc(), 5.0);
        EXPECT_EQ(wave::cutFrame(5, offset, 44100) * desk.doc().waveInfo.blockAlign, byte) << offset << " ms";
    }
    EXPECT_EQ(wave::cutFrame(3, 1, 22050), 3 * 22050 + 22) << "truncated toward zero";
    EXPECT_EQ(wave::cutFrame(3, -1, 22050), 3 * 22050 - 22);
}

struct LeadCase {
    int second;
    std::vector<std::pair<int, int>> offsets; // second, ms
    int lead;
};

TEST(WaveformMapping, PlayingAroundACutStartsFromTheSecondWhoseCutLiesNearestTwoSecondsBefore)
{
    TempDir dir;
    const std::string path = writeWav(dir, "lead.wav", WavBuilder().tone(12.0, 0.3));
    const LeadCase cases[] = {
        {5, {}, 3},
        {5, {{5, 400}}, 3},             // 3400 wanted: 3000 is nearest
        {5, {{5, -300}}, 3},
        {5, {{5, 400}, {4, -500}}, 4}, // 3400 wanted: 4 cuts at 3500
        {5, {{5, -400}, {2, 450}}, 2}, // 2600 wanted: 2 cuts at 2450, 3 at 3000
        {1, {}, 0},                     // within the first two seconds: from second 0
        {0, {}, 0},
        {2, {}, 0},
    };
    for (const LeadCase& c : cases) {
        Desk desk;
        desk.open(path);
        for (const auto& [second, ms] : c.offsets)
            desk.offsetAt(second, ms);
        EXPECT_EQ(wave::leadInSecond(desk.doc(), c.second), c.lead) << "cut on " << c.second;
    }
}

// --- samples --------------------------------------------------------------------

TEST(WaveformSamples, EveryLayoutReadsAsTheAnalysisSeesIt)
{
    TempDir dir;
    const WavFormat formats[] = {
        {1, 1, 8000, 8, false}, {1, 2, 8000, 16, false}, {1, 2, 8000, 24, false},
        {1, 2, 8000, 32, false}, {3, 2, 8000, 32, false}, {3, 1, 8000, 64, false}, {1, 2, 8000, 24, true},
    };
    for (const WavFormat& f : formats) {
        SCOPED_TRACE(testing::Message() << "tag " << f.formatTag << " bits " << f.bits << " channels " << f.channels);
        WavBuilder wav(f);
        wav.tone(1.5, 0.8, 330.0).silence(0.2).constant(3000, -12345).tone(0.7, 0.1, 1000.0);
        const std::string path = writeWav(dir, "layout.wav", wav);
        const WaveInfo info = infoOf(f, wav);
        const int64_t dataStart = wav.dataStart();
        Analysis a;
        ASSERT_EQ(analyseRecording(path, info, dataStart, a).outcome, AnalysisOutcome::Done);

        wave::SampleReader reader;
        ASSERT_TRUE(reader.open(path, info, dataStart));
        ASSERT_EQ(reader.frames(), wav.frames());
        std::vector<float> samples;
        ASSERT_TRUE(reader.read(0, reader.frames(), samples));
        // Every fine entry of the pass is the extremes of the samples read here.
        for (int64_t e = 0; e < a.fine.entries(); ++e)
            for (int c = 0; c < f.channels; ++c) {
                PeakRange r;
                for (int64_t i = e * 256; i < std::min((e + 1) * 256, reader.frames()); ++i)
                    r.add(samples[static_cast<size_t>(i * f.channels + c)], samples[static_cast<size_t>(i * f.channels + c)]);
                ASSERT_EQ(r.min, a.fine.min[static_cast<size_t>(e * f.channels + c)]) << "entry " << e;
                ASSERT_EQ(r.max, a.fine.max[static_cast<size_t>(e * f.channels + c)]) << "entry " << e;
            }
    }
}

TEST(WaveformSamples, AWindowAcrossBlocksAndPastEitherEndReadsTheAudioAndZerosOutside)
{
    TempDir dir;
    WavBuilder wav(pcmFormat(2, 44100, 16));
    wav.constant(20000, 1000).constant(20000, -2000);
    const std::string path = writeWav(dir, "window.wav", wav);
    const WaveInfo info = infoOf(pcmFormat(2, 44100, 16), wav);
    const int64_t dataStart = wav.dataStart();
    wave::SampleReader reader;
    ASSERT_TRUE(reader.open(path, info, dataStart));
    std::vector<float> out;
    struct Case {
        int64_t first, count;
    } const cases[] = {{-100, 300}, {19990, 20}, {8190, 8200}, {39900, 300}, {50000, 10}};
    for (int round = 0; round < 2; ++round) { // the second time from the kept blocks
        for (const Case& c : cases) {
            ASSERT_TRUE(reader.read(c.first, c.count, out));
            ASSERT_EQ(out.size(), static_cast<size_t>(c.count * 2));
            for (int64_t i = 0; i < c.count; ++i) {
                const int64_t frame = c.first + i;
                const float want = frame < 0 || frame >= 40000 ? 0.0f : frame < 20000 ? 1000 / 32768.0f : -2000 / 32768.0f;
                ASSERT_EQ(out[static_cast<size_t>(i * 2)], want) << "frame " << frame;
                ASSERT_EQ(out[static_cast<size_t>(i * 2 + 1)], want) << "frame " << frame;
            }
        }
    }
    EXPECT_FALSE(reader.open((dir / "missing.wav").string(), info, dataStart));
    EXPECT_FALSE(reader.isOpen());
}

TEST(WaveformSamples, AFileCutShortSinceTheLoadReadsSilenceWhereItEnds)
{
    TempDir dir;
    WavBuilder wav(pcmFormat(1, 8000, 16));
    wav.constant(10000, 3000);
    const std::string path = writeWav(dir, "short.wav", wav);
    const WaveInfo info = infoOf(pcmFormat(1, 8000, 16), wav);
    const int64_t dataStart = wav.dataStart();
    wave::SampleReader reader;
    ASSERT_TRUE(reader.open(path, info, dataStart));
    std::filesystem::resize_file(path, static_cast<uintmax_t>(dataStart + 2 * 9000));
    std::vector<float> out;
    EXPECT_FALSE(reader.read(8990, 20, out)) << "the missing frames are reported";
    EXPECT_EQ(out[0], 3000 / 32768.0f);
    EXPECT_EQ(out[9], 3000 / 32768.0f);
    EXPECT_EQ(out[10], 0.0f);
    EXPECT_EQ(out[19], 0.0f);
}

} // namespace
} // namespace qs::test
