// Generations large enough to be written by two threads: the tracks still
// report in order, and a failure in one thread or a stop while both copy
// leaves only whole tracks and at most one message; a stop keeps every track
// finished before it, and writing the missing ones finishes the job.

#include "core/document/CutPlan.h"
#include "core/text/TrackNaming.h"
#include "export/Generation.h"
#include "export/TrackHeader.h"
#include "export/SndfileFlacEncoder.h"
#include "export/TrackFileCalls.h"
#include "tests/export/WriterSeams.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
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
    // Track k of plan is in the folder, holding exactly its range.
    void expectWholeTrack(const CutPlan& plan, int k) const
    {
        SCOPED_TRACE("track " + std::to_string(k));
        const TrackCut& cut = plan.tracks[static_cast<size_t>(k)];
        const std::vector<uint8_t> file = readFile(out / trackFileName(k, ""));
        ASSERT_EQ(static_cast<int64_t>(file.size()), kTrackHeaderSize + cut.byteCount);
        EXPECT_TRUE(std::equal(file.begin() + kTrackHeaderSize, file.end(),
                               indexedRecording().audio().begin() + cut.startByte));
    }
    int partials() const
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(out))
            n += e.path().filename().string().starts_with(kPartialPrefix) ? 1 : 0;
        return n;
    }
    // The files in the folder are tracks of plan, each whole and right, and
    // nothing else is there; returns how many.
    int expectOnlyWholeTracks(const CutPlan& plan) const
    {
        int files = 0, tracks = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(out))
            ++files;
        for (int k = 0; k < static_cast<int>(plan.tracks.size()); ++k)
            if (fs::exists(out / trackFileName(k, ""))) {
                expectWholeTrack(plan, k);
                ++tracks;
            }
        EXPECT_EQ(files, tracks) << "something else than tracks in the folder";
        return tracks;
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
    EXPECT_EQ(sc.expectOnlyWholeTracks(plan), 3);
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
// third never begun; no hidden file is left.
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
        EXPECT_EQ(sc.expectOnlyWholeTracks(plan), 1);
        EXPECT_TRUE(fs::exists(sc.out / trackFileName(0, "")));
        EXPECT_EQ(r.missing, (std::vector<int>{1, 2}));
    }
    std::cerr << (testing::Test::HasFailure() ? "checks failed" : "checks held") << std::endl;
    _exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST(ParallelWrite, AFullDiskInOneThreadLeavesOnlyWholeTracksAndOneMessage)
{
    EXPECT_EXIT(fullDiskInOneThread(), testing::ExitedWithCode(0), "checks held");
}

// A stop asked for while two hidden files are open ends both threads: no
// message, no hidden file, and here no track: both are held at their first
// block until the stop.
TEST(ParallelWrite, AStopWhileBothCopyLeavesOnlyWholeTracks)
{
    Scene sc({60, 120, 180}); // four tracks of 10.6 MB
    const CutPlan plan = sc.plan();
    // Held far longer than a loaded machine takes to open the second file:
    // a hold that lapsed first would let both tracks finish before the stop.
    HeldTracks held(0, std::numeric_limits<int>::max(), std::chrono::seconds(120));
    bool stop = false;
    GenerationObserver observer;
    observer.trackStarted = [&](int k, const TrackCut&) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (k == 0 && !stop && std::chrono::steady_clock::now() < giveUp) {
            stop = sc.partials() >= 2;
            if (!stop)
                ::usleep(1000);
        }
    };
    // The writers go on only once the stop is theirs: a hold let go as the
    // stop is answered would race the stop to the writers, and the second
    // track, not much longer than one block, could finish whole first.
    bool stopAnswered = false;
    observer.stopRequested = [&] {
        stopAnswered = stopAnswered || stop;
        return stop;
    };
    observer.pump = [&] {
        if (stopAnswered)
            held.release();
    };
    const GenerationResult r = generateTracks(plan, sc.folder(), observer);
    ASSERT_TRUE(stop) << "a second hidden file never appeared";
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(sc.partials(), 0);
    EXPECT_EQ(sc.expectOnlyWholeTracks(plan), 0);
    EXPECT_EQ(r.missing, (std::vector<int>{0, 1, 2, 3}));
}

// ------------------------------------------- a stop behind a long track

struct FileStamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileStamp& o) const
    {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp stampOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_ino, st.st_mtim};
}

// Stops a generation of plan into sc's folder once tracks 1.. are all named
// (10 s at most) while track 0, the long one, is held at its start.
GenerationResult stopBehindTheFirstTrack(const Scene& sc, const CutPlan& plan, const GenerationOptions& options,
                                         const char* extension)
{
    HeldTracks held(0, 0); // the long one
    const auto begun = std::chrono::steady_clock::now();
    GenerationObserver observer;
    observer.stopRequested = [&] {
        bool allLater = true;
        for (size_t k = 1; k < plan.tracks.size(); ++k) {
            std::string name = trackFileName(static_cast<int>(k), "");
            name.replace(name.size() - 4, 4, extension);
            allLater = allLater && fs::exists(sc.out / name);
        }
        const bool stop = allLater || std::chrono::steady_clock::now() - begun > std::chrono::seconds(10);
        if (stop)
            held.release();
        return stop;
    };
    return generateTracks(plan, sc.folder(), observer, options);
}

// Two writers, a long first track held at its start: the other writer goes
// on through every later track, each named as soon as it is whole; a stop
// then removes only the first track, and says so.
TEST(StoppedGeneration, KeepsEveryTrackFinishedBehindALongFirstTrack)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: one writing thread";
    Scene sc({200, 210, 220, 230}); // 35 MB, then four of 1.8 MB
    const CutPlan plan = sc.plan();
    const GenerationResult r = stopBehindTheFirstTrack(sc, plan, {}, ".wav");
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.tracksWritten, 4);
    EXPECT_EQ(r.missing, std::vector<int>{0});
    EXPECT_EQ(wholeTracksText(r.missing, 5), "4 of 5 whole; track 1 not written");
    EXPECT_EQ(sc.partials(), 0);
    EXPECT_FALSE(fs::exists(sc.out / trackFileName(0, "")));
    for (int k = 1; k < 5; ++k)
        sc.expectWholeTrack(plan, k);
}

// After that stop, "write the missing ones" writes track 0 and a track
// whose file was spoiled (one byte changed, the size kept), and keeps every
// other file untouched: the same inode and modification time.
TEST(StoppedGeneration, WritingTheMissingOnesFinishesItAndKeepsTheWholeFiles)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: one writing thread";
    Scene sc({200, 210, 220, 230});
    const CutPlan plan = sc.plan();
    ASSERT_EQ(stopBehindTheFirstTrack(sc, plan, {}, ".wav").missing, std::vector<int>{0});
    const fs::path spoiled = sc.out / trackFileName(2, "");
    {
        std::vector<uint8_t> bytes = readFile(spoiled);
        bytes[bytes.size() / 2] ^= 1;
        writeFile(spoiled, bytes);
    }
    const timespec past[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    std::vector<FileStamp> before;
    for (int k = 1; k < 5; ++k) {
        ::utimensat(AT_FDCWD, (sc.out / trackFileName(k, "")).c_str(), past, 0);
        before.push_back(stampOf(sc.out / trackFileName(k, "")));
    }
    std::vector<std::string> asked;
    GenerationObserver observer;
    observer.replaceExisting = [&](const std::vector<std::string>& names) {
        asked = names;
        return ExistingAnswer::WriteMissing;
    };
    const GenerationResult r = generateTracks(plan, sc.folder(), observer);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(r.tracksWritten, 2);
    EXPECT_EQ(r.tracksKept, 3);
    EXPECT_EQ(sc.expectOnlyWholeTracks(plan), 5);
    for (int k = 1; k < 5; ++k) {
        SCOPED_TRACE(k);
        if (k == 2)
            EXPECT_FALSE(stampOf(spoiled) == before[1]) << "the spoiled track was kept";
        else
            EXPECT_TRUE(stampOf(sc.out / trackFileName(k, "")) == before[static_cast<size_t>(k - 1)])
                << "a whole track was written again";
    }
}

// FLAC: a file is kept when its STREAMINFO holds the track's frame count and
// the MD5 of its samples; another track's file at the name is written over.
TEST(StoppedGeneration, WritingTheMissingFlacOnesKeepsOnlyFilesOfTheSameSamples)
{
    Scene sc({60, 120, 180});
    const CutPlan plan = sc.plan();
    GenerationOptions options;
    options.format = OutputFormat::Flac;
    options.flacEncoder = makeSndfileFlacEncoder;
    ASSERT_TRUE(generateTracks(plan, sc.folder(), {}, options).ok());
    const auto name = [](int k) {
        std::string n = trackFileName(k, "");
        return n.replace(n.size() - 4, 4, ".flac");
    };
    fs::remove(sc.out / name(0));
    fs::copy_file(sc.out / name(1), sc.out / name(2), fs::copy_options::overwrite_existing);
    const timespec past[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    for (const int k : {1, 3})
        ::utimensat(AT_FDCWD, (sc.out / name(k)).c_str(), past, 0);
    const FileStamp one = stampOf(sc.out / name(1)), three = stampOf(sc.out / name(3));
    GenerationObserver observer;
    observer.replaceExisting = [](const std::vector<std::string>&) { return ExistingAnswer::WriteMissing; };
    const GenerationResult r = generateTracks(plan, sc.folder(), observer, options);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.tracksWritten, 2);
    EXPECT_EQ(r.tracksKept, 2);
    EXPECT_TRUE(stampOf(sc.out / name(1)) == one);
    EXPECT_TRUE(stampOf(sc.out / name(3)) == three);
    EXPECT_NE(readFile(sc.out / name(2)), readFile(sc.out / name(1)));
}

} // namespace
} // namespace qs::test
