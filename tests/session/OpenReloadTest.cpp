// Open and Re-load: the enable sets and labels around the load, its refusals,
// and what a Re-load keeps.

#include "core/document/Recording.h"
#include "core/text/MessageTexts.h"
#include "session/OpenReload.h"
#include "tests/support/Desk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace qs {
namespace {

using test::Desk;
using test::expectTracksConsistent;
using test::pcmFormat;
using test::TempDir;
using test::WavBuilder;
using test::WavFormat;
using test::writeWav;
using C = ControlId;

// The controls the enable sets switch, Open1 aside.
constexpr C kSetControls[] = {C::Button1, C::Button2, C::Button3, C::Button4, C::Button5,
                              C::Button6, C::Button7, C::Button8, C::Button9, C::Button10,
                              C::TrackBar1, C::TrackBar2, C::StringGrid1, C::StringGrid2};

// After every Open and Re-load, loaded or not: "Stop", "Generate Files" and
// "Clear Offset" off, the rest on.
void expectFileLoadedSet(const MemorySurface& ui)
{
    // Button2, Button3 and Button5 are "Stop", "Generate Files" and "Clear Offset". They are the
    // only set controls expected to be off.
    for (C c : kSetControls) {
        const bool off = c == C::Button2 || c == C::Button3 || c == C::Button5;
        EXPECT_EQ(ui.isEnabled(c), !off) << "control " << static_cast<int>(c);
    }
    EXPECT_TRUE(ui.isEnabled(C::Open1));
    // Label8 is the "Loading..." label, and it is hidden once the load is over.
    EXPECT_FALSE(ui.labelVisible(LabelId::Label8));
}

// One second of tone, then silence: a quiet second has something to decide.
std::string recording(const TempDir& dir, const std::string& name, double toneSeconds, double quietSeconds)
{
    WavBuilder wav(pcmFormat(1, 8000, 16));
    wav.tone(toneSeconds).silence(quietSeconds);
    return writeWav(dir, name, wav);
}

// A Desk with nothing opened allows only File > Open, and starts with a zero level of 200.
TEST(Load, StartsWithEverythingDisabledButTheMenu)
{
    Desk d;
    for (C c : kSetControls)
        EXPECT_FALSE(d.ui.isEnabled(c)) << "control " << static_cast<int>(c);
    EXPECT_TRUE(d.ui.isEnabled(C::Open1));
    EXPECT_FALSE(d.ui.labelVisible(LabelId::Label8));
    EXPECT_EQ(d.doc().zeroLevel, 200);
}

TEST(Load, OpenDisablesEverythingWhileTheScanRuns)
{
    TempDir first, second;
    Desk d;
    d.open(recording(first, "a.wav", 1.0, 2.0));
    const auto gridBefore = d.gridRows(GridId::StringGrid1);
    const std::string path = recording(second, "b.wav", 2.0, 3.0);

    int calls = 0;
    // onPosted runs for each event posted during the load, so these checks see the window partway
    // through the scan.
    d.ui.onPosted = [&] {
        // Only the first posted event is checked. Later events come closer to the end of the load,
        // when the state has moved on.
        if (calls++ > 0)
            return;
        for (C c : kSetControls)
            EXPECT_FALSE(d.ui.isEnabled(c)) << "control " << static_cast<int>(c);
        EXPECT_FALSE(d.ui.isEnabled(C::Open1)) << "no second load may start from the menu";
        EXPECT_TRUE(d.s.loading);
        EXPECT_TRUE(d.ui.labelVisible(LabelId::Label8));
        EXPECT_EQ(d.ui.labelText(LabelId::Label8), "Loading...");
        // The source path, the source folder, the output folder and its Label15 already name the
        // new file while it is being scanned.
        EXPECT_EQ(d.doc().sourcePath, path);
        EXPECT_EQ(d.doc().sourceFolder, second.folder());
        EXPECT_EQ(d.ui.outputFolder(), second.folder());
        EXPECT_EQ(d.ui.labelText(LabelId::Label15), second.folder());
        EXPECT_TRUE(d.ui.labelText(LabelId::Label9).starts_with("File name= b.wav\n")) << "details come before the scan";
        // The seconds grid still shows the previous recording, because it is filled only once
        // every second has been measured.
        EXPECT_EQ(d.gridRows(GridId::StringGrid1), gridBefore) << "the grid is filled after all seconds are measured";
    };
    d.open(path);
    // At least one call shows that the checks ran during the load, so the test cannot pass just by
    // skipping them.
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(d.ui.messages.empty());
    EXPECT_FALSE(d.s.loading);
    expectFileLoadedSet(d.ui);
    EXPECT_FALSE(d.ui.timerEnabled());
    // Two seconds of tone and three of silence make 5 listed seconds, and the header makes 6 rows.
    EXPECT_EQ(d.ui.rowCount(GridId::StringGrid1), 6);
}

TEST(Load, CancelledOpenChangesNothing)
{
    TempDir dir;
    Desk d;
    d.open(recording(dir, "a.wav", 1.0, 2.0));
    d.toggleAt(2);
    // The full state is captured after a break at 2, so a cancelled dialog can be shown to leave
    // all of it alone.
    const auto states = d.enabledStates();
    const auto seconds = d.gridRows(GridId::StringGrid1);
    const auto tracks = d.gridRows(GridId::StringGrid2);
    const std::string path = d.doc().sourcePath;
    const std::string details = d.ui.labelText(LabelId::Label9);

    Open1Click(d.s); // the dialog's queue is empty: the user cancels
    EXPECT_EQ(d.enabledStates(), states);
    EXPECT_EQ(d.gridRows(GridId::StringGrid1), seconds);
    EXPECT_EQ(d.gridRows(GridId::StringGrid2), tracks);
    EXPECT_EQ(d.doc().sourcePath, path);
    EXPECT_EQ(d.doc().breakCount, 1);
    EXPECT_EQ(d.ui.outputFolder(), dir.folder());
    EXPECT_EQ(d.ui.labelText(LabelId::Label15), dir.folder());
    EXPECT_EQ(d.ui.labelText(LabelId::Label9), details);
    EXPECT_TRUE(d.ui.messages.empty());
}

// Each refusal has a name, a function that writes the bad file and returns its path, and the
// message expected for it.
struct Refusal {
    const char* name;
    std::function<std::string(const TempDir&)> make; // returns the path to open
    const char* message;
};

std::string writeBytes(const TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    // The bytes are written exactly as given, with no WAV header added.
    test::writeFile(dir / name, bytes);
    return (dir / name).string();
}

std::string formatFile(const TempDir& dir, WavFormat format)
{
    // A header of the given format over 4000 bytes of filler, so only the format can be the reason
    // for a refusal.
    WavBuilder wav(format);
    wav.raw(std::vector<uint8_t>(4000, 0x11));
    return writeWav(dir, "odd.wav", wav);
}

// A header announcing seconds x rate one-byte frames, the audio left as a hole.
std::string sparseFile(const TempDir& dir, int rate, int64_t seconds)
{
    WavBuilder wav(pcmFormat(1, rate, 8));
    // 100001 seconds at 8000 Hz declare 800008000 bytes, which still fits the 32-bit data size.
    const int64_t bytes = seconds * rate;
    wav.declaredDataSize(static_cast<uint32_t>(bytes));
    const std::string path = writeWav(dir, "long.wav", wav);
    // Extending the file to the data start plus the declared size makes its length agree with the
    // header, without writing any audio.
    std::filesystem::resize_file(path, static_cast<uintmax_t>(wav.dataStart() + bytes));
    return path;
}

// The cases are grouped by message: a path that cannot be opened; bytes that are not a WAV; a WAV
// of a refused format; and a recording over 100000 seconds.
const Refusal kRefusals[] = {
    {"Missing", [](const TempDir& d) { return (d / "gone.wav").string(); }, msg::kCannotOpen},
    {"Folder", [](const TempDir& d) { return d.path().string(); }, msg::kCannotOpen},
    {"TextFile", [](const TempDir& d) { return writeBytes(d, "notes.wav", {'t', 'e', 'x', 't', '\r', '\n'}); },
     msg::kNotWav},
    {"RiffButNotWave",
     [](const TempDir& d) {
         // The file carries the RIFF tag, but its form type is not WAVE.
         std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
         return writeBytes(d, "movie.wav", b);
     },
     msg::kNotWav},
    {"FmtTooShort",
     [](const TempDir& d) {
         // The fmt chunk is 8 bytes, shorter than the 16 bytes a PCM fmt chunk carries, so its
         // fields end after the rate.
         std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                   'f', 'm', 't', ' ', 8, 0, 0, 0,  // a fmt chunk of 8 bytes
                                   1, 0, 2, 0, 0x44, 0xAC, 0, 0,     // tag, channels, rate
                                   'd', 'a', 't', 'a', 4, 0, 0, 0, 0, 0, 0, 0};
         return writeBytes(d, "short.wav", b);
     },
     msg::kNotWav},
    {"Compressed", [](const TempDir& d) { return formatFile(d, {85, 2, 44100, 16, false}); }, msg::kFormatRefused},
    {"ZeroChannels", [](const TempDir& d) { return formatFile(d, {1, 0, 44100, 16, false}); }, msg::kFormatRefused},
    {"Pcm12Bits", [](const TempDir& d) { return formatFile(d, {1, 1, 8000, 12, false}); }, msg::kFormatRefused},
    // Just over what the seconds table holds, at 8 kHz (800 MB, all hole).
    {"Over100000Seconds8kHz", [](const TempDir& d) { return sparseFile(d, 8000, 100001); }, msg::kTooLong},
    // The same limit with one-byte seconds: 100000 s + 1 frame.
    {"Over100000SecondsByOneFrame",
     [](const TempDir& d) {
         // At a rate of 1, 100001 frames make 100001 seconds, which is one frame over the limit.
         WavBuilder wav(pcmFormat(1, 1, 8));
         wav.constant(100001, 0);
         return writeWav(d, "long.wav", wav);
     },
     msg::kTooLong},
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class LoadRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(LoadRefusal, ShowsItsMessageAndKeepsThePreviousDocument)
{
    TempDir good, bad;
    Desk d;
    // The good recording gets a break at 2 and an offset of 120 ms on second 1. The refused Open
    // must keep every one of these.
    d.open(recording(good, "a.wav", 1.0, 2.0));
    d.toggleAt(2);
    d.setOffset(1, 120);
    const auto seconds = d.gridRows(GridId::StringGrid1);
    const auto tracks = d.gridRows(GridId::StringGrid2);
    const std::string details = d.ui.labelText(LabelId::Label9);
    const double duration = d.doc().waveInfo.duration;
    const int32_t rows = d.doc().secondRowCount;
    const std::string source = d.doc().sourcePath;
    const std::string output = d.ui.outputFolder();
    const auto enabled = d.enabledStates();

    // The bad file goes into its own folder, so the good recording and its folder are left
    // untouched.
    const std::string path = GetParam().make(bad);
    d.open(path);
    ASSERT_EQ(d.ui.messages.size(), 1u);
    EXPECT_EQ(d.ui.messages[0].text, GetParam().message);
    EXPECT_EQ(d.ui.messages[0].title, "Error");
    // Every refusal uses the same title and warning icon, and only the text differs.
    EXPECT_EQ(d.ui.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(d.enabledStates(), enabled);
    EXPECT_FALSE(d.s.loading);
    EXPECT_FALSE(d.ui.labelVisible(LabelId::Label8));
    EXPECT_EQ(d.ui.labelText(LabelId::Label9), details);
    EXPECT_EQ(d.gridRows(GridId::StringGrid1), seconds);
    EXPECT_EQ(d.gridRows(GridId::StringGrid2), tracks);
    EXPECT_EQ(d.ui.labelText(LabelId::Label5), "1");
    EXPECT_EQ(d.doc().breakCount, 1);
    EXPECT_EQ(d.doc().secondRowCount, rows);
    EXPECT_EQ(d.doc().waveInfo.duration, duration);
    EXPECT_EQ(d.doc().secondTable[1].offsetMs, 120);
    expectTracksConsistent(d.doc());

    // The paths and the output folder are the loaded recording's still:
    // Re-load and "Generate Files" act on it.
    EXPECT_EQ(d.doc().sourcePath, source);
    EXPECT_EQ(d.ui.outputFolder(), output);
    EXPECT_EQ(d.ui.labelText(LabelId::Label15), output);
    // Re-load acts on the recording that is still loaded, so it adds no message and keeps the
    // break.
    d.reload();
    ASSERT_EQ(d.ui.messages.size(), 1u) << d.ui.messages.back().text;
    EXPECT_EQ(d.doc().breakCount, 1);
    expectFileLoadedSet(d.ui);
}

// With nothing loaded before, a refused Open leaves the window as it starts.
TEST_P(LoadRefusal, LeavesAFreshWindowAsItStarts)
{
    TempDir bad;
    Desk d;
    // This Desk is never opened. It gives the state a new window starts in, to compare against.
    const Desk fresh;
    d.open(GetParam().make(bad));
    ASSERT_EQ(d.ui.messages.size(), 1u);
    EXPECT_EQ(d.enabledStates(), fresh.enabledStates());
    EXPECT_EQ(d.doc().sourcePath, "");
    EXPECT_EQ(d.ui.outputFolder(), fresh.ui.outputFolder());
    EXPECT_EQ(d.ui.labelText(LabelId::Label15), fresh.ui.labelText(LabelId::Label15));
    EXPECT_EQ(d.ui.labelText(LabelId::Label9), fresh.ui.labelText(LabelId::Label9));
    EXPECT_EQ(d.gridRows(GridId::StringGrid1), fresh.gridRows(GridId::StringGrid1));
    EXPECT_FALSE(d.ui.labelVisible(LabelId::Label8));
}

INSTANTIATE_TEST_SUITE_P(Files, LoadRefusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A file cut short while its silence pass reads it: the Open is refused as a
// file that cannot be read is, and the window keeps the recording before it.
// The missing part is never taken for silence.
TEST(Load, AFileCutShortDuringTheSilencePassIsRefused)
{
    TempDir good, bad;
    Desk d;
    d.open(recording(good, "a.wav", 1.0, 2.0));
    d.toggleAt(2);
    const auto seconds = d.gridRows(GridId::StringGrid1);
    const std::string details = d.ui.labelText(LabelId::Label9);
    const std::string source = d.doc().sourcePath;
    const auto enabled = d.enabledStates();

    // Three seconds of tone and thirty of silence give the pass plenty of seconds to read after
    // the file is cut.
    const std::string path = recording(bad, "b.wav", 3.0, 30.0);
    // Just before second 5 is read, the file is cut to 100 bytes, so the audio it still has to
    // read is gone.
    recordingReadCalls().beforeSecond = [&path](int32_t second) {
        if (second == 5)
            std::filesystem::resize_file(path, 100);
    };
    d.open(path);
    // The hook is shared by every load, so it is cleared before the checks. Later opens then read
    // the file normally.
    recordingReadCalls() = {};
    ASSERT_EQ(d.ui.messages.size(), 1u);
    EXPECT_EQ(d.ui.messages[0].text, "The file " + path +
                                         " has changed while it was read: its audio ends before its header says. "
                                         "Open it again.");
    EXPECT_EQ(d.ui.messages[0].title, "Error");
    EXPECT_FALSE(d.s.loading);
    EXPECT_EQ(d.doc().sourcePath, source);
    EXPECT_EQ(d.ui.labelText(LabelId::Label9), details);
    EXPECT_EQ(d.gridRows(GridId::StringGrid1), seconds);
    EXPECT_EQ(d.doc().breakCount, 1);
    EXPECT_EQ(d.enabledStates(), enabled);
    expectTracksConsistent(d.doc());
}

TEST(Load, ReloadKeepsBreaksAndOffsetsWhileRecomputingSound)
{
    TempDir dir;
    WavBuilder wav(pcmFormat(1, 8000, 16));
    // Each gap opens 10 ms before its second, so its window is clearly quiet.
    wav.tone(0.99).silence(2.01).tone(0.99).silence(2.01);
    const std::string path = writeWav(dir, "a.wav", wav);
    Desk d;
    d.open(path);
    EXPECT_EQ(d.soundColumn(), ".XX.XX");
    d.toggleAt(2);
    d.toggleAt(4);
    d.setOffset(2, 250);
    d.setOffset(5, -100);

    // With a zero level of 0, the Re-load measures every second again, and all of them read as the
    // tone seconds did.
    d.setZeroLevel(0);
    // A second Re-load must keep what the first one kept.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        d.reload();
        ASSERT_TRUE(d.ui.messages.empty());
        EXPECT_EQ(d.soundColumn(), "......");
        EXPECT_EQ(d.ui.labelText(LabelId::Label5), "2");
        EXPECT_EQ(d.secondCell(3, 2), "B");
        EXPECT_EQ(d.secondCell(3, 4), "B");
        EXPECT_EQ(d.secondCell(2, 2), "250");
        EXPECT_EQ(d.secondCell(2, 5), "-100");
        EXPECT_EQ(d.doc().secondTable[5].offsetMs, -100);
        // Two kept breaks make three tracks, and row 3 holds the third.
        EXPECT_EQ(d.ui.cell(GridId::StringGrid2, 0, 3), "Track020.wav");
        // The load's own enable set comes after the track rebuild: kept
        // breaks do not enable "Generate Files".
        expectFileLoadedSet(d.ui);
        expectTracksConsistent(d.doc());
    }

    // A fresh Open of the same path is not a Re-load: every break and offset is gone.
    d.open(path);
    EXPECT_EQ(d.ui.labelText(LabelId::Label5), "0");
    EXPECT_EQ(d.doc().breakCount, 0);
    for (int second = 0; second < 6; ++second) {
        EXPECT_EQ(d.secondCell(3, second), "") << second;
        EXPECT_EQ(d.secondCell(2, second), "0") << second;
    }
    // Only one track is left, so grid row 2 is blank.
    EXPECT_EQ(d.ui.cell(GridId::StringGrid2, 0, 2), "");
    expectTracksConsistent(d.doc());
}

TEST(Load, OpenFromTheMenuDuringALoadStartsNothing)
{
    TempDir dir;
    const std::string first = recording(dir, "first.wav", 1.0, 3.0);
    const std::string other = recording(dir, "other.wav", 2.0, 6.0);
    Desk d;
    int depth = 0, deepest = 0;
    // depth counts how deeply the hook is nested. A load started from inside another would raise
    // deepest above 1.
    d.ui.onPosted = [&] {
        deepest = std::max(deepest, ++depth);
        // The Open from the menu is tried only on the first posted event, while the first load is
        // still running.
        if (d.ui.postedRuns == 1) {
            d.ui.openAnswers.push_back(other);
            Open1Click(d.s);
        }
        --depth;
    };
    d.open(first);
    EXPECT_EQ(deepest, 1) << "a load ran inside the load";
    EXPECT_EQ(d.doc().sourcePath, first);
    EXPECT_TRUE(d.ui.labelText(LabelId::Label9).starts_with("File name= first.wav\n"));
    // One second of tone and three of silence give 4 listed seconds, and the header makes 5 rows.
    EXPECT_EQ(d.ui.rowCount(GridId::StringGrid1), 5);
    expectFileLoadedSet(d.ui);

    // Once the load is over, Open works again.
    d.ui.onPosted = nullptr;
    // The path queued for the refused Open is never taken, so it is cleared here.
    d.ui.openAnswers.clear();
    d.open(other);
    EXPECT_EQ(d.doc().sourcePath, other);
    // The 8-second recording gives 9 rows.
    EXPECT_EQ(d.ui.rowCount(GridId::StringGrid1), 9);
}

TEST(Load, PathsOfAnyLengthAndTheFolderOfTheLastOpen)
{
    TempDir dir;
    std::filesystem::path deep = dir.path();
    // Six folder names of 50 characters each push the full path past 300 characters.
    for (int i = 0; i < 6; ++i)
        deep /= std::string(50, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    const std::string longPath = (deep / "take one.wav").string();
    ASSERT_GT(longPath.size(), 300u);
    WavBuilder wav(pcmFormat(1, 8000, 8));
    wav.tone(1.5);
    wav.write(longPath);
    const std::string shortPath = writeWav(dir, "b.wav", wav);

    Desk d;
    d.open(longPath);
    ASSERT_TRUE(d.ui.messages.empty());
    EXPECT_EQ(d.doc().sourcePath, longPath);
    // The source folder is stored with a trailing "/", and Label15 shows it in the same form.
    EXPECT_EQ(d.doc().sourceFolder, deep.string() + "/");
    EXPECT_EQ(d.ui.labelText(LabelId::Label15), deep.string() + "/");
    EXPECT_TRUE(d.ui.labelText(LabelId::Label9).starts_with("File name= take one.wav\n"));

    // After a second Open, the source folder and the output folder both follow the last recording
    // opened.
    d.open(shortPath);
    EXPECT_EQ(d.doc().sourceFolder, dir.folder());
    EXPECT_EQ(d.ui.outputFolder(), dir.folder());
}

TEST(Load, ExactlyOneHundredThousandSecondsAreListed)
{
    TempDir dir;
    // At a rate of 1, 100000 frames make exactly the 100000 seconds allowed.
    WavBuilder wav(pcmFormat(1, 1, 8));
    wav.constant(100000, 16000); // loud: one probe per second
    Desk d;
    d.open(writeWav(dir, "day.wav", wav));
    ASSERT_TRUE(d.ui.messages.empty());
    // 100000 listed seconds plus the header make 100001 rows.
    EXPECT_EQ(d.doc().secondRowCount, 100001);
    EXPECT_EQ(d.ui.rowCount(GridId::StringGrid1), 100001);
    // Second 99999 is 27 × 3600 + 46 × 60 + 39 seconds, which the grid shows as 27:46:39.
    EXPECT_EQ(d.secondCell(0, 99999), "27:46:39");
    expectTracksConsistent(d.doc());
}

} // namespace
} // namespace qs
