// "Generate Files" on generated recordings: what lands on disk, byte for byte,
// and what the window shows when the writing succeeds, fails or is cut short.

#include "core/document/CutPlan.h"
#include "core/wave/WaveHeader.h"
#include "export/Generation.h"
#include "export/Md5.h"
#include "export/TrackHeader.h"
#include "session/BreakControls.h"
#include "session/EnableSets.h"
#include "session/FormCreate.h"
#include "session/GenerateFiles.h"
#include "session/OpenReload.h"
#include "tests/support/Desk.h"
#include "tests/support/MemorySurface.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCdBytesPerSecond = 176400;

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
std::string id(const std::vector<uint8_t>& b, size_t at, size_t n = 4) { return {b.begin() + at, b.begin() + at + n}; }

std::vector<uint8_t> slice(const std::vector<uint8_t>& b, int64_t from, int64_t count)
{
    return {b.begin() + from, b.begin() + from + count};
}

struct Format {
    int tag, channels, rate, bits;
};

// Every field of the 58-byte header, and the length that goes with it.
void expectTrackFile(const std::vector<uint8_t>& file, const Format& f, int64_t byteCount)
{
    const uint32_t align = static_cast<uint32_t>(f.channels * f.bits / 8);
    ASSERT_EQ(file.size(), static_cast<size_t>(58 + byteCount));
    EXPECT_EQ(id(file, 0), "RIFF");
    EXPECT_EQ(le32(file, 4), byteCount + 50);
    EXPECT_EQ(id(file, 8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(file, 16), 18u);
    EXPECT_EQ(le16(file, 20), static_cast<uint32_t>(f.tag));
    EXPECT_EQ(le16(file, 22), static_cast<uint32_t>(f.channels));
    EXPECT_EQ(le32(file, 24), static_cast<uint32_t>(f.rate));
    EXPECT_EQ(le32(file, 28), align * static_cast<uint32_t>(f.rate));
    EXPECT_EQ(le16(file, 32), align);
    EXPECT_EQ(le16(file, 34), static_cast<uint32_t>(f.bits));
    EXPECT_EQ(le16(file, 36), 0u);
    EXPECT_EQ(id(file, 38), "fact");
    EXPECT_EQ(le32(file, 42), 4u);
    EXPECT_EQ(le32(file, 46), byteCount / align);
    EXPECT_EQ(id(file, 50), "data");
    EXPECT_EQ(le32(file, 54), byteCount);
}

// The audio of a recording as the test built it.
std::vector<uint8_t> audioOf(const WavBuilder& wav) { return wav.audio(); }


// ---------------------------------------------------------------- positions

TEST(BytePosition, CountsWholeSourceFramesMovedByTheSecondsOffset)
{
    struct Case {
        int rate, blockAlign, second, offsetMs;
        int64_t expected;
    };
    const Case cases[] = {
        // CD audio: exactly 176400 bytes a second, offsets in 4-byte frames.
        {44100, 4, 10, 0, 1764000},
        {44100, 4, 10, 250, 1808100},
        {44100, 4, 10, -1, 1763824},
        {44100, 4, 10, 3, 1764528},
        {44100, 4, 10, 500, 1852200},
        {44100, 4, 10, -500, 1675800},
        // Other layouts count their own frames: 22.05 frames a millisecond
        // truncate toward zero on both sides.
        {22050, 1, 10, -1, 220478},
        {22050, 1, 10, 1, 220522},
        {48000, 6, 3, 3, (3 * 48000 + 144) * 6},
        // Beyond 2^31 bytes: 27 hours of 96 kHz 8-channel 32-bit audio.
        {96000, 32, 99999, -500, (int64_t{99999} * 96000 - 48000) * 32},
    };
    const auto doc = makeDocument();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.second << " s, " << c.offsetMs << " ms");
        doc->waveInfo.samplesPerSec = c.rate;
        doc->waveInfo.blockAlign = c.blockAlign;
        doc->secondTable[static_cast<size_t>(c.second)].offsetMs = c.offsetMs;
        EXPECT_EQ(bytePosition(*doc, c.second), c.expected);
        doc->secondTable[static_cast<size_t>(c.second)].offsetMs = 0;
    }
}

// What a stop leaves, said short enough for Label11: runs of three or more
// as ranges, past four items "and N more".
TEST(WholeTracksText, NamesTheMissingTracksCompactly)
{
    const struct {
        std::vector<int> missing;
        int planned;
        const char* text;
    } rows[] = {
        {{}, 13, "13 of 13 whole"},
        {{0}, 13, "12 of 13 whole; track 1 not written"},
        {{0, 3}, 13, "11 of 13 whole; tracks 1, 4 not written"},
        {{0, 1}, 13, "11 of 13 whole; tracks 1, 2 not written"},
        {{0, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 13, "3 of 13 whole; tracks 1, 5-13 not written"},
        {{0, 2, 4, 6, 8, 9, 10}, 13, "6 of 13 whole; tracks 1, 3, 5, 7 and 3 more not written"},
        {{1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 20, 21, 22},
         30,
         "17 of 30 whole; tracks 2-4, 6-8, 10-12, 14 and 3 more not written"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(wholeTracksText(row.missing, row.planned), row.text);
}

// The digest FLAC's STREAMINFO carries: RFC 1321's own test strings, added
// whole and in pieces across the 64-byte blocks.
TEST(Md5, MatchesTheReferenceDigests)
{
    const struct {
        std::string text;
        const char* hex;
    } rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& row : rows)
        for (const size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{1000}}) {
            SCOPED_TRACE(row.text + " in pieces of " + std::to_string(piece));
            Md5 md5;
            for (size_t at = 0; at < row.text.size(); at += piece)
                md5.add(reinterpret_cast<const uint8_t*>(row.text.data()) + at, std::min(piece, row.text.size() - at));
            std::string hex;
            for (const uint8_t b : md5.finish()) {
                static constexpr char kDigits[] = "0123456789abcdef";
                hex += kDigits[b >> 4];
                hex += kDigits[b & 15];
            }
            EXPECT_EQ(hex, row.hex);
        }
}

TEST(TrackHeader, IsTheFixedCdHeaderForCdAudio)
{
    const WaveInfo cd = cdWaveInfo();
    const std::array<uint8_t, 58> expected = {
        'R', 'I', 'F', 'F', 0x72, 0x2A, 0x0D, 0x01, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        18, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,
        4, 0, 16, 0, 0, 0, 'f', 'a', 'c', 't', 4, 0, 0, 0, 0x90, 0x4A, 0x43, 0,
        'd', 'a', 't', 'a', 0x40, 0x2A, 0x0D, 0x01};
    // 100 seconds: RIFF size 17640050 is written 72 2A 0D 01, fact 4410000 90 4A 43 00.
    EXPECT_EQ(trackHeader(cd, 17640000), expected);
}

// -------------------------------------------------------------- progress bar

// What the per-byte loop of the window would set, byte by byte.
std::vector<ProgressStep> progressByteByByte(int64_t byteCount)
{
    std::vector<ProgressStep> steps;
    int shown = 0;
    for (int64_t remaining = byteCount; remaining >= 1; --remaining) {
        const int percent =
            100 - static_cast<int>(static_cast<double>(remaining) / static_cast<double>(byteCount) * 100.0);
        if (percent != shown) {
            steps.push_back({byteCount - remaining, percent});
            shown = percent;
        }
    }
    return steps;
}

TEST(ProgressSteps, AreThePercentagesTheByteLoopWouldShow)
{
    for (const int64_t n : {0, 1, 2, 3, 7, 99, 100, 101, 150, 1000, 4095, 1764000, 7777777}) {
        SCOPED_TRACE(n);
        const auto steps = progressSteps(n);
        const auto expected = progressByteByByte(n);
        ASSERT_EQ(steps.size(), expected.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(steps[i].atByte, expected[i].atByte) << i;
            EXPECT_EQ(steps[i].percent, expected[i].percent) << i;
        }
    }
}

// ---------------------------------------------------------------- round trips

struct FormatCase {
    const char* name;
    WavFormat wav;
    int writtenTag; // an extensible source is written with its sub-format's tag
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

class RoundTrip : public testing::TestWithParam<FormatCase> {};

// Three tracks with offsets on both inner cuts: every file carries the source's
// format, its bytes are exactly the source's range, and the tracks put end to
// end are exactly the audio.
TEST_P(RoundTrip, TracksAreTheSourcesBytesInItsOwnFormat)
{
    const FormatCase& fc = GetParam();
    const WavFormat& f = fc.wav;
    TempDir dir;
    WavBuilder wav(f);
    wav.tone(1.3).silence(1.0).tone(1.45, 0.3, 1000.0);
    const std::string source = writeWav(dir, "source.wav", wav);

    Desk c;
    c.open(source);
    c.breakAt(1);
    c.breakAt(3);
    c.offsetAt(1, 37);
    c.offsetAt(3, -120);
    fs::create_directory(dir / "out");
    c.generateInto(dir.folder() + "out/");
    ASSERT_TRUE(c.ui.messages.empty()) << c.ui.messages.front().text;

    const int64_t align = wav.blockAlign();
    const int64_t rate = f.rate;
    const std::vector<int64_t> cuts = {0, (1 * rate + 37 * rate / 1000) * align, (3 * rate - 120 * rate / 1000) * align,
                                       static_cast<int64_t>(wav.audio().size())};
    const std::vector<uint8_t> audio = audioOf(wav);
    std::vector<uint8_t> joined;
    const char* names[] = {"Track000.wav", "Track010.wav", "Track020.wav"};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        const std::string path = (dir / "out" / names[k]).string();
        const std::vector<uint8_t> file = readFile(path);
        const int64_t count = cuts[k + 1] - cuts[k];
        expectTrackFile(file, {fc.writtenTag, f.channels, f.rate, f.bits}, count);
        EXPECT_TRUE(slice(file, 58, count) == slice(audio, cuts[k], count));
        joined.insert(joined.end(), file.begin() + 58, file.end());

        // The program reads its own tracks back as the same format.
        const auto stream = FileByteStream::open(path);
        WaveInfo info;
        int64_t dataStart = 0;
        ASSERT_EQ(readWaveHeader(*stream, info, dataStart), 1);
        EXPECT_EQ(dataStart, 58);
        EXPECT_TRUE(formatAccepted(info));
    }
    EXPECT_TRUE(joined == audio);
    EXPECT_FALSE(fs::exists(dir / "out" / "Track030.wav"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryAcceptedFormat, RoundTrip,
    testing::Values(FormatCase{"pcm8_mono", {1, 1, 8000, 8, false}, 1},
                    FormatCase{"pcm16_stereo_cd", {1, 2, 44100, 16, false}, 1},
                    FormatCase{"pcm24_stereo", {1, 2, 8000, 24, false}, 1},
                    FormatCase{"pcm32_mono", {1, 1, 11025, 32, false}, 1},
                    FormatCase{"float32_stereo", {3, 2, 8000, 32, false}, 3},
                    FormatCase{"float64_mono", {3, 1, 22050, 64, false}, 3},
                    FormatCase{"extensible_pcm24_stereo", {1, 2, 8000, 24, true}, 1},
                    FormatCase{"extensible_float32_mono", {3, 1, 8000, 32, true}, 3}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------- the 20.5-second CD recording

class CdRecording : public testing::Test {
protected:
    void SetUp() override
    {
        wav.tone(20.5);
        source = writeWav(dir, "source.wav", wav);
        fs::create_directory(dir / "out");
        out = dir.folder() + "out/";
    }
    std::vector<uint8_t> track(const std::string& name) { return readFile(dir / "out" / name); }

    TempDir dir;
    WavBuilder wav;
    std::string source;
    std::string out;
};

TEST_F(CdRecording, BreakAtTenWritesTheTwoHalvesAndShowsEveryPercentage)
{
    Desk c;
    c.open(source);
    c.breakAt(10);
    c.ui.progressHistory.clear();
    c.ui.processEventsCalls = 0;
    const auto began = std::chrono::steady_clock::now();
    c.generateInto(out);
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_TRUE(c.ui.messages.empty());

    const std::vector<uint8_t> first = track("Track000.wav");
    expectTrackFile(first, {1, 2, 44100, 16}, 1764000);
    EXPECT_EQ(le32(first, 4), 1764050u);
    EXPECT_EQ(le32(first, 46), 441000u);
    EXPECT_TRUE(slice(first, 58, 1764000) == slice(wav.audio(), 0, 1764000));
    const std::vector<uint8_t> second = track("Track010.wav");
    expectTrackFile(second, {1, 2, 44100, 16}, 3616200 - 1764000);
    EXPECT_TRUE(slice(second, 58, 1852200) == slice(wav.audio(), 1764000, 1852200));

    // Each track: 0, then every whole percentage the byte loop shows; 0 at the end.
    std::vector<int> expected;
    for (const int64_t n : {int64_t{1764000}, int64_t{1852200}}) {
        expected.push_back(0);
        for (const ProgressStep& step : progressSteps(n))
            expected.push_back(step.percent);
    }
    expected.push_back(0);
    EXPECT_EQ(c.ui.progressHistory, expected);
    // Messages are processed between blocks, not between bytes: once a
    // percentage, and once every 20 ms the window waits on a writer, so a slow
    // build (ThreadSanitizer's) pumps more often than a fast one.
    EXPECT_LE(c.ui.processEventsCalls, 210 + took / std::chrono::milliseconds(20));

    EXPECT_EQ(c.ui.labelText(LabelId::Label11), "Done");
    EXPECT_EQ(c.ui.labelText(LabelId::Label8), "Writing...");
    EXPECT_TRUE(c.ui.labelVisible(LabelId::Label8));
    EXPECT_EQ(c.ui.progressPosition(), 0);
}

TEST_F(CdRecording, AnOffsetOnTheBreakMovesTheCutByWholeFrames)
{
    const struct {
        int offsetMs;
        int64_t cut;
    } cases[] = {{250, 1808100}, {-1, 1763824}, {3, 1764528}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.offsetMs);
        Desk c;
        c.open(source);
        c.breakAt(10);
        c.offsetAt(10, tc.offsetMs);
        c.generateInto(out);
        const std::vector<uint8_t> first = track("Track000.wav");
        const std::vector<uint8_t> second = track("Track010.wav");
        ASSERT_EQ(first.size(), static_cast<size_t>(58 + tc.cut));
        ASSERT_EQ(second.size(), static_cast<size_t>(58 + 3616200 - tc.cut));
        EXPECT_TRUE(slice(second, 58, 4) == slice(wav.audio(), tc.cut, 4));
    }
}

// Cuts that leave a track empty (offsets closing a one-second gap, an offset
// past the end on the last second) are refused with a box naming them, and
// no file is written; a millisecond apart, the track is written.
TEST_F(CdRecording, OffsetsClosingAOneSecondGapAreRefused)
{
    Desk c;
    c.open(source);
    c.breakAt(5);
    c.breakAt(6);
    c.offsetAt(5, 500);
    c.offsetAt(6, -500);
    c.generateInto(out);
    ASSERT_EQ(c.ui.messages.size(), 1u);
    EXPECT_EQ(c.ui.messages[0].text, "The break point on second 5 (+500 ms) and the break point on second 6 (-500 ms) "
                                     "both cut at 5.500 s: track 2, between them, would be empty. Move or remove "
                                     "one of them.");
    EXPECT_TRUE(fs::is_empty(out));

    Desk last;
    last.open(source);
    last.breakAt(20);
    last.offsetAt(20, 500);
    last.generateInto(out);
    ASSERT_EQ(last.ui.messages.size(), 1u);
    EXPECT_EQ(last.ui.messages[0].text, "The break point on second 20 (+500 ms) cuts at 20.500 s, at or after the end "
                                        "of the audio (20.500 s): track 2, after it, would be empty. Move or remove it.");
    EXPECT_TRUE(fs::is_empty(out));

    c.offsetAt(6, -499);
    c.generateInto(out);
    EXPECT_EQ(track("Track010.wav").size(), static_cast<size_t>(58 + 45 * 4)); // 1 ms: 45 frames
    EXPECT_EQ(track("Track000.wav").size(), static_cast<size_t>(58 + 5 * kCdBytesPerSecond + 88200));
}

// The files of a finished generation replace older ones of the same name, and
// the controls come back on whatever they were before.
TEST_F(CdRecording, ReplacesOldTrackFilesAndEnablesTheThirteenControls)
{
    writeFile(dir / "out" / "Track000.wav", std::vector<uint8_t>(5000000, 0xEE));
    Desk c;
    c.open(source);
    c.breakAt(10);
    c.ui.setEnabled(ControlId::Button5, false); // "Clear Offset"
    c.generateInto(out);
    EXPECT_EQ(track("Track000.wav").size(), static_cast<size_t>(58 + 1764000));
    for (const EnableEntry& e : enableSet(EnableSetId::GeneratedSet))
        EXPECT_TRUE(c.ui.isEnabled(e.control)) << static_cast<int>(e.control);
}

// "Open" is off and the session marked as generating while files are written;
// afterwards "Open" is as it was.
TEST_F(CdRecording, OpenIsDisabledOnlyWhileFilesAreWritten)
{
    for (const bool openBefore : {true, false}) {
        SCOPED_TRACE(openBefore);
        Desk c;
        c.open(source);
        c.breakAt(10);
        c.ui.setEnabled(ControlId::Open1, openBefore);
        int pumps = 0;
        c.ui.onProcessEvents = [&] {
            ++pumps;
            EXPECT_FALSE(c.ui.isEnabled(ControlId::Open1));
            EXPECT_TRUE(c.s.generating);
            for (const EnableEntry& e : enableSet(EnableSetId::GeneratingSet))
                EXPECT_FALSE(c.ui.isEnabled(e.control));
            // A File > Open in the middle is turned away.
            c.ui.openAnswers.push_back(source);
            Open1Click(c.s);
        };
        c.generateInto(out);
        EXPECT_GT(pumps, 0);
        EXPECT_EQ(c.ui.isEnabled(ControlId::Open1), openBefore);
        EXPECT_FALSE(c.s.generating);
        EXPECT_EQ(track("Track010.wav").size(), static_cast<size_t>(58 + 1852200));
    }
}

// ------------------------------------------------ clamping into the audio

struct ClampCase {
    const char* name;
    std::function<WavBuilder()> recording;
    std::function<void(Desk&)> edit;
    std::vector<std::pair<int64_t, int64_t>> ranges; // [start, end) of each track in the audio
};

// The first track starts at second 0's cut, never before the audio; the last
// ends at the last whole frame, never past it and never moved by an offset;
// nothing after the audio is copied and nothing is invented.
TEST(Clamping, EveryTrackLiesWithinTheWholeFramesOfTheAudio)
{
    constexpr int64_t B = kCdBytesPerSecond;
    const auto cd = [](double seconds) { return [seconds] { return WavBuilder().tone(seconds); }; };
    const ClampCase cases[] = {
        {"positive offset on second 0 trims the lead-in", cd(5.5),
         [](Desk& c) { c.breakAt(3); c.offsetAt(0, 250); },
         {{44100, 3 * B}, {3 * B, 970200}}},
        {"negative offset on second 0 starts at the first byte", cd(5.5),
         [](Desk& c) { c.breakAt(3); c.offsetAt(0, -300); },
         {{0, 3 * B}, {3 * B, 970200}}},
        {"offset short of the end on the last second leaves a short last track", cd(5.5),
         [](Desk& c) { c.breakAt(3); c.breakAt(5); c.offsetAt(5, 499); },
         {{0, 3 * B}, {3 * B, 970200 - 180}, {970200 - 180, 970200}}},
        {"no offset moves the end of the last track", cd(5.5),
         [](Desk& c) { c.breakAt(3); c.breakAt(5); c.offsetAt(5, -500); },
         {{0, 3 * B}, {3 * B, 5 * B - 88200}, {5 * B - 88200, 970200}}},
        {"an unlisted second's stale offset does not move the end", cd(5.0),
         [](Desk& c) { c.breakAt(3); c.s.doc.secondTable[5].offsetMs = 300; },
         {{0, 3 * B}, {3 * B, 5 * B}}},
        {"a truncated source ends at its last whole frame",
         [] { return WavBuilder().tone(4.25).raw({1, 2, 3}).declaredDataSize(10 * B); },
         [](Desk& c) { c.breakAt(2); },
         {{0, 2 * B}, {2 * B, 749700}}},
        {"a LIST chunk after the data is not copied",
         [] { return WavBuilder().tone(3.5).chunkAfterData({"LIST", std::vector<uint8_t>(300, 'L')}); },
         [](Desk& c) { c.breakAt(2); },
         {{0, 2 * B}, {2 * B, 617400}}},
    };
    for (const ClampCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        TempDir dir;
        const WavBuilder wav = tc.recording();
        const std::string source = writeWav(dir, "source.wav", wav);
        Desk c;
        c.open(source);
        tc.edit(c);
        c.generateInto(dir.folder());
        ASSERT_TRUE(c.ui.messages.empty()) << c.ui.messages.front().text;
        for (size_t k = 0; k < tc.ranges.size(); ++k) {
            SCOPED_TRACE(k);
            const auto [from, to] = tc.ranges[k];
            const std::vector<uint8_t> file = readFile(dir / ("Track0" + std::to_string(k) + "0.wav"));
            expectTrackFile(file, {1, 2, 44100, 16}, to - from);
            EXPECT_TRUE(slice(file, 58, to - from) == slice(wav.audio(), from, to - from));
        }
    }
}

// Track files already in the folder: the window asks once, before anything
// is written. "No" leaves them as they were; "Yes" replaces every one.
TEST(ExistingTracks, AreReplacedOnlyAfterTheWindowAsks)
{
    TempDir dir;
    WavBuilder wav;
    wav.tone(3.5);
    const std::string source = writeWav(dir, "source.wav", wav);
    fs::create_directory(dir / "out");
    const std::string folder = dir.folder() + "out/";
    Desk c;
    c.open(source);
    c.breakAt(2);
    writeFile(dir / "out" / "Track010.wav", {'o', 'l', 'd'});

    c.ui.yesNoAnswers = {false};
    c.generateInto(folder);
    ASSERT_EQ(c.ui.questions.size(), 1u);
    EXPECT_EQ(c.ui.questions[0], "Generate Files: 1 track file already exists in " + dir.folder() +
                                     "out: Track010.wav. Replace them?");
    EXPECT_TRUE(c.ui.messages.empty());
    EXPECT_FALSE(fs::exists(dir / "out" / "Track000.wav")) << "No writes nothing";
    EXPECT_EQ(readFile(dir / "out" / "Track010.wav"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_NE(c.ui.labelText(LabelId::Label11), "Done");
    for (const EnableEntry& e : enableSet(EnableSetId::GeneratedSet))
        EXPECT_TRUE(c.ui.isEnabled(e.control)) << static_cast<int>(e.control);

    c.ui.yesNoAnswers = {true};
    c.generateInto(folder);
    EXPECT_EQ(c.ui.questions.size(), 2u);
    EXPECT_EQ(c.ui.labelText(LabelId::Label11), "Done");
    EXPECT_EQ(readFile(dir / "out" / "Track010.wav").size(), static_cast<size_t>(58 + kCdBytesPerSecond * 3 / 2));
}

// "Write the missing ones", the question's third answer (with its
// mnemonic): the file that already holds its track is kept untouched, the
// missing one and a spoiled one are written.
TEST(ExistingTracks, WritingTheMissingOnesKeepsTheWholeFiles)
{
    TempDir dir;
    WavBuilder wav;
    wav.tone(3.5);
    const std::string source = writeWav(dir, "source.wav", wav);
    fs::create_directory(dir / "out");
    const std::string folder = dir.folder() + "out/";
    Desk c;
    c.open(source);
    c.breakAt(1);
    c.breakAt(2);
    c.generateInto(folder);
    ASSERT_EQ(c.ui.labelText(LabelId::Label11), "Done");
    const std::vector<uint8_t> whole0 = readFile(dir / "out" / "Track000.wav");
    const std::vector<uint8_t> whole2 = readFile(dir / "out" / "Track020.wav");
    fs::remove(dir / "out" / "Track000.wav");
    std::vector<uint8_t> spoiled = whole2;
    spoiled[100] ^= 1;
    writeFile(dir / "out" / "Track020.wav", spoiled);
    const fs::path kept = dir / "out" / "Track010.wav";
    const timespec past[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, kept.c_str(), past, 0);
    struct stat before {};
    ::stat(kept.c_str(), &before);

    c.ui.choiceAnswers = {Choice::WriteMissing};
    c.generateInto(folder);
    ASSERT_FALSE(c.ui.asked.empty());
    const Question& q = c.ui.asked.back();
    ASSERT_EQ(q.answers.size(), 3u);
    EXPECT_EQ(q.answers[1].caption, "Write the &missing ones");
    EXPECT_EQ(q.escapeAnswer, Choice::No);
    EXPECT_TRUE(c.ui.messages.empty());
    EXPECT_EQ(c.ui.labelText(LabelId::Label11), "Done");
    EXPECT_EQ(readFile(dir / "out" / "Track000.wav"), whole0);
    EXPECT_EQ(readFile(dir / "out" / "Track020.wav"), whole2);
    struct stat after {};
    ::stat(kept.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

} // namespace
} // namespace qs::test
