// "Generate Files" when the world changes under it: the output folder goes
// away or turns read-only after it was chosen, the disk fills in the middle of
// a track, the source is deleted or cut short after it was loaded. Each fault
// must end in one "Error" box that names the file, leave only whole track
// files behind, and leave a window that works: once the cause is mended, the
// same "Generate Files" writes every track, and File > "Open" loads a file.

#include "core/document/CutPlan.h"
#include "core/text/TrackNaming.h"
#include "core/wave/ByteStream.h"
#include "core/wave/WaveHeader.h"
#include "export/Generation.h"
#include "export/TrackHeader.h"
#include "session/BreakControls.h"
#include "session/EnableSets.h"
#include "session/FormCreate.h"
#include "session/GenerateFiles.h"
#include "session/OpenReload.h"
#include "tests/export/WriterSeams.h"
#include "tests/support/Desk.h"
#include "tests/support/MemorySurface.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kCdSecond = 176400;
// Breaks at seconds 1 and 2 of a 3.5 s recording: three tracks of these sizes.
constexpr int64_t kTrackBytes[] = {kCdSecond, kCdSecond, 3 * kCdSecond / 2};

// A loaded recording with its breaks set and an output folder chosen, on an
// in-memory window.
struct Scene {
    TempDir dir;
    WavBuilder wav;
    std::string source;
    fs::path out;
    Desk desk;
    MemorySurface& ui = desk.ui;
    Session& s = desk.s;

    Scene()
    {
        wav.tone(1.5).silence(0.5).tone(1.5);
        source = (dir / "recording.wav").string();
        wav.write(source);
        out = dir / "out";
        fs::create_directory(out);
        desk.open(source);
        desk.breakAt(1);
        desk.breakAt(2);
        ui.chooseOutputFolder(folder());
    }
    std::string folder() const { return out.string() + "/"; }
    std::string trackPath(int k) const { return trackFileName(k, folder()); }
    void generate()
    {
        Button3Click(s);
        finishJobs(ui, s);
    }
    // Runs inject once, at the first look at the window's messages while
    // track k is being written: the tracks from k on are held at their first
    // block until then, so track k is surely half written.
    void duringTrack(int k, std::function<void()> inject)
    {
        held = std::make_unique<HeldTracks>(k);
        ui.onPosted = [this, k, inject, fired = false]() mutable {
            if (!fired && ui.labelText(LabelId::Label11) == trackFileName(k, "")) {
                fired = true;
                inject();
                held->release();
            }
        };
    }
    // No more faults: the next generation runs as the program's does.
    void mendWriting()
    {
        ui.onPosted = nullptr;
        held.reset();
    }
    std::unique_ptr<HeldTracks> held;
};

// Tracks 0 to count-1 are in the folder, whole and right; no other file is,
// unless hidden partial files are allowed (a folder that turned read-only
// keeps the one it could not remove, until the next generation there).
void expectWholeTracks(const Scene& sc, const fs::path& folder, int count, bool partialsAllowed = false)
{
    int64_t from = 0;
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint8_t> file = readFile(folder / trackFileName(k, ""));
        ASSERT_EQ(static_cast<int64_t>(file.size()), kTrackHeaderSize + kTrackBytes[k]);
        EXPECT_TRUE(std::equal(file.begin() + kTrackHeaderSize, file.end(), sc.wav.audio().begin() + from));
        from += kTrackBytes[k];
    }
    int files = 0;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (!(partialsAllowed && entry.path().filename().string().starts_with(kPartialPrefix)))
                ++files;
    EXPECT_EQ(files, count) << "only whole track files are left in " << folder;
}

// The fault's aftermath: one box naming the file and the reason, the tracks
// before the failed one whole, the failed one gone, the controls back on.
void expectStopped(const Scene& sc, const std::string& file, const std::string& reason, int wholeTracks,
                   bool partialsAllowed = false)
{
    ASSERT_EQ(sc.ui.messages.size(), 1u);
    const MemorySurface::Message& m = sc.ui.messages.front();
    EXPECT_EQ(m.title, "Error");
    EXPECT_EQ(m.icon, MessageIcon::Warning);
    EXPECT_NE(m.text.find(file), std::string::npos) << m.text;
    EXPECT_NE(m.text.find(reason), std::string::npos) << m.text;
    EXPECT_NE(sc.ui.labelText(LabelId::Label11), "Done");
    EXPECT_FALSE(sc.s.generating);
    EXPECT_TRUE(sc.ui.isEnabled(ControlId::Open1));
    for (const EnableEntry& e : enableSet(EnableSetId::GeneratedSet))
        EXPECT_TRUE(sc.ui.isEnabled(e.control)) << "control " << static_cast<int>(e.control);
    expectWholeTracks(sc, sc.out, wholeTracks, partialsAllowed);
}

// With the cause mended, the same window writes every track, and then opens
// another recording.
void expectWindowStillWorks(Scene& sc)
{
    sc.ui.messages.clear();
    sc.mendWriting();
    sc.generate();
    ASSERT_TRUE(sc.ui.messages.empty()) << sc.ui.messages.front().text;
    EXPECT_EQ(sc.ui.labelText(LabelId::Label11), "Done");
    expectWholeTracks(sc, fs::path(sc.ui.outputFolder()), 3);

    const std::string other = (sc.dir / "other.wav").string();
    WavBuilder(WavFormat{1, 1, 8000, 8, false}).tone(2.5).write(other);
    sc.ui.openAnswers.push_back(other);
    Open1Click(sc.s);
    finishJobs(sc.ui, sc.s);
    ASSERT_TRUE(sc.ui.messages.empty()) << sc.ui.messages.front().text;
    EXPECT_EQ(sc.s.doc.sourcePath, other);
    EXPECT_EQ(sc.s.doc.secondRowCount, 4);
}

struct Fault {
    const char* name;
    // Breaks the world, given the scene; run before "Generate Files" when
    // duringTrack is -1, else while that track is written.
    std::function<void(Scene&)> inject;
    int duringTrack;
    // The file the box must name (the source when true, else the failed
    // track), the reason it must give, and how many tracks are left whole.
    bool namesSource;
    int failedTrack;
    std::string reason;
    int wholeTracks;
    std::function<void(Scene&)> mend;
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

void removeOutput(Scene& sc) { fs::remove_all(sc.out); }
void recreateOutput(Scene& sc)
{
    fs::remove_all(sc.out);
    fs::create_directory(sc.out);
}
// The recording written back as it was, and loaded again, as its box asks:
// a file written since the load is never cut as the loaded one, even with
// the same bytes. Re-load keeps the break points.
void rewriteSource(Scene& sc)
{
    sc.wav.write(sc.source);
    Button4Click(sc.s);
    finishJobs(sc.ui, sc.s);
}

std::vector<Fault> faults()
{
    return {
        {"OutputFolderRemovedAfterItWasChosen", removeOutput, -1, false, 0, std::strerror(ENOENT), 0, recreateOutput},
        // The first track, already open, is finished, but its folder is gone:
        // it never gets its name.
        {"OutputFolderRemovedWhileTheFirstTrackIsWritten", removeOutput, 0, false, 0, std::strerror(ENOENT), 0,
         recreateOutput},
        {"OutputFolderReplacedByAFile",
         [](Scene& sc) {
             fs::remove_all(sc.out);
             writeFile(sc.out, {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'l', 'd', 'e', 'r'});
         },
         -1, false, 0, std::strerror(ENOTDIR), 0, recreateOutput},
        {"SourceDeletedAfterTheLoad", [](Scene& sc) { fs::remove(sc.source); }, -1, true, 0, std::strerror(ENOENT), 0,
         rewriteSource},
        {"SourceRewrittenInAnotherFormat",
         [](Scene& sc) { WavBuilder({1, 1, 44100, 16, false}).tone(7.0).write(sc.source); }, -1, true, 0,
         "has changed", 0, rewriteSource},
        {"SourceNoLongerAWavFile", [](Scene& sc) { writeFile(sc.source, std::vector<uint8_t>(700000, 'x')); }, -1,
         true, 0, "has changed", 0, rewriteSource},
        // The header still promises 3.5 s; the file now holds 1.5 s.
        {"SourceShorterThanItsHeaderBeforeTheSecondTrack",
         [](Scene& sc) { fs::resize_file(sc.source, sc.wav.dataStart() + 3 * kCdSecond / 2); }, 1, true, 1,
         "has changed", 1, rewriteSource},
        {"SourceShorterThanItsHeaderInTheMiddleOfATrack",
         [](Scene& sc) { fs::resize_file(sc.source, sc.wav.dataStart() + 5 * kCdSecond / 2); }, 2, true, 2,
         "has changed", 2, rewriteSource},
    };
}

class OutputOrSourceFault : public testing::TestWithParam<Fault> {};

TEST_P(OutputOrSourceFault, StopsWithAMessageKeepsOnlyWholeTracksAndTheWindowWorks)
{
    const Fault& f = GetParam();
    Scene sc;
    ASSERT_TRUE(sc.ui.messages.empty()) << sc.ui.messages.front().text;
    if (f.duringTrack < 0)
        f.inject(sc);
    else
        sc.duringTrack(f.duringTrack, [&] { f.inject(sc); });
    sc.generate();

    expectStopped(sc, f.namesSource ? sc.source : sc.trackPath(f.failedTrack), f.reason, f.wholeTracks);
    f.mend(sc);
    expectWindowStillWorks(sc);
}

INSTANTIATE_TEST_SUITE_P(Generate, OutputOrSourceFault, testing::ValuesIn(faults()),
                         [](const testing::TestParamInfo<Fault>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- in a child
// A full disk and a read-only remount need a file system of the test's own:
// a child process takes a private mount namespace, so whatever it mounts goes
// away with it. Where mounting is not allowed, the disk fills by a file size
// limit instead (the kernel then refuses writes with EFBIG).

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

void enterPrivateMounts()
{
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::cerr << "cannot take a private mount namespace: " << std::strerror(errno) << std::endl;
        _exit(2);
    }
}

// Ends the child: 0 and "checks held" when every expectation held in it.
[[noreturn]] void reportAndExit()
{
    std::cerr << (testing::Test::HasFailure() ? "checks failed" : "checks held") << std::endl;
    _exit(testing::Test::HasFailure() ? 1 : 0);
}

// The output folder is a 256 KiB file system: the first track (172 KiB) fits,
// the second fills it halfway through. Mended by choosing a roomier folder.
[[noreturn]] void diskFillsOnATinyFileSystem()
{
    enterPrivateMounts();
    {
        Scene sc;
        if (mount("tmpfs", sc.out.c_str(), "tmpfs", 0, "size=256k") != 0) {
            std::cerr << "cannot mount a tmpfs: " << std::strerror(errno) << std::endl;
            _exit(2);
        }
        sc.generate();
        expectStopped(sc, sc.trackPath(1), std::strerror(ENOSPC), 1);
        fs::create_directory(sc.dir / "roomy");
        sc.ui.chooseOutputFolder((sc.dir / "roomy").string() + "/");
        expectWindowStillWorks(sc);
        umount(sc.out.c_str());
    }
    reportAndExit();
}

// Every file may hold 200000 bytes: the first two tracks fit, the third is
// refused in its middle. Mended by lifting the limit.
[[noreturn]] void diskFillsAtAFileSizeLimit()
{
    {
        Scene sc;
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const rlimit limit{200000, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        sc.generate();
        expectStopped(sc, sc.trackPath(2), std::strerror(EFBIG), 2);
        setrlimit(RLIMIT_FSIZE, &saved);
        expectWindowStillWorks(sc);
    }
    reportAndExit();
}

// Anything but a file or a link where a track goes (a named pipe, a folder)
// is refused before anything is written, and left as it was: it is not ours.
TEST(NotAFileAsTrack, IsRefusedAndLeftAsItWas)
{
    const struct {
        const char* name;
        int track;
        std::function<void(const std::string&)> make;
        bool (*stillThere)(const fs::path&);
    } cases[] = {
        {"a named pipe", 1, [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
         [](const fs::path& p) { return fs::is_fifo(p); }},
        {"a folder", 2, [](const std::string& p) { fs::create_directory(p); },
         [](const fs::path& p) { return fs::is_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene sc;
        c.make(sc.trackPath(c.track));
        sc.generate();
        ASSERT_EQ(sc.ui.messages.size(), 1u);
        EXPECT_EQ(sc.ui.messages.front().text,
                  "Can not write the file " + sc.trackPath(c.track) + ": it is not a regular file.");
        EXPECT_TRUE(c.stillThere(sc.trackPath(c.track)));
        EXPECT_FALSE(fs::exists(sc.trackPath(0))) << "nothing is written";
        fs::remove(sc.trackPath(c.track));
        expectWindowStillWorks(sc);
    }
}

TEST(DiskFull, OnATinyFileSystemStopsTheTrackRemovesItAndTheWindowWorks)
{
    if (!canMountPrivately())
        GTEST_SKIP() << "this process may not mount file systems of its own; the file size limit case stands in";
    EXPECT_EXIT(diskFillsOnATinyFileSystem(), testing::ExitedWithCode(0), "checks held");
}

TEST(DiskFull, AtAFileSizeLimitStopsTheTrackRemovesItAndTheWindowWorks)
{
    EXPECT_EXIT(diskFillsAtAFileSizeLimit(), testing::ExitedWithCode(0), "checks held");
}

// A symbolic link where a track goes is replaced as a name: what it points
// to is never opened for writing, be it another file or a device.
TEST(LinkAsTrack, IsReplacedAndItsTargetKept)
{
    Scene sc;
    const fs::path precious = sc.dir / "precious.txt";
    writeFile(precious, {'k', 'e', 'e', 'p'});
    fs::create_symlink(precious, sc.trackPath(1));
    fs::create_symlink("/dev/full", sc.trackPath(2));
    sc.generate();
    ASSERT_TRUE(sc.ui.messages.empty()) << sc.ui.messages.front().text;
    EXPECT_EQ(readFile(precious), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::is_symlink(sc.trackPath(1)));
    EXPECT_FALSE(fs::is_symlink(sc.trackPath(2)));
    expectWholeTracks(sc, sc.out, 3);
}

// A folder that takes no new names: immutable for root (who writes into a
// folder whatever its mode says), without write permission for others.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& folder) : folder_(folder) {}
    ~ReadOnlyFolder() { undo(); }
    // False when this file system cannot do it.
    bool make()
    {
        if (geteuid() != 0) {
            fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
            made_ = true;
            return true;
        }
        fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        const int immutable = FS_IMMUTABLE_FL;
        made_ = fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) == 0 && ::ioctl(fd_, FS_IOC_SETFLAGS, &immutable) == 0;
        return made_;
    }
    void undo()
    {
        if (made_ && fd_ >= 0)
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        else if (made_)
            fs::permissions(folder_, fs::perms::owner_all);
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        made_ = false;
    }
    static int error() { return geteuid() == 0 ? EPERM : EACCES; }

private:
    fs::path folder_;
    int fd_ = -1;
    int flags_ = 0;
    bool made_ = false;
};

TEST(ReadOnlyOutput, ChosenThatWayStopsAtTheFirstTrackAndTheWindowWorks)
{
    Scene sc;
    ReadOnlyFolder readOnly(sc.out);
    if (!readOnly.make())
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    sc.generate();
    readOnly.undo();
    expectStopped(sc, sc.trackPath(0), std::strerror(ReadOnlyFolder::error()), 0);
    expectWindowStillWorks(sc);
}

// The folder turns read-only while the second track is written: that track
// is finished but cannot take its name, and its partial file cannot be
// removed until the folder is writable again; the next generation removes it.
TEST(ReadOnlyOutput, TurningSoStopsTheTrackAndTheNextGenerationCleansUp)
{
    Scene sc;
    ReadOnlyFolder readOnly(sc.out);
    bool made = true;
    sc.duringTrack(1, [&] { made = readOnly.make(); });
    sc.generate();
    readOnly.undo();
    if (!made)
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    expectStopped(sc, sc.trackPath(1), std::strerror(ReadOnlyFolder::error()), 1, true);
    expectWindowStillWorks(sc);
}

// Closing the window stops the generation: the finished tracks stay, the one
// being written goes, and nothing is reported.
TEST(Closing, StopsTheGenerationAndRemovesTheUnfinishedTrack)
{
    Scene sc;
    // Track 1 is held before its first block; the close comes while it is
    // named on screen. No event comes while it is held, so the hold lets it
    // go by its own patience, long after the generation has seen the stop
    // (it looks every 20 ms): the track is given up, never finished.
    HeldTracks held(1, std::numeric_limits<int>::max(), std::chrono::seconds(2));
    sc.ui.onPosted = [&sc] {
        if (sc.ui.labelText(LabelId::Label11) != "Track010.wav" || sc.ui.closing())
            return;
        // As the window's close does: the flag, and the job cancelled.
        sc.ui.requestClose();
        stopForClose(sc.s);
    };
    sc.generate();
    EXPECT_TRUE(sc.ui.messages.empty());
    expectWholeTracks(sc, sc.out, 1);
    EXPECT_NE(sc.ui.labelText(LabelId::Label11), "Done");
    EXPECT_FALSE(sc.s.generating);
}

// However the path to it is spelled, the source is never a track file: nothing
// at all is written, and the source keeps every byte.
TEST(SourceAsTrack, IsRefusedBeforeAnythingIsWritten)
{
    const struct {
        const char* name;
        const char* sourceName;      // the recording's own name in its folder
        std::string (*outFolder)(const TempDir&, const std::string& source);
        const char* clash;           // the track file that is the source
    } cases[] = {
        {"same folder", "Track010.wav", [](const TempDir& d, const std::string&) { return d.folder(); }, "Track010.wav"},
        {"folder spelled with /./", "Track010.wav",
         [](const TempDir& d, const std::string&) { return d.folder() + "./"; }, "Track010.wav"},
        {"folder reached through a link", "Track000.wav",
         [](const TempDir& d, const std::string&) {
             fs::create_directory_symlink(d.path(), d / "link");
             return d.folder() + "link/";
         },
         "Track000.wav"},
        {"a hard link named like a track", "rec.wav",
         [](const TempDir& d, const std::string& source) {
             fs::create_directory(d / "out");
             fs::create_hard_link(source, d / "out" / "Track010.wav");
             return d.folder() + "out/";
         },
         "Track010.wav"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TempDir dir;
        WavBuilder wav;
        wav.tone(3.5);
        const std::string source = writeWav(dir, tc.sourceName, wav);
        const std::vector<uint8_t> before = readFile(source);
        Desk c;
        c.open(source);
        c.breakAt(1);
        c.breakAt(2);
        const std::string folder = tc.outFolder(dir, source);
        c.generateInto(folder);
        ASSERT_EQ(c.ui.messages.size(), 1u);
        EXPECT_EQ(c.ui.messages[0].title, "Error");
        EXPECT_EQ(c.ui.messages[0].text,
                  "Can not write the file " + folder + tc.clash +
                      ": it is the source file itself. Choose another output folder.");
        EXPECT_TRUE(readFile(source) == before);
        for (const char* name : {"Track000.wav", "Track010.wav", "Track020.wav"})
            if (std::string(name) != tc.clash && std::string(name) != tc.sourceName) {
                EXPECT_FALSE(fs::exists(folder + name)) << name;
            }
        EXPECT_NE(c.ui.labelText(LabelId::Label11), "Done");
    }
}

// A track whose RIFF size would not fit in 32 bits is written as RF64, not
// refused and not wrapped. The source is sparse: a header that gives the
// audio 0xFFFFFFFF bytes (a writer that never came back) and 2^32 + 400 bytes
// of silence, so the load reads it to the end and its one track holds more
// than 32 bits can count. The copy writes the zeros of the hole: about 4 GiB
// on disk for a few seconds, removed with the folder.
TEST(Limits, ATrackLongerThanRiffHoldsIsWrittenAsRf64)
{
    TempDir dir;
    const std::vector<uint8_t> header = WavBuilder().declaredDataSize(0xFFFFFFFF).bytes();
    const auto start = static_cast<int64_t>(header.size());
    const int64_t audio = (int64_t{1} << 32) + 400;
    const std::string source = (dir / "long.wav").string();
    writeFile(source, header);
    fs::resize_file(source, static_cast<uintmax_t>(start + audio));
    // Marked frames at the first byte, across 2^32 and at the last byte.
    const int64_t marks[] = {0, (int64_t{1} << 32) - 4, audio - 8};
    {
        const int fd = ::open(source.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (int64_t at : marks) {
            const uint8_t frames[8] = {0x11, 0x22, 0x33, 0x44, static_cast<uint8_t>(at), 0x66, 0x77, 0x88};
            ASSERT_EQ(::pwrite(fd, frames, 8, static_cast<off_t>(start + at)), 8);
        }
        ::close(fd);
    }
    Desk c;
    c.open(source);
    // The window may note the wrapped size; it refuses nothing.
    std::erase_if(c.ui.messages, [](const MemorySurface::Message& m) { return m.icon != MessageIcon::Warning; });
    ASSERT_TRUE(c.ui.messages.empty()) << c.ui.messages.front().text;
    ASSERT_TRUE(c.s.doc.waveInfo.sizeBeyondHeader);
    c.generateInto(dir.folder());
    ASSERT_TRUE(c.ui.messages.empty()) << c.ui.messages.front().text;
    EXPECT_EQ(c.ui.labelText(LabelId::Label11), "Done");

    const fs::path track = dir / "Track000.wav";
    ASSERT_EQ(fs::file_size(track), static_cast<uintmax_t>(kRf64TrackHeaderSize + audio));
    const int fd = ::open(track.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto at = [fd](int64_t offset, size_t n) {
        std::vector<uint8_t> out(n);
        EXPECT_EQ(::pread(fd, out.data(), n, static_cast<off_t>(offset)), static_cast<ssize_t>(n));
        return out;
    };
    const std::vector<uint8_t> h = at(0, kRf64TrackHeaderSize);
    const auto text = [&h](size_t i) { return std::string(h.begin() + static_cast<long>(i), h.begin() + static_cast<long>(i) + 4); };
    const auto le32 = [&h](size_t i) {
        return h[i] | h[i + 1] << 8 | h[i + 2] << 16 | static_cast<uint32_t>(h[i + 3]) << 24;
    };
    const auto le64 = [&le32](size_t i) { return le32(i) | uint64_t{le32(i + 4)} << 32; };
    EXPECT_EQ(text(0), "RF64");
    EXPECT_EQ(le32(4), 0xFFFFFFFFu);
    EXPECT_EQ(text(8), "WAVE");
    EXPECT_EQ(text(12), "ds64");
    EXPECT_EQ(le32(16), 28u);
    EXPECT_EQ(le64(20), static_cast<uint64_t>(kRf64TrackHeaderSize + audio - 8)); // riffSize
    EXPECT_EQ(le64(28), static_cast<uint64_t>(audio));                           // dataSize
    EXPECT_EQ(le64(36), static_cast<uint64_t>(audio / 4));                       // sampleCount
    EXPECT_EQ(le32(44), 0u);                                                     // no table
    // "fmt " as in every track; fact and data leave their counts to the ds64.
    const auto riff = trackHeader(c.s.doc.waveInfo, 0);
    EXPECT_TRUE(std::equal(h.begin() + 48, h.begin() + 74, riff.begin() + 12));
    EXPECT_EQ(text(74), "fact");
    EXPECT_EQ(le32(78), 4u);
    EXPECT_EQ(le32(82), 0xFFFFFFFFu);
    EXPECT_EQ(text(86), "data");
    EXPECT_EQ(le32(90), 0xFFFFFFFFu);
    for (int64_t m : marks)
        EXPECT_EQ(at(kRf64TrackHeaderSize + m, 8),
                  (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, static_cast<uint8_t>(m), 0x66, 0x77, 0x88}))
            << "audio byte " << m;
    ::close(fd);

    // Read back: the walk finds the RF64 sizes.
    const auto stream = FileByteStream::open(track.string());
    ASSERT_TRUE(stream);
    WaveInfo info;
    int64_t dataStart = 0;
    ASSERT_EQ(readWaveHeader(*stream, info, dataStart), 1);
    EXPECT_EQ(info.container, WaveContainer::Rf64);
    EXPECT_TRUE(formatAccepted(info));
    EXPECT_EQ(dataStart, kRf64TrackHeaderSize);
    EXPECT_EQ(info.dataSize, static_cast<uint64_t>(audio));
    EXPECT_EQ(info.audioBytes, audio);
}

} // namespace
} // namespace qs::test
