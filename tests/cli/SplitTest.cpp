// quillstone-cli split: the printed rows, the exit codes and stderr are a
// contract other checks read; the files it writes are "Generate Files"' own.

#include "cli/Cli.h"
#include "cli/Split.h"
#include "core/Messages.h"
#include "tests/support/WatchedStream.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WavBuilder;

constexpr int64_t kCdBytesPerSecond = 176400;

struct Outcome {
    int status;
    std::string out, err;
};

Outcome split(std::vector<std::string> args, bool progress = false)
{
    std::ostringstream out, err;
    const int status = cli::runSplitWithProgress(args, out, err, progress);
    return {status, out.str(), err.str()};
}

// 5.5 seconds of CD audio: seconds 0 to 5 are listed.
class Split : public testing::Test {
protected:
    void SetUp() override
    {
        WavBuilder().tone(5.5).write(dir / "rec.wav");
        file = (dir / "rec.wav").string();
    }
    int64_t sizeOf(const std::string& name) { return static_cast<int64_t>(fs::file_size(dir / name)); }
    bool anyTrackIn(const fs::path& folder)
    {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("Track"))
                return true;
        return false;
    }

    TempDir dir;
    std::string file;
};

const char* const kThreeTracks = "Track000.wav\t00:00:00\t00:00:02\t00:00:02\n"
                                 "Track010.wav\t00:00:02\t00:00:04\t00:00:02\n"
                                 "Track020.wav\t00:00:04\t00:00:05\t00:00:01\n";

TEST_F(Split, WritesTheTracksIntoOutAndPrintsTheirRows)
{
    fs::create_directory(dir / "out");
    const Outcome r = split({file, "--break", "4", "--offset", "2=250", "--break", "2", "--out", dir.folder() + "out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kThreeTracks);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(sizeOf("out/Track000.wav"), 58 + 2 * kCdBytesPerSecond + 44100);
    EXPECT_EQ(sizeOf("out/Track010.wav"), 58 + 2 * kCdBytesPerSecond - 44100);
    EXPECT_EQ(sizeOf("out/Track020.wav"), 58 + 970200 - 4 * kCdBytesPerSecond);
}

TEST_F(Split, MakesAMissingOutFolder)
{
    const Outcome r = split({file, "--break", "2", "--out", dir.folder() + "new/side-a"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sizeOf("new/side-a/Track000.wav"), 58 + 2 * kCdBytesPerSecond);
}

TEST_F(Split, WritesNextToTheFileUnlessOutIsGiven)
{
    const Outcome r = split({file, "--break", "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Track000.wav\t00:00:00\t00:00:03\t00:00:03\nTrack010.wav\t00:00:03\t00:00:05\t00:00:02\n");
    EXPECT_EQ(sizeOf("Track000.wav"), 58 + 3 * kCdBytesPerSecond);
    EXPECT_EQ(sizeOf("Track010.wav"), 58 + 970200 - 3 * kCdBytesPerSecond);
}

TEST_F(Split, DryRunPrintsTheRowsAndWritesNothing)
{
    const Outcome r = split({file, "--dry-run", "--break", "2", "--break", "4", "--zero-level", "50"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kThreeTracks);
    EXPECT_FALSE(anyTrackIn(dir.path()));
}

TEST_F(Split, UsageErrorsExitTwoWithAShortUsageAndWriteNothing)
{
    const std::vector<std::vector<std::string>> cases = {
        {file, "--break", "0"},
        {file, "--break", "6"},           // not listed
        {file, "--offset", "6=10"},       // not listed
        {file, "--break", "2", "--break", "2"},
        {file, "--offset", "2=501"},
        {file, "--offset", "2=-501"},
        {file, "--offset", "2"},
        {file, "--break", "two"},
        {file, "--break"},
        {file, "--zero-level", "2001"},
        {file, "--frobnicate"},
        {file, file},
        {"--dry-run"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Outcome r = split(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("quillstone-cli: ")) << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(anyTrackIn(dir.path()));
}

// A failed load or a failed write: the message box text is all of stderr.
TEST_F(Split, FailuresExitOneWithTheMessageAsTheOnlyLine)
{
    test::writeFile(dir / "plain-file", {1});
    const std::string folder = dir.folder() + "plain-file/";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{dir.folder() + "missing.wav", "--break", "2"}, std::string(msg::kCannotOpen) + "\n"},
        {{file, "--break", "2", "--out", folder},
         "Can not create the file " + folder + "Track000.wav: Not a directory\n"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.err);
        const Outcome r = split(tc.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, tc.err);
    }
}

// On a terminal the progress is one line, redrawn with carriage returns and
// cleared at the end, so an error message still stands alone on its line.
TEST_F(Split, ProgressIsOneRefreshedLine)
{
    fs::create_directory(dir / "out");
    const Outcome ok = split({file, "--break", "3", "--out", dir.folder() + "out/"}, true);
    EXPECT_EQ(ok.status, 0);
    for (const char* shown : {"\rTrack000.wav 1%\x1b[K", "\rTrack000.wav 100%\x1b[K", "\rTrack010.wav 100%\x1b[K"})
        EXPECT_NE(ok.err.find(shown), std::string::npos) << shown;
    EXPECT_EQ(ok.err.find('\n'), std::string::npos);
    EXPECT_TRUE(ok.err.ends_with("\r\x1b[K"));

    // A failure halfway through the second track: the line is cleared before
    // the message.
    fs::remove(dir / "out" / "Track010.wav");
    std::ostringstream out;
    test::WatchedStream err([&](const std::string& text) {
        if (text.ends_with("\rTrack010.wav 50%\x1b[K"))
            fs::resize_file(file, 44 + 3 * kCdBytesPerSecond + 1000);
    });
    const int status = cli::runSplitWithProgress(
        {file, "--break", "3", "--out", dir.folder() + "out/", "--overwrite"}, out, err, true);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.str().ends_with("\r\x1b[KThe file " + file +
                                    " has changed since it was loaded: it no longer holds the same audio. "
                                    "Open it again.\n"))
        << err.str();
}

// The built program, with stderr a file rather than a terminal: nothing but
// the rows, and the exit code.
TEST_F(Split, TheProgramPrintsOnlyTheRowsWhenStderrIsNoTerminal)
{
    const std::string cmd = std::string(QS_CLI_BINARY) + " split '" + file + "' --break 2 --break 4 >'" +
                            dir.folder() + "stdout' 2>'" + dir.folder() + "stderr'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto text = [&](const char* name) {
        const auto bytes = test::readFile(dir / name);
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_EQ(text("stdout"), kThreeTracks);
    EXPECT_EQ(text("stderr"), "");
    EXPECT_EQ(sizeOf("Track020.wav"), 58 + 970200 - 4 * kCdBytesPerSecond);
}

} // namespace
} // namespace qs
