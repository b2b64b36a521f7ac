// The per-second silence pass: the probe rule of every layout, the window
// majority, the listed seconds, and the audio's end.

#include "core/document/Silence.h"
#include "core/text/TimeTexts.h"
#include "core/wave/ByteStream.h"
#include "core/wave/WaveHeader.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qs {
namespace {

using test::Desk;
using test::TempDir;
using test::WavBuilder;
using test::WavFormat;
using test::pcmFormat;
using test::writeWav;

WavFormat floatFormat(int channels, int rate, int bits) { return {3, channels, rate, bits, false}; }
WavFormat extensible(WavFormat f)
{
    f.extensible = true;
    return f;
}

// The header fields exactly as the walk leaves them for a generated file.
WaveInfo infoOf(const WavFormat& format)
{
    MemoryByteStream stream(WavBuilder(format).bytes());
    auto doc = makeDocument();
    EXPECT_EQ(readWaveHeader(stream, doc->waveInfo, doc->dataStart), 1);
    return doc->waveInfo;
}

std::vector<uint8_t> pcm(int bits, std::initializer_list<int64_t> samples)
{
    std::vector<uint8_t> out;
    for (int64_t v : samples)
        for (int i = 0; i < bits / 8; ++i)
            out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return out;
}

std::vector<uint8_t> f32(std::initializer_list<float> samples)
{
    std::vector<uint8_t> out;
    for (float x : samples) {
        uint32_t u;
        std::memcpy(&u, &x, 4);
        test::putLe32(out, u);
    }
    return out;
}

std::vector<uint8_t> f64(std::initializer_list<double> samples)
{
    std::vector<uint8_t> out;
    for (double x : samples) {
        uint64_t u;
        std::memcpy(&u, &x, 8);
        test::putLe32(out, static_cast<uint32_t>(u));
        test::putLe32(out, static_cast<uint32_t>(u >> 32));
    }
    return out;
}

struct FrameCase {
    const char* name;
    WavFormat format;
    std::vector<uint8_t> frame;
    int32_t zeroLevel;
    bool sound;
};

// 200 on the 16-bit scale, exactly, as a float sample.
constexpr double kLevel200 = 200.0 / 32768.0;

std::vector<FrameCase> frameCases()
{
    const WavFormat u8m = pcmFormat(1, 8000, 8), u8s = pcmFormat(2, 8000, 8);
    const WavFormat s16m = pcmFormat(1, 8000, 16), s16s = pcmFormat(2, 8000, 16), s16q = pcmFormat(4, 8000, 16);
    const WavFormat s24m = pcmFormat(1, 8000, 24), s24s = pcmFormat(2, 8000, 24), s32m = pcmFormat(1, 8000, 32);
    const WavFormat fm = floatFormat(1, 8000, 32), fs = floatFormat(2, 8000, 32), dm = floatFormat(1, 8000, 64);
    return {
        // 8-bit samples are centred on 128 and scaled by 256.
        {"U8Centre", u8m, {128}, 200, false},
        {"U8OneStepUp", u8m, {129}, 200, true},
        {"U8OneStepDown", u8m, {127}, 200, true},
        {"U8StepAtItsLevel", u8m, {129}, 256, true},
        {"U8StepBelowLevel", u8m, {129}, 257, false},
        {"U8StepDownBelowLevel", u8m, {127}, 257, false},
        {"U8Bottom", u8m, {0}, 2000, true},
        {"U8Top", u8m, {255}, 2000, true},
        {"U8StereoRightLoud", u8s, {128, 129}, 200, true},
        {"U8StereoBothCentre", u8s, {128, 128}, 200, false},
        // 16-bit samples as read.
        {"S16BelowLevel", s16m, pcm(16, {199}), 200, false},
        {"S16AtLevel", s16m, pcm(16, {200}), 200, true},
        {"S16NegativeAtLevel", s16m, pcm(16, {-200}), 200, true},
        {"S16NegativeBelowLevel", s16m, pcm(16, {-199}), 200, false},
        {"S16MostNegativeAlwaysSound", s16m, pcm(16, {-32768}), 2000, true},
        {"S16LevelZeroZeroSample", s16m, pcm(16, {0}), 0, true},
        {"S16StereoRightLoud", s16s, pcm(16, {0, 200}), 200, true},
        {"S16StereoLeftLoud", s16s, pcm(16, {-200, 0}), 200, true},
        {"S16StereoBothQuiet", s16s, pcm(16, {199, -199}), 200, false},
        // Any channel, not only the first two.
        {"S16FourthChannelLoud", s16q, pcm(16, {0, 0, 0, 200}), 200, true},
        {"S16FourChannelsQuiet", s16q, pcm(16, {199, -199, 0, 199}), 200, false},
        // Wider integers compare with zeroLevel x 2^(n-16) exactly: a shift
        // down to 16 bits would round -51199 to -200 and call it sound.
        {"S24BelowLevel", s24m, pcm(24, {51199}), 200, false},
        {"S24AtLevel", s24m, pcm(24, {51200}), 200, true},
        {"S24NegativeAtLevel", s24m, pcm(24, {-51200}), 200, true},
        {"S24NegativeBelowLevel", s24m, pcm(24, {-51199}), 200, false},
        {"S24MostNegative", s24m, pcm(24, {-8388608}), 2000, true},
        {"S24StereoRightLoud", s24s, pcm(24, {0, 51200}), 200, true},
        {"S32BelowLevel", s32m, pcm(32, {13107199}), 200, false},
        {"S32AtLevel", s32m, pcm(32, {13107200}), 200, true},
        {"S32NegativeBelowLevel", s32m, pcm(32, {-13107199}), 200, false},
        {"S32MostNegative", s32m, pcm(32, {INT32_MIN}), 2000, true},
        {"S32LevelZeroZeroSample", s32m, pcm(32, {0}), 0, true},
        // Float samples are scaled by 32768.
        {"F32AtLevel", fm, f32({static_cast<float>(kLevel200)}), 200, true},
        {"F32JustBelowLevel", fm, f32({std::nextafter(static_cast<float>(kLevel200), 0.0f)}), 200, false},
        {"F32NegativeAtLevel", fm, f32({-static_cast<float>(kLevel200)}), 200, true},
        {"F32FullScale", fm, f32({-1.0f}), 2000, true},
        {"F32LevelZeroZeroSample", fm, f32({0.0f}), 0, true},
        {"F32StereoRightLoud", fs, f32({0.0f, static_cast<float>(kLevel200)}), 200, true},
        {"F64AtLevel", dm, f64({kLevel200}), 200, true},
        {"F64JustBelowLevel", dm, f64({std::nextafter(kLevel200, 0.0)}), 200, false},
        {"F64NegativeAtLevel", dm, f64({-kLevel200}), 200, true},
        {"ExtensibleS24BelowLevel", extensible(s24m), pcm(24, {-51199}), 200, false},
        {"ExtensibleF32AtLevel", extensible(fm), f32({static_cast<float>(kLevel200)}), 200, true},
    };
}

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameRule : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameRule, SoundWhenAnyChannelReachesTheLevel)
{
    const FrameCase& c = GetParam();
    const WaveInfo info = infoOf(c.format);
    ASSERT_EQ(static_cast<size_t>(info.blockAlign), c.frame.size());
    EXPECT_EQ(frameIsSound(info, c.frame.data(), c.zeroLevel), c.sound);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FrameRule, testing::ValuesIn(frameCases()),
                         [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// --- The pass over a file ---------------------------------------------------

// 10 kHz mono, built millisecond by millisecond: block b holds frames
// 10b-5 .. 10b+4, so a probe near b ms lands inside it whichever way its
// time rounds, and each probe of a window can be made loud or quiet alone.
constexpr int kPatternRate = 10000;

WavBuilder msPattern(int seconds, const std::function<bool(int ms)>& loud)
{
    WavBuilder wav(pcmFormat(1, kPatternRate, 16));
    const int64_t frames = int64_t{seconds} * kPatternRate;
    int64_t f = 0;
    while (f < frames) {
        const int block = static_cast<int>((f + 5) / 10);
        const int64_t end = std::min<int64_t>(frames, int64_t{block} * 10 + 5);
        wav.constant(end - f, loud(block) ? 1000 : 0);
        f = end;
    }
    return wav;
}

TEST(SilencePass, FirstFrameThenWindowMajority)
{
    // Per second, which millisecond offsets m from its start are quiet; the
    // rest of the window (m = -50..51) and everything else is loud.
    const std::function<bool(int)> quiet[] = {
        /* 0 */ [](int m) { return m == 0; },               // judged by its first frame alone
        /* 1 */ [](int m) { return m >= -49 && m <= 0; },   // 50 quiet probes of 100/101: sound
        /* 2 */ [](int m) { return m >= -49 && m <= 1; },   // 51 quiet: silent
        /* 3 */ [](int m) { return m != 0; },               // loud first frame decides alone
        /* 4 */ [](int m) { return m == 0; },               // quiet first frame, loud window
        /* 5 */ [](int) { return true; },                   // quiet throughout
        /* 6 */ [](int) { return false; },
    };
    const int seconds = static_cast<int>(std::size(quiet));
    TempDir dir;
    const std::string path = writeWav(dir, "pattern.wav", msPattern(seconds, [&](int ms) {
        const int t = (ms + 500) / 1000;
        const int m = ms - 1000 * t;
        return t >= seconds || !quiet[t](m);
    }));
    Desk d;
    d.open(path);
    ASSERT_TRUE(d.ui.messages.empty());
    EXPECT_EQ(d.soundColumn(), "X.X..X.");
}

struct LayoutScan {
    const char* name;
    WavFormat format;
};

const LayoutScan kLayoutScans[] = {
    {"U8Mono", pcmFormat(1, 8000, 8)},
    {"U8Stereo", pcmFormat(2, 8000, 8)},
    {"S16Mono", pcmFormat(1, 8000, 16)},
    {"S16StereoCd", pcmFormat(2, 44100, 16)},
    {"S16SixChannels", pcmFormat(6, 8000, 16)},
    {"S24Stereo", pcmFormat(2, 8000, 24)},
    {"S32Mono", pcmFormat(1, 8000, 32)},
    {"F32Stereo", floatFormat(2, 8000, 32)},
    {"F64Mono", floatFormat(1, 8000, 64)},
    {"ExtensibleS24", extensible(pcmFormat(2, 8000, 24))},
    {"ExtensibleF32", extensible(floatFormat(2, 8000, 32))},
};

void PrintTo(const LayoutScan& c, std::ostream* os) { *os << c.name; }

class LayoutPass : public testing::TestWithParam<LayoutScan> {};

TEST_P(LayoutPass, MarksTheGapAndNothingElse)
{
    TempDir dir;
    WavBuilder wav(GetParam().format);
    // The gap opens 10 ms before second 2: a probe timed at exactly 2.0 s may
    // land on the frame before it, and 50 quiet probes of 100 count as sound.
    wav.tone(1.99).silence(2.01).tone(1.5);
    const std::string path = writeWav(dir, "gap.wav", wav);
    Desk d;
    d.open(path);
    ASSERT_TRUE(d.ui.messages.empty()) << d.ui.messages.front().text;
    EXPECT_EQ(d.doc().waveInfo.duration, 5.5);
    EXPECT_EQ(d.soundColumn(), "..XX..");

    // Zero level 0: every probe is sound, even digital silence.
    d.setZeroLevel(0);
    d.reload();
    EXPECT_EQ(d.soundColumn(), "......");
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutPass, testing::ValuesIn(kLayoutScans),
                         [](const testing::TestParamInfo<LayoutScan>& info) { return std::string(info.param.name); });

TEST(SilencePass, ListedSecondsFollowTheDuration)
{
    const struct {
        int64_t frames; // at 8 kHz
        int rows;       // heading row included
    } rows[] = {
        {84000, 12}, // 10.5 s: seconds 0..10
        {80000, 11}, // 10.0 s: seconds 0..9
        {8008, 3},   // 1.001 s: seconds 0..1
        {8000, 2},   // 1.0 s: second 0 alone
        {4000, 2},   // 0.5 s
    };
    TempDir dir;
    Desk d;
    // Longest first: every load must shrink the grid the one before left.
    for (const auto& r : rows) {
        WavBuilder wav(pcmFormat(1, 8000, 8));
        wav.constant(r.frames, 0);
        d.open(writeWav(dir, "f" + std::to_string(r.frames) + ".wav", wav));
        SCOPED_TRACE(r.frames);
        ASSERT_TRUE(d.ui.messages.empty());
        const double duration = static_cast<double>(r.frames) / 8000.0;
        EXPECT_EQ(d.doc().waveInfo.duration, duration);
        EXPECT_EQ(d.ui.rowCount(GridId::StringGrid1), r.rows);
        EXPECT_EQ(d.doc().secondRowCount, r.rows);
        EXPECT_EQ(d.secondCell(0, r.rows - 2), timeText(r.rows - 2));
        EXPECT_EQ(d.soundColumn(), std::string(static_cast<size_t>(r.rows - 1), 'X'));
        EXPECT_EQ(d.ui.progressMaximum(), static_cast<int>(duration));
        EXPECT_EQ(d.ui.progressPosition(), 0) << "the progress bar returns to 0 after the pass";
    }
}

TEST(SilencePass, ProgressRunsToTheEndThenBackToZero)
{
    TempDir dir;
    WavBuilder wav(pcmFormat(1, 8000, 8));
    wav.tone(10.5);
    Desk d;
    d.open(writeWav(dir, "ten.wav", wav));
    const std::vector<int>& h = d.ui.progressHistory;
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(*std::max_element(h.begin(), h.end()), 10);
    EXPECT_EQ(h.back(), 0);
    EXPECT_EQ(d.ui.labelText(LabelId::Label5), "0");
}

// The last second of a 4.02 s recording: loud up to just before 4.0 s, quiet
// for its last 20 ms. Its window reaches 30 ms past the audio; those probes
// read zero samples, which makes the second silent. Reading on into whatever
// follows (here loud-looking bytes) would call it sound.
struct EndCase {
    const char* name;
    bool trailingList;   // a LIST chunk of 0x40 bytes right after the audio
    uint32_t declared;   // 0: the true size
};

const EndCase kEndCases[] = {
    {"TrailingListChunk", true, 0},
    {"TruncatedRecording", false, 200000},
    {"SizeFieldUnknown", false, 0xFFFFFFFF},
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class AudioEnd : public testing::TestWithParam<EndCase> {};

TEST_P(AudioEnd, ProbesPastTheAudioReadZeroSamples)
{
    const EndCase& c = GetParam();
    WavBuilder wav(pcmFormat(1, kPatternRate, 16));
    wav.constant(39995, 1000).constant(205, 0);
    if (c.trailingList)
        wav.chunkAfterData({"LIST", std::vector<uint8_t>(400, 0x40)});
    if (c.declared != 0)
        wav.declaredDataSize(c.declared);
    TempDir dir;
    Desk d;
    d.open(writeWav(dir, "end.wav", wav));
    ASSERT_TRUE(d.ui.messages.empty());
    EXPECT_EQ(d.doc().waveInfo.audioBytes, 80400);
    EXPECT_EQ(d.doc().waveInfo.duration, 4.02);
    EXPECT_EQ(d.doc().secondRowCount, 6);
    EXPECT_EQ(d.soundColumn(), "....X");
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioEnd, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A listed second whose own frame lies past the audio: the data ends two
// bytes into a frame, so the last second starts after the whole frames (or
// there are no frames at all). Its probes read zero samples: silent at the
// default zero level, sound at zero level 0, where every frame counts as
// sound. Reading on into what follows the audio (loud-looking bytes here)
// would make it sound at the default level; calling the probe silent
// whatever the level would make it silent at 0.
struct PastEndCase {
    const char* name;
    int64_t loudFrames;  // 8 kHz stereo, before the two stray bytes
    bool trailingList;   // loud-looking bytes right after the audio
    int32_t zeroLevel;
    const char* column;
};

const PastEndCase kPastEndCases[] = {
    {"PartialFrameDefaultLevel", 16000, false, kZeroLevelDefault, "..X"},
    {"PartialFrameLevelZero", 16000, false, 0, "..."},
    {"PartialFrameThenChunkDefaultLevel", 16000, true, kZeroLevelDefault, "..X"},
    {"PartialFrameThenChunkLevelZero", 16000, true, 0, "..."},
    {"NoWholeFrameDefaultLevel", 0, true, kZeroLevelDefault, "X"},
    {"NoWholeFrameLevelZero", 0, true, 0, "."},
};

void PrintTo(const PastEndCase& c, std::ostream* os) { *os << c.name; }

class PastTheAudio : public testing::TestWithParam<PastEndCase> {};

TEST_P(PastTheAudio, AProbeThereReadsZeroSamples)
{
    const PastEndCase& c = GetParam();
    WavBuilder wav(pcmFormat(2, 8000, 16));
    wav.constant(c.loudFrames, 1000).raw({0x10, 0x27});
    if (c.trailingList)
        wav.chunkAfterData({"LIST", std::vector<uint8_t>(64, 0x40)});
    TempDir dir;
    Desk d;
    d.setZeroLevel(c.zeroLevel);
    d.open(writeWav(dir, "past.wav", wav));
    ASSERT_TRUE(d.ui.messages.empty()) << d.ui.messages.front().text;
    EXPECT_EQ(d.doc().waveInfo.audioBytes, c.loudFrames * 4 + 2);
    EXPECT_EQ(d.soundColumn(), c.column);
}

INSTANTIATE_TEST_SUITE_P(Cases, PastTheAudio, testing::ValuesIn(kPastEndCases),
                         [](const testing::TestParamInfo<PastEndCase>& info) { return std::string(info.param.name); });

TEST(SilencePass, ZeroLevelSliderWritesLabelAndLevelOnly)
{
    TempDir dir;
    WavBuilder wav(pcmFormat(1, 8000, 16));
    wav.tone(1.0).silence(2.0);
    Desk d;
    d.open(writeWav(dir, "a.wav", wav));
    const std::string before = d.soundColumn();
    d.setZeroLevel(1234);
    EXPECT_EQ(d.ui.labelText(LabelId::Label2), "1234");
    EXPECT_EQ(d.doc().zeroLevel, 1234);
    EXPECT_EQ(d.soundColumn(), before) << "moving the slider measures nothing";
}

} // namespace
} // namespace qs
