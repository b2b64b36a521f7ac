// quillstone-cli cue and --import: the cue sheet and label file a split's cuts
// make, split, find and cue with break points read from a file, and the
// tracks cut from a cue sheet against those shnsplit (shntool) cuts from it.

#include "cli/Cli.h"
#include "tests/cli/CliRun.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace qs {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WavBuilder;

// CD audio's rate: 44100 frames a second. A cue sheet's 1/75 s frame therefore spans 588 of them
// (44100 / 75), the unit the CD-frame figures below are counted in.
constexpr int64_t kCdRate = 44100;
// Bytes per audio frame here: two channels of 16-bit samples, as the noise below is built. The
// tests divide data sizes by it to count frames.
constexpr int64_t kCdBlock = 4;

using test::Outcome;
using test::run;

// The text goes to the file byte for byte, so the CRLF endings and leading bytes some tests put in
// it reach the importer unchanged.
void writeText(const fs::path& path, const std::string& text)
{
    test::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The data chunk's bytes of a RIFF WAVE file, empty when there is none.
std::vector<uint8_t> audioOf(const fs::path& path)
{
    const std::vector<uint8_t> bytes = test::readFile(path);
    // Reads a little-endian 32-bit value at a byte offset, the way RIFF stores chunk sizes.
    const auto le32 = [&](size_t at) {
        return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
               uint32_t{bytes[at + 3]} << 24;
    };
    // Chunks start after the 12-byte RIFF header. Each has a 4-byte id and a 4-byte size, and the
    // walk stops once fewer than 8 bytes remain for a header.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le32(at + 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // A size that runs past the file's end is cut down to the bytes actually there, so a
            // short file cannot make the copy read past it.
            const size_t end = std::min(bytes.size(), at + 8 + size);
            return {bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), bytes.begin() + static_cast<std::ptrdiff_t>(end)};
        }
        // An odd-sized chunk is followed by one pad byte, so the next header sits at 8 + size
        // rounded up to even. For example, a 5-byte chunk at 12 puts the next header at 26.
        at += 8 + size + (size & 1);
    }
    // Also reached for a file with no data chunk or one too short to hold a chunk header.
    return {};
}

// 30 s of CD audio in four parts that no cut can confuse: a 440 Hz tone,
// white noise, a quieter 660 Hz tone and a louder 1 kHz one.
class Cue : public testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed makes the noise the same on every run, so the exact byte comparisons and
        // expected outputs hold.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> sample(-12000, 12000);
        std::vector<uint8_t> noise;
        // 361620 frames at 44100 a second are 8.2 s, written as two samples each. The four parts
        // add to 7.3 + 8.2 + 7.9 + 6.6 = 30 s, the end that label files and errors report as
        // 30.000.
        for (int64_t i = 0; i < 2 * 361620; ++i) // 8.2 s, two channels
            test::putLe16(noise, static_cast<uint32_t>(sample(random)) & 0xFFFF);
        WavBuilder()
            .tone(7.3, 0.5, 440.0)
            .raw(noise)
            .tone(7.9, 0.4, 660.0)
            .tone(6.6, 0.6, 1000.0)
            .write(dir / "rec.wav");
        file = (dir / "rec.wav").string();
    }
    // Builds a name inside the fixture's temporary folder as the string the CLI arguments need.
    std::string path(const std::string& name) const { return (dir / name).string(); }

    TempDir dir;
    std::string file;
};

// Cuts on 7 s + 267 ms, 15 s + 493 ms and 24 s - 93 ms: frames 320474,
// 683241 and 1054299, that is CD frames 545.02, 1161.97 and 1792.99.
const std::vector<std::string> kEdits = {"--break", "7",  "--offset", "7=267", "--break", "15", "--offset",
                                         "15=493",  "--break", "24", "--offset", "24=-93"};
// The INDEX times round each cut to the nearest CD frame: 545.02 → 545 = 00:07:20, 1161.97 → 1162
// = 15 × 75 + 37, and 1792.99 → 1793 = 23 × 75 + 68. The REM QUILLSTONE_CUT lines keep each cut to
// the millisecond, and the import tests expect this sheet to give the same split as the edits.
const std::string kCueSheet = "FILE \"rec.wav\" WAVE\n"
                              "  TRACK 01 AUDIO\n"
                              "    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n"
                              "    REM QUILLSTONE_CUT 7.267\n"
                              "    INDEX 01 00:07:20\n"
                              "  TRACK 03 AUDIO\n"
                              "    REM QUILLSTONE_CUT 15.493\n"
                              "    INDEX 01 00:15:37\n"
                              "  TRACK 04 AUDIO\n"
                              "    REM QUILLSTONE_CUT 23.907\n"
                              "    INDEX 01 00:23:68\n";

// args is taken by value so the caller's list stays as it was; the extra words are appended after
// it.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(Cue, PrintsTheCueSheetOfTheCuts)
{
    const Outcome r = run(with({"cue", file}, kEdits));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kCueSheet);
    EXPECT_EQ(r.err, "");

    // With no break points the whole recording is one track at 00:00:00, and no REM cut line is
    // printed.
    const Outcome whole = run({"cue", file});
    EXPECT_EQ(whole.out, "FILE \"rec.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
}

TEST_F(Cue, LabelsPrintsTheLabelFile)
{
    // Each line holds start, end and title, tab-separated, with six decimals. The last track ends
    // at the recording's 30 s end, and untitled tracks leave the title field empty.
    const Outcome r = run(with({"cue", file, "--labels"}, kEdits));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0.000000\t7.267000\t\n"
                     "7.267000\t15.493000\t\n"
                     "15.493000\t23.907000\t\n"
                     "23.907000\t30.000000\t\n");
}

TEST_F(Cue, ImportCarriesTitlesAndPerformersThrough)
{
    // The input uses CRLF and holds a REM line of its own besides REM DATE, plus a title with
    // double quotes inside it.
    writeText(dir / "titled.cue", "REM from a burner\r\nREM DATE 1999\r\nPERFORMER \"Disc\"\r\nFILE \"rec.wav\" WAVE\r\n"
                                  "  TRACK 01 AUDIO\r\n    TITLE \"Tone\"\r\n    PERFORMER \"Sine\"\r\n"
                                  "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"Noise \"white\"\"\r\n"
                                  "    INDEX 01 00:07:20\r\n");
    const Outcome cue = run({"cue", file, "--import", path("titled.cue")});
    EXPECT_EQ(cue.status, 0) << cue.err;
    // Only REM DATE comes back, and every line ends in LF. The inner double quotes become single
    // quotes, since a cue title is itself quoted. 00:07:20 is 545 / 75 = 7.2667 s, printed as the
    // 7.267 cut; track 01 at 0 gets no REM cut line.
    EXPECT_EQ(cue.out, "REM DATE 1999\n"
                       "PERFORMER \"Disc\"\n"
                       "FILE \"rec.wav\" WAVE\n"
                       "  TRACK 01 AUDIO\n"
                       "    TITLE \"Tone\"\n"
                       "    PERFORMER \"Sine\"\n"
                       "    INDEX 01 00:00:00\n"
                       "  TRACK 02 AUDIO\n"
                       "    TITLE \"Noise 'white'\"\n"
                       "    REM QUILLSTONE_CUT 7.267\n"
                       "    INDEX 01 00:07:20\n");
    const Outcome labels = run({"cue", file, "--import", path("titled.cue"), "--labels"});
    // The label file keeps the title's double quotes as typed: its fields are tab-separated, not
    // quoted.
    EXPECT_EQ(labels.out, "0.000000\t7.267000\tTone\n7.267000\t30.000000\tNoise \"white\"\n");
}

TEST_F(Cue, EachFormatImportsIntoTheSameSplit)
{
    // The dry run with the edits is the reference that each imported file must match byte for
    // byte.
    const Outcome edited = run(with({"split", file, "--dry-run"}, kEdits));
    ASSERT_EQ(edited.status, 0) << edited.err;
    writeText(dir / "sheet.cue", kCueSheet);
    // This label file mixes comma and point decimals and holds a line starting with a backslash.
    // That line must add no cut, since the split has to match the four-track reference.
    writeText(dir / "labels.txt", "0,000000\t7,267000\tA\n\\\t0\t0\n7,267000\t15,493000\tB\n15.493\t23.907\tC\n"
                                  "23.907000\t30.000000\tD\n");
    // Three bytes come before the first time, the lines end in CRLF, and one is blank. Times
    // appear as m:ss.mmm, h:mm:ss.mmm and bare seconds; the 0:00 start adds no cut.
    writeText(dir / "times.txt", "\xEF\xBB\xBF" "0:00\r\n0:07.267\r\n\r\n0:00:15.493\r\n23.907\r\n");
    for (const char* name : {"sheet.cue", "labels.txt", "times.txt"}) {
        const Outcome r = run({"split", file, "--import", path(name), "--dry-run"});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, edited.out) << name;
        EXPECT_EQ(r.err, "") << name;
    }
    // And the cue sheet they make is the edits' own, with the labels' titles.
    EXPECT_EQ(run({"cue", file, "--import", path("sheet.cue")}).out, kCueSheet);
    EXPECT_EQ(run({"cue", file, "--import", path("times.txt")}).out, kCueSheet);
    // The expected sheet is kCueSheet with a TITLE line after each TRACK line, A for track 01
    // through D for track 04. title++ hands out its letter before stepping on.
    std::string titled;
    std::istringstream lines(kCueSheet);
    char title = 'A';
    for (std::string line; std::getline(lines, line);) {
        titled += line + "\n";
        if (line.starts_with("  TRACK"))
            titled += std::string("    TITLE \"") + title++ + "\"\n";
    }
    EXPECT_EQ(run({"cue", file, "--import", path("labels.txt")}).out, titled);
}

TEST_F(Cue, FindImportPrintsTheCutsInFindsLines)
{
    writeText(dir / "sheet.cue", kCueSheet);
    const Outcome r = run({"find", file, "--import", path("sheet.cue")});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each cut maps to the nearest second and a millisecond offset from it. So 23.907 becomes
    // second 24 at −93 ms, matching the --break 24 --offset 24=-93 edit rather than second 23 plus
    // 907 ms.
    EXPECT_EQ(r.out, "7.267\t7\t267\t7.267\t7.267\timport\n"
                     "15.493\t15\t493\t15.493\t15.493\timport\n"
                     "23.907\t24\t-93\t23.907\t23.907\timport\n");
    // A start moved off 0 is a cut too; a start at 0 is none.
    writeText(dir / "times.txt", "0.2\n12\n");
    EXPECT_EQ(run({"find", file, "--import", path("times.txt")}).out,
              "0.200\t0\t200\t0.200\t0.200\timport\n12.000\t12\t0\t12.000\t12.000\timport\n");
}

TEST_F(Cue, SplitImportWritesTheTracks)
{
    writeText(dir / "times.txt", "7.267\n15.493\n");
    const Outcome r = run({"split", file, "--import", path("times.txt"), "--out", path("out")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The printed lengths equal the whole-second end minus the whole-second start: 7 − 0, 15 − 7,
    // 30 − 15. The last is not 14.507 s rounded.
    EXPECT_EQ(r.out, "Track000.wav\t00:00:00\t00:00:07\t00:00:07\n"
                     "Track010.wav\t00:00:07\t00:00:15\t00:00:08\n"
                     "Track020.wav\t00:00:15\t00:00:30\t00:00:15\n");
    // The first track holds exactly the frames before frame 320474, and the second runs on to
    // frame 683241, so the cut neither loses nor doubles a frame.
    EXPECT_EQ(audioOf(dir / "out" / "Track000.wav").size(), 320474u * kCdBlock);
    EXPECT_EQ(audioOf(dir / "out" / "Track010.wav").size(), (683241u - 320474u) * kCdBlock);
}

TEST_F(Cue, RefusedImportsNameTheFileAndLine)
{
    writeText(dir / "late.txt", "0\n7\n\n31.5\n");
    // 71582789 minutes are 4294967340 s, just over 2^32. The time must still be reported as past
    // the end, not taken as some smaller value.
    writeText(dir / "wrap.txt", "71582789:00 wrap\n");
    writeText(dir / "far.txt", "999999:00:00\n7\n");
    // A frame field of 80 is past the 75 frames of a second.
    writeText(dir / "bad.cue", "FILE \"rec.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:80\n");
    writeText(dir / "two.cue", "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                               "FILE \"b.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    fs::create_directory(dir / "folder");
    // A FIFO no one writes to: opening it to read would wait for ever.
    ASSERT_EQ(::mkfifo(path("x.cue").c_str(), 0600), 0);
    // Each case pairs an --import path with the exact message expected after the program's prefix.
    const struct {
        std::string import;
        std::string err;
    } cases[] = {
        {path("late.txt"), path("late.txt") + ": line 4: 31.5 lies beyond the recording's end (0:30.000)"},
        {path("wrap.txt"), path("wrap.txt") + ": line 1: 71582789:00 lies beyond the recording's end (0:30.000)"},
        {path("far.txt"), path("far.txt") + ": line 1: 999999:00:00 lies beyond the recording's end (0:30.000)"},
        {path("bad.cue"), path("bad.cue") + ": line 3: '00:00:80' is not a cue time (mm:ss:ff, 75 frames a second)"},
        {path("two.cue"), path("two.cue") + ": line 4: the cue sheet names 2 files and none of them is rec.wav"},
        {path("rec.wav"), path("rec.wav") + ": is not a text file: give a cue sheet, a label file or a list of times"},
        {path("none.cue"), path("none.cue") + ": cannot be opened: No such file or directory"},
        {path("folder"), path("folder") + ": is a folder: give a cue sheet, a label file or a list of times"},
        {path("x.cue"), path("x.cue") + ": is not a regular file: give a cue sheet, a label file or a list of times"},
        {"/dev/null", "/dev/null: is not a regular file: give a cue sheet, a label file or a list of times"},
    };
    for (const auto& c : cases) {
        for (const std::string command : {"split", "find", "cue"}) {
            std::vector<std::string> args = {command, file, "--import", c.import};
            if (command == "split")
                args.insert(args.end(), {"--out", path("out")});
            const Outcome r = run(args);
            EXPECT_EQ(r.status, 1) << command << " " << c.import;
            EXPECT_EQ(r.err, "quillstone-cli: " + c.err + "\n") << command;
            EXPECT_EQ(r.out, "") << command;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "out")) << "a refused import writes nothing";
}

// Every cue sheet and label file cue prints reads back; cuts that would not
// are refused, with the words split and the window use.
TEST_F(Cue, CutsThatWouldNotReadBackAreRefused)
{
    // 12 s + 500 ms and 13 s − 500 ms both land on 12.500 s, so track 2 between them would hold no
    // frames. This message is expected without the program prefix the other errors carry.
    const std::string empty = "The break point on second 12 (+500 ms) and the break point on second 13 (-500 ms) "
                              "both cut at 12.500 s: track 2, between them, would be empty. Move or remove one of "
                              "them.\n";
    const std::vector<std::string> coinciding = {"--break", "12", "--offset", "12=500", "--break", "13", "--offset",
                                                 "13=-500"};
    // The same refusal is expected whether a cue sheet or a label file was asked for.
    for (const bool labels : {false, true}) {
        std::vector<std::string> args = {"cue", file};
        args.insert(args.end(), coinciding.begin(), coinciding.end());
        if (labels)
            args.push_back("--labels");
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, empty);
    }
    // A millisecond apart, the cuts share a CD frame: a label file tells them apart.
    const Outcome cue = run({"cue", file, "--break", "12", "--offset", "12=500", "--break", "13", "--offset", "13=-499"});
    EXPECT_EQ(cue.status, 1);
    EXPECT_EQ(cue.err, "quillstone-cli: Tracks 02 and 03 would both start at 00:12:38 in a cue sheet, which counts "
                       "time in 1/75 s: it cannot tell their cuts apart. Give --labels for a label file, which has no "
                       "such limit.\n");
    const Outcome labels =
        run({"cue", file, "--break", "12", "--offset", "12=500", "--break", "13", "--offset", "13=-499", "--labels"});
    ASSERT_EQ(labels.status, 0) << labels.err;
    writeText(dir / "back.txt", labels.out);
    // Because the label file keeps both cuts to the millisecond, reading it back and printing it
    // again gives the same text.
    EXPECT_EQ(run({"cue", file, "--import", path("back.txt"), "--labels"}).out, labels.out);
}

TEST_F(Cue, UsageErrors)
{
    writeText(dir / "t.txt", "5\n");
    const std::string t = path("t.txt");
    // Shared by cue and split; find words its own conflict differently, as its case below shows.
    const std::string conflict = "--import gives the break points itself: it takes no --break, --offset or --find";
    const struct {
        std::vector<std::string> args;
        std::string complaint;
    } cases[] = {
        {{"cue"}, "cue needs a FILE"},
        {{"cue", file, file}, "cue takes one FILE"},
        {{"cue", file, "--label"}, "unknown option '--label'"},
        {{"cue", file, "--import"}, "--import needs a file"},
        {{"cue", file, "--import", ""}, "--import needs a file"},
        {{"cue", file, "--import", t, "--import", t}, "--import is given twice"},
        {{"cue", file, "--import", t, "--break", "3"}, conflict},
        {{"cue", file, "--offset", "3=10", "--import", t}, conflict},
        {{"cue", file, "--import", t, "--find"}, conflict},
        {{"cue", file, "--import", t, "--tracks", "3"}, conflict},
        {{"cue", file, "--find", "--break", "3"}, "--find proposes the break points itself: it takes no --break or --offset"},
        {{"cue", file, "--tracks", "3"}, "the finder's options go with --find"},
        {{"cue", file, "--break", "40"}, "second 40 is not listed: the file lists seconds 0 to 29"},
        {{"split", file, "--import", t, "--break", "3"}, conflict},
        {{"split", file, "--find", "--import", t}, conflict},
        {{"split", file, "--import"}, "--import needs a file"},
        {{"find", file, "--import", t, "--tracks", "2"}, "--import gives the cuts itself: it takes none of the finder's options"},
        {{"find", file, "--import", t, "--import", t}, "--import is given twice"},
    };
    // Usage errors end with status 2, against status 1 for refused imports or cuts. Only the start
    // of stderr is checked, so more text may follow the complaint.
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.complaint;
        EXPECT_TRUE(r.err.starts_with("quillstone-cli: " + c.complaint + "\n")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(CueLimit, MoreThan99TracksAreRefused)
{
    const TempDir dir;
    // 120 s of silence leaves seconds enough for 99 break points.
    WavBuilder({1, 1, 1000, 8, false}).silence(120.0).write(dir / "long.wav");
    std::vector<std::string> args = {"cue", (dir / "long.wav").string()};
    // 98 breaks at seconds 1 to 98 make 99 tracks, the most a cue sheet numbers. The last starts
    // at 98 s, that is 01:38:00.
    for (int s = 1; s <= 98; ++s)
        args.insert(args.end(), {"--break", std::to_string(s)});
    const Outcome ninetyNine = run(args);
    EXPECT_EQ(ninetyNine.status, 0) << ninetyNine.err;
    EXPECT_NE(ninetyNine.out.find("  TRACK 99 AUDIO\n    INDEX 01 01:38:00\n"), std::string::npos);

    // One break more makes 100 tracks, one past the cue sheet's limit.
    args.insert(args.end(), {"--break", "99"});
    const Outcome hundred = run(args);
    EXPECT_EQ(hundred.status, 1);
    EXPECT_EQ(hundred.out, "");
    EXPECT_EQ(hundred.err, "quillstone-cli: A cue sheet numbers at most 99 tracks; the break points make 100. "
                           "Give --labels for a label file, which has no such limit.\n");
    args.push_back("--labels");
    const Outcome labels = run(args);
    EXPECT_EQ(labels.status, 0);
    // A label file has one line per track, so 100 newlines.
    EXPECT_EQ(std::count(labels.out.begin(), labels.out.end(), '\n'), 100);
}

// ---- against shnsplit ----

struct Track {
    // The track's first frame in the recording, set by tracksIn from the tracks before it, not
    // read from the file.
    int64_t first = 0; // source frame
    std::vector<uint8_t> audio;
    int64_t frames() const { return static_cast<int64_t>(audio.size()) / kCdBlock; }
};

// The data of every file in folder whose name starts with prefix, in name
// order, each placed after the one before it.
std::vector<Track> tracksIn(const fs::path& folder, const std::string& prefix)
{
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix))
            names.push_back(entry.path());
    // Paths in one folder sort by name. That gives track order only while the numbers in the names
    // have equal width, as Track000 and Track010 do.
    std::sort(names.begin(), names.end());
    std::vector<Track> tracks;
    // Each track is placed right after the one before, so a gap or overlap between files shows up
    // as a start that differs from the other tool's.
    int64_t first = 0;
    for (const fs::path& name : names) {
        tracks.push_back({first, audioOf(name)});
        first += tracks.back().frames();
    }
    return tracks;
}

bool haveShnsplit()
{
    // The shell's command -v exits 0 only when shnsplit is found on the PATH; its output is
    // discarded.
    return std::system("command -v shnsplit >/dev/null 2>&1") == 0;
}

int shell(const std::string& command)
{
    // std::system returns a wait status. A shell that did not exit normally, for example one
    // killed by a signal, gives −1, which no caller's check for 0 accepts.
    const int wait = std::system(command.c_str());
    return WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
}

// Cuts the recording with shnsplit by the cue sheet and with quillstone-cli
// split given ourArgs (quoted for the shell); each track starts within
// tolerance frames of shnsplit's and its length differs by no more, the
// tracks together are the recording, and
// wherever two tracks cover the same frames they hold the same bytes, the
// recording's own.
void compareWithShnsplit(const TempDir& dir, const std::string& cue, const std::string& ourArgs, int64_t tolerance)
{
    // q opens a single-quoted path in the test's folder; each use appends a file name and closes
    // the quote.
    const std::string q = "'" + dir.folder();
    fs::create_directory(dir / "shn"); // shnsplit makes no folder
    // shnsplit reads the cue sheet given with -f and writes WAV tracks into shn. Its output goes
    // to shn.log, which the failure message names.
    ASSERT_EQ(shell("shnsplit -q -f " + q + cue + "' -o wav -d " + q + "shn' " + q + "rec.wav' >" + q +
                    "shn.log' 2>&1"),
              0)
        << "shnsplit failed: see " << dir.folder() << "shn.log";
    // ourArgs is spliced in unquoted so that it can carry several options; the caller quotes any
    // path inside it.
    ASSERT_EQ(shell("'" + std::string(QS_CLI_BINARY) + "' split " + q + "rec.wav' " + ourArgs + " --out " + q +
                    "qs' >/dev/null"),
              0);
    const std::vector<Track> theirs = tracksIn(dir / "shn", "split-track");
    const std::vector<Track> ours = tracksIn(dir / "qs", "Track");
    // Both tools must make the same number of tracks, and at least two, so at least one cut is
    // compared.
    ASSERT_EQ(theirs.size(), ours.size());
    ASSERT_GE(ours.size(), 2u);
    const std::vector<uint8_t> source = audioOf(dir / "rec.wav");
    const auto total = static_cast<int64_t>(source.size()) / kCdBlock;
    // Together with tracksIn's back-to-back placement, ending at the source's last frame means the
    // tracks cover the recording exactly.
    EXPECT_EQ(theirs.back().first + theirs.back().frames(), total);
    EXPECT_EQ(ours.back().first + ours.back().frames(), total);
    for (size_t k = 0; k < ours.size(); ++k) {
        const Track& a = theirs[k];
        const Track& b = ours[k];
        std::cout << "track " << k + 1 << ": shnsplit " << a.first << " +" << a.frames() << ", quillstone "
                  << b.first << " +" << b.frames() << " (start " << b.first - a.first << ", length "
                  << b.frames() - a.frames() << " frames)\n";
        EXPECT_LE(std::abs(b.first - a.first), tolerance) << "track " << k + 1;
        EXPECT_LE(std::abs(b.frames() - a.frames()), tolerance) << "track " << k + 1;
        // The frames both tracks cover. They must span more than a second (44100 frames), which
        // these tolerances leave for every track of the 30 s recording.
        const int64_t from = std::max(a.first, b.first);
        const int64_t to = std::min(a.first + a.frames(), b.first + b.frames());
        ASSERT_GT(to - from, kCdRate) << "track " << k + 1;
        const auto bytes = static_cast<size_t>((to - from) * kCdBlock);
        // Over the shared frames, shnsplit's bytes must equal ours, and ours must equal the
        // source's own at the same position.
        EXPECT_EQ(std::memcmp(&a.audio[static_cast<size_t>((from - a.first) * kCdBlock)],
                              &b.audio[static_cast<size_t>((from - b.first) * kCdBlock)], bytes),
                  0)
            << "track " << k + 1;
        EXPECT_EQ(std::memcmp(&b.audio[static_cast<size_t>((from - b.first) * kCdBlock)],
                              &source[static_cast<size_t>(from * kCdBlock)], bytes),
                  0)
            << "track " << k + 1;
    }
}

TEST_F(Cue, CutFromACueSheetAsShnsplitCutsIt)
{
    if (!haveShnsplit())
        GTEST_SKIP() << "shnsplit (shntool) is not installed";
    // INDEX times on the 1/75 s grid become whole milliseconds here: each cut
    // within half a millisecond and a frame, under 1 ms (44 frames).
    writeText(dir / "rec.cue", "FILE \"rec.wav\" WAVE\n"
                               "  TRACK 01 AUDIO\n    TITLE \"Tone\"\n    INDEX 01 00:00:00\n"
                               "  TRACK 02 AUDIO\n    TITLE \"Noise\"\n    INDEX 01 00:07:20\n"
                               "  TRACK 03 AUDIO\n    INDEX 00 00:15:00\n    INDEX 01 00:15:37\n"
                               "  TRACK 04 AUDIO\n    INDEX 01 00:23:74\n");
    // 44 frames is just under 1 ms, which is 44.1 frames at 44100 a second.
    compareWithShnsplit(dir, "rec.cue", "--import '" + path("rec.cue") + "'", 44);
}

TEST_F(Cue, ShnsplitCutsOurCueSheetWhereWeCut)
{
    if (!haveShnsplit())
        GTEST_SKIP() << "shnsplit (shntool) is not installed";
    // Our cue sheet rounds each cut to the nearest CD frame: shnsplit then
    // cuts within half a CD frame (294 frames) of where split does.
    const std::string edits = "--break 11 --offset 11=-130 --break 19 --offset 19=480 --break 26";
    // The edits are split into words for the in-process cue run; split gets the same string
    // through the shell.
    std::vector<std::string> args = {"cue", file};
    std::istringstream words(edits);
    for (std::string word; words >> word;)
        args.push_back(word);
    const Outcome cue = run(args);
    ASSERT_EQ(cue.status, 0) << cue.err;
    writeText(dir / "ours.cue", cue.out);
    // 294 frames is half of the 588 frames in a CD frame.
    compareWithShnsplit(dir, "ours.cue", edits, 294);
}

} // namespace
} // namespace qs
