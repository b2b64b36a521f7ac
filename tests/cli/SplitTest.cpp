// quillstone-cli split: the printed rows, the exit codes and stderr are a
// contract other checks read; the files it writes are "Generate Files"' own.

#include "cli/Cli.h"
#include "cli/Split.h"
#include "core/text/MessageTexts.h"
#include "export/TrackFileCalls.h"
#include "tests/cli/CliRun.h"
#include "tests/support/WatchedStream.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WavBuilder;

// Bytes in one second of CD audio: 44100 frames of two 16-bit channels. The 5.5 s source holds
// 970200 bytes of audio behind its 44-byte header, and each WAV track written here measures 58
// bytes plus its audio.
constexpr int64_t kCdBytesPerSecond = 176400;

using test::Outcome;

// Runs split in this process and returns its status with all of stdout and stderr. With progress
// true, stderr gets the redrawn progress line a terminal would see.
Outcome split(std::vector<std::string> args, bool progress = false)
{
    std::ostringstream out, err;
    const int status = cli::runSplitWithProgress(args, out, err, progress);
    return {status, out.str(), err.str()};
}

// 5.5 seconds of CD audio: seconds 0 to 5 are listed.
class Split : public testing::Test {
protected:
    // Each test gets a fresh TempDir holding a 5.5 s tone. Only whole seconds 0 to 5 can carry a
    // break or an offset.
    void SetUp() override
    {
        WavBuilder().tone(5.5).write(dir / "rec.wav");
        file = (dir / "rec.wav").string();
    }
    // The name is taken relative to the temp folder. fs::file_size throws when the file is
    // missing, which fails the test as well.
    int64_t sizeOf(const std::string& name) { return static_cast<int64_t>(fs::file_size(dir / name)); }
    // Only names starting with "Track" count, so rec.wav and the capture files never match. Tracks
    // named by a custom pattern would not be caught.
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

// Each row gives the name, start, end and length. The last row reads 00:00:05 and 00:00:01 for
// audio that ends at 5.5 s, so the rows drop the half second.
const char* const kThreeTracks = "Track000.wav\t00:00:00\t00:00:02\t00:00:02\n"
                                 "Track010.wav\t00:00:02\t00:00:04\t00:00:02\n"
                                 "Track020.wav\t00:00:04\t00:00:05\t00:00:01\n";

TEST_F(Split, WritesTheTracksIntoOutAndPrintsTheirRows)
{
    fs::create_directory(dir / "out");
    // The breaks are given out of order and the rows still come sorted. The +250 ms offset on
    // second 2 leaves the printed times unchanged but moves the cut in the bytes.
    const Outcome r = split({file, "--break", "4", "--offset", "2=250", "--break", "2", "--out", dir.folder() + "out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kThreeTracks);
    EXPECT_EQ(r.err, "");
    // A quarter second is 176400 / 4 = 44100 bytes. It moves from the second track to the first,
    // so this one is 58 + 352800 + 44100 = 396958 bytes.
    EXPECT_EQ(sizeOf("out/Track000.wav"), 58 + 2 * kCdBytesPerSecond + 44100);
    EXPECT_EQ(sizeOf("out/Track010.wav"), 58 + 2 * kCdBytesPerSecond - 44100);
    // The last track runs from 4 s to the end: 970200 - 705600 = 264600 bytes, which is 1.5 s.
    EXPECT_EQ(sizeOf("out/Track020.wav"), 58 + 970200 - 4 * kCdBytesPerSecond);
}

TEST_F(Split, MakesAMissingOutFolder)
{
    // Both levels of the out folder are missing and both are created.
    const Outcome r = split({file, "--break", "2", "--out", dir.folder() + "new/side-a"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sizeOf("new/side-a/Track000.wav"), 58 + 2 * kCdBytesPerSecond);
}

TEST_F(Split, WritesNextToTheFileUnlessOutIsGiven)
{
    // Without --out, the tracks go into the folder of the source file.
    const Outcome r = split({file, "--break", "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Track000.wav\t00:00:00\t00:00:03\t00:00:03\nTrack010.wav\t00:00:03\t00:00:05\t00:00:02\n");
    EXPECT_EQ(sizeOf("Track000.wav"), 58 + 3 * kCdBytesPerSecond);
    EXPECT_EQ(sizeOf("Track010.wav"), 58 + 970200 - 3 * kCdBytesPerSecond);
}

TEST_F(Split, DryRunPrintsTheRowsAndWritesNothing)
{
    // The dry run accepts --zero-level 50, prints the same rows as a real split and leaves no
    // track behind.
    const Outcome r = split({file, "--dry-run", "--break", "2", "--break", "4", "--zero-level", "50"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kThreeTracks);
    EXPECT_FALSE(anyTrackIn(dir.path()));
}

TEST_F(Split, UsageErrorsExitTwoWithAShortUsageAndWriteNothing)
{
    // Each case is refused while the arguments are read: seconds outside 1..5, a repeated break or
    // title, offsets beyond ±500 ms, a bad format or name pattern, and a title for a track that
    // does not exist.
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
        {file, "--format", "mp3"},
        {file, "--format", "flac", "--format", "wav"},
        {file, "--format", "flac", "--flac-level", "9"},
        {file, "--flac-level", "5"}, // goes with --format flac
        {file, "--names", "%n %x"},
        {file, "--names", ""},
        {file, "--album"},
        {file, "--genre", "Rock", "--genre", "Pop"},
        {file, "--title", "0=Zero"},
        {file, "--title", "Untitled"},
        {file, "--title", "1=One", "--title", "1=Uno"},
        {file, "--break", "2", "--title", "3=Three"}, // two tracks
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Outcome r = split(args);
        // A usage error exits with 2, unlike the status 1 of a failed load or write.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("quillstone-cli: ")) << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    }
    // Checked once after the loop, so it covers every case above.
    EXPECT_FALSE(anyTrackIn(dir.path()));
}

// A failed load or a failed write: the message box text is all of stderr.
TEST_F(Split, FailuresExitOneWithTheMessageAsTheOnlyLine)
{
    // A plain file given as the out folder makes creating Track000.wav fail with "Not a
    // directory".
    test::writeFile(dir / "plain-file", {1});
    const std::string folder = dir.folder() + "plain-file/";
    const std::string floats = dir.folder() + "floats.wav";
    // Per the expected message, floats.wav holds 32-bit float samples, which FLAC cannot store.
    // Split refuses this even in a dry run.
    WavBuilder({3, 2, 44100, 32, false}).tone(3.5).write(floats);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{dir.folder() + "missing.wav", "--break", "2"}, std::string(msg::kCannotOpen) + "\n"},
        {{file, "--break", "2", "--out", folder},
         "Can not create the file " + folder + "Track000.wav: Not a directory\n"},
        // Refused before anything is written, a dry run too.
        {{floats, "--break", "2", "--format", "flac", "--dry-run"},
         "Can not write FLAC tracks of " + floats +
             ": FLAC holds integer samples of 8 to 24 bits; this recording has 32-bit float samples. Choose WAV.\n"},
        {{file, "--break", "2", "--offset", "2=500", "--break", "3", "--offset", "3=-500", "--out", dir.folder() + "out"},
         "The break point on second 2 (+500 ms) and the break point on second 3 (-500 ms) both cut at 2.500 s: "
         "track 2, between them, would be empty. Move or remove one of them.\n"},
        {{file, "--break", "5", "--offset", "5=500", "--dry-run"},
         "The break point on second 5 (+500 ms) cuts at 5.500 s, at or after the end of the audio (5.500 s): "
         "track 2, after it, would be empty. Move or remove it.\n"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.err);
        const Outcome r = split(tc.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, tc.err);
    }
    // Only the empty-track case names dir/out. The folder's absence shows that refusal comes
    // before the folder is made.
    EXPECT_FALSE(fs::exists(dir / "out")) << "refused before anything is written";
}

// The rows name the tracks as the pattern does, before anything is written.
TEST_F(Split, DryRunPrintsTheNamesThePatternGives)
{
    // %n gives a two-digit number and %t gives the title. An untitled track becomes "Track 01".
    // --portable-names turns '/' and '?' into '_'.
    const Outcome r = split({file, "--dry-run", "--break", "2", "--names", "%n %t", "--portable-names", "--title",
                             "2=Either/Or?"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "01 Track 01.wav\t00:00:00\t00:00:02\t00:00:02\n"
                     "02 Either_Or_.wav\t00:00:02\t00:00:05\t00:00:03\n");
    // The rows are printed, yet the folder still holds only the source.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "only rec.wav";

    // A C1 control (U+009B, a terminal's CSI) reaches neither a name nor the terminal.
    const Outcome csi = split({file, "--dry-run", "--break", "2", "--names", "%t", "--title", "1=red\xC2\x9B" "31m"});
    EXPECT_EQ(csi.status, 0) << csi.err;
    EXPECT_EQ(csi.out, "red_31m.wav\t00:00:00\t00:00:02\t00:00:02\n"
                       "Track 02.wav\t00:00:02\t00:00:05\t00:00:03\n");
}

// On a terminal the progress is one line, redrawn with carriage returns and
// cleared at the end, so an error message still stands alone on its line.
TEST_F(Split, ProgressIsOneRefreshedLine)
{
    fs::create_directory(dir / "out");
    // With progress on, every redraw starts with a carriage return and ends with ESC[K, which
    // erases the rest of the line.
    const Outcome ok = split({file, "--break", "3", "--out", dir.folder() + "out/"}, true);
    EXPECT_EQ(ok.status, 0);
    for (const char* shown : {"\rTrack000.wav 1%\x1b[K", "\rTrack000.wav 100%\x1b[K", "\rTrack010.wav 100%\x1b[K"})
        EXPECT_NE(ok.err.find(shown), std::string::npos) << shown;
    // A split that succeeds prints no newline at all on stderr. Its last write clears the line.
    EXPECT_EQ(ok.err.find('\n'), std::string::npos);
    EXPECT_TRUE(ok.err.ends_with("\r\x1b[K"));

    // A failure in the middle of the second track: the line is cleared
    // before the message. The track's writing thread waits at its first
    // block until the source is cut short.
    fs::remove(dir / "out" / "Track010.wav");
    std::ostringstream out;
    std::atomic<bool> cut{false};
    // The hook holds the second track (index 1) before each block until the source is cut. The
    // 10000 waits of 1 ms bound the hold, so a missed cut cannot hang the test.
    trackFileCalls().beforeBlock = [&cut](int track, int64_t) {
        for (int wait = 0; track == 1 && !cut && wait < 10000; ++wait)
            ::usleep(1000);
    };
    // The first time the second track shows 0%, the source is cut to its header, 3 s of audio and
    // 1000 bytes. Most of what the second track reads is then gone.
    test::WatchedStream err([&](const std::string& text) {
        if (text.ends_with("\rTrack010.wav 0%\x1b[K") && !cut) {
            fs::resize_file(file, 44 + 3 * kCdBytesPerSecond + 1000);
            cut = true;
        }
    });
    const int status = cli::runSplitWithProgress(
        {file, "--break", "3", "--out", dir.folder() + "out/", "--overwrite"}, out, err, true);
    // The hook is cleared so that later tests write without waiting.
    trackFileCalls().beforeBlock = nullptr;
    EXPECT_EQ(status, 1);
    // The clearing "\r\x1b[K" comes right before the message, so the message starts at the left
    // edge of a clean line.
    EXPECT_TRUE(err.str().ends_with("\r\x1b[KThe file " + file +
                                    " has changed since it was loaded: it no longer holds the same audio. "
                                    "Open it again.\n"))
        << err.str();
}

// The built program, with stderr a file rather than a terminal: nothing but
// the rows, and the exit code.
TEST_F(Split, TheProgramPrintsOnlyTheRowsWhenStderrIsNoTerminal)
{
    // The shell sends both streams to files, so stderr is not a terminal and no progress line is
    // drawn. The tracks land next to rec.wav.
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

// The built program writes FLAC through its module, the tracks named and
// tagged from a cue sheet and the command line; the program itself links
// neither libsndfile nor SDL.
TEST_F(Split, TheProgramWritesNamedAndTaggedFlacTracks)
{
    // The test needs flac and metaflac to check the tracks, and readelf to list the binary's
    // libraries. It is skipped when any of them is missing.
    for (const char* tool : {"flac", "metaflac", "readelf"})
        if (std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) != 0)
            GTEST_SKIP() << tool << " is not installed";
    const auto text = [&](const std::string& name) {
        const auto bytes = test::readFile(dir / name);
        return std::string(bytes.begin(), bytes.end());
    };
    // Runs a shell command and expects exit 0. It returns the command's stdout and shows stderr
    // when the command fails.
    const auto run = [&](const std::string& args) {
        const std::string cmd = args + " >'" + dir.folder() + "stdout' 2>'" + dir.folder() + "stderr'";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status)) << cmd;
        EXPECT_EQ(WEXITSTATUS(status), 0) << cmd << "\n" << text("stderr");
        return text("stdout");
    };

    // INDEX 01 times are minutes:seconds:frames, so the cue sheet cuts at 2 s and 4 s. Track 2's
    // cue title is replaced by --title, and track 3 has no title.
    test::writeFile(dir / "side.cue", [] {
        const std::string cue = "FILE \"rec.wav\" WAVE\n"
                                "  TRACK 01 AUDIO\n    TITLE \"Opening\"\n    PERFORMER \"A Guest\"\n"
                                "    INDEX 01 00:00:00\n"
                                "  TRACK 02 AUDIO\n    TITLE \"Wrong Title\"\n    INDEX 01 00:02:00\n"
                                "  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n";
        return std::vector<uint8_t>(cue.begin(), cue.end());
    }());
    const std::string out = run(std::string(QS_CLI_BINARY) + " split '" + file + "' --import '" + dir.folder() +
                                "side.cue' --format flac --flac-level 8 --names '%n - %t' --album 'Side A' "
                                "--album-artist 'The Band' --date 1971 --genre Rock --title '2=Side/Step' --out '" +
                                dir.folder() + "out'");
    // The '/' in "Side/Step" becomes '_' in the name even without --portable-names.
    EXPECT_EQ(out, "01 - Opening.flac\t00:00:00\t00:00:02\t00:00:02\n"
                   "02 - Side_Step.flac\t00:00:02\t00:00:04\t00:00:02\n"
                   "03 - Track 03.flac\t00:00:04\t00:00:05\t00:00:01\n");

    const struct {
        const char* name;
        std::string tags;
    } tracks[] = {
        {"01 - Opening.flac", "TITLE=Opening\nARTIST=A Guest\n"},
        {"02 - Side_Step.flac", "TITLE=Side/Step\nARTIST=The Band\n"},
        {"03 - Track 03.flac", "ARTIST=The Band\n"},
    };
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(tracks[k].name);
        const std::string path = dir.folder() + "out/" + tracks[k].name;
        // The tag keeps "Side/Step" as given. ARTIST comes from the cue PERFORMER for track 1 and
        // falls back to the album artist for the others. Track 3 has no TITLE tag.
        EXPECT_EQ(run("metaflac --export-tags-to=- '" + path + "'"),
                  tracks[k].tags + "ALBUM=Side A\nALBUMARTIST=The Band\nTRACKNUMBER=" + std::to_string(k + 1) +
                      "\nTRACKTOTAL=3\nDATE=1971\nGENRE=Rock\n");
        // flac -t decodes the whole file and fails on any error in the stream.
        run("flac -t -s '" + path + "'");
    }
    // 2 s at 44100 frames a second gives 88200 samples for the track between the cuts at 2 s and 4
    // s.
    EXPECT_EQ(run("metaflac --show-total-samples '" + dir.folder() + "out/02 - Side_Step.flac'"), "88200\n");

    const std::string needed = run("readelf -d '" + std::string(QS_CLI_BINARY) + "'");
    // At least one NEEDED entry must appear, so the absence checks below cannot pass on empty
    // output.
    EXPECT_NE(needed.find("(NEEDED)"), std::string::npos) << needed;
    for (const char* library : {"libsndfile", "libSDL2", "libFLAC"})
        EXPECT_EQ(needed.find(library), std::string::npos) << library << " is linked:\n" << needed;
}

} // namespace
} // namespace qs
