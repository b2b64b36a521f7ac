// quillstone-cli find and split --find: the proposal's lines are a contract
// other checks read (time, break second, offset, gap start, gap end, kind).

#include "cli/Cli.h"
#include "cli/Split.h"
#include "core/document/Recording.h"
#include "tests/cli/CliRun.h"
#include "tests/support/SourceChanges.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qs {
namespace {

using test::TempDir;
using test::WavBuilder;

using test::Outcome;
using test::run;

// Two loud minutes with digital silence of 3 s at 40 s and 85 s.
class Find : public testing::Test {
protected:
    // Each test gets a new fixture, so the recording is written afresh under that test's own
    // TempDir before its body runs.
    void SetUp() override
    {
        // Mono 16-bit PCM at 8000 Hz, 40 + 3 + 42 + 3 + 40 = 128 s in all. The silences span 40–43
        // s and 85–88 s, which reappear as the gap start and gap end columns the tests expect.
        // They leave three stretches of 40 s or more.
        WavBuilder({1, 1, 8000, 16, false})
            .tone(40.0, 0.3)
            .silence(3.0)
            .tone(42.0, 0.3)
            .silence(3.0)
            .tone(40.0, 0.3)
            .write(dir / "side.wav");
        // Kept as a string because every command line below is a vector of strings.
        file = (dir / "side.wav").string();
    }
    // The file and any output a test writes sit under this folder, built with the fixture.
    TempDir dir;
    std::string file;
};

// Columns per cut: time in seconds, break second, offset in ms, gap start, gap end, kind. Each
// time is its break second plus its offset: 43 s − 500 ms = 42.500 and 88 s − 500 ms = 87.500,
// half a second before each gap's end.
TEST_F(Find, PrintsOneLinePerCutInTimeOrder)
{
    const Outcome r = run({"find", file});
    // A failing status shows the run's stderr, so a refusal shows its reason.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "42.500\t43\t-500\t40.000\t43.000\tgap\n"
                     "87.500\t88\t-500\t85.000\t88.000\tgap\n");
    // With no count and no lengths given, nothing goes to stderr.
    EXPECT_EQ(r.err, "");
}

// N tracks take N − 1 cuts: --tracks 2 yields the single 42.5 s line. --tracks 9 falls short: it
// prints the three cuts of the best proposal and a note, and exits 0 all the same.
TEST_F(Find, ExactlyNAndItsShortfall)
{
    const Outcome two = run({"find", file, "--tracks", "2"});
    EXPECT_EQ(two.status, 0);
    EXPECT_EQ(two.out, "42.500\t43\t-500\t40.000\t43.000\tgap\n");
    const Outcome many = run({"find", file, "--tracks", "9"});
    EXPECT_EQ(many.status, 0);
    EXPECT_EQ(std::count(many.out.begin(), many.out.end(), '\n'), 3) << "128 s hold 4 tracks of 30 s";
    // The shortfall follows from the 30 s minimum: 128 / 30 = 4.27, so at most 4 tracks and three
    // cuts.
    EXPECT_EQ(many.err, "quillstone-cli: The recording (128 s) holds only 4 tracks of at least 30 s, not 9.\n");
}

// split --find cuts where find proposes and prints one line per track: name, start, end, length.
// Start and end are the break seconds 43 and 88, so the lengths are 43, 88 − 43 = 45 and 128 − 88
// = 40.
TEST_F(Find, SplitFindWritesTheProposedTracks)
{
    // --out names a folder; the tracks land in it under the names printed.
    const Outcome r = run({"split", file, "--find", "--out", dir.folder() + "out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Track000.wav\t00:00:00\t00:00:43\t00:00:43\n"
                     "Track010.wav\t00:00:43\t00:01:28\t00:00:45\n"
                     "Track020.wav\t00:01:28\t00:02:08\t00:00:40\n");
    // The first cut lies at 42.5 s: 340000 samples of 2 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir / "out" / "Track000.wav"), 58u + 2 * 340000);
}

// The sleeve's lengths choose the cuts; the cut lines are as without them,
// each track's length against the sleeve's goes to stderr.
TEST_F(Find, DurationsFromTheSleeve)
{
    // The same two cut lines as PrintsOneLinePerCutInTimeOrder, so both --durations and
    // --import-durations are checked against the plain proposal.
    const std::string lines = "42.500\t43\t-500\t40.000\t43.000\tgap\n"
                              "87.500\t88\t-500\t85.000\t88.000\tgap\n";
    // Measured lengths come from the cut times, rounded to whole seconds. 42.5 s shows as 0:43,
    // 87.5 − 42.5 = 45 s as 0:45, and 128 − 87.5 = 40.5 s as 0:41. Track 1's 1 s difference from
    // the sleeve adds no flag.
    const std::string lengths = "track 1: 0:43 (sleeve 0:42)\n"
                                "track 2: 0:45 (sleeve 0:45)\n"
                                "track 3: 0:41 (sleeve 0:41)\n";
    // The third length is plain seconds: 41 reads the same as 0:41.
    const Outcome given = run({"find", file, "--durations", "0:42,0:45,41"});
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(given.out, lines);
    EXPECT_EQ(given.err, lengths);

    // Each listed line ends in its length, bare, in parentheses or after a dash. The blank line
    // counts as no track, so three lengths are read, agreeing with --tracks 3.
    std::ofstream(dir / "list.txt") << "1. Overture 0:42\n2. Aria (0:45)\n\n3. Finale - 0:41\n";
    const Outcome imported = run({"find", file, "--import-durations", (dir / "list.txt").string(), "--tracks", "3"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, lines);
    EXPECT_EQ(imported.err, lengths);

    // A length 9 s off is flagged.
    const Outcome off = run({"find", file, "--durations", "0:42,0:54,0:41"});
    // A flag neither fails the run nor moves a cut: status 0 and the same lines. The note gives
    // 0:54 − 0:45 = 9 s as the track being shorter than its sleeve length.
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(off.out, lines);
    // Searched for rather than compared whole, as the other tracks' lines share stderr.
    EXPECT_NE(off.err.find("track 2: 0:45 (sleeve 0:54, 9 s shorter: listen)\n"), std::string::npos) << off.err;

    // cue takes the same finder options after --find. Three lines come back, as many as the
    // lengths given.
    const Outcome cue = run({"cue", file, "--find", "--durations", "0:42,0:45,0:41", "--labels"});
    EXPECT_EQ(cue.status, 0) << cue.err;
    EXPECT_EQ(std::count(cue.out.begin(), cue.out.end(), '\n'), 3);
}

// Faults in a lengths file fail the run with status 1, not as usage errors. A line with no length
// gets a message naming the file and the track number, and nothing goes to stdout.
TEST_F(Find, DurationsFileFaults)
{
    std::ofstream(dir / "short.txt") << "1. Overture 0:42\n2. Aria\n";
    const Outcome none = run({"find", file, "--import-durations", (dir / "short.txt").string()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "quillstone-cli: " + (dir / "short.txt").string() +
                            ": track 2 has no length (m:ss at the end of its line)\n");
    EXPECT_EQ(none.out, "");
    // Only the message's opening is fixed; whatever follows "cannot be opened" is left unchecked.
    const Outcome missing = run({"find", file, "--import-durations", (dir / "missing.txt").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.starts_with("quillstone-cli: " + (dir / "missing.txt").string() + " cannot be opened"))
        << missing.err;
    // Four listed lengths against --tracks 3. This clash shows only once the file is read, and it
    // exits 1, whereas --durations against --tracks is a usage error that exits 2.
    std::ofstream(dir / "four.txt") << "A 1:00\nB 1:00\nC 1:00\nD 1:00\n";
    const Outcome four = run({"find", file, "--import-durations", (dir / "four.txt").string(), "--tracks", "3"});
    EXPECT_EQ(four.status, 1);
    EXPECT_EQ(four.err, "quillstone-cli: " + (dir / "four.txt").string() + " lists 4 tracks, not 3\n");
}

// Every bad command line exits 2 with one message starting "quillstone-cli: " and leaves stdout
// empty. starts_with lets further text follow the message's own line.
TEST_F(Find, UsageErrors)
{
    // Ranges checked: --tracks 1 to 9999, --min-gap above 0, --min-track 0 or more, and
    // --threshold -120 to 0 dBFS. The count-against-lengths clash is given in both orders and must
    // read the same.
    const struct {
        std::vector<std::string> args;
        const char* complaint;
    } cases[] = {
        {{"find"}, "find needs a FILE"},
        {{"find", file, "--tracks", "0"}, "--tracks takes a whole number from 1 to 9999"},
        {{"find", file, "--preset", "cd"}, "--preset takes vinyl, tape or live"},
        {{"find", file, "--min-gap", "0"}, "--min-gap takes seconds above 0"},
        {{"find", file, "--min-track", "-1"}, "--min-track takes seconds, 0 or more"},
        {{"find", file, "--threshold", "6"}, "--threshold takes a level in dBFS from -120 to 0"},
        {{"find", file, "--threshold"}, "--threshold needs a value"},
        {{"split", file, "--find", "--break", "3"}, "--find proposes the break points itself: it takes no --break or --offset"},
        {{"split", file, "--tracks", "3"}, "the finder's options go with --find"},
        {{"find", file, "--durations", "3:45"}, "--durations takes two lengths or more, comma-separated (3:45,4:12 or seconds)"},
        {{"find", file, "--durations", "3:45,x"}, "--durations: item 2, 'x', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {{"find", file, "--tracks", "2", "--durations", "1:00,1:00,1:00"}, "--tracks 2 and 3 durations disagree"},
        {{"find", file, "--durations", "1:00,1:00,1:00", "--tracks", "2"}, "--tracks 2 and 3 durations disagree"},
        {{"find", file, "--durations", "1:00,1:00", "--import-durations", "list.txt"},
         "--durations and --import-durations: give one"},
        {{"split", file, "--durations", "1:00,1:00"}, "the finder's options go with --find"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.starts_with(std::string("quillstone-cli: ") + c.complaint + "\n")) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A well-formed command on a file that is not there fails with 1, not the usage status 2.
    EXPECT_EQ(run({"find", (dir / "missing.wav").string()}).status, 1);
}

// An option of one value given twice is refused, in every command alike,
// rather than the last one winning unnoticed.
TEST_F(Find, AnOptionOfOneValueGivenTwiceIsRefused)
{
    // Repeats are refused even with equal values, as with --preset tape twice or --zero-level 10
    // twice. Flags taking no value, such as --dry-run, are refused too. --offset is keyed by its
    // second: the same second twice is refused whatever the millisecond values.
    const struct {
        std::vector<std::string> args;
        const char* complaint;
    } cases[] = {
        {{"find", file, "--tracks", "2", "--tracks", "3"}, "--tracks is given twice"},
        {{"find", file, "--preset", "tape", "--preset", "tape"}, "--preset is given twice"},
        {{"find", file, "--min-gap", "1", "--min-gap", "2"}, "--min-gap is given twice"},
        {{"find", file, "--min-track", "1", "--min-track", "2"}, "--min-track is given twice"},
        {{"find", file, "--threshold", "-50", "--threshold", "-60"}, "--threshold is given twice"},
        {{"split", file, "--find", "--tracks", "2", "--tracks", "3", "--dry-run"}, "--tracks is given twice"},
        {{"cue", file, "--find", "--min-gap", "1", "--min-gap", "1"}, "--min-gap is given twice"},
        {{"split", file, "--zero-level", "10", "--zero-level", "20", "--dry-run"}, "--zero-level is given twice"},
        {{"split", file, "--out", "a", "--out", "b", "--dry-run"}, "--out is given twice"},
        {{"split", file, "--offset", "3=10", "--offset", "3=-10", "--dry-run"}, "--offset 3 is given twice"},
        {{"cue", file, "--offset", "0=10", "--offset", "0=20"}, "--offset 0 is given twice"},
        {{"scan", file, "--zero-level", "10", "--zero-level", "10"}, "--zero-level is given twice"},
        {{"play", file, "--from", "1", "--from", "2"}, "--from is given twice"},
        {{"find", file, "--durations", "1:00,1:00", "--durations", "1:00,1:00"}, "--durations is given twice"},
        {{"find", file, "--import-durations", "a", "--import-durations", "b"}, "--import-durations is given twice"},
        {{"split", file, "--find", "--find", "--dry-run"}, "--find is given twice"},
        {{"split", file, "--dry-run", "--dry-run"}, "--dry-run is given twice"},
        {{"split", file, "--overwrite", "--overwrite", "--dry-run"}, "--overwrite is given twice"},
        {{"split", file, "--format", "wav", "--format", "wav", "--dry-run"}, "--format is given twice"},
        {{"split", file, "--import", "a", "--import", "b"}, "--import is given twice"},
        {{"cue", file, "--labels", "--labels"}, "--labels is given twice"},
        {{"play", file, "--to-break", "--to-break"}, "--to-break is given twice"},
    };
    // The complaint labels a failing status so the row can be found.
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.complaint;
        EXPECT_TRUE(r.err.starts_with(std::string("quillstone-cli: ") + c.complaint + "\n")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Options in any order mean the same; no value is taken for an option nor an
// option for a value, and an option is only ever its whole name.
TEST_F(Find, OptionsInAnyOrder)
{
    const std::string list = (dir / "list.txt").string();
    // The same list as in DurationsFromTheSleeve, without the blank line.
    std::ofstream(list) << "1. Overture 0:42\n2. Aria (0:45)\n3. Finale - 0:41\n";
    // Each group is one command with its options shuffled; FILE may stand before, between or after
    // them. Every run in a group must match the group's first in status, stdout and stderr.
    const std::vector<std::vector<std::string>> sameRuns[] = {
        {{"find", file, "--threshold", "-40", "--durations", "0:42,0:45,0:41"},
         {"find", file, "--durations", "0:42,0:45,0:41", "--threshold", "-40"},
         {"find", "--durations", "0:42,0:45,0:41", file, "--threshold", "-40"}},
        {{"find", file, "--threshold", "-40", "--import-durations", list},
         {"find", file, "--import-durations", list, "--threshold", "-40"}},
        {{"find", file, "--min-gap", "1", "--tracks", "3", "--preset", "tape", "--min-track", "20"},
         {"find", file, "--min-track", "20", "--preset", "tape", "--tracks", "3", "--min-gap", "1"}},
        {{"split", file, "--find", "--threshold", "-40", "--durations", "0:42,0:45,0:41", "--dry-run"},
         {"split", file, "--durations", "0:42,0:45,0:41", "--dry-run", "--threshold", "-40", "--find"}},
        {{"cue", file, "--find", "--threshold", "-40", "--tracks", "3", "--labels"},
         {"cue", "--labels", file, "--tracks", "3", "--threshold", "-40", "--find"}},
    };
    // The first run is the reference. The inner loop runs it again, so a command whose output
    // drifts between runs fails too.
    for (const auto& runs : sameRuns) {
        const Outcome first = run(runs.front());
        // The third argument of the reference run labels the group on failure.
        EXPECT_EQ(first.status, 0) << runs.front()[2] << ": " << first.err;
        for (const auto& args : runs) {
            const Outcome r = run(args);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, first.out);
            EXPECT_EQ(r.err, first.err);
        }
    }

    // An option directly followed by another option has no value, and the second is never taken as
    // it. Abbreviations and the --name=value form count as unknown options, named whole in the
    // complaint.
    const struct {
        std::vector<std::string> args;
        const char* complaint;
    } refused[] = {
        {{"find", file, "--threshold", "--durations", "1:00,1:00"}, "--threshold needs a value"},
        {{"split", file, "--out", "--dry-run"}, "--out needs a value"},
        {{"split", file, "--import", "--find"}, "--import needs a file"},
        {{"find", file, "--import-durations", "--tracks", "3"}, "--import-durations needs a file"},
        {{"split", file, "--title", "--album", "x", "--dry-run"}, "--title needs a value"},
        {{"find", file, "--dur", "1:00,1:00"}, "unknown option '--dur'"},
        {{"find", file, "--durations-file", "x"}, "unknown option '--durations-file'"},
        {{"split", file, "--over", "--dry-run"}, "unknown option '--over'"},
        {{"find", file, "--threshold=-40"}, "unknown option '--threshold=-40'"},
    };
    // Same exit and stdout rules as the usage errors.
    for (const auto& c : refused) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.complaint;
        EXPECT_TRUE(r.err.starts_with(std::string("quillstone-cli: ") + c.complaint + "\n")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Each length is m:ss, h:mm:ss or decimal seconds above 0: anything else is
// refused with the item named.
TEST_F(Find, DurationsNameTheItemThatIsNoLength)
{
    // Refused items: nan and inf, a seconds field of 75 in m:ss, a minutes field of 60 in h:mm:ss,
    // hex, an exponent, a leading sign, zero in any form, and a fraction with no whole part. Empty
    // items are refused too, including the one after a trailing comma. Items are counted from 1.
    const struct {
        const char* durations;
        const char* complaint;
    } rows[] = {
        {"nan,inf", "--durations: item 1, 'nan', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {"1:00,inf", "--durations: item 2, 'inf', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {"0:75,1:00", "--durations: item 1, '0:75', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {"1:00,1:60:00", "--durations: item 2, '1:60:00', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {"0x10,1:00", "--durations: item 1, '0x10', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {"1e2,1:00", "--durations: item 1, '1e2', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {"+60,1:00", "--durations: item 1, '+60', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {"-60,1:00", "--durations: item 1, '-60', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {"1:00,0", "--durations: item 2, '0', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {"1:00,0:00", "--durations: item 2, '0:00', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {"1:00,.5", "--durations: item 2, '.5', is not a length above 0 (m:ss, h:mm:ss or seconds)"},
        {"1:00,,1:00", "--durations: item 2 is empty"},
        {"1:00,", "--durations: item 2 is empty"},
        {"1:00", "--durations takes two lengths or more, comma-separated (3:45,4:12 or seconds)"},
    };
    for (const auto& r : rows) {
        const Outcome o = run({"find", file, "--durations", r.durations});
        EXPECT_EQ(o.status, 2) << r.durations;
        EXPECT_TRUE(o.err.starts_with(std::string("quillstone-cli: ") + r.complaint + "\n")) << o.err;
    }
    // What is a length: m:ss up to 59 seconds, h:mm:ss, decimal seconds.
    const Outcome ok = run({"find", file, "--durations", " 0:42 , 45.0;41"});
    // The run above pads items with spaces, writes 45.0 as a decimal and separates the last two
    // with ';'. It still reads the same three lengths as 0:42,0:45,0:41.
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "track 1: 0:43 (sleeve 0:42)\n"
                      "track 2: 0:45 (sleeve 0:45)\n"
                      "track 3: 0:41 (sleeve 0:41)\n");
}

// A split given the track count or the lengths writes exactly those tracks
// or nothing; find and cue still print their best proposal, with the note.
TEST_F(Find, ASplitThatCannotHonourTheCountOrTheLengthsWritesNothing)
{
    // Must not exist after a refused split, dry run or not.
    const std::string out = dir.folder() + "out";
    // Three requests the 128 s recording cannot meet: lengths summing to 3 × 300 = 900 s, 9
    // tracks, and five lengths of 30 s. The 30 s minimum caps the last at 4 tracks, just as it
    // caps --tracks 9.
    const struct {
        std::vector<std::string> options;
        const char* reason;
    } rows[] = {
        {{"--durations", "5:00,5:00,5:00"},
         "No choice of cuts gives tracks near the sleeve's lengths (900 s in all, the recording's music 128 s)."},
        {{"--tracks", "9"}, "The recording (128 s) holds only 4 tracks of at least 30 s, not 9."},
        {{"--durations", "30,30,30,30,30"}, "The recording (128 s) holds only 4 tracks of at least 30 s, not 5."},
    };
    for (const auto& r : rows) {
        // A dry run is refused exactly like a real split: same status, same message, no output.
        for (const bool dryRun : {false, true}) {
            std::vector<std::string> args = {"split", file, "--find", "--out", out};
            args.insert(args.end(), r.options.begin(), r.options.end());
            if (dryRun)
                args.push_back("--dry-run");
            const Outcome split = run(args);
            EXPECT_EQ(split.status, 1) << r.reason;
            // The reason and " No track is written." come on one line.
            EXPECT_EQ(split.err, std::string("quillstone-cli: ") + r.reason + " No track is written.\n");
            EXPECT_EQ(split.out, "");
            // Not even the out folder is created.
            EXPECT_FALSE(std::filesystem::exists(out));
        }
        // find with the same options still succeeds, printing a proposal on stdout and a note on
        // stderr.
        std::vector<std::string> find = {"find", file};
        find.insert(find.end(), r.options.begin(), r.options.end());
        const Outcome proposal = run(find);
        EXPECT_EQ(proposal.status, 0) << proposal.err;
        EXPECT_NE(proposal.out, "");
        EXPECT_TRUE(proposal.err.starts_with("quillstone-cli: ")) << proposal.err;
        std::vector<std::string> cue = {"cue", file, "--find"};
        cue.insert(cue.end(), r.options.begin(), r.options.end());
        // cue likewise does not refuse.
        EXPECT_EQ(run(cue).status, 0);
    }
    // What it can honour it writes, valleys and all.
    const Outcome three = run({"split", file, "--find", "--tracks", "3", "--out", out});
    // Three tracks fit the recording, so the split goes ahead and lists three.
    EXPECT_EQ(three.status, 0) << three.err;
    EXPECT_EQ(std::count(three.out.begin(), three.out.end(), '\n'), 3);
}

// The recording is replaced once the split has loaded it, before it finds or
// cuts anything: the split refuses, naming the file, and writes nothing,
// rather than cutting another recording's audio under the loaded one's name.
struct ChangeAfterLoad {
    // Names the test instance and is all PrintTo shows of the parameter.
    const char* name;
    // How test::changeSource puts the other audio in the file's place.
    test::SourceChange how;
    // Split options: --find, or a given break at 43 s, the same break second find proposes for the
    // first cut.
    std::vector<std::string> options;
};
// Lets gtest show each case by its name.
void PrintTo(const ChangeAfterLoad& c, std::ostream* os) { *os << c.name; }

// Built on the Find fixture, so file is the 128 s recording; the test runs once per
// ChangeAfterLoad.
class SplitOfAChangedFile : public Find, public testing::WithParamInterface<ChangeAfterLoad> {};

TEST_P(SplitOfAChangedFile, IsRefusedAndWritesNothing)
{
    // The same layout and length, other tones: the header walk alone cannot
    // tell the two apart.
    const std::vector<uint8_t> other = WavBuilder({1, 1, 8000, 16, false})
                                           .tone(40.0, 0.5, 1000.0)
                                           .silence(3.0)
                                           .tone(42.0, 0.5, 1000.0)
                                           .silence(3.0)
                                           .tone(40.0, 0.5, 1000.0)
                                           .bytes();
    // Equal sizes mean a size check cannot be what catches the change.
    ASSERT_EQ(other.size(), std::filesystem::file_size(file));
    const ChangeAfterLoad& c = GetParam();
    // The hook receives a path and swaps the other audio in at that path. It captures other and c
    // by reference, so it must be cleared while both still exist.
    recordingReadCalls().readThrough = [&](const std::string& path) { test::changeSource(path, other, c.how); };
    std::vector<std::string> args = {"split", file, "--out", dir.folder() + "out"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome r = run(args);
    // Cleared right after the run and before any check, so no later test reads through the hook.
    recordingReadCalls() = {};
    EXPECT_EQ(r.status, 1);
    // This refusal carries no "quillstone-cli: " prefix, unlike the other failures here.
    EXPECT_EQ(r.err, "The file " + file +
                         " has changed since it was loaded: it no longer holds the same audio. Open it again.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "Track000.wav"));
}

// Four cases: each of two ways of replacing the file, once with the break found and once with it
// given.
INSTANTIATE_TEST_SUITE_P(
    Ways, SplitOfAChangedFile,
    testing::Values(ChangeAfterLoad{"FoundMovedOver", test::SourceChange::MovedOver, {"--find"}},
                    ChangeAfterLoad{"FoundWrittenIntoTimeKept", test::SourceChange::WrittenIntoTimeKept, {"--find"}},
                    ChangeAfterLoad{"GivenMovedOver", test::SourceChange::MovedOver, {"--break", "43"}},
                    ChangeAfterLoad{"GivenWrittenIntoTimeKept", test::SourceChange::WrittenIntoTimeKept,
                                    {"--break", "43"}}),
    [](const testing::TestParamInfo<ChangeAfterLoad>& i) { return std::string(i.param.name); });

} // namespace
} // namespace qs
