// The playback device on its own, with SDL's dummy output (set by the test's
// environment): the size of its output buffer, and that a play ends when its
// audio does, also at rates where a buffer is long.

#include "platform/WaveOutput.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>

namespace qs::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;
using test::TempDir;
using test::WavBuilder;

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

double bufferMs(int rate) { return outputBufferFrames(rate) * 1000.0 / rate; }

TEST(OutputBufferFrames, APowerOfTwoOf25To50MsWhereTheFloorAllows)
{
    // Common rates, the edges of the 64-frame floor and rates no card offers.
    const int rates[] = {1, 7, 256, 1000, 1279, 1280, 1281, 2559, 2560, 8000, 11025, 12345,
                         22050, 44099, 44100, 48000, 88200, 96000, 176400, 192000, 384000, 768000};
    for (int rate : rates) {
        SCOPED_TRACE(testing::Message() << rate << " Hz: " << outputBufferFrames(rate) << " frames");
        const int frames = outputBufferFrames(rate);
        EXPECT_TRUE(isPowerOfTwo(frames));
        EXPECT_GE(frames, 64);
        if (64 * 20 <= rate) { // 64 frames last 50 ms or less
            EXPECT_GE(bufferMs(rate), 25.0);
            EXPECT_LE(bufferMs(rate), 50.0);
        } else {
            EXPECT_EQ(frames, 64);
        }
    }
}

TEST(OutputBufferFrames, NeverShrinksAsTheRateRisesAndAlwaysFitsSdl)
{
    int previous = outputBufferFrames(1);
    for (int rate = 2; rate <= 800000; ++rate) {
        const int frames = outputBufferFrames(rate);
        ASSERT_GE(frames, previous) << rate << " Hz";
        previous = frames;
    }
    // SDL counts a buffer's frames in 16 bits.
    for (int rate : {1'000'000, 10'000'000, INT_MAX}) {
        SCOPED_TRACE(rate);
        EXPECT_TRUE(isPowerOfTwo(outputBufferFrames(rate)));
        EXPECT_LE(outputBufferFrames(rate), 65535);
    }
    EXPECT_EQ(outputBufferFrames(0), 64);
}

// What the window sees of one play: when the output took the first frames and
// when playing() turned false, both measured from play().
struct PlayTimes {
    Ms firstTaken{-1};
    Ms ended{-1}; // stays -1 if still playing at the limit
};

PlayTimes playWhole(WaveOutput& out, std::chrono::milliseconds limit)
{
    // As in the window, the play comes a while after the open, when SDL's
    // audio thread is already waiting out its first (silent) buffer: a play
    // right after the open would hide how long that buffer is.
    std::this_thread::sleep_for(100ms);
    PlayTimes t;
    const auto start = Clock::now();
    out.play(0, out.frames());
    while (Clock::now() - start < limit) {
        const bool playing = out.playing();
        if (t.firstTaken.count() < 0 && out.positionFrame() > 0)
            t.firstTaken = Clock::now() - start;
        if (!playing) {
            t.ended = Clock::now() - start;
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    return t;
}

std::unique_ptr<WaveOutput> openMono16(const TempDir& dir, int rate, int64_t frames)
{
    const auto path = dir / ("r" + std::to_string(rate) + ".wav");
    WavBuilder({1, 1, rate, 16, false}).constant(frames, 8000).write(path);
    std::unique_ptr<WaveOutput> out;
    EXPECT_EQ(WaveOutput::open(path.string(), out), WaveOutput::OpenResult::Ok);
    return out;
}

TEST(WaveOutputPlay, TwoSecondsEndWithinATickOfTheAudiosEnd)
{
    // The window polls the mode every 500 ms. A buffer is 250 ms at 256 Hz
    // (the 64-frame floor) and 32 ms at 8 kHz; with one fixed frame count the
    // 256 Hz play ran on for seconds.
    TempDir dir;
    for (int rate : {256, 8000}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        auto out = openMono16(dir, rate, 2 * static_cast<int64_t>(rate));
        ASSERT_TRUE(out);
        const PlayTimes t = playWhole(*out, 10s);
        ASSERT_GE(t.ended.count(), 0) << "still playing after 10 s";
        EXPECT_GE(t.ended.count(), 1950.0); // not before the audio is over
        EXPECT_LT(t.ended.count(), 3500.0); // 2 s, one tick, and slack for a loaded machine
        EXPECT_EQ(out->positionFrame(), out->frames());
        EXPECT_FALSE(out->playing());
    }
}

TEST(WaveOutputPlay, AShortPlayInALongBufferEndsWithItsAudio)
{
    // At 64 Hz a buffer is a whole second; the recording is 8 frames, 125 ms.
    // The play must end 125 ms after the output took it, not when the output
    // comes back for more a second later.
    TempDir dir;
    auto out = openMono16(dir, 64, 8);
    ASSERT_TRUE(out);
    const PlayTimes t = playWhole(*out, 5s);
    ASSERT_GE(t.firstTaken.count(), 0);
    ASSERT_GE(t.ended.count(), 0) << "still playing after 5 s";
    EXPECT_GE(t.ended.count(), 120.0); // not before the audio is over
    // Within one tick of the audio's end, counted from when the output took it.
    EXPECT_LT(t.ended.count() - t.firstTaken.count(), 125.0 + 500.0);
}

TEST(WaveOutputPlay, AnEmptyRangeIsOverAtOnce)
{
    TempDir dir;
    auto out = openMono16(dir, 8000, 800);
    ASSERT_TRUE(out);
    out->play(400, 400);
    EXPECT_FALSE(out->playing());
    EXPECT_EQ(out->positionFrame(), 400);
}

// Every container the load takes plays: RIFF, RF64 and Wave64 as libsndfile
// reads them, BW64 (which it does not know) as the RF64 it is under another
// name. Mono 16-bit 8 kHz, 800 frames.
TEST(WaveOutputOpen, PlaysEveryContainerTheLoadTakes)
{
    const std::vector<uint8_t> audio = WavBuilder({1, 1, 8000, 16, false}).constant(800, 8000).audio();
    const auto le16 = [](std::vector<uint8_t>& v, uint32_t x) { test::putLe16(v, x); };
    const auto le32 = [](std::vector<uint8_t>& v, uint32_t x) { test::putLe32(v, x); };
    const auto le64 = [](std::vector<uint8_t>& v, uint64_t x) {
        test::putLe32(v, static_cast<uint32_t>(x));
        test::putLe32(v, static_cast<uint32_t>(x >> 32));
    };
    const auto text = [](std::vector<uint8_t>& v, const char* four) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<uint8_t>(four[i]));
    };
    const auto fmtValues = [&](std::vector<uint8_t>& v) {
        le16(v, 1);     // PCM
        le16(v, 1);     // mono
        le32(v, 8000);  // rate
        le32(v, 16000); // bytes a second
        le16(v, 2);     // blockAlign
        le16(v, 16);    // bits
    };
    const auto rf64 = [&](const char* form) {
        std::vector<uint8_t> v;
        text(v, form);
        le32(v, 0xFFFFFFFF); // the size is in the ds64
        text(v, "WAVE");
        text(v, "ds64");
        le32(v, 28);
        le64(v, 80 + audio.size() - 8); // riffSize
        le64(v, audio.size());          // dataSize
        le64(v, 800);                   // sampleCount
        le32(v, 0);                     // no table
        text(v, "fmt ");
        le32(v, 16);
        fmtValues(v);
        text(v, "data");
        le32(v, 0xFFFFFFFF);
        v.insert(v.end(), audio.begin(), audio.end());
        return v;
    };
    const auto w64 = [&] {
        const uint8_t tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
        std::vector<uint8_t> v = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0, 0};
        le64(v, 104 + audio.size()); // the whole file
        text(v, "wave");
        v.insert(v.end(), tail, tail + 12);
        text(v, "fmt ");
        v.insert(v.end(), tail, tail + 12);
        le64(v, 24 + 16); // sizes count the 24-byte chunk head
        fmtValues(v);
        text(v, "data");
        v.insert(v.end(), tail, tail + 12);
        le64(v, 24 + audio.size());
        v.insert(v.end(), audio.begin(), audio.end());
        return v;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"riff.wav", WavBuilder({1, 1, 8000, 16, false}).constant(800, 8000).bytes()},
        {"rf64.wav", rf64("RF64")},
        {"bw64.wav", rf64("BW64")},
        {"wave64.w64", w64()},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(dir / c.name, c.bytes);
        std::unique_ptr<WaveOutput> out;
        ASSERT_EQ(WaveOutput::open((dir / c.name).string(), out), WaveOutput::OpenResult::Ok);
        EXPECT_EQ(out->frames(), 800);
        EXPECT_EQ(out->sampleRate(), 8000);
        const PlayTimes t = playWhole(*out, 5s);
        ASSERT_GE(t.ended.count(), 0) << "still playing after 5 s";
        EXPECT_EQ(out->positionFrame(), 800);
    }
}

} // namespace
} // namespace qs::platform
