// quillstone-cli when things go wrong around it: signals in the middle of a
// split, two splits into one folder, links and old tracks where tracks go,
// a source that cannot be read, and output that cannot be written. Every
// case ends with only whole, byte-exact tracks under their names, or with
// nothing written, and never with a silent exit 0.

#include "cli/Cli.h"
#include "cli/Split.h"
#include "export/Generation.h"
#include "tests/export/WriterSeams.h"
#include "tests/support/WatchedStream.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WavBuilder;

constexpr const char* kTracks[] = {"Track000.wav", "Track010.wav", "Track020.wav"};

// Every file in a folder with its bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> contents(const fs::path& folder)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const auto& e : fs::directory_iterator(folder))
        files.emplace_back(e.path().filename().string(),
                           fs::is_regular_file(e.symlink_status()) ? test::readFile(e.path()) : std::vector<uint8_t>{});
    std::sort(files.begin(), files.end());
    return files;
}

int partialsIn(const fs::path& folder)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        n += e.path().filename().string().starts_with(kPartialPrefix) ? 1 : 0;
    return n;
}

// 5.5 s of CD audio cut at 2 and 4: three tracks. The reference folder holds
// the tracks as a split that nothing disturbed writes them.
class Safety : public testing::Test {
protected:
    void SetUp() override
    {
        WavBuilder().tone(5.5, 0.4, 330).write(dir / "rec.wav");
        file = (dir / "rec.wav").string();
        fs::create_directory(out);
        std::ostringstream o, e;
        ASSERT_EQ(cli::runSplitWithProgress(args(dir / "reference"), o, e, false), 0) << e.str();
    }
    std::vector<std::string> args(const fs::path& folder, bool overwrite = false, const char* extra = nullptr) const
    {
        std::vector<std::string> a = {file, "--break", "2", "--break", "4", "--out", folder.string()};
        if (overwrite)
            a.push_back("--overwrite");
        if (extra != nullptr)
            a.push_back(extra);
        return a;
    }
    // The first `count` tracks are in `out`, equal to the reference; no other file is.
    void expectWholeTracks(int count, int partials = 0) { expectOnlyWholeTracks(count, count, partials, partials); }
    // Each track in `out` equals the reference, the first `least` are there,
    // at most `most`; beside them only least..most partial files.
    void expectOnlyWholeTracks(int least, int most, int fewestPartials, int mostPartials)
    {
        int present = 0;
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(kTracks[k]);
            if (!fs::exists(fs::symlink_status(out / kTracks[k]))) {
                EXPECT_GE(k, least) << "a track finished before the moment is missing";
                continue;
            }
            ++present;
            EXPECT_EQ(test::readFile(out / kTracks[k]), test::readFile(dir / "reference" / kTracks[k]));
        }
        EXPECT_LE(present, most);
        const int partials = partialsIn(out);
        EXPECT_GE(partials, fewestPartials);
        EXPECT_LE(partials, mostPartials);
        EXPECT_EQ(static_cast<int>(contents(out).size()), present + partials);
    }
    // Runs split in a child whose progress line, on reaching `moment`, runs
    // `act` (which may signal the child itself); its wait status.
    int splitInChild(const std::string& moment, const std::function<void()>& act, bool overwrite = false)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            std::ostringstream o;
            bool acted = false;
            test::WatchedStream e([&](const std::string& text) {
                if (!acted && text.ends_with("\r" + moment + "\x1b[K")) {
                    acted = true;
                    act();
                }
            });
            _exit(cli::runSplitWithProgress(args(out, overwrite), o, e, true));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    TempDir dir;
    std::string file;
    fs::path out = dir / "out";
};

// A signal at several points of a split: the handled ones end it with the
// usual status after the unfinished track is removed; SIGKILL leaves at most
// a hidden partial file that is never taken for a track and goes with the
// next split. The progress line may lag the writer, which names each track
// the moment it is whole: a track later than the one shown may be there,
// whole.
TEST_F(Safety, ASignalLeavesOnlyWholeTracks)
{
    const struct {
        int signal;
        const char* moment;
        int wholeTracks;
    } cases[] = {
        {SIGINT, "Track000.wav 30%", 0}, {SIGINT, "Track010.wav 1%", 1},   {SIGTERM, "Track010.wav 60%", 1},
        {SIGHUP, "Track020.wav 99%", 2}, {SIGKILL, "Track000.wav 50%", 0}, {SIGKILL, "Track020.wav 10%", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " at " + c.moment);
        fs::remove_all(out);
        fs::create_directory(out);
        const int status = splitInChild(c.moment, [&] { ::raise(c.signal); });
        if (c.signal == SIGKILL) {
            ASSERT_TRUE(WIFSIGNALED(status));
            expectOnlyWholeTracks(c.wholeTracks, 3, 0, 1);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
            expectOnlyWholeTracks(c.wholeTracks, 3, 0, 0);
        }
        std::ostringstream o, e;
        EXPECT_EQ(cli::runSplitWithProgress(args(out, true), o, e, false), 0) << e.str();
        expectWholeTracks(3);
    }
}

TEST_F(Safety, TheSignalsMessageIsOneLine)
{
    const int status = splitInChild("Track010.wav 20%", [] { ::raise(SIGTERM); });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
    // In-process, to read the line itself.
    std::ostringstream o;
    test::WatchedStream e([](const std::string& text) {
        if (text.ends_with("\rTrack000.wav 40%\x1b[K"))
            ::raise(SIGINT);
    });
    fs::remove_all(out);
    EXPECT_EQ(cli::runSplitWithProgress(args(out), o, e, true), 130);
    const std::string line = e.str().substr(e.str().rfind('\r') + 4);
    EXPECT_TRUE(line.starts_with("quillstone-cli: stopped by SIGINT: ")) << e.str();
    EXPECT_TRUE(line.ends_with(" not written; split again with --only-missing to finish\n")) << e.str();
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(o.str(), "");
}

// A split stopped while its third track waits at its start keeps the first
// two and says the third is missing; split --only-missing then writes only
// the third: the two kept files keep their inode and modification time.
TEST_F(Safety, OnlyMissingFinishesAStoppedSplitAndKeepsTheWholeFiles)
{
    {
        test::HeldTracks held(2, 2);
        std::ostringstream o;
        test::WatchedStream e([&](const std::string& text) {
            if (text.ends_with("\rTrack020.wav 0%\x1b[K")) {
                ::raise(SIGINT);
                held.release();
            }
        });
        EXPECT_EQ(cli::runSplitWithProgress(args(out), o, e, true), 130);
        EXPECT_TRUE(e.str().ends_with("quillstone-cli: stopped by SIGINT: 2 of 3 whole; track 3 not written; split "
                                      "again with --only-missing to finish\n"))
            << e.str();
    }
    expectWholeTracks(2);
    const timespec past[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    struct stat before[2] {};
    for (int k = 0; k < 2; ++k) {
        ::utimensat(AT_FDCWD, (out / kTracks[k]).c_str(), past, 0);
        ::stat((out / kTracks[k]).c_str(), &before[k]);
    }

    std::ostringstream o1, e1;
    EXPECT_EQ(cli::runSplitWithProgress(args(out), o1, e1, false), 1) << "neither option: refused";
    EXPECT_TRUE(e1.str().ends_with("Give --overwrite to replace them, or --only-missing to keep those already "
                                   "whole.\n"))
        << e1.str();

    std::ostringstream o2, e2;
    EXPECT_EQ(cli::runSplitWithProgress(args(out, false, "--only-missing"), o2, e2, false), 0) << e2.str();
    expectWholeTracks(3);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(kTracks[k]);
        struct stat after {};
        ::stat((out / kTracks[k]).c_str(), &after);
        EXPECT_EQ(after.st_ino, before[k].st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before[k].st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before[k].st_mtim.tv_nsec);
    }

    std::ostringstream o3, e3;
    EXPECT_EQ(cli::runSplitWithProgress(args(out, true, "--only-missing"), o3, e3, false), 2);
}

// Two splits into one folder: the second is refused at once and writes
// nothing; the first finishes whole.
TEST_F(Safety, ASecondSplitIntoTheSameFolderIsRefused)
{
    int inMiddle[2], goOn[2];
    ASSERT_EQ(pipe(inMiddle), 0);
    ASSERT_EQ(pipe(goOn), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The second track waits at its start, so the folder stands still
        // while the second split tries.
        test::HeldTracks held(1, 1);
        std::ostringstream o;
        bool paused = false;
        test::WatchedStream e([&](const std::string& text) {
            if (!paused && text.ends_with("\rTrack010.wav 0%\x1b[K")) {
                paused = true;
                char c = 1;
                (void)!write(inMiddle[1], &c, 1);
                (void)!read(goOn[0], &c, 1);
                held.release();
            }
        });
        _exit(cli::runSplitWithProgress(args(out), o, e, true));
    }
    char c = 0;
    ASSERT_EQ(read(inMiddle[0], &c, 1), 1);
    const auto before = contents(out);
    std::ostringstream o, e;
    EXPECT_EQ(cli::runSplitWithProgress(args(out, true), o, e, false), 1);
    EXPECT_EQ(e.str(), "Another generation is writing into " + out.string() + ".\n");
    EXPECT_EQ(o.str(), "");
    EXPECT_EQ(contents(out), before) << "the refused split wrote nothing";
    ASSERT_EQ(write(goOn[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectWholeTracks(3);
}

// Old files and links where tracks go: replaced only with --overwrite, a link
// as a name (its target untouched), and never anything else.
TEST_F(Safety, ExistingNamesAreReplacedOnlyWhenAsked)
{
    const fs::path precious = dir / "precious.txt";
    test::writeFile(precious, {'m', 'i', 'n', 'e'});
    test::writeFile(out / kTracks[0], {'o', 'l', 'd'});
    fs::create_symlink(precious, out / kTracks[2]);
    const auto before = contents(out);

    std::ostringstream o1, e1;
    EXPECT_EQ(cli::runSplitWithProgress(args(out), o1, e1, false), 1);
    EXPECT_EQ(e1.str(), "2 track files already exist in " + out.string() +
                            ": Track000.wav, Track020.wav. Give --overwrite to replace them, or --only-missing "
                            "to keep those already whole.\n");
    EXPECT_EQ(o1.str(), "");
    EXPECT_EQ(contents(out), before);
    // The folder as given, "." components and all, is named as itself.
    for (const std::string& given : {out.string() + "/./", out.string() + "//.", out.string() + "/./././"}) {
        std::ostringstream o, e;
        EXPECT_EQ(cli::runSplitWithProgress(args(given), o, e, false), 1);
        EXPECT_EQ(e.str(), "2 track files already exist in " + out.string() +
                               ": Track000.wav, Track020.wav. Give --overwrite to replace them, or --only-missing "
                               "to keep those already whole.\n");
    }

    std::ostringstream o2, e2;
    EXPECT_EQ(cli::runSplitWithProgress(args(out, true), o2, e2, false), 0) << e2.str();
    expectWholeTracks(3);
    EXPECT_FALSE(fs::is_symlink(out / kTracks[2]));
    EXPECT_EQ(test::readFile(precious), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
}

// A read that fails while the recording loads refuses it with the reason,
// never marks seconds silent from missing bytes, and never calls the file
// "not WAV". strace puts an EIO on the source's reads from the nth on (the
// reads try the page cache first with preadv2, then wait with pread64).
TEST_F(Safety, AReadErrorWhileLoadingRefusesTheFile)
{
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace here";
    WavBuilder().tone(2.0).silence(18.0).write(dir / "long.wav");
    const std::string path = (dir / "long.wav").string();
    // info reads the header only: the error must come at its first read.
    const std::pair<const char*, const char*> cases[] = {{"1+", "scan"}, {"3+", "scan"}, {"1+", "info"}};
    for (const auto& [when, command] : cases) {
        SCOPED_TRACE(std::string(command) + ", EIO from read " + when);
        {
            const std::string err = (dir / "err.txt").string();
            // LeakSanitizer cannot look for leaks in a traced process.
            const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -P '") + path +
                                    "' -e inject=preadv2:error=EIO:when=" + when +
                                    " -e inject=pread64:error=EIO:when=1+ " + QS_CLI_BINARY + " " +
                                    command + " '" + path + "' >/dev/null 2>'" + err + "'";
            const int status = std::system(cmd.c_str());
            const auto bytes = test::readFile(err);
            const std::string text(bytes.begin(), bytes.end());
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1) << text;
            EXPECT_EQ(text, "Can not read the file " + path + ": Input/output error\n");
        }
    }
}

// Memory that runs out (27.5 hours of 8 kHz levels for the finder, under a
// 30 MB address space) ends the command with a message and status 1, never
// with "terminate called" and an abort.
TEST_F(Safety, RunningOutOfMemoryEndsWithAMessageAndStatusOne)
{
    // gcc says so by macros, clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
#endif
#endif
    // 99,000 s of 8 kHz 8-bit mono, all a hole in a sparse file.
    const uint32_t bytes = 8000u * 99000u;
    std::vector<uint8_t> header;
    const auto put = [&header](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            header.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (const char c : std::string("RIFF"))
        header.push_back(static_cast<uint8_t>(c));
    put(36 + bytes, 4);
    for (const char c : std::string("WAVEfmt "))
        header.push_back(static_cast<uint8_t>(c));
    put(16, 4);   // the fmt chunk's size
    put(1, 2);    // PCM
    put(1, 2);    // one channel
    put(8000, 4); // frames a second
    put(8000, 4); // bytes a second
    put(1, 2);    // bytes a frame
    put(8, 2);    // bits a sample
    for (const char c : std::string("data"))
        header.push_back(static_cast<uint8_t>(c));
    put(bytes, 4);
    const fs::path big = dir / "big.wav";
    test::writeFile(big, header);
    fs::resize_file(big, header.size() + bytes);

    const std::string err = (dir / "err.txt").string();
    const std::string cmd = std::string("ulimit -v 30000 && exec ") + QS_CLI_BINARY + " find '" + big.string() +
                            "' --durations 3:00,3:00 >/dev/null 2>'" + err + "'";
    const int status = std::system(cmd.c_str());
    const auto text = test::readFile(err);
    ASSERT_TRUE(WIFEXITED(status)) << std::string(text.begin(), text.end());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(std::string(text.begin(), text.end()), "quillstone-cli: out of memory\n");
}

// Output that cannot be written is a failure of every command.
TEST_F(Safety, OutputThatCannotBeWrittenEndsWithStatusOne)
{
    const std::string cases[] = {
        "info '" + file + "'",
        "scan '" + file + "'",
        "split '" + file + "' --break 2 --dry-run",
        "split '" + file + "' --break 2 --out '" + dir.folder() + "full-case'",
        "play '" + file + "' --from 4",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const std::string err = (dir / "err.txt").string();
        const std::string cmd =
            std::string("SDL_AUDIODRIVER=dummy ") + QS_CLI_BINARY + " " + args + " >/dev/full 2>'" + err + "'";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const auto bytes = test::readFile(err);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                  "quillstone-cli: the output could not be written: No space left on device\n");
    }
}

} // namespace
} // namespace qs
