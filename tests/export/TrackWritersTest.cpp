// The writing threads and one track's job: how the copy is chosen, that a
// failing fsync or close never leaves a name behind, that a name turning up
// meanwhile is never replaced, that every track comes from the file that was
// loaded, that a full disk keeps the same whole tracks whichever thread
// fails, that an output folder that cannot be made says why, and that the
// calling thread never encodes, syncs or closes.

#include "core/document/CutPlan.h"
#include "core/text/TrackNaming.h"
#include "export/Generation.h"
#include "export/SndfileFlacEncoder.h"
#include "export/TrackCopier.h"
#include "export/TrackHeader.h"
#include "tests/export/WriterSeams.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <sched.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kCdSecond = 176400;

// ------------------------------------------------------------- the copier

int64_t inPage(int64_t offset) { return ((offset % 4096) + 4096) % 4096; }

// Where each range is spliced and where it goes through the buffer: the
// buffer only where the track's offset within its page lies 1 to 31 bytes
// after the source's.
TEST(CopyMethod, IsChosenFromTheTwoOffsets)
{
    const struct {
        const char* name;
        int64_t in, out;
        CopyMethod method;
    } rows[] = {
        {"track 0 of a CD recording: audio at 44, into 58", 44, 58, {false, 12}},
        {"the same offsets", 44, 44, {}},
        {"second 10 of a CD recording into 58", 44 + 10 * kCdSecond, 58, {}},
        {"31 bytes after", 44, 75, {false, 12}},
        {"32 bytes after", 44, 76, {}},
        {"one byte after, a page on", 44, 44 + 4096 + 1, {false, 12}},
        {"across the page's end", 4095, 4096 + 14, {false, 4063}},
        {"near the page's start", 10, 20, {false, 4074}},
        {"2 bytes before", 60, 58, {}},
        {"into an RF64 track", 0, 94, {}},
        {"far into a long source", (int64_t{5} << 30) + 44 + 7, 58, {false, 19}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(copyMethod(row.in, row.out), row.method);
    }
}

// Wherever the buffer copies, neither of its two copies is a slow one.
TEST(CopyMethod, TheBufferNeverMakesASlowCopy)
{
    for (int64_t in = 0; in < 4096; in += 3)
        for (int64_t out = 0; out < 4096; out += 5) {
            const int64_t b = bufferOffset(in, out);
            const int64_t first = inPage(b - in), second = inPage(out - b);
            ASSERT_FALSE(first >= 1 && first <= 31) << in << " -> " << out;
            ASSERT_FALSE(second >= 1 && second <= 31) << in << " -> " << out;
        }
}

// Every byte arrives, spliced or through the buffer, however the ranges lie
// across pages and blocks.
TEST(TrackCopier, CopiesEveryByteEitherWay)
{
    TempDir dir;
    std::vector<uint8_t> bytes(3 << 20);
    std::mt19937 random(3);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    writeFile(dir / "source", bytes);
    const int in = ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    const struct {
        int64_t in, out, n;
    } rows[] = {{44, 58, (2 << 20) + 333}, {44, 44, (2 << 20) + 1}, {4095, 4110, 1000000},
                {100, 58, 4096}, {0, 94, (1 << 20) + 7}, {10, 20, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.in) + " -> " + std::to_string(row.out));
        const fs::path path = dir / "track";
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(out, 0);
        TrackCopier copier;
        for (int64_t done = 0; done < row.n;) {
            CopyResult result;
            const int64_t moved = copier.copy(in, row.in + done, out, row.out + done, row.n - done, result);
            ASSERT_GT(moved, 0) << static_cast<int>(result.end) << " " << result.error;
            done += moved;
        }
        ::close(out);
        const std::vector<uint8_t> track = readFile(path);
        ASSERT_EQ(static_cast<int64_t>(track.size()), row.out + row.n);
        EXPECT_TRUE(std::equal(track.begin() + row.out, track.end(), bytes.begin() + row.in));
    }
    ::close(in);
}

// ------------------------------------------------------ a small recording

// 3.5 s of CD audio with breaks at 1 and 2: three tracks.
struct ThreeTracks {
    TempDir dir;
    WavBuilder wav = WavBuilder().tone(3.5);
    std::string source = writeWav(dir, "source.wav", wav);
    fs::path out = dir / "out";
    CutPlan plan;

    ThreeTracks()
    {
        // Written long ago: a rewrite now moves its modification time,
        // however coarse the file system's clock. Before the load, whose
        // identity of the file holds the change time this moves.
        const timespec past[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, source.c_str(), past, 0);
        Desk d;
        d.open(source);
        d.breakAt(1);
        d.breakAt(2);
        plan = makeCutPlan(d.doc());
        fs::create_directory(out);
    }
    std::string folder() const { return out.string() + "/"; }
};

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> trackNamesUpTo(int count, const char* extension)
{
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k) {
        std::string name = trackFileName(k, "");
        name.replace(name.size() - 4, 4, extension);
        names.push_back(name);
    }
    return names;
}

GenerationOptions flac()
{
    GenerationOptions o;
    o.format = OutputFormat::Flac;
    o.flacEncoder = makeSndfileFlacEncoder;
    return o;
}

// The samples libsndfile decodes from a file.
std::vector<int> samplesOf(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr)
        return {};
    std::vector<int> samples(static_cast<size_t>(info.frames * info.channels));
    sf_readf_int(f, samples.data(), info.frames);
    sf_close(f);
    return samples;
}

// Track k of plan holds exactly audio's bytes of its range (WAV), or decodes
// to the same samples as they do (FLAC).
void expectTrackOf(const ThreeTracks& t, const std::vector<uint8_t>& audio, size_t k, bool isFlac)
{
    SCOPED_TRACE("track " + std::to_string(k));
    const TrackCut& cut = t.plan.tracks[k];
    const std::string name = trackNamesUpTo(3, isFlac ? ".flac" : ".wav")[k];
    if (!isFlac) {
        const std::vector<uint8_t> file = readFile(t.out / name);
        ASSERT_EQ(static_cast<int64_t>(file.size()), kTrackHeaderSize + cut.byteCount);
        EXPECT_TRUE(std::equal(file.begin() + kTrackHeaderSize, file.end(), audio.begin() + cut.startByte))
            << "other bytes than the loaded file's";
        return;
    }
    WavBuilder range;
    range.raw(std::vector<uint8_t>(audio.begin() + cut.startByte, audio.begin() + cut.startByte + cut.byteCount));
    const fs::path expected = t.dir / "expected.wav";
    range.write(expected);
    EXPECT_TRUE(samplesOf((t.out / name).string()) == samplesOf(expected.string()))
        << "other samples than the loaded file's";
}

// ------------------------------------------------ fsync and close failing

// A track whose fsync or close fails never gets its name, and its hidden
// file goes: the message names the track and the reason, the tracks before
// it stay.
TEST(FileCallFaults, AFailingFsyncOrCloseLeavesNeitherNameNorHiddenFile)
{
    for (const FileCall call : {FileCall::Fsync, FileCall::Close})
        for (const bool isFlac : {false, true}) {
            SCOPED_TRACE(std::string(call == FileCall::Fsync ? "fsync" : "close") + (isFlac ? ", FLAC" : ", WAV"));
            ThreeTracks t;
            const FailingFileCall failing(call, 1, EIO);
            const GenerationResult r = generateTracks(t.plan, t.folder(), {}, isFlac ? flac() : GenerationOptions{});
            const std::vector<std::string> names = trackNamesUpTo(3, isFlac ? ".flac" : ".wav");
            EXPECT_EQ(r.message, "Can not write the file " + t.folder() + names[1] + ": " + std::strerror(EIO));
            EXPECT_EQ(namesIn(t.out), std::vector<std::string>{names[0]});
            expectTrackOf(t, t.wav.audio(), 0, isFlac);
        }
}

// ------------------------------------------------- the folder's sync

// The folder is synced once, after every track has its name and before the
// result comes back; a stop with tracks named syncs it too, and a run that
// writes nothing does not.
TEST(FolderSync, ComesOnceAfterEveryRenameAndBeforeTheResult)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped after the first track" : "every track");
        ThreeTracks t;
        std::vector<std::vector<std::string>> atSync;
        trackFileCalls().syncFolder = [&](int fd) {
            atSync.push_back(namesIn(t.out));
            return ::fsync(fd);
        };
        GenerationObserver observer;
        observer.stopRequested = [&] { return stop && fs::exists(t.out / "Track000.wav"); };
        const GenerationResult r = generateTracks(t.plan, t.folder(), observer);
        ASSERT_EQ(atSync.size(), 1u);
        EXPECT_EQ(atSync[0], namesIn(t.out)) << "a rename came after the sync";
        EXPECT_EQ(r.tracksWritten, static_cast<int>(namesIn(t.out).size()));
        EXPECT_EQ(r.stopped, stop);

        atSync.clear();
        observer.stopRequested = nullptr;
        EXPECT_FALSE(generateTracks(t.plan, t.folder(), observer).ok()); // the names exist: nothing written
        EXPECT_TRUE(atSync.empty());
        trackFileCalls().syncFolder = nullptr;
    }
}

// A failing folder sync is said, naming the folder; the tracks stay.
TEST(FolderSync, AFailureIsSaid)
{
    ThreeTracks t;
    trackFileCalls().syncFolder = [](int) {
        errno = EIO;
        return -1;
    };
    const GenerationResult r = generateTracks(t.plan, t.folder());
    trackFileCalls().syncFolder = nullptr;
    EXPECT_EQ(r.message, "Can not sync the folder " + t.out.string() + ": " + std::strerror(EIO) +
                             ". The tracks written may not survive a power failure.");
    EXPECT_EQ(namesIn(t.out), trackNamesUpTo(3, ".wav"));
}

// ----------------------------------------------------- leftover hidden files

// Only names of exactly the hidden form, regular files of this user, are
// removed, and only by a run that writes: a refused one removes nothing.
TEST(Leftovers, OnlyTheProgramsOwnGoAndOnlyWhenTheRunWrites)
{
    ThreeTracks t;
    const std::string leftover = ".quillstone-partial-k3j9x0aq2m";
    const std::vector<std::string> kept = {".quillstone-partial-notes.txt", ".quillstone-partial-k3j9x0aq2",
                                           ".quillstone-partial-K3J9X0AQ2M", ".quillstone-partial-k3j9x0aq2m7"};
    for (const std::string& name : kept)
        writeFile(t.out / name, {'m', 'i', 'n', 'e'});
    writeFile(t.out / leftover, {'o', 'l', 'd'});
    const bool asRoot = ::geteuid() == 0;
    const std::string othersLeftover = ".quillstone-partial-0000000000";
    if (asRoot) {
        writeFile(t.out / othersLeftover, {'o', 't', 'h'});
        ASSERT_EQ(::chown((t.out / othersLeftover).c_str(), 65534, 65534), 0);
    }
    writeFile(t.out / "Track010.wav", {'o', 'l', 'd'});

    GenerationObserver observer;
    observer.replaceExisting = [](const std::vector<std::string>&) { return ExistingAnswer::No; };
    EXPECT_EQ(generateTracks(t.plan, t.folder(), observer).existing, std::vector<std::string>{"Track010.wav"});
    EXPECT_TRUE(fs::exists(t.out / leftover)) << "removed by a run that wrote nothing";

    observer.replaceExisting = [](const std::vector<std::string>&) { return ExistingAnswer::Replace; };
    ASSERT_TRUE(generateTracks(t.plan, t.folder(), observer).ok());
    EXPECT_FALSE(fs::exists(t.out / leftover));
    for (const std::string& name : kept)
        EXPECT_EQ(readFile(t.out / name), (std::vector<uint8_t>{'m', 'i', 'n', 'e'})) << name;
    if (asRoot) {
        EXPECT_TRUE(fs::exists(t.out / othersLeftover)) << "another user's file was removed";
    }
}

// ------------------------------------------------- a name that turns up

// A file put at a track's name after the look before the first track is
// refused as one found there would have been, and kept as it is; the hidden
// file goes, the tracks before stay and the later ones are given up. A name
// the user agreed to replace is replaced. The same where the folder's file
// system takes no RENAME_NOREPLACE and the tracks are linked to their names.
TEST(NameTurningUp, IsNeverReplaced)
{
    for (const int refusal : {0, EINVAL, ENOSYS})
        for (const bool agreed : {false, true}) {
            SCOPED_TRACE(std::string(refusal == 0 ? "RENAME_NOREPLACE" : std::strerror(refusal)) +
                         (agreed ? ", Track000.wav was there, and may be replaced" : ", nothing was there"));
            ThreeTracks t;
            std::optional<NoRenameNoReplace> noFlag;
            if (refusal != 0)
                noFlag.emplace(refusal);
            if (agreed)
                writeFile(t.out / "Track000.wav", {'o', 'l', 'd'});
            HeldTracks held(1);
            int track = -1;
            GenerationObserver observer;
            observer.trackStarted = [&](int k, const TrackCut&) { track = k; };
            observer.pump = [&] {
                if (track == 1 && !fs::exists(t.out / "Track010.wav")) {
                    writeFile(t.out / "Track010.wav", {'m', 'i', 'n', 'e'});
                    held.release();
                }
            };
            observer.replaceExisting = [](const std::vector<std::string>&) { return ExistingAnswer::Replace; };
            const GenerationResult r = generateTracks(t.plan, t.folder(), observer);
            EXPECT_EQ(r.existing, std::vector<std::string>{"Track010.wav"});
            EXPECT_EQ(r.message, "1 track file already exists in " + t.out.string() + ": Track010.wav.");
            EXPECT_EQ(readFile(t.out / "Track010.wav"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
            expectTrackOf(t, t.wav.audio(), 0, false);
            EXPECT_EQ(namesIn(t.out), (std::vector<std::string>{"Track000.wav", "Track010.wav"}));
            EXPECT_EQ(fs::hard_link_count(t.out / "Track000.wav"), 1u) << "the hidden name stayed";
        }
}

// ------------------------------------------------- tracks replacing files

// Files at the tracks' names, agreed to be replaced, go without a trace: the
// names hold the new tracks with one link each, no hidden name is left over,
// and a file linked under another name as well keeps that name and its bytes.
TEST(ReplacedTracks, LeaveNothingBehind)
{
    ThreeTracks t;
    const std::vector<std::string> names = trackNamesUpTo(3, ".wav");
    for (const std::string& name : names)
        writeFile(t.out / name, std::vector<uint8_t>(70000, 'o'));
    fs::create_hard_link(t.out / names[1], t.dir / "kept.wav");
    GenerationObserver observer;
    observer.replaceExisting = [](const std::vector<std::string>&) { return ExistingAnswer::Replace; };
    const GenerationResult r = generateTracks(t.plan, t.folder(), observer);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(namesIn(t.out), names);
    for (size_t k = 0; k < names.size(); ++k) {
        expectTrackOf(t, t.wav.audio(), k, false);
        EXPECT_EQ(fs::hard_link_count(t.out / names[k]), 1u) << names[k];
    }
    EXPECT_EQ(readFile(t.dir / "kept.wav"), std::vector<uint8_t>(70000, 'o'));
    EXPECT_EQ(fs::hard_link_count(t.dir / "kept.wav"), 1u);
}

// ------------------------------------------------- the source replaced

// Another recording with the same header is moved over the source, or
// written into it, while the second track is written: every track is still
// the loaded file's (moved), or the rewrite is refused (written into) and
// only the tracks before it stay.
TEST(ReplacedSource, TracksComeOnlyFromTheFileThatWasLoaded)
{
    for (const bool isFlac : {false, true})
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(std::string(isFlac ? "FLAC, " : "WAV, ") + (inPlace ? "written into" : "moved over"));
            ThreeTracks t;
            const WavBuilder other = WavBuilder().tone(3.5, 0.8, 1000.0);
            ASSERT_EQ(other.bytes().size(), t.wav.bytes().size());
            const fs::path otherPath = t.dir / "other.wav";
            other.write(otherPath);
            HeldTracks held(1);
            int track = -1;
            bool done = false;
            GenerationObserver observer;
            observer.trackStarted = [&](int k, const TrackCut&) { track = k; };
            observer.pump = [&] {
                if (track != 1 || done)
                    return;
                done = true;
                if (inPlace) {
                    const std::vector<uint8_t> bytes = other.bytes();
                    const int fd = ::open(t.source.c_str(), O_WRONLY | O_CLOEXEC);
                    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
                    ::close(fd);
                } else {
                    fs::rename(otherPath, t.source);
                }
                held.release();
            };
            const GenerationResult r = generateTracks(t.plan, t.folder(), observer, isFlac ? flac() : GenerationOptions{});
            const std::vector<std::string> names = trackNamesUpTo(3, isFlac ? ".flac" : ".wav");
            if (inPlace) {
                EXPECT_EQ(r.message, "The file " + t.source +
                                         " has changed since it was loaded: it no longer holds the same audio. "
                                         "Open it again.");
                EXPECT_EQ(namesIn(t.out), std::vector<std::string>{names[0]});
                expectTrackOf(t, t.wav.audio(), 0, isFlac);
            } else {
                ASSERT_TRUE(r.ok()) << r.message;
                EXPECT_EQ(namesIn(t.out), names);
                for (size_t k = 0; k < 3; ++k)
                    expectTrackOf(t, t.wav.audio(), k, isFlac);
            }
        }
}

// ---------------------------------------------------------- a full disk

bool canMountPrivately()
{
    const pid_t pid = fork();
    if (pid == 0) {
        const bool ok = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        mount("tmpfs", "/tmp", "tmpfs", 0, "size=64k") == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

[[noreturn]] void reportAndExit()
{
    std::cerr << (testing::Test::HasFailure() ? "checks failed" : "checks held") << std::endl;
    _exit(testing::Test::HasFailure() ? 1 : 0);
}

// One run into the full folder: the first two tracks, whole, and the third
// named as the one that did not fit.
void expectTheFirstTwoTracks(const CutPlan& plan, const fs::path& out, const std::vector<uint8_t>& audio)
{
    for (const auto& e : fs::directory_iterator(out))
        fs::remove(e.path());
    const GenerationResult r = generateTracks(plan, out.string() + "/");
    EXPECT_EQ(r.message, "Can not write the file " + out.string() + "/Track020.wav: " + std::strerror(ENOSPC));
    EXPECT_EQ(r.tracksWritten, 2);
    ASSERT_EQ(namesIn(out), (std::vector<std::string>{"Track000.wav", "Track010.wav"}));
    for (size_t k = 0; k < 2; ++k) {
        const std::vector<uint8_t> file = readFile(out / trackFileName(static_cast<int>(k), ""));
        const TrackCut& cut = plan.tracks[k];
        ASSERT_EQ(static_cast<int64_t>(file.size()), kTrackHeaderSize + cut.byteCount);
        EXPECT_TRUE(std::equal(file.begin() + kTrackHeaderSize, file.end(), audio.begin() + cut.startByte));
    }
}

// Five tracks of 40 s (7.06 MB each) into a 20 MiB file system: two fit.
// Two threads write them, the third and fourth at once; whichever of them
// meets the full disk first, every run keeps the first two tracks whole and
// names the third.
[[noreturn]] void fullDiskKeepsTheSameTracks()
{
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        _exit(2);
    {
        TempDir dir;
        std::vector<uint8_t> audio(static_cast<size_t>(200 * kCdSecond));
        std::mt19937 random(11);
        for (uint8_t& b : audio)
            b = static_cast<uint8_t>(random() | 1);
        const std::string source = writeWav(dir, "source.wav", WavBuilder().raw(audio));
        Desk d;
        d.open(source);
        for (const int second : {40, 80, 120, 160})
            d.breakAt(second);
        const CutPlan plan = makeCutPlan(d.doc());
        const fs::path out = dir / "out";
        fs::create_directory(out);
        if (mount("tmpfs", out.c_str(), "tmpfs", 0, "size=20m") != 0)
            _exit(2);
        for (int run = 0; run < 12; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            expectTheFirstTwoTracks(plan, out, audio);
        }
        umount(out.c_str());
    }
    reportAndExit();
}

TEST(FullDisk, TwoWritersAlwaysKeepTheSameWholeTracks)
{
    if (!canMountPrivately())
        GTEST_SKIP() << "this process may not mount file systems of its own";
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: one writing thread";
    EXPECT_EXIT(fullDiskKeepsTheSameTracks(), testing::ExitedWithCode(0), "checks held");
}

// ------------------------------------------- a folder that cannot be made

// --out under a folder the user may not write to: making the folder fails
// for want of permission, and the message says so (not that the folder is
// missing). Run as an unprivileged user in a child when the test runs as
// root, who may write anywhere.
[[noreturn]] void folderUnderALockedFolder(const ThreeTracks& t)
{
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(2);
    const std::string folder = t.dir.folder() + "locked/new/out/";
    GenerationOptions options;
    options.makeFolder = true;
    const GenerationResult r = generateTracks(t.plan, folder, {}, options);
    EXPECT_EQ(r.message, "Can not create the file " + folder + "Track000.wav: " + std::strerror(EACCES));
    reportAndExit();
}

TEST(MissingFolder, IsMadeOrSaysWhyNot)
{
    ThreeTracks t;
    GenerationOptions options;
    options.makeFolder = true;
    GenerationResult r = generateTracks(t.plan, t.dir.folder() + "new/deeper/", {}, options);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(namesIn(t.dir / "new" / "deeper"), trackNamesUpTo(3, ".wav"));

    r = generateTracks(t.plan, t.dir.folder() + "absent/", {});
    EXPECT_EQ(r.message, "Can not create the file " + t.dir.folder() + "absent/Track000.wav: " + std::strerror(ENOENT))
        << "the window's folder is never made";

    fs::create_directory(t.dir / "locked");
    fs::permissions(t.dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(t.dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EXIT(folderUnderALockedFolder(t), testing::ExitedWithCode(0), "checks held");
    fs::permissions(t.dir / "locked", fs::perms::owner_all);
}

// -------------------------------------------------- the calling thread

// An encoder that notes on which thread it runs and how many of its kind are
// encoding at once.
struct EncoderWatch {
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> open{0}, mostOpen{0};
    std::atomic<bool> secondBegun{false};
};

class WatchedEncoder : public FlacEncoder {
public:
    explicit WatchedEncoder(EncoderWatch& w) : w_(w) {}
    bool begin(int fd, const FlacStreamFormat& f, FlacFault& fault) override
    {
        note();
        const int now = ++w_.open;
        for (int most = w_.mostOpen; now > most && !w_.mostOpen.compare_exchange_weak(most, now);) {
        }
        if (now >= 2)
            w_.secondBegun = true;
        return real_->begin(fd, f, fault);
    }
    bool write(const int32_t* s, int64_t frames, FlacFault& fault) override
    {
        note();
        return real_->write(s, frames, fault);
    }
    bool finish(FlacFault& fault) override
    {
        note();
        --w_.open;
        return real_->finish(fault);
    }

private:
    void note()
    {
        const std::lock_guard<std::mutex> lock(w_.lock);
        w_.threads.insert(std::this_thread::get_id());
    }
    EncoderWatch& w_;
    std::unique_ptr<FlacEncoder> real_ = makeSndfileFlacEncoder();
};

// FLAC tracks are encoded, and every track synced and closed, on writing
// threads, two tracks at a time when there are two cores; the calling thread
// only reports, pumps and renames.
TEST(Writers, EncodeSyncAndCloseOffTheCallingThread)
{
    TempDir dir;
    const std::string source = writeWav(dir, "source.wav", WavBuilder().tone(24.0));
    Desk d;
    d.open(source);
    for (const int second : {8, 16})
        d.breakAt(second);
    const CutPlan plan = makeCutPlan(d.doc());
    EncoderWatch watch;
    GenerationOptions options = flac();
    options.flacEncoder = [&watch] { return std::make_unique<WatchedEncoder>(watch); };
    std::mutex lock;
    std::set<std::thread::id> syncing;
    const auto noted = [&](int, int fd, int (*call)(int)) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            syncing.insert(std::this_thread::get_id());
        }
        return call(fd);
    };
    trackFileCalls().fsync = [&](int k, int fd) { return noted(k, fd, ::fsync); };
    trackFileCalls().close = [&](int k, int fd) { return noted(k, fd, ::close); };
    // The first track waits for the second's encoder, where two threads write.
    const bool two = std::thread::hardware_concurrency() >= 2;
    trackFileCalls().beforeBlock = [&](int k, int64_t written) {
        for (int wait = 0; two && k == 0 && written == 0 && !watch.secondBegun && wait < 10000; ++wait)
            ::usleep(1000);
    };
    const GenerationResult r = generateTracks(plan, dir.folder(), {}, options);
    trackFileCalls() = {};
    ASSERT_TRUE(r.ok()) << r.message;
    const std::thread::id caller = std::this_thread::get_id();
    EXPECT_EQ(watch.threads.count(caller), 0u) << "the calling thread encoded";
    EXPECT_EQ(syncing.count(caller), 0u) << "the calling thread synced or closed a track";
    EXPECT_EQ(syncing.size(), two ? 2u : 1u);
    EXPECT_EQ(watch.mostOpen, two ? 2 : 1);
}

} // namespace
} // namespace qs::test
