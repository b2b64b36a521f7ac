// The analysis pass in pieces: what it hands over joins up into exactly what
// one pass keeps, on one thread or two, with or without peaks, and 16-bit
// audio reads as a plain loop over its samples reads it; what a worker
// reports when a pass throws; and the finder's running median, taken one
// level at a time, against the median of each window sorted whole.

#include "core/analysis/Analysis.h"
#include "core/analysis/BlockLevel.h"
#include "core/analysis/TrackFinder.h"
#include "core/document/Recording.h"
#include "tests/support/WavBuilder.h"
#include "tests/support/WholeAnalysis.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>

namespace qs::test {
namespace {

struct Layout {
    const char* name;
    WavFormat format;
};
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

const Layout kLayouts[] = {
    {"S16Stereo", {1, 2, 44100, 16, false}}, {"S16Mono", {1, 1, 22050, 16, false}},
    {"S16Six", {1, 6, 8000, 16, false}},     {"U8Mono", {1, 1, 8000, 8, false}},
    {"S24Stereo", {1, 2, 48000, 24, false}}, {"F32Stereo", {3, 2, 44100, 32, false}},
    {"S16OddRate", {1, 2, 44101, 16, false}},
};

class PassPieces : public testing::TestWithParam<Layout> {};

// Some 3 MB, many pieces of the file, with loud, quiet and full-scale
// stretches and a length that ends inside a block and inside a peak entry.
AnalysisSource writeRecording(const TempDir& dir, const WavFormat& format)
{
    const std::string path = (dir / "p.wav").string();
    WavBuilder wav(format);
    const double bytesPerSecond = static_cast<double>(format.rate) * format.channels * format.bits / 8;
    for (int k = 0; k < static_cast<int>(3e6 / (bytesPerSecond * 22.3)) + 1; ++k) {
        wav.tone(9.3, 0.7, 220.0).silence(1.1).tone(7.9, 0.001, 3000.0).constant(1234, 32767).constant(777, -32768);
        wav.tone(4.0, 0.3, 50.0);
    }
    wav.constant(99, 1000);
    wav.write(path);
    auto doc = makeDocument();
    EXPECT_TRUE(loadRecording(*doc, path).loaded());
    return {path, doc->waveInfo, doc->dataStart, nullptr};
}

// 16-bit levels and peaks by a plain loop over the file's samples, to hold
// the vector kernels (their lanes, tails and widening) to.
void expectPlainSixteenBit(const AnalysisSource& source, const Analysis& a)
{
    std::ifstream in(source.path, std::ios::binary);
    std::vector<char> bytes(static_cast<size_t>(source.info.audioBytes));
    in.seekg(source.dataStart);
    ASSERT_TRUE(in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    const int ch = source.info.channels;
    const auto sample = [&](int64_t frame, int c) {
        int16_t v;
        std::memcpy(&v, bytes.data() + 2 * (frame * ch + c), 2);
        return static_cast<int64_t>(v);
    };
    std::vector<float> levels, lows, highs;
    for (int64_t first = 0; first < a.frames; first += a.blockFrames) {
        std::vector<double> sums(static_cast<size_t>(ch)), squares(sums.size());
        const int64_t end = std::min(a.frames, first + a.blockFrames);
        for (int c = 0; c < ch; ++c) {
            int64_t sum = 0, sq = 0;
            for (int64_t f = first; f < end; ++f) {
                sum += sample(f, c);
                sq += sample(f, c) * sample(f, c);
            }
            sums[static_cast<size_t>(c)] = static_cast<double>(sum) / 32768.0;
            squares[static_cast<size_t>(c)] = static_cast<double>(sq) / (32768.0 * 32768.0);
        }
        levels.push_back(blockLevelDb(sums.data(), squares.data(), ch, static_cast<int>(end - first)));
    }
    for (int64_t first = 0; first < a.frames; first += kFinePeakFrames)
        for (int c = 0; c < ch; ++c) {
            int64_t lo = 32767, hi = -32768;
            for (int64_t f = first; f < std::min(a.frames, first + kFinePeakFrames); ++f) {
                lo = std::min(lo, sample(f, c));
                hi = std::max(hi, sample(f, c));
            }
            lows.push_back(static_cast<float>(lo) / 32768.0f);
            highs.push_back(static_cast<float>(hi) / 32768.0f);
        }
    EXPECT_EQ(a.levels, levels);
    EXPECT_EQ(a.fine.min, lows);
    EXPECT_EQ(a.fine.max, highs);
}

TEST_P(PassPieces, JoinIntoTheWholeOnOneThreadOrTwo)
{
    TempDir dir;
    const AnalysisSource source = writeRecording(dir, GetParam().format);
    Analysis one;
    AnalysisOptions single;
    single.threads = 1;
    ASSERT_EQ(analyseRecording(source.path, source.info, source.dataStart, one, {}, single).outcome,
              AnalysisOutcome::Done);
    EXPECT_EQ(one.levels.size(), static_cast<size_t>((one.frames + one.blockFrames - 1) / one.blockFrames));
    EXPECT_EQ(one.fine.entries(), (one.frames + kFinePeakFrames - 1) / kFinePeakFrames);
    if (GetParam().format.bits == 16)
        expectPlainSixteenBit(source, one);

    // Two threads, the pieces gathered by hand as a window would.
    Analysis joined = emptyAnalysis(source);
    int pieces = 0;
    int64_t lastDone = 0;
    AnalysisObserver observer;
    observer.piece = [&](AnalysisPiece& piece) {
        ++pieces;
        EXPECT_GT(piece.framesDone, lastDone);
        lastDone = piece.framesDone;
        if (piece.framesDone < source.info.audioBytes / source.info.blockAlign) {
            EXPECT_EQ((piece.firstEntry + static_cast<int64_t>(piece.min.size()) / source.info.channels) *
                          kFinePeakFrames,
                      piece.framesDone / kFinePeakFrames * kFinePeakFrames)
                << "whole entries only, up to what is read";
        }
        ASSERT_TRUE(appendPiece(joined, piece));
    };
    AnalysisOptions two;
    two.threads = 2;
    ASSERT_EQ(runAnalysisPass(source, observer, two).outcome, AnalysisOutcome::Done);
    EXPECT_GT(pieces, 8);
    EXPECT_EQ(joined.levels, one.levels);
    EXPECT_EQ(joined.fine.min, one.fine.min);
    EXPECT_EQ(joined.fine.max, one.fine.max);
    EXPECT_EQ(joined.coarse.min, one.coarse.min);
    EXPECT_EQ(joined.coarse.max, one.coarse.max);

    // Levels alone are the same levels.
    Analysis levelsOnly;
    AnalysisOptions noPeaks;
    noPeaks.peaks = false;
    ASSERT_EQ(analyseRecording(source.path, source.info, source.dataStart, levelsOnly, {}, noPeaks).outcome,
              AnalysisOutcome::Done);
    EXPECT_EQ(levelsOnly.levels, one.levels);
    EXPECT_EQ(levelsOnly.fine.entries(), 0);

    // Full scale reads as full scale.
    EXPECT_EQ(*std::min_element(one.fine.min.begin(), one.fine.min.end()), -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PassPieces, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST(PassPieces, APieceThatDoesNotJoinIsRefused)
{
    Analysis a = emptyAnalysis({"x.wav", WaveInfo{}, 0, nullptr});
    a.channels = 2;
    AnalysisPiece later;
    later.firstBlock = 3;
    later.levels = {-10.0f};
    EXPECT_FALSE(appendPiece(a, later));
    AnalysisPiece odd;
    odd.min = {0.1f, 0.2f, 0.3f}; // not whole entries of two channels
    odd.max = odd.min;
    EXPECT_FALSE(appendPiece(a, odd));
    EXPECT_TRUE(a.levels.empty());
    EXPECT_EQ(a.fine.entries(), 0);
}

TEST(PassFailure, SaysPlainlyWhatWentWrongAndWithWhichFile)
{
    const auto failure = [](auto thrown) {
        try {
            thrown();
        } catch (...) {
            return analysisFailure("/music/side A.wav", std::current_exception());
        }
        return AnalysisResult{};
    };
    const AnalysisResult memory = failure([] { throw std::bad_alloc(); });
    EXPECT_EQ(memory.outcome, AnalysisOutcome::Failed);
    EXPECT_EQ(memory.message, "Can not analyse the file /music/side A.wav: Cannot allocate memory");
    EXPECT_EQ(failure([] { throw std::runtime_error("the disk went away"); }).message,
              "Can not analyse the file /music/side A.wav: the disk went away");
    EXPECT_EQ(failure([] { throw 42; }).message, "Can not analyse the file /music/side A.wav: an unexpected error");
}

// A recording cut short while the pass reads it (between its pieces), read by
// path or through the loaded file's descriptor, on one thread or two: the
// pass says the file changed, not that the disk failed.
TEST(PassFailure, AFileCutShortWhileReadIsSaidToHaveChanged)
{
    for (const bool loaded : {false, true})
        for (const int threads : {1, 2}) {
            SCOPED_TRACE(std::string(loaded ? "descriptor, " : "path, ") + std::to_string(threads) + " thread(s)");
            TempDir dir;
            AnalysisSource source = writeRecording(dir, kLayouts[0].format);
            if (loaded)
                source.file = RecordingFile::open(source.path);
            AnalysisObserver observer;
            observer.piece = [&source](AnalysisPiece& piece) {
                if (piece.firstBlock == 0)
                    std::filesystem::resize_file(source.path, 1000);
            };
            AnalysisOptions options;
            options.threads = threads;
            const AnalysisResult r = runAnalysisPass(source, observer, options);
            EXPECT_EQ(r.outcome, AnalysisOutcome::ReadError);
            EXPECT_EQ(r.message, "The file " + source.path +
                                     " has changed while it was read: its audio ends before its header says. "
                                     "Open it again.");
        }
}

// One answer to "is this the same recording?", from the identity each load
// took: the analysis's source and the waveform ask it alike. A rewrite in
// place with the modification time put back is another recording; a second
// load of the file unchanged is the same one.
TEST(SameRecording, IsAnsweredByTheIdentityTheLoadTook)
{
    TempDir dir;
    const std::string a = (dir / "a.wav").string();
    const std::string b = (dir / "b.wav").string();
    WavBuilder().tone(1.0).write(a);
    WavBuilder().tone(1.0).write(b);
    const auto first = RecordingFile::open(a);
    const auto again = RecordingFile::open(a);
    const auto other = RecordingFile::open(b);
    ASSERT_TRUE(first && again && other);
    const struct {
        const char* name;
        std::shared_ptr<const RecordingFile> x, y;
        bool same;
    } cases[] = {
        {"no load either side", nullptr, nullptr, true},
        {"the same load", first, first, true},
        {"two loads of the unchanged file", first, again, true},
        {"another file", first, other, false},
        {"a load and none", first, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sameRecording(c.x, c.y), c.same);
        EXPECT_EQ(sameRecording(c.y, c.x), c.same);
        AnalysisSource s{a, {}, 44, c.x};
        AnalysisSource t{a, {}, 44, c.y};
        EXPECT_EQ(s == t, c.same);
    }

    // Rewritten in place, size and modification time as they were.
    struct stat before {};
    ASSERT_EQ(::stat(a.c_str(), &before), 0);
    {
        std::fstream f(a, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put('\x7f');
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    const auto rewritten = RecordingFile::open(a);
    ASSERT_TRUE(rewritten);
    EXPECT_FALSE(sameRecording(first, rewritten));
}

// The running median as the finder always took it: each block's window of
// 25 (fewer at the ends) copied and partly sorted, in hundredths of a dB.
std::vector<int16_t> medianBySorting(const std::vector<float>& x)
{
    const int64_t n = static_cast<int64_t>(x.size());
    std::vector<int16_t> out;
    for (int64_t i = 0; i < n; ++i) {
        std::vector<float> w(x.begin() + std::max<int64_t>(0, i - 12), x.begin() + std::min(n, i + 13));
        std::nth_element(w.begin(), w.begin() + static_cast<int64_t>(w.size()) / 2, w.end());
        out.push_back(static_cast<int16_t>(std::lround(w[w.size() / 2] * 100.0f)));
    }
    return out;
}

TEST(RunningMedian, EqualsSortingEachWindow)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> pick(0, 40);
    for (const size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{12}, size_t{13}, size_t{24}, size_t{25},
                           size_t{26}, size_t{100}, size_t{5000}}) {
        SCOPED_TRACE(n);
        // Few distinct values, so windows hold many equal ones; silence too.
        std::vector<float> levels;
        for (size_t i = 0; i < n; ++i)
            levels.push_back(pick(random) == 0 ? static_cast<float>(kSilenceDb)
                                               : -0.5f * static_cast<float>(pick(random)) - 0.004f * static_cast<float>(pick(random) % 3));
        SmoothedLevels streamed(100, 1, static_cast<int64_t>(n));
        for (const float l : levels)
            streamed.add(l);
        streamed.finish();
        EXPECT_EQ(streamed.smooth(), medianBySorting(levels));
    }
}

} // namespace
} // namespace qs::test
