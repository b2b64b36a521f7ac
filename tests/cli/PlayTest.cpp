// quillstone-cli play, in-process, through SDL's disk output (set by the
// test's environment): what it plays lands in a file and is compared with the
// source's samples.

#include "cli/Cli.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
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

struct Outcome {
    int status;
    std::string out, err;
};

class PlayCli : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_DISKAUDIOFILE", played().c_str(), 1); }

    Outcome play(std::vector<std::string> args)
    {
        args.insert(args.begin(), "play");
        std::ostringstream out, err;
        const int status = cli::runCli(args, out, err);
        return {status, out.str(), err.str()};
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

        const std::vector<uint8_t> out = test::readFile(played());
        // The output plays silence until the play starts and after it ends.
        size_t lead = 0;
        while (lead + kFrameBytes <= out.size() && allZero(out, lead, lead + kFrameBytes))
            lead += kFrameBytes;
        const size_t first = static_cast<size_t>(c.firstFrame * kFrameBytes);
        const size_t count = static_cast<size_t>((c.endFrame - c.firstFrame) * kFrameBytes);
        ASSERT_GE(out.size(), lead + count);
        const std::vector<uint8_t> heard(out.begin() + static_cast<long>(lead), out.begin() + static_cast<long>(lead + count));
        const std::vector<uint8_t> expected(source.audio().begin() + static_cast<long>(first),
                                            source.audio().begin() + static_cast<long>(first + count));
        EXPECT_TRUE(heard == expected) << "the samples played differ from the source range";
        EXPECT_TRUE(allZero(out, lead + count, out.size())) << "more than the range was played";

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

} // namespace
} // namespace qs
