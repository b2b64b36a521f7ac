// "Generate Files" when the world changes under it: the output folder goes
// away or turns read-only after it was chosen, the disk fills in the middle of
// a track, the source is deleted or cut short after it was loaded. Each fault
// must end in one "Error" box that names the file, leave only whole track
// files behind, and leave a window that works: once the cause is mended, the
// same "Generate Files" writes every track, and File > "Open" loads a file.

#include "core/EnableSets.h"
#include "core/Load.h"
#include "core/MemorySurface.h"
#include "core/StartUp.h"
#include "core/Tracks.h"
#include "core/TrackNaming.h"
#include "core/CutPlan.h"
#include "export/GenerateFiles.h"
#include "export/Generation.h"
#include "export/TrackHeader.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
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
    MemorySurface ui;
    Session s{ui};

    Scene()
    {
        wav.tone(1.5).silence(0.5).tone(1.5);
        source = (dir / "recording.wav").string();
        wav.write(source);
        out = dir / "out";
        fs::create_directory(out);
        bindDocumentHandlers(ui, s);
        FormCreate(s);
        ui.openAnswers.push_back(source);
        Open1Click(s);
        for (int second : {1, 2}) {
            ui.setCurrentRow(GridId::StringGrid1, second + 1);
            Button10Click(s);
        }
        ui.chooseOutputFolder(folder());
    }
    std::string folder() const { return out.string() + "/"; }
    std::string trackPath(int k) const { return trackFileName(k, folder()); }
    void generate() { Button3Click(s); }
    // Runs inject once, at the first look at the window's messages while
    // track k is being written.
    void duringTrack(int k, std::function<void()> inject)
    {
        ui.onProcessEvents = [this, k, inject, fired = false]() mutable {
            if (!fired && ui.labelText(LabelId::Label11) == trackFileName(k, "")) {
                fired = true;
                inject();
            }
        };
    }
};

// Tracks 0 to count-1 are in the folder, whole and right; no other file is.
void expectWholeTracks(const Scene& sc, const fs::path& folder, int count)
{
    int64_t from = 0;
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        const std::vector<uint8_t> file = readFile(folder / trackFileName(k, ""));
        ASSERT_EQ(static_cast<int64_t>(file.size()), kTrackHeaderSize + kTrackBytes[k]);
        EXPECT_TRUE(std::equal(file.begin() + kTrackHeaderSize, file.end(), sc.wav.audio().begin() + from));
        from += kTrackBytes[k];
    }
    const auto files = fs::is_directory(folder) ? std::distance(fs::directory_iterator(folder), fs::directory_iterator()) : 0;
    EXPECT_EQ(files, count) << "only whole track files are left in " << folder;
}

// The fault's aftermath: one box naming the file and the reason, the tracks
// before the failed one whole, the failed one gone, the controls back on.
void expectStopped(const Scene& sc, const std::string& file, const std::string& reason, int wholeTracks)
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
    expectWholeTracks(sc, sc.out, wholeTracks);
}

// With the cause mended, the same window writes every track, and then opens
// another recording.
void expectWindowStillWorks(Scene& sc)
{
    sc.ui.messages.clear();
    sc.ui.onProcessEvents = nullptr;
    sc.generate();
    ASSERT_TRUE(sc.ui.messages.empty()) << sc.ui.messages.front().text;
    EXPECT_EQ(sc.ui.labelText(LabelId::Label11), "Done");
    expectWholeTracks(sc, fs::path(sc.ui.outputFolder()), 3);

    const std::string other = (sc.dir / "other.wav").string();
    WavBuilder(WavFormat{1, 1, 8000, 8, false}).tone(2.5).write(other);
    sc.ui.openAnswers.push_back(other);
    Open1Click(sc.s);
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
void rewriteSource(Scene& sc) { sc.wav.write(sc.source); }

std::vector<Fault> faults()
{
    return {
        {"OutputFolderRemovedAfterItWasChosen", removeOutput, -1, false, 0, std::strerror(ENOENT), 0, recreateOutput},
        // The first track, already open, is finished and goes with the folder.
        {"OutputFolderRemovedWhileTheFirstTrackIsWritten", removeOutput, 0, false, 1, std::strerror(ENOENT), 0,
         recreateOutput},
        {"OutputFolderReplacedByAFile",
         [](Scene& sc) {
             fs::remove_all(sc.out);
             writeFile(sc.out, {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'l', 'd', 'e', 'r'});
         },
         -1, false, 0, std::strerror(ENOTDIR), 0, recreateOutput},
        {"SourceDeletedAfterTheLoad", [](Scene& sc) { fs::remove(sc.source); }, -1, true, 0, std::strerror(ENOENT), 0,
         rewriteSource},
        // The header still promises 3.5 s; the file now holds 1.5 s.
        {"SourceShorterThanItsHeaderBeforeTheSecondTrack",
         [](Scene& sc) { fs::resize_file(sc.source, sc.wav.dataStart() + 3 * kCdSecond / 2); }, 0, true, 1,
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

// The output folder is remounted read-only while the second track is written:
// that track, already open, is finished; the third cannot be created.
[[noreturn]] void folderTurnsReadOnly()
{
    enterPrivateMounts();
    {
        Scene sc;
        sc.duringTrack(1, [&sc] {
            if (mount(sc.out.c_str(), sc.out.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, sc.out.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                std::cerr << "cannot remount read-only: " << std::strerror(errno) << std::endl;
                _exit(2);
            }
        });
        sc.generate();
        expectStopped(sc, sc.trackPath(2), std::strerror(EROFS), 2);
        umount(sc.out.c_str());
        expectWindowStillWorks(sc);
    }
    reportAndExit();
}

// A named pipe where the first track goes has no reader: the track is refused
// at once rather than waited for, and the pipe, not ours, is left as it was.
TEST(NamedPipeAsTrack, IsRefusedWithoutWaitingForAReader)
{
    Scene sc;
    ASSERT_EQ(::mkfifo(sc.trackPath(0).c_str(), 0666), 0);
    sc.generate();
    ASSERT_EQ(sc.ui.messages.size(), 1u);
    const std::string& text = sc.ui.messages.front().text;
    EXPECT_NE(text.find(sc.trackPath(0)), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(ENXIO)), std::string::npos) << text;
    EXPECT_TRUE(fs::is_fifo(sc.trackPath(0)));
    fs::remove(sc.trackPath(0));
    expectWindowStillWorks(sc);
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

TEST(ReadOnlyOutput, StopsAtTheNextTrackAndTheWindowWorks)
{
    if (!canMountPrivately())
        GTEST_SKIP() << "this process may not mount file systems of its own";
    EXPECT_EXIT(folderTurnsReadOnly(), testing::ExitedWithCode(0), "checks held");
}

} // namespace
} // namespace qs::test
