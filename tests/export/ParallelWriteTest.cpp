// Generations large enough to be written by two threads: the tracks still
// appear, report and get their names in order, and a failure in one thread or
// a stop while both copy leaves only whole tracks and at most one message.

#include "core/document/CutPlan.h"
#include "core/text/TrackNaming.h"
#include "export/Generation.h"
#include "export/TrackHeader.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kCdSecond = 176400;

// 240 s of CD audio in which every frame holds its own index, so a block
// copied to the wrong place cannot pass for the right one.
const WavBuilder& indexedRecording()
{
    static const WavBuilder wav = [] {
        std::vector<uint8_t> bytes;
        bytes.reserve(static_cast<size_t>(240 * kCdSecond));
        for (uint32_t frame = 0; frame < 240 * 44100; ++frame)
            putLe32(bytes, frame | 0x40000000); // never silent
        return WavBuilder().raw(bytes);
    }();
    return wav;
}

struct Scene {
    TempDir dir;
    Desk desk;
    fs::path out = dir / "out";

    explicit Scene(std::initializer_list<int> breaks)
    {
        desk.open(writeWav(dir, "recording.wav", indexedRecording()));
        for (const int second : breaks)
            desk.breakAt(second);
        fs::create_directory(out);
    }
    std::string folder() const { return out.string() + "/"; }
    CutPlan plan() { return makeCutPlan(desk.doc()); }
    int partials() const
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(out))
            n += e.path().filename().string().starts_with(kPartialPrefix) ? 1 : 0;
        return n;
    }
    // The files in the folder are tracks 0..n-1 of plan, each whole and
    // right, and nothing else is there; returns n.
    int expectWholeTrackPrefix(const CutPlan& plan) const
    {
        int files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(out))
            ++files;
        for (int k = 0; k < files; ++k) {
            SCOPED_TRACE(k);
            const TrackCut& cut = plan.tracks[static_cast<size_t>(k)];
            const std::vector<uint8_t> file = readFile(out / trackFileName(k, ""));
            EXPECT_EQ(static_cast<int64_t>(file.size()), kTrackHeaderSize + cut.byteCount);
            EXPECT_TRUE(file.size() == static_cast<size_t>(kTrackHeaderSize + cut.byteCount) &&
                        std::equal(file.begin() + kTrackHeaderSize, file.end(),
                                   indexedRecording().audio().begin() + cut.startByte))
                << "track " << k << " differs from its range of the source";
        }
        return files;
    }
};

// Each track shows as trackStarted, copyStarted and every percentage of its
// progress steps, in track order, whatever order the threads finish in.
TEST(ParallelWrite, TracksAreWholeAndShownInOrder)
{
    Scene sc({20, 40}); // 3.5 MB, 3.5 MB and 35 MB
    const CutPlan plan = sc.plan();
    std::vector<std::string> seen, expected;
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        expected.push_back("track " + std::to_string(k));
        expected.push_back("copy");
        for (const ProgressStep& step : progressSteps(plan.tracks[k].byteCount))
            expected.push_back(std::to_string(step.percent) + "%");
    }
    GenerationObserver observer;
    observer.trackStarted = [&](int k, const TrackCut&) { seen.push_back("track " + std::to_string(k)); };
    observer.copyStarted = [&] { seen.push_back("copy"); };
    observer.percent = [&](int p) { seen.push_back(std::to_string(p) + "%"); };
    const GenerationResult r = generateTracks(plan, sc.folder(), observer);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.tracksWritten, 3);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(sc.expectWholeTrackPrefix(plan), 3);
}

// Tags go after each track's audio, and the header's sizes count them, when
// two threads write the tracks as when one does.
TEST(ParallelWrite, TaggedTracksEndWithTheirInfoChunk)
{
    Scene sc({20, 40});
    const CutPlan plan = sc.plan();
    GenerationOptions options;
    options.texts.album = "Side A";
    options.texts.tracks = {{"Intro", ""}, {"Song", "Band"}, {"Coda", ""}};
    const GenerationResult r = generateTracks(plan, sc.folder(), {}, options);
    ASSERT_TRUE(r.ok()) << r.message;
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint8_t> file = readFile(sc.out / trackFileName(static_cast<int>(k), ""));
        const size_t audioEnd = static_cast<size_t>(kTrackHeaderSize + plan.tracks[k].byteCount);
        ASSERT_GT(file.size(), audioEnd + 12);
        EXPECT_TRUE(std::equal(file.begin() + kTrackHeaderSize, file.begin() + static_cast<long>(audioEnd),
                               indexedRecording().audio().begin() + plan.tracks[k].startByte));
        const std::string trailer(file.begin() + static_cast<long>(audioEnd), file.end());
        EXPECT_EQ(trailer.substr(0, 4), "LIST");
        EXPECT_NE(trailer.find(options.texts.tracks[k].title), std::string::npos);
        EXPECT_NE(trailer.find("Side A"), std::string::npos);
        const uint32_t riffSize = file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
        EXPECT_EQ(riffSize, file.size() - 8);
    }
}

// Every file may hold 16 MiB: the second track (18.5 MiB) fails in one
// thread while the other copies the first (15.1 MiB). One message names the
// failed track and the reason; the first track is finished and kept, the
// third given up; no hidden file is left.
[[noreturn]] void fullDiskInOneThread()
{
    {
        Scene sc({90, 200});
        const CutPlan plan = sc.plan();
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const rlimit limit{16 << 20, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        const GenerationResult r = generateTracks(plan, sc.folder());
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.message, "Can not write the file " + sc.folder() + "Track010.wav: " + std::strerror(EFBIG));
        EXPECT_EQ(sc.partials(), 0);
        EXPECT_EQ(sc.expectWholeTrackPrefix(plan), 1);
    }
    std::cerr << (testing::Test::HasFailure() ? "checks failed" : "checks held") << std::endl;
    _exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST(ParallelWrite, AFullDiskInOneThreadLeavesOnlyWholeTracksAndOneMessage)
{
    EXPECT_EXIT(fullDiskInOneThread(), testing::ExitedWithCode(0), "checks held");
}

// A stop asked for while two hidden files are open ends both threads: no
// message, no hidden file, only the tracks finished before it. The first
// track's start waits for the second file: until the walk goes on, nothing is
// renamed, so both files are still hidden then, however fast the copies run.
TEST(ParallelWrite, AStopWhileBothCopyLeavesOnlyWholeTracks)
{
    Scene sc({60, 120, 180}); // four tracks of 10.6 MB
    const CutPlan plan = sc.plan();
    bool stop = false;
    GenerationObserver observer;
    observer.trackStarted = [&](int k, const TrackCut&) {
        for (int wait = 0; k == 0 && !stop && wait < 10000; ++wait) {
            stop = sc.partials() >= 2;
            if (!stop)
                ::usleep(1000);
        }
    };
    observer.stopRequested = [&] { return stop; };
    const GenerationResult r = generateTracks(plan, sc.folder(), observer);
    ASSERT_TRUE(stop) << "a second hidden file never appeared";
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(sc.partials(), 0);
    EXPECT_LT(sc.expectWholeTrackPrefix(plan), 4);
}

} // namespace
} // namespace qs::test
