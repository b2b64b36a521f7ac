// quillstone-cli info and scan: their output is a contract other checks read.

#include "cli/Cli.h"
#include "core/text/MessageTexts.h"
#include "core/text/TimeTexts.h"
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

using test::ExtraChunk;
using test::TempDir;
using test::WavBuilder;
using test::WavFormat;

// The status and both streams of one in-process run.
struct CliRun {
    int status;
    std::string out, err;
};

// Runs the command through cli::runCli with string streams in place of stdout and stderr, so no
// process is started.
CliRun cli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = cli::runCli(args, out, err);
    return {status, out.str(), err.str()};
}

// One test recording: its name serves as both test name and file name, and its format goes to
// WavBuilder.
struct Recording {
    const char* name;
    WavFormat format;
    // Puts a LIST chunk between fmt and data, which the reader must step over.
    bool listBeforeData = false;
    uint32_t extraDeclared = 0; // declared beyond what the file holds
};

// Two seconds of tone, two of silence, one and a half of tone. The gap opens
// 10 ms early: a window probe timed at exactly 2.0 s may land on the frame
// before it, and 50 quiet probes of 100 count as sound.
WavBuilder gapped(const Recording& r)
{
    WavBuilder wav(r.format);
    // 1.99 + 2.01 + 1.5 = 5.5 s, listed as seconds 0 to 5. Seconds 2 and 3 lie wholly inside the
    // silence from 1.99 s to 4.0 s, hence the marks "..XX..".
    wav.tone(1.99).silence(2.01).tone(1.5);
    if (r.listBeforeData) {
        std::vector<uint8_t> info = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5, 0, 0, 0, 'q', 's', '1', '0', 0};
        wav.chunkBeforeData(ExtraChunk{"LIST", info}); // 17 bytes: odd, padded
    }
    // Declares more data than is written, so the file reads as cut short. TruncatedData's 96000
    // bytes are 3 s at 8000 Hz stereo 16-bit, which takes 32000 bytes a second.
    if (r.extraDeclared != 0)
        wav.declaredDataSize(static_cast<uint32_t>(wav.audio().size()) + r.extraDeclared);
    return wav;
}

// The exact text info prints for r. Its data size is the declared one, which for TruncatedData
// runs past the audio present.
std::string expectedInfo(const Recording& r, const std::string& fileName)
{
    const WavFormat& f = r.format;
    // Bytes per frame: stereo 24-bit gives 2 × 24 / 8 = 6, so at 8000 Hz the line shows 48000
    // bytes a second.
    const int align = f.channels * f.bits / 8;
    const auto declared = static_cast<uint64_t>(gapped(r).audio().size()) + r.extraDeclared;
    // Extensible files report tag 65534 whatever their formatTag.
    return "File name= " + fileName + "\nWave Data Type= " + std::to_string(f.extensible ? 65534 : f.formatTag) +
           "\nChannel= " + std::to_string(f.channels) + "\nSampling Frequency= " + std::to_string(f.rate) +
           " Hz\nByte/Sec X Ch X Freq.= " + std::to_string(f.rate * align) +
           "\nByte/Sample= " + std::to_string(align) + "\nBit/Sample= " + std::to_string(f.bits) +
           "\nData Size= " + std::to_string(declared) + "\n";
}

// Position, S, Offset, B of each listed second; silent seconds per 'X' in marks.
std::string expectedScan(const std::string& marks)
{
    std::string text;
    for (size_t i = 0; i < marks.size(); ++i)
        text += timeText(static_cast<int32_t>(i)) + "\t" + (marks[i] == 'X' ? "X" : "") + "\t0\t\n";
    return text;
}

// Integer and float samples from 8 to 64 bits, plain and extensible, plus a chunk before data and
// a data size past the end. Every one must list the same silent seconds.
const Recording kRecordings[] = {
    {"Stereo16Cd", {1, 2, 44100, 16, false}},
    {"Mono16", {1, 1, 8000, 16, false}},
    {"Mono8", {1, 1, 8000, 8, false}},
    {"Stereo24", {1, 2, 8000, 24, false}},
    {"Float32", {3, 2, 8000, 32, false}},
    {"ExtensiblePcm24", {1, 2, 8000, 24, true}},
    {"ExtensibleFloat64", {3, 1, 8000, 64, true}},
    {"ListBeforeData", {1, 2, 8000, 16, false}, true},
    {"TruncatedData", {1, 2, 8000, 16, false}, false, 96000},
};

void PrintTo(const Recording& r, std::ostream* os) { *os << r.name; }

class InfoScan : public testing::TestWithParam<Recording> {};

TEST_P(InfoScan, PrintsDetailsAndSeconds)
{
    const Recording& r = GetParam();
    TempDir dir;
    const std::string name = std::string(r.name) + ".wav";
    gapped(r).write(dir / name);
    const std::string path = (dir / name).string();

    const CliRun info = cli({"info", path});
    EXPECT_EQ(info.status, cli::kExitOk) << info.err;
    EXPECT_EQ(info.out, expectedInfo(r, name));
    EXPECT_EQ(info.err, "");

    const CliRun scan = cli({"scan", path});
    EXPECT_EQ(scan.status, cli::kExitOk) << scan.err;
    EXPECT_EQ(scan.out, expectedScan("..XX.."));
    EXPECT_EQ(scan.err, "");

    // At zero level 0 no second counts as silent, not even the digital silence.
    const CliRun level0 = cli({"scan", path, "--zero-level", "0"});
    EXPECT_EQ(level0.out, expectedScan("......"));
}

INSTANTIATE_TEST_SUITE_P(Recordings, InfoScan, testing::ValuesIn(kRecordings),
                         [](const testing::TestParamInfo<Recording>& info) { return std::string(info.param.name); });

struct Refused {
    const char* name;
    std::vector<uint8_t> bytes; // empty: no file at all
    // Expected as the only line on stderr.
    std::string message;
};

// A minimal RIFF with one fmt and one data chunk. riff and form set the outer ids, while fmtSize
// and tag set the fields under test.
std::vector<uint8_t> withFmt(const char* riff, const char* form, uint32_t fmtSize, uint32_t tag)
{
    std::vector<uint8_t> b(riff, riff + 4);
    test::putLe32(b, 0);
    b.insert(b.end(), form, form + 4);
    b.insert(b.end(), {'f', 'm', 't', ' '});
    test::putLe32(b, fmtSize);
    test::putLe16(b, tag);      // formatTag
    test::putLe16(b, 2);        // channels
    test::putLe32(b, 44100);    // samplesPerSec
    test::putLe32(b, 176400);   // avgBytesPerSec
    // A 12-byte fmt gets only its first four fields, 2 + 2 + 4 + 4 = 12, so the chunk holds just
    // what it declares and data follows at once.
    if (fmtSize >= 16) {
        test::putLe16(b, 4);    // blockAlign
        test::putLe16(b, 16);   // bitsPerSample
    }
    // Four zero bytes: one frame at the block align of 4.
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    test::putLe32(b, 4);
    b.insert(b.end(), 4, 0);
    return b;
}

// An RF64 file whose ds64 is fine but whose table lacks the size of a chunk
// that leaves it to the table (0xFFFFFFFF).
std::vector<uint8_t> rf64WithoutTableEntry()
{
    std::vector<uint8_t> b{'R', 'F', '6', '4'};
    test::putLe32(b, 0xFFFFFFFF);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'd', 's', '6', '4'});
    // 28 = three 64-bit sizes (24 bytes) plus the 4-byte table count.
    test::putLe32(b, 28);
    b.insert(b.end(), 24, 0); // riffSize, dataSize, sampleCount
    test::putLe32(b, 0);      // no table entries
    // A chunk whose 32-bit size defers to the table, which has no entry for it.
    b.insert(b.end(), {'J', 'U', 'N', 'K'});
    test::putLe32(b, 0xFFFFFFFF);
    std::vector<uint8_t> rest = withFmt("RIFF", "WAVE", 16, 1);
    // Skips withFmt's first 12 bytes, its RIFF id, size and form, since this header already has
    // its own.
    b.insert(b.end(), rest.begin() + 12, rest.end());
    return b;
}

// info and scan must each refuse every file here with exactly the message shown. The ds64 messages
// name the file's own outer id.
const Refused kRefused[] = {
    {"Rf64WithoutDs64", withFmt("RF64", "WAVE", 16, 1), msg::ds64Damaged("RF64")},
    {"Bw64WithoutDs64", withFmt("BW64", "WAVE", 16, 1), msg::ds64Damaged("BW64")},
    {"Rf64WithoutTableEntry", rf64WithoutTableEntry(), msg::ds64Damaged("RF64")},
    {"NotRiff", withFmt("RIFX", "WAVE", 16, 1), msg::kNotWav},
    {"NotWave", withFmt("RIFF", "AVI ", 16, 1), msg::kNotWav},
    {"FmtTooShort", withFmt("RIFF", "WAVE", 12, 1), msg::kNotWav},
    {"Compressed", withFmt("RIFF", "WAVE", 16, 85), msg::kFormatRefused},
    {"NoSuchFile", {}, msg::kCannotOpen},
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class Refusals : public testing::TestWithParam<Refused> {};

TEST_P(Refusals, ExitOneWithTheMessageAsTheOnlyLine)
{
    TempDir dir;
    const std::string path = (dir / "in.wav").string();
    // Empty bytes write no file, so the path is missing.
    if (!GetParam().bytes.empty())
        test::writeFile(path, GetParam().bytes);
    for (const char* command : {"info", "scan"}) {
        const CliRun run = cli({command, path});
        EXPECT_EQ(run.status, cli::kExitFailed) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(run.err, GetParam().message + "\n") << command;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Refusals, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// A RIFF file over 4 GiB whose 32-bit data size wrapped: info prints the size
// the load reads (all of it, as scan and split do), not the wrapped field.
TEST(CliInfo, DataSizeIsWhatTheLoadReads)
{
    TempDir dir;
    const std::string path = (dir / "big.wav").string();
    constexpr int64_t k5GiB = int64_t{5} << 30;
    std::vector<uint8_t> head = withFmt("RIFF", "WAVE", 16, 1);
    // withFmt ends with data's id, size and 4 bytes, 12 in all; they give way to a data header
    // claiming 5 GiB.
    head.resize(head.size() - 12); // less the data chunk: its id, size and bytes
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    test::putLe32(head, static_cast<uint32_t>(k5GiB)); // the low 32 bits: 1 GiB
    test::writeFile(path, head);
    // The file grows by 5 GiB after the header, so the data holds 5 × 2^30 = 5368709120 bytes
    // while its field keeps only the low 32 bits.
    std::filesystem::resize_file(path, head.size() + k5GiB); // sparse
    const CliRun run = cli({"info", path});
    ASSERT_EQ(run.status, cli::kExitOk) << run.err;
    EXPECT_NE(run.out.find("\nData Size= 5368709120\n"), std::string::npos) << run.out;
}

TEST(CliUsage, BadArgumentsExitTwoWithUsage)
{
    TempDir dir;
    const std::string f = (dir / "a.wav").string();
    WavBuilder(WavFormat{1, 1, 8000, 8, false}).tone(1.0).write(f);
    // Cases: a missing command or file, an unknown command or option, an extra file, and
    // --zero-level given to info. Also a missing value, and levels outside 0 to 2000 or not whole
    // numbers.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", f},
        {"info"},
        {"info", f, f},
        {"info", "--zero-level", "10", f},
        {"scan"},
        {"scan", f, "--frob"},
        {"scan", f, "--zero-level"},
        {"scan", f, "--zero-level", "2001"},
        {"scan", f, "--zero-level", "-1"},
        {"scan", f, "--zero-level", "12x"},
        {"scan", f, "--zero-level", ""},
        {"scan", f, f},
    };
    for (const auto& args : cases) {
        // Bracketed so an empty argument still shows, as "[]".
        std::string shown;
        for (const auto& a : args)
            shown += "[" + a + "] ";
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, cli::kExitUsage) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << shown << run.err;
    }
    // Both ends of the range are whole-number levels, not usage errors.
    EXPECT_EQ(cli({"scan", f, "--zero-level", "2000"}).status, cli::kExitOk);
    // --zero-level may also stand before the file.
    EXPECT_EQ(cli({"scan", "--zero-level", "0", f}).status, cli::kExitOk);
}

// The installed program, byte for byte: what a shell script reading it sees.
TEST(CliBinary, ExactBytesAndStatus)
{
    TempDir dir;
    const Recording r{"Mono16", {1, 1, 8000, 16, false}};
    gapped(r).write(dir / "take.wav");
    // Five bytes of text, to be refused as not a WAV.
    test::writeFile(dir / "text.wav", {'n', 'o', 'p', 'e', '\n'});

    const struct {
        std::string args;
        int status;
        std::string out, err;
    } runs[] = {
        {"info '" + (dir / "take.wav").string() + "'", 0, expectedInfo(r, "take.wav"), ""},
        {"scan '" + (dir / "take.wav").string() + "' --zero-level 200", 0, expectedScan("..XX.."), ""},
        {"scan '" + (dir / "text.wav").string() + "'", 1, "", std::string(msg::kNotWav) + "\n"},
    };
    for (const auto& run : runs) {
        // The binary's path comes from QS_CLI_BINARY. Its stdout and stderr go to files that are
        // read back byte for byte.
        const std::string command = std::string("'") + QS_CLI_BINARY + "' " + run.args + " >'" +
                                    (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        const int wait = std::system(command.c_str());
        // Checked first, since WEXITSTATUS has meaning only after a normal exit.
        ASSERT_TRUE(WIFEXITED(wait)) << command;
        EXPECT_EQ(WEXITSTATUS(wait), run.status) << command;
        const auto out = test::readFile(dir / "out");
        const auto err = test::readFile(dir / "err");
        EXPECT_EQ(std::string(out.begin(), out.end()), run.out) << command;
        EXPECT_EQ(std::string(err.begin(), err.end()), run.err) << command;
    }
}

} // namespace
} // namespace qs
