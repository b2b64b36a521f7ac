// Recordings at the size limits: a CD-format file just under 4 GiB, whose cut
// positions no longer fit in 31 bits, and 8 kHz files around the 100000
// seconds the second table holds. The files are sparse (a header, a hole, a
// few real sample blocks), so they cost a few MB of disk, and go when the test
// ends.

#include "core/document/CutPlan.h"
#include "core/text/MessageTexts.h"
#include "core/text/TrackNaming.h"
#include "export/Generation.h"
#include "export/TrackHeader.h"
#include "session/BreakControls.h"
#include "session/FormCreate.h"
#include "session/GenerateFiles.h"
#include "session/OpenReload.h"
#include "tests/support/Desk.h"
#include "tests/support/MemorySurface.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <numbers>
#include <unistd.h>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

// A canonical 44-byte header, then dataSize bytes of which only the blocks
// written with put() hold anything but zeros.
class SparseWav {
public:
    SparseWav(const fs::path& path, WavFormat f, uint32_t dataSize) : path_(path), dataSize_(dataSize)
    {
        std::vector<uint8_t> h{'R', 'I', 'F', 'F'};
        putLe32(h, dataSize + 36);
        h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        putLe32(h, 16);
        const int align = f.channels * f.bits / 8;
        putLe16(h, static_cast<uint32_t>(f.formatTag));
        putLe16(h, static_cast<uint32_t>(f.channels));
        putLe32(h, static_cast<uint32_t>(f.rate));
        putLe32(h, static_cast<uint32_t>(f.rate * align));
        putLe16(h, static_cast<uint32_t>(align));
        putLe16(h, static_cast<uint32_t>(f.bits));
        h.insert(h.end(), {'d', 'a', 't', 'a'});
        putLe32(h, dataSize);
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::pwrite(fd_, h.data(), h.size(), 0), static_cast<ssize_t>(h.size()));
        EXPECT_EQ(::ftruncate(fd_, static_cast<off_t>(kHeader + dataSize)), 0);
    }
    ~SparseWav()
    {
        ::close(fd_);
        fs::remove(path_);
    }
    SparseWav(const SparseWav&) = delete;
    SparseWav& operator=(const SparseWav&) = delete;

    static constexpr int64_t kHeader = 44;
    // Bytes at an audio offset.
    void put(int64_t at, const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(kHeader + at)),
                  static_cast<ssize_t>(bytes.size()));
    }
    std::vector<uint8_t> audio(int64_t at, int64_t n) const
    {
        std::vector<uint8_t> out(static_cast<size_t>(n));
        EXPECT_EQ(::pread(fd_, out.data(), out.size(), static_cast<off_t>(kHeader + at)), static_cast<ssize_t>(n));
        return out;
    }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
    uint32_t dataSize_;
    int fd_ = -1;
};

// CD audio whose every frame differs from its neighbours: a sweep on the left,
// a counter on the right, so a cut one frame off shows.
std::vector<uint8_t> distinctFrames(int64_t frames, int seed)
{
    std::vector<uint8_t> out;
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        const auto left = static_cast<int16_t>(16000.0 * std::sin(2 * std::numbers::pi * (300.0 + 40.0 * seed) * t * (1 + t)));
        const auto right = static_cast<uint16_t>(i * 7 + static_cast<int64_t>(seed) * 1000);
        putLe16(out, static_cast<uint16_t>(left));
        putLe16(out, right | 0x4000); // loud enough to count as sound
    }
    return out;
}

constexpr int64_t kCdSecond = 176400;
constexpr int64_t kCdFrame = 4;

// 0xFFFFFF00 bytes: 24347.88 s, the longest whole-frame data a RIFF size field
// still covers with room for the header.
constexpr uint32_t kNearly4GiB = 0xFFFFFF00u;

TEST(LongRecording, CdFileJustUnder4GiBListsItsSecondsAndCutsBeyond2GiBExactly)
{
    TempDir dir;
    SparseWav wav(dir / "long.wav", cdFormat(), kNearly4GiB);
    const int64_t lastFrameEnd = kNearly4GiB; // already whole frames
    // Sound at the start, around 2.5 GiB (seconds 15217 to 15221) and in the
    // last 9 seconds; the rest is a silent hole.
    const int64_t deep = 15217;
    const int64_t tail = 24339;
    wav.put(0, distinctFrames(44100, 0));
    wav.put(deep * kCdSecond, distinctFrames(5 * 44100, 1));
    wav.put(tail * kCdSecond, distinctFrames((lastFrameEnd - tail * kCdSecond) / kCdFrame, 2));

    Desk w;
    w.open(wav.path());
    ASSERT_TRUE(w.ui.messages.empty()) << w.ui.messages.front().text;
    const Document& doc = w.s.doc;
    EXPECT_EQ(doc.waveInfo.dataSize, kNearly4GiB);
    EXPECT_NE(w.ui.labelText(LabelId::Label9).find("Data Size= 4294967040"), std::string::npos);
    EXPECT_NEAR(doc.waveInfo.duration, 24347.885, 0.001);
    EXPECT_EQ(doc.secondRowCount, 24347 + 2);
    EXPECT_EQ(w.ui.rowCount(GridId::StringGrid1), 24347 + 2);
    EXPECT_EQ(w.ui.cell(GridId::StringGrid1, 0, 24347 + 1), "06:45:47");
    // "X" marks the silent hole, not the sound around 2.5 GiB or at the end.
    const auto silent = [&](int second) { return w.ui.cell(GridId::StringGrid1, 1, second + 1) == "X"; };
    EXPECT_FALSE(silent(0));
    EXPECT_TRUE(silent(1));
    EXPECT_TRUE(silent(12000));
    EXPECT_FALSE(silent(15218));
    EXPECT_TRUE(silent(15223));
    EXPECT_FALSE(silent(24347));

    // Track 1 starts at 2.68 GB and track 3 ends at the last byte. The long
    // tracks 0 and 2 go to /dev/null: copied in full, kept nowhere.
    w.setOffset(15218, 250);
    w.toggleAt(15218);
    w.toggleAt(15220);
    w.setOffset(24340, -1);
    w.toggleAt(24340);
    ASSERT_EQ(doc.trackCount, 4);
    const fs::path out = dir / "out";
    fs::create_directory(out);
    fs::create_symlink("/dev/null", out / "Track000.wav");
    fs::create_symlink("/dev/null", out / "Track020.wav");
    w.ui.chooseOutputFolder(out.string() + "/");
    Button3Click(w.s);
    finishJobs(w.ui, w.s);
    ASSERT_TRUE(w.ui.messages.empty()) << w.ui.messages.front().text;

    const struct {
        int k;
        int64_t from, to;
    } cut[] = {
        {1, 15218 * kCdSecond + 11025 * kCdFrame, 15220 * kCdSecond},
        {3, 24340 * kCdSecond - 44 * kCdFrame, lastFrameEnd},
    };
    for (const auto& c : cut) {
        SCOPED_TRACE(c.k);
        ASSERT_GT(c.from, int64_t{1} << 31);
        const std::vector<uint8_t> track = readFile(out / trackFileName(c.k, ""));
        ASSERT_EQ(static_cast<int64_t>(track.size()), kTrackHeaderSize + (c.to - c.from));
        EXPECT_TRUE(std::equal(track.begin() + kTrackHeaderSize, track.end(), wav.audio(c.from, c.to - c.from).begin()));
        const uint32_t dataSize = track[54] | track[55] << 8 | track[56] << 16 | static_cast<uint32_t>(track[57]) << 24;
        EXPECT_EQ(dataSize, static_cast<uint32_t>(c.to - c.from));
    }
}

// 8 kHz 8-bit mono: 8000 bytes a second. Exactly 100000 seconds fill the
// second table to its last entry; one frame more is refused, and neither
// writes past the table.
TEST(LongRecording, HundredThousandSecondsFillTheTableAndOneFrameMoreIsRefused)
{
    TempDir dir;
    const WavFormat phone{1, 1, 8000, 8, false};
    Desk w;

    // A short file first, so a refusal has a document to leave alone.
    const std::string shortPath = (dir / "short.wav").string();
    WavBuilder(phone).tone(3.5).write(shortPath);
    w.open(shortPath);
    ASSERT_TRUE(w.ui.messages.empty());
    w.toggleAt(2);
    const TrackSpan firstTrack = w.s.doc.trackTable[0];

    {
        SparseWav full(dir / "full.wav", phone, 100000u * 8000u);
        full.put(99999LL * 8000, std::vector<uint8_t>(8000, 128)); // a silent last second
        w.open(full.path());
        ASSERT_TRUE(w.ui.messages.empty()) << w.ui.messages.front().text;
        EXPECT_EQ(w.s.doc.secondRowCount, 100001);
        EXPECT_EQ(w.ui.rowCount(GridId::StringGrid1), 100001);
        EXPECT_EQ(w.ui.cell(GridId::StringGrid1, 0, 100000), "27:46:39");
        EXPECT_EQ(w.ui.cell(GridId::StringGrid1, 1, 100000), "X");
        EXPECT_EQ(w.ui.cell(GridId::StringGrid1, 1, 99999), ""); // the hole reads as byte 0: full scale
        w.toggleAt(99999);
        EXPECT_EQ(w.s.doc.trackCount, 2);
        EXPECT_EQ(w.s.doc.trackTable[1].start, 99999.0);
        EXPECT_EQ(w.s.doc.trackTable[1].end, 100000.0);
    }

    w.open(shortPath);
    w.toggleAt(2);
    const auto secondsGrid = w.gridRows(GridId::StringGrid1);
    const auto tracksGrid = w.gridRows(GridId::StringGrid2);
    {
        SparseWav over(dir / "over.wav", phone, 100000u * 8000u + 1u);
        w.open(over.path());
    }
    ASSERT_EQ(w.ui.messages.size(), 1u);
    EXPECT_EQ(w.ui.messages[0].text, msg::kTooLong);
    EXPECT_EQ(w.ui.messages[0].title, msg::kErrorTitle);
    EXPECT_EQ(w.ui.messages[0].icon, MessageIcon::Warning);
    // The short file's document and grid stand as they were.
    const Document& doc = w.s.doc;
    EXPECT_EQ(doc.secondRowCount, 5);
    EXPECT_EQ(doc.breakCount, 1);
    EXPECT_EQ(doc.trackTable[0].start, firstTrack.start);
    EXPECT_EQ(doc.trackTable[0].end, firstTrack.end);
    EXPECT_EQ(doc.waveInfo.dataSize, 28000u);
    EXPECT_EQ(w.gridRows(GridId::StringGrid1), secondsGrid);
    EXPECT_EQ(w.gridRows(GridId::StringGrid2), tracksGrid);
}

} // namespace
} // namespace qs::test
