// quillstone-cli play, in-process, through SDL's disk output (set by the
// test's environment): what it plays lands in a file and is compared with the
// source's samples.

#include "cli/Cli.h"
#include "tests/cli/CliRun.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::TempDir;
using test::WavBuilder;

constexpr int kFrameBytes = 4; // 16-bit stereo

using test::Outcome;

class PlayCli : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_DISKAUDIOFILE", played().c_str(), 1); }

    Outcome play(std::vector<std::string> args)
    {
        args.insert(args.begin(), "play");
        return test::run(args);
    }
    std::string played() const { return (dir / "played.raw").string(); }
    std::string write(const std::string& name, const WavBuilder& wav) const
    {
        const std::string path = (dir / name).string();
        wav.write(path);
        return path;
    }

    TempDir dir;
};

// Noise in which no frame is silent and no two frames repeat a pattern, so a
// range shifted by one frame, or cut one frame short, cannot pass for the right one.
WavBuilder noise(double seconds)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(1, 30000);
    std::vector<uint8_t> bytes;
    for (int64_t i = 0; i < static_cast<int64_t>(seconds * 44100) * 2; ++i) {
        const int value = (random() & 1) != 0 ? level(random) : -level(random);
        test::putLe16(bytes, static_cast<uint32_t>(value) & 0xFFFF);
    }
    return WavBuilder().raw(bytes);
}

bool allZero(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// The disk output plays silence until the play starts and after it ends: what
// lies between must be exactly expected, and nothing else may follow.
void expectHeardExactly(const std::vector<uint8_t>& out, const uint8_t* expected, size_t count)
{
    size_t lead = 0;
    while (lead + kFrameBytes <= out.size() && allZero(out, lead, lead + kFrameBytes))
        lead += kFrameBytes;
    ASSERT_GE(out.size(), lead + count);
    EXPECT_TRUE(std::equal(expected, expected + count, out.begin() + static_cast<long>(lead)))
        << "the samples played differ from the source range";
    EXPECT_TRUE(allZero(out, lead + count, out.size())) << "more than the range was played";
}

bool haveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

TEST_F(PlayCli, PlaysExactlyTheSourceRangeFromTheCutPoint)
{
    const WavBuilder source = noise(5.0);
    const std::string file = write("noise.wav", source);
    const struct {
        const char* name;
        std::vector<std::string> args;
        int64_t firstFrame, endFrame;
        const char* firstSecond; // the position lines lie within these two
        const char* lastSecond;
    } cases[] = {
        // Second 2 + 250 ms to the break at 4 moved by -120 ms: frames
        // 2.25 s * 44100 up to 4 s * 44100 - 120 ms * 44.1.
        {"to the break", {"--from", "2", "--offset", "2=250", "--break", "4", "--offset", "4=-120", "--to-break"}, 99225, 171108, "00:00:02", "00:00:04"},
        {"to the end", {"--from", "3", "--offset", "3=500"}, 154350, 220500, "00:00:03", "00:00:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), file);
        const Outcome r = play(args);
        ASSERT_EQ(r.status, 0) << r.err;

        const size_t first = static_cast<size_t>(c.firstFrame * kFrameBytes);
        const size_t count = static_cast<size_t>((c.endFrame - c.firstFrame) * kFrameBytes);
        expectHeardExactly(test::readFile(played()), source.audio().data() + first, count);

        // One line per tick, each the current position, from the start second on.
        std::istringstream lines(r.out);
        std::string line;
        std::string previous = c.firstSecond;
        int ticks = 0;
        while (std::getline(lines, line)) {
            EXPECT_GE(line, previous);
            EXPECT_LE(line, c.lastSecond);
            previous = line;
            ++ticks;
        }
        EXPECT_GE(ticks, 2);
    }
}

TEST_F(PlayCli, AShortRecordingPlaysToItsEndOnPlayToBreak)
{
    const std::string file = write("short.wav", WavBuilder().tone(0.4));
    const Outcome r = play({file, "--to-break"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GE(test::readFile(played()).size(), static_cast<size_t>(0.4 * 44100) * kFrameBytes);
}

TEST_F(PlayCli, AFailedCommandEndsWithItsBoxOnStderr)
{
    // 1.5 s, no break: "Play to break" ends at -1 ms, which the device refuses.
    const std::string file = write("a.wav", WavBuilder().tone(1.5));
    const Outcome r = play({file, "--to-break"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error to play: The position lies outside the recording.\n");
    EXPECT_EQ(r.out, "");
    // The device was closed on the way out: a new play opens it again.
    EXPECT_EQ(play({file}).status, 0);

    const Outcome missing = play({(dir / "missing.wav").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(missing.err.empty());
}

TEST_F(PlayCli, UsageErrors)
{
    const std::string file = write("b.wav", WavBuilder().tone(3.0)); // lists seconds 0 to 2
    const std::vector<std::vector<std::string>> cases = {
        {},
        {file, "--from"},
        {file, "--from", "x"},
        {file, "--from", "3"},
        {file, "--offset", "5=10"},
        {file, "--offset", "1=501"},
        {file, "--offset", "1"},
        {file, "--break", "0"},
        {file, "--break", "7"},
        {file, "--loud"},
        {file, file},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome r = play(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("quillstone-cli: ", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// A low rate must not stretch the end of a playback: the position is printed
// once a tick (500 ms), so a 2 s recording that ends on time prints at most
// four positions and the closing one.
TEST_F(PlayCli, EndsWithinATickOfTheAudiosEndAtAnyRate)
{
    for (const int rate : {256, 8000}) {
        SCOPED_TRACE(rate);
        const std::string path = write("low.wav", WavBuilder({1, 1, rate, 16, false}).tone(2.0, 0.5, 50.0));
        const Outcome r = play({path});
        EXPECT_EQ(r.status, 0) << r.err;
        const auto lines = std::count(r.out.begin(), r.out.end(), '\n');
        EXPECT_GE(lines, 3) << r.out;
        EXPECT_LE(lines, 6) << r.out;
    }
}

// A RIFF file over 4 GiB whose data size field kept only its low 32 bits
// plays to its real end, not to the end the field declares (a sparse file: a
// header, a hole, 3 s of noise at the end).
TEST_F(PlayCli, AWrappedRiffPlaysPastItsDeclaredSize)
{
    constexpr int64_t kSecond = 44100 * kFrameBytes;
    constexpr int64_t audioBytes = (int64_t{1} << 32) + 4 * kSecond;
    const std::vector<uint8_t> tail = noise(3.0).audio();
    // The size field keeps the low 32 bits of the audio's length.
    const std::vector<uint8_t> header = WavBuilder().declaredDataSize(static_cast<uint32_t>(audioBytes)).bytes();
    ASSERT_EQ(header.size(), 44u);
    const std::string path = (dir / "wrapped.wav").string();
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 44 + audioBytes), 0);
        ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), 44);
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), 44 + audioBytes - static_cast<int64_t>(tail.size())),
                  static_cast<ssize_t>(tail.size()));
        ::close(fd);
    }
    const int64_t from = audioBytes / kSecond - 2; // the last listed second but one
    const Outcome r = play({path, "--from", std::to_string(from)});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto count = static_cast<size_t>(audioBytes - from * kSecond);
    ASSERT_LE(count, tail.size());
    expectHeardExactly(test::readFile(played()), tail.data() + tail.size() - count, count);
}

// A recording sox wrote as Wave64 opens, plays its exact range and splits
// into tracks holding the very samples.
TEST_F(PlayCli, AWave64FromSoxPlaysAndSplits)
{
    if (!haveSox())
        GTEST_SKIP() << "sox is not installed";
    const WavBuilder source = noise(3.0);
    const std::string wav = write("noise.wav", source);
    const std::string w64 = (dir / "noise.w64").string();
    ASSERT_EQ(std::system(("sox '" + wav + "' '" + w64 + "'").c_str()), 0);

    const Outcome r = play({w64, "--from", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t first = 44100 * kFrameBytes;
    expectHeardExactly(test::readFile(played()), source.audio().data() + first, source.audio().size() - first);

    std::ostringstream out, err;
    ASSERT_EQ(cli::runCli({"split", w64, "--break", "2", "--out", dir.folder()}, out, err), 0) << err.str();
    const std::vector<uint8_t> track = test::readFile(dir / "Track010.wav");
    ASSERT_EQ(track.size(), 58 + 44100u * kFrameBytes);
    EXPECT_TRUE(std::equal(track.begin() + 58, track.end(), source.audio().begin() + 2 * first));
}

} // namespace
} // namespace qs
