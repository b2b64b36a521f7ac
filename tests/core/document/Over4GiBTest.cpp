// Recordings beyond 4 GiB: RF64, BW64 and Wave64 files, and RIFF files whose
// 32-bit data size wrapped, as sparse files of 5 and 9 GiB (a header, a hole,
// a few blocks of real frames near the cuts); tracks written as RF64 once
// they outgrow RIFF; small RF64 and Wave64 files from other writers. Every
// track is checked against its range of the source and read back by
// libsndfile.

#include "core/document/CutPlan.h"
#include "core/document/Recording.h"
#include "core/text/MessageTexts.h"
#include "core/text/TrackNaming.h"
#include "core/wave/ByteStream.h"
#include "core/wave/WaveHeader.h"
#include "export/Generation.h"
#include "export/TrackHeader.h"
#include "tests/support/Desk.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace qs::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t k4GiB = int64_t{1} << 32;
constexpr int64_t kCdSecond = 176400;
constexpr int64_t kCdFrame = 4;

// Little-endian bytes with each field named where it is written.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& id(const char (&four)[5])
    {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<uint8_t>(four[i]));
        return *this;
    }
    Bytes& u16(uint32_t x)
    {
        putLe16(v, x);
        return *this;
    }
    Bytes& u32(uint32_t x)
    {
        putLe32(v, x);
        return *this;
    }
    Bytes& u64(uint64_t x)
    {
        putLe32(v, static_cast<uint32_t>(x));
        putLe32(v, static_cast<uint32_t>(x >> 32));
        return *this;
    }
    Bytes& raw(std::initializer_list<uint8_t> bytes)
    {
        v.insert(v.end(), bytes);
        return *this;
    }
    // A Wave64 GUID of the wave, "fmt " and data family: the four characters,
    // then the tail they share.
    Bytes& guid(const char (&four)[5])
    {
        return id(four).raw({0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A});
    }
    // The 16 bytes every "fmt " body of CD audio starts with.
    Bytes& cdValues()
    {
        return u16(1)      // formatTag: PCM
            .u16(2)        // channels
            .u32(44100)    // samplesPerSec
            .u32(176400)   // avgBytesPerSec
            .u16(4)        // blockAlign
            .u16(16);      // bitsPerSample
    }
};

enum class Kind { Rf64, Bw64, Wave64, WrappedRiff };

const char* nameOf(Kind k)
{
    switch (k) {
    case Kind::Rf64: return "RF64";
    case Kind::Bw64: return "BW64";
    case Kind::Wave64: return "Wave64";
    case Kind::WrappedRiff: return "RIFF with a wrapped size";
    }
    return "";
}

// The header of CD audio of dataBytes bytes in each container.
std::vector<uint8_t> cdHeader(Kind kind, uint64_t dataBytes)
{
    Bytes b;
    switch (kind) {
    case Kind::Rf64:
    case Kind::Bw64:
        b.id(kind == Kind::Rf64 ? "RF64" : "BW64").u32(0xFFFFFFFF).id("WAVE")
            .id("ds64").u32(28)
            .u64(80 + dataBytes - 8)   // riffSize: the file less 8
            .u64(dataBytes)            // dataSize
            .u64(dataBytes / 4)        // sampleCount
            .u32(0)                    // no table
            .id("fmt ").u32(16).cdValues()
            .id("data").u32(0xFFFFFFFF);   // 80 bytes
        break;
    case Kind::Wave64:
        b.raw({'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00})
            .u64(104 + dataBytes)      // the whole file
            .guid("wave")
            .guid("fmt ").u64(24 + 16).cdValues()   // sizes count the 24-byte chunk head
            .guid("data").u64(24 + dataBytes);      // 104 bytes
        break;
    case Kind::WrappedRiff:
        // A writer that kept only the low 32 bits of each size.
        b.id("RIFF").u32(static_cast<uint32_t>(36 + dataBytes)).id("WAVE")
            .id("fmt ").u32(16).cdValues()
            .id("data").u32(static_cast<uint32_t>(dataBytes));  // 44 bytes
        break;
    }
    return b.v;
}

// A header, then audioBytes bytes of which only those put() holds anything
// but zeros: the rest is a hole that takes no disk. Removed at the end.
class SparseRecording {
public:
    SparseRecording(const fs::path& path, std::vector<uint8_t> header, int64_t audioBytes)
        : path_(path), dataStart_(static_cast<int64_t>(header.size()))
    {
        writeFile(path, header);
        fs::resize_file(path, static_cast<uintmax_t>(dataStart_ + audioBytes));
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd_, 0);
    }
    ~SparseRecording()
    {
        ::close(fd_);
        fs::remove(path_);
    }
    SparseRecording(const SparseRecording&) = delete;
    SparseRecording& operator=(const SparseRecording&) = delete;

    void put(int64_t at, const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(dataStart_ + at)),
                  static_cast<ssize_t>(bytes.size()));
    }
    std::vector<uint8_t> audio(int64_t at, int64_t n) const { return bytesAt(path_, dataStart_ + at, n); }
    std::string path() const { return path_.string(); }
    int64_t dataStart() const { return dataStart_; }

    static std::vector<uint8_t> bytesAt(const fs::path& file, int64_t at, int64_t n)
    {
        std::vector<uint8_t> out(static_cast<size_t>(n));
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << file;
        EXPECT_EQ(::pread(fd, out.data(), out.size(), static_cast<off_t>(at)), static_cast<ssize_t>(n));
        ::close(fd);
        return out;
    }

private:
    fs::path path_;
    int64_t dataStart_;
    int fd_ = -1;
};

// CD frames that differ from their neighbours and all count as sound: a cut
// one frame off shows.
std::vector<uint8_t> markedFrames(int64_t frames, int seed)
{
    std::vector<uint8_t> out;
    for (int64_t i = 0; i < frames; ++i) {
        putLe16(out, static_cast<uint32_t>(0x4000 | ((i * 7 + seed * 1013) & 0x3FFF)));  // loud, positive
        putLe16(out, static_cast<uint32_t>(0x8000 | ((i * 13 + seed * 31) & 0x3FFF))); // loud, negative
    }
    return out;
}

// libsndfile's reading of a track: its frame count, and the 16-bit samples it
// decodes from `frames` frames at `at`.
struct SndfileView {
    int64_t frames = -1;
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;
};

SndfileView readBySndfile(const fs::path& path, int64_t at, int64_t frames)
{
    SndfileView view;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) {
        ADD_FAILURE() << "libsndfile cannot open " << path << ": " << sf_strerror(nullptr);
        return view;
    }
    view.frames = info.frames;
    view.channels = info.channels;
    view.rate = info.samplerate;
    view.samples.resize(static_cast<size_t>(frames * info.channels));
    EXPECT_EQ(sf_seek(f, at, SEEK_SET), at);
    EXPECT_EQ(sf_readf_short(f, view.samples.data(), frames), frames);
    sf_close(f);
    return view;
}

std::vector<int16_t> samplesOf(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    return out;
}

uint32_t le32At(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint64_t le64At(const std::vector<uint8_t>& b, size_t at) { return le32At(b, at) | uint64_t{le32At(b, at + 4)} << 32; }

// The tracks of the plan at `keep` only: the others would be gigabytes of
// zeros on disk.
CutPlan only(CutPlan plan, std::initializer_list<size_t> keep)
{
    std::vector<TrackCut> kept;
    for (size_t k : keep)
        kept.push_back(plan.tracks.at(k));
    plan.tracks = std::move(kept);
    return plan;
}

// A track as written: its size, its audio byte for byte against the source's
// range (at its ends and around every 4 GiB of the source it crosses, where
// the track is long), and libsndfile's reading of its frame count and of its
// first and last frames.
void expectTrack(const fs::path& track, const SparseRecording& source, const TrackCut& cut)
{
    SCOPED_TRACE(track.string());
    const int64_t header = trackHeaderSize(cut.byteCount);
    ASSERT_EQ(static_cast<int64_t>(fs::file_size(track)), header + cut.byteCount);
    constexpr int64_t kWhole = 8 << 20;
    std::vector<int64_t> checks; // offsets in the track of 64 KiB windows
    if (cut.byteCount <= kWhole) {
        EXPECT_EQ(SparseRecording::bytesAt(track, header, cut.byteCount), source.audio(cut.startByte, cut.byteCount));
    } else {
        constexpr int64_t kWindow = 64 << 10;
        checks = {0, cut.byteCount - kWindow};
        for (int64_t edge = k4GiB; edge < cut.startByte + cut.byteCount; edge += k4GiB)
            if (edge > cut.startByte + kWindow)
                checks.push_back(edge - cut.startByte - kWindow / 2);
        for (int64_t at : checks)
            EXPECT_EQ(SparseRecording::bytesAt(track, header + at, kWindow), source.audio(cut.startByte + at, kWindow))
                << "at track byte " << at;
    }
    const int64_t frames = cut.byteCount / kCdFrame;
    for (int64_t at : {int64_t{0}, frames - 64}) {
        const SndfileView view = readBySndfile(track, at, 64);
        EXPECT_EQ(view.frames, frames);
        EXPECT_EQ(view.channels, 2);
        EXPECT_EQ(view.rate, 44100);
        EXPECT_EQ(view.samples, samplesOf(source.audio(cut.startByte + at * kCdFrame, 64 * kCdFrame)))
            << "libsndfile decodes other samples at frame " << at;
    }
}

// After an open: no box but, for a RIFF file whose size wrapped, the note
// that says so; the note is taken away so later steps start with none.
void expectOpenedWithoutComplaint(Desk& d)
{
    std::erase_if(d.ui.messages, [](const MemorySurface::Message& m) {
        return m.title == msg::kSizeBeyondHeaderTitle && m.icon != MessageIcon::Warning;
    });
    ASSERT_TRUE(d.ui.messages.empty()) << d.ui.messages.front().text;
}

// ---------------------------------------------------------------- headers

// The RF64 header of a track too long for RIFF, byte for byte.
TEST(Rf64TrackHeader, HoldsTheSizesInDs64)
{
    const WaveInfo cd = cdWaveInfo();
    const int64_t bytes = 5 * (int64_t{1} << 30); // 5 GiB, 0x1_4000_0000
    Bytes expected;
    expected.id("RF64").u32(0xFFFFFFFF).id("WAVE")
        .id("ds64").u32(28)
        .raw({0x56, 0x00, 0x00, 0x40, 0x01, 0, 0, 0})  // riffSize: bytes + 94 - 8
        .raw({0x00, 0x00, 0x00, 0x40, 0x01, 0, 0, 0})  // dataSize
        .raw({0x00, 0x00, 0x00, 0x50, 0x00, 0, 0, 0})  // sampleCount: bytes / 4
        .u32(0)                                        // no table
        .id("fmt ").u32(18).cdValues().u16(0)          // as in a RIFF track, cbSize 0
        .id("fact").u32(4).u32(0xFFFFFFFF)             // the count is the ds64's
        .id("data").u32(0xFFFFFFFF);
    ASSERT_EQ(expected.v.size(), 94u);
    const auto header = rf64TrackHeader(cd, bytes);
    EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.end()), expected.v);
    EXPECT_EQ(trackFileHeader(cd, bytes), expected.v);
}

// Up to kMaxTrackBytes a track keeps the 58-byte RIFF header it always had.
TEST(Rf64TrackHeader, OnlyBeyondWhatRiffHolds)
{
    WaveInfo f;
    f.formatTag = kFormatExtensible;
    f.subFormatTag = kFormatFloat;
    f.channels = 1;
    f.samplesPerSec = 48000;
    f.blockAlign = 8;
    f.bitsPerSample = 64;
    const struct {
        int64_t bytes;
        int size;
    } cases[] = {
        {0, 58}, {8, 58}, {kMaxTrackBytes, 58}, {kMaxTrackBytes + 1, 94}, {k4GiB, 94}, {int64_t{1} << 40, 94},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(trackHeaderSize(c.bytes), c.size);
        const std::vector<uint8_t> h = trackFileHeader(f, c.bytes);
        ASSERT_EQ(static_cast<int>(h.size()), c.size);
        if (c.size == 58) {
            const auto riff = trackHeader(f, static_cast<uint32_t>(c.bytes));
            EXPECT_EQ(h, std::vector<uint8_t>(riff.begin(), riff.end()));
            continue;
        }
        // What the load reads back: the float tag, the sizes from the ds64.
        MemoryByteStream stream(h);
        WaveInfo info;
        int64_t dataStart = 0;
        ASSERT_EQ(readWaveHeader(stream, info, dataStart), 1);
        EXPECT_EQ(info.container, WaveContainer::Rf64);
        EXPECT_TRUE(formatAccepted(info));
        EXPECT_EQ(info.formatTag, kFormatFloat);
        EXPECT_EQ(info.fmtSize, 18);
        EXPECT_EQ(dataStart, 94);
        EXPECT_EQ(info.dataSize, static_cast<uint64_t>(c.bytes));
        EXPECT_EQ(le64At(h, 20), static_cast<uint64_t>(c.bytes) + 86);
        EXPECT_EQ(le64At(h, 36), static_cast<uint64_t>(c.bytes) / 8);
    }
}

// ------------------------------------------------------------------ loads

// Small files that reach the load: a ds64 that cannot be trusted refuses the
// file for its format, a Wave64 file without its wave GUID is no WAV file.
TEST(Over4GiBLoad, RefusesWhatItCannotTrust)
{
    TempDir dir;
    const auto rf64Without = [] {
        Bytes b;
        b.id("RF64").u32(0xFFFFFFFF).id("WAVE")
            .id("fmt ").u32(16).cdValues()
            .id("data").u32(0xFFFFFFFF).u32(0).u32(0);
        return b.v;
    };
    const auto shortDs64 = [] {
        Bytes b;
        b.id("BW64").u32(0xFFFFFFFF).id("WAVE")
            .id("ds64").u32(20).u64(0).u64(8).u32(2)   // 20 bytes: no sampleCount, no table count
            .id("fmt ").u32(16).cdValues()
            .id("data").u32(0xFFFFFFFF).u32(0).u32(0);
        return b.v;
    };
    const auto w64NotWave = [] {
        std::vector<uint8_t> v = cdHeader(Kind::Wave64, 8);
        v[24] = 'W'; // "Wave" in the second GUID
        v.insert(v.end(), 8, 0);
        return v;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        LoadOutcome outcome;
        std::string message;
    } cases[] = {
        {"rf64-without-ds64.wav", rf64Without(), LoadOutcome::FormatRefused, msg::ds64Damaged("RF64")},
        {"bw64-short-ds64.wav", shortDs64(), LoadOutcome::FormatRefused, msg::ds64Damaged("BW64")},
        {"not-wave.w64", w64NotWave(), LoadOutcome::NotWav, msg::kNotWav},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / c.name, c.bytes);
        auto doc = makeDocument();
        const LoadResult r = loadRecording(*doc, (dir / c.name).string());
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message, c.message);
    }
}

// Each container at 5 GiB: the load lists every second, finds the sound
// around the 4 GiB point, and a track that crosses it is the source's range.
TEST(Over4GiBLoad, FiveGiBInEachContainerListsItsSecondsAndCutsAcross4GiB)
{
    constexpr int64_t k5GiB = 5 * (int64_t{1} << 30); // 30434.86 s of CD audio
    for (Kind kind : {Kind::Rf64, Kind::Bw64, Kind::Wave64, Kind::WrappedRiff}) {
        SCOPED_TRACE(nameOf(kind));
        TempDir dir;
        SparseRecording wav(dir / "long.wav", cdHeader(kind, k5GiB), k5GiB);
        // Sound in seconds 24346 to 24349, across byte 2^32 (in second 24347),
        // and in the last, partial second.
        wav.put(24346 * kCdSecond, markedFrames(4 * 44100, 1));
        wav.put(30434 * kCdSecond, markedFrames((k5GiB - 30434 * kCdSecond) / kCdFrame, 2));

        Desk d;
        d.open(wav.path());
        expectOpenedWithoutComplaint(d);
        const Document& doc = d.s.doc;
        EXPECT_EQ(doc.dataStart, wav.dataStart());
        EXPECT_EQ(doc.waveInfo.audioBytes, k5GiB);
        EXPECT_EQ(doc.waveInfo.sizeBeyondHeader, kind == Kind::WrappedRiff);
        const uint64_t declared = kind == Kind::WrappedRiff ? uint64_t{1} << 30 : uint64_t{k5GiB};
        EXPECT_EQ(doc.waveInfo.dataSize, declared);
        EXPECT_NE(d.ui.labelText(LabelId::Label9).find("Data Size= " + std::to_string(declared)), std::string::npos);
        EXPECT_EQ(doc.secondRowCount, 30434 + 2);
        EXPECT_EQ(d.soundColumn().substr(24344, 8), "XX....XX");
        EXPECT_EQ(d.soundColumn().back(), '.');

        d.offsetAt(24347, 100);
        d.toggleAt(24347);
        d.toggleAt(24349);
        ASSERT_EQ(doc.trackCount, 3);
        const CutPlan plan = only(makeCutPlan(doc), {1});
        const TrackCut& cut = plan.tracks[0];
        ASSERT_EQ(cut.startByte, 24347 * kCdSecond + 4410 * kCdFrame);
        ASSERT_EQ(cut.byteCount, 24349 * kCdSecond - cut.startByte);
        ASSERT_LT(cut.startByte, k4GiB);
        ASSERT_GT(cut.startByte + cut.byteCount, k4GiB);
        const fs::path out = dir / "out";
        fs::create_directory(out);
        const GenerationResult r = generateTracks(plan, out.string() + "/");
        ASSERT_TRUE(r.ok()) << r.message;
        const fs::path track = out / cut.fileName;
        EXPECT_EQ(SparseRecording::bytesAt(track, 0, 4), (std::vector<uint8_t>{'R', 'I', 'F', 'F'}));
        expectTrack(track, wav, cut);
    }
}

// 9 GiB in a RIFF file whose size field kept 1 GiB, the low 32 bits: read to
// the end, the note's text ready, tracks across 4 and 8 GiB exact.
TEST(Over4GiBLoad, WrappedRiffOf9GiBIsReadToTheEnd)
{
    constexpr int64_t k9GiB = 9 * (int64_t{1} << 30); // 54782.83 s of CD audio
    TempDir dir;
    SparseRecording wav(dir / "night.wav", cdHeader(Kind::WrappedRiff, k9GiB), k9GiB);
    // 2^33 lies in second 48695.
    wav.put(24346 * kCdSecond, markedFrames(4 * 44100, 1));
    wav.put(48694 * kCdSecond, markedFrames(4 * 44100, 2));
    wav.put(54782 * kCdSecond, markedFrames((k9GiB - 54782 * kCdSecond) / kCdFrame, 3));

    Desk d;
    d.open(wav.path());
    expectOpenedWithoutComplaint(d);
    const Document& doc = d.s.doc;
    EXPECT_TRUE(doc.waveInfo.sizeBeyondHeader);
    EXPECT_EQ(doc.waveInfo.container, WaveContainer::Riff);
    EXPECT_EQ(doc.waveInfo.dataSize, uint64_t{1} << 30);
    EXPECT_EQ(doc.waveInfo.audioBytes, k9GiB);
    EXPECT_EQ(doc.secondRowCount, 54782 + 2);
    EXPECT_EQ(d.ui.cell(GridId::StringGrid1, 0, 54782 + 1), "15:13:02");
    EXPECT_EQ(d.soundColumn().substr(48692, 8), "XX....XX");
    EXPECT_EQ(d.soundColumn().back(), '.');
    EXPECT_EQ(msg::sizeBeyondHeader(wav.path(), doc.waveInfo.dataSize, doc.waveInfo.audioBytes),
              "The header of " + wav.path() +
                  " gives the audio a size of 1073741824 bytes, but the file holds 9663676416 bytes of audio: "
                  "Quillstone reads it to the end of the file.");

    for (int s : {24347, 24349, 48695, 48697})
        d.toggleAt(s);
    d.offsetAt(48695, -500);
    ASSERT_EQ(doc.trackCount, 5);
    const CutPlan plan = only(makeCutPlan(doc), {1, 3});
    const fs::path out = dir / "out";
    fs::create_directory(out);
    const GenerationResult r = generateTracks(plan, out.string() + "/");
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_GT(plan.tracks[1].startByte + plan.tracks[1].byteCount, 2 * k4GiB);
    ASSERT_LT(plan.tracks[1].startByte, 2 * k4GiB);
    for (const TrackCut& cut : plan.tracks)
        expectTrack(out / cut.fileName, wav, cut);
}

// A track longer than RIFF can hold is written as RF64: its header's fields,
// its audio at both ends and across the source's 4 GiB point, and libsndfile
// reads it. The copy writes the zeros of the hole: about 4 GiB on disk for a
// few seconds, removed with the folder.
TEST(Over4GiBTrack, LongerThanRiffHoldsIsWrittenAsRf64)
{
    constexpr int64_t k5GiB = 5 * (int64_t{1} << 30);
    TempDir dir;
    SparseRecording wav(dir / "long.rf64", cdHeader(Kind::Rf64, k5GiB), k5GiB);
    wav.put(2 * kCdSecond, markedFrames(44100, 1));
    wav.put(24347 * kCdSecond, markedFrames(44100, 2));
    wav.put(24349 * kCdSecond, markedFrames(44100, 3));

    Desk d;
    d.open(wav.path());
    expectOpenedWithoutComplaint(d);
    d.toggleAt(2);
    d.offsetAt(24350, -1);
    d.toggleAt(24350);
    const CutPlan plan = only(makeCutPlan(d.s.doc), {1});
    const TrackCut& cut = plan.tracks[0];
    ASSERT_EQ(cut.byteCount, 24348 * kCdSecond - 44 * kCdFrame);
    ASSERT_GT(cut.byteCount, kMaxTrackBytes);
    const fs::path out = dir / "out";
    fs::create_directory(out);
    const GenerationResult r = generateTracks(plan, out.string() + "/");
    ASSERT_TRUE(r.ok()) << r.message;

    const fs::path track = out / cut.fileName;
    const std::vector<uint8_t> h = SparseRecording::bytesAt(track, 0, 94);
    const auto text = [&h](size_t at) { return std::string(h.begin() + static_cast<long>(at), h.begin() + static_cast<long>(at) + 4); };
    const auto bytes = static_cast<uint64_t>(cut.byteCount);
    EXPECT_EQ(text(0), "RF64");
    EXPECT_EQ(le32At(h, 4), 0xFFFFFFFFu);
    EXPECT_EQ(text(8), "WAVE");
    EXPECT_EQ(text(12), "ds64");
    EXPECT_EQ(le32At(h, 16), 28u);
    EXPECT_EQ(le64At(h, 20), fs::file_size(track) - 8);
    EXPECT_EQ(le64At(h, 28), bytes);
    EXPECT_EQ(le64At(h, 36), bytes / 4);
    EXPECT_EQ(le32At(h, 44), 0u);
    EXPECT_EQ(text(48), "fmt ");
    EXPECT_EQ(le32At(h, 52), 18u);
    EXPECT_EQ(text(74), "fact");
    EXPECT_EQ(le32At(h, 82), 0xFFFFFFFFu);
    EXPECT_EQ(text(86), "data");
    EXPECT_EQ(le32At(h, 90), 0xFFFFFFFFu);
    expectTrack(track, wav, cut);

    // And Quillstone opens its own track.
    auto doc = makeDocument();
    const LoadResult loaded = loadRecording(*doc, track.string());
    ASSERT_TRUE(loaded.loaded()) << loaded.message;
    EXPECT_EQ(doc->dataStart, 94);
    EXPECT_EQ(doc->waveInfo.audioBytes, cut.byteCount);
    EXPECT_EQ(doc->secondRowCount, 24347 + 2);
}

// ------------------------------------------------ other programs' files

// The same audio written as RIFF by WavBuilder and in another container by
// another program: the same breaks give the same tracks.
void expectSameTracks(const std::string& riff, const std::string& other, const fs::path& work)
{
    std::vector<std::vector<uint8_t>> tracks[2];
    int i = 0;
    for (const std::string& source : {riff, other}) {
        SCOPED_TRACE(source);
        const fs::path out = work / ("out" + std::to_string(i));
        fs::create_directory(out);
        Desk d;
        d.open(source);
        ASSERT_TRUE(d.ui.messages.empty()) << d.ui.messages.front().text;
        EXPECT_EQ(d.s.doc.secondRowCount, 6 + 2);
        d.breakAt(2);
        d.offsetAt(4, 250);
        d.toggleAt(4);
        d.generateInto(out.string() + "/");
        ASSERT_TRUE(d.ui.messages.empty()) << d.ui.messages.front().text;
        for (int k = 0; k < 3; ++k)
            tracks[i].push_back(readFile(out / trackFileName(k, "")));
        ++i;
    }
    EXPECT_TRUE(tracks[0] == tracks[1]);
}

WavBuilder sixAndAHalfSeconds()
{
    WavBuilder wav;
    wav.tone(1.5, 0.5, 440).silence(1).tone(2, 0.3, 660).silence(0.5).tone(1.5, 0.6, 330);
    return wav;
}

TEST(OtherWriters, Wave64BySoxOpensAndSplits)
{
    if (std::system("command -v sox >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    TempDir dir;
    const std::string riff = writeWav(dir, "source.wav", sixAndAHalfSeconds());
    const std::string w64 = (dir / "source.w64").string();
    ASSERT_EQ(std::system(("sox '" + riff + "' -t w64 '" + w64 + "'").c_str()), 0);
    auto doc = makeDocument();
    ASSERT_TRUE(loadRecording(*doc, w64).loaded());
    EXPECT_EQ(doc->waveInfo.container, WaveContainer::Wave64);
    expectSameTracks(riff, w64, dir.path());
}

TEST(OtherWriters, Rf64ByLibsndfileOpensAndSplits)
{
    TempDir dir;
    const WavBuilder wav = sixAndAHalfSeconds();
    const std::string riff = writeWav(dir, "source.wav", wav);
    const std::string rf64 = (dir / "source.rf64").string();
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_RF64 | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(rf64.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    const std::vector<int16_t> samples = samplesOf(wav.audio());
    ASSERT_EQ(sf_writef_short(f, samples.data(), wav.frames()), wav.frames());
    sf_close(f);
    auto doc = makeDocument();
    ASSERT_TRUE(loadRecording(*doc, rf64).loaded());
    EXPECT_EQ(doc->waveInfo.container, WaveContainer::Rf64);
    EXPECT_EQ(doc->waveInfo.audioBytes, static_cast<int64_t>(wav.audio().size()));
    expectSameTracks(riff, rf64, dir.path());
}

} // namespace
} // namespace qs::test
