// The RIFF chunk walk over hand-made byte arrays, and the layouts the load
// accepts after it.

#include "core/ByteStream.h"
#include "core/WaveHeader.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs {
namespace {

// Little-endian bytes, written field by field so each case reads like the file.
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
        test::putLe16(v, x);
        return *this;
    }
    Bytes& u32(uint32_t x)
    {
        test::putLe32(v, x);
        return *this;
    }
    Bytes& fill(size_t n, uint8_t byte = 0)
    {
        v.insert(v.end(), n, byte);
        return *this;
    }
};

// "RIFF", a size the walk ignores, "WAVE".
Bytes riffWave()
{
    return std::move(Bytes{}.id("RIFF").u32(0).id("WAVE"));
}

// The six values every "fmt " chunk starts with: CD audio.
Bytes& cdValues(Bytes& b)
{
    return b.u16(1)     // formatTag: PCM
        .u16(2)         // channels
        .u32(44100)     // samplesPerSec
        .u32(176400)    // avgBytesPerSec
        .u16(4)         // blockAlign
        .u16(16);       // bitsPerSample
}

// riffWave + a plain 16-byte "fmt " chunk of CD audio: 36 bytes.
Bytes cdHead()
{
    Bytes b = riffWave();
    b.id("fmt ").u32(16);
    return std::move(cdValues(b));
}

// The sub-format GUID of an extensible header: the tag, then the fixed tail.
Bytes& subFormat(Bytes& b, uint32_t tag)
{
    b.u16(tag);
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.v.insert(b.v.end(), tail, tail + 14);
    return b;
}

struct HeaderCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t result;
    int64_t dataStart; // checked when accepted
    uint32_t dataSize; // checked when accepted
    int64_t audioBytes;
};

std::vector<HeaderCase> headerCases()
{
    std::vector<HeaderCase> cases;
    auto add = [&](const char* name, Bytes b, int32_t result, int64_t start = 0, uint32_t size = 0, int64_t audio = 0) {
        cases.push_back({name, std::move(b.v), result, start, size, audio});
    };

    add("Canonical44", std::move(cdHead().id("data").u32(8).fill(8)), 1, 44, 8, 8);

    // The program's own track files: fmt of 18 bytes, then a 4-byte fact.
    {
        Bytes b = riffWave();
        b.id("fmt ").u32(18);
        cdValues(b).u16(0)       // cbSize: no extra format bytes
            .id("fact").u32(4)   // fact chunk
            .u32(2)              // sample frames
            .id("data").u32(8).fill(8);
        add("Fmt18AndFact", std::move(b), 1, 58, 8, 8);
    }
    {
        // WAVE_FORMAT_EXTENSIBLE: 24 bytes after the six values.
        Bytes b = riffWave();
        b.id("fmt ").u32(40)
            .u16(0xFFFE).u16(2).u32(44100).u32(176400).u16(4).u16(16) // tag extensible, CD layout
            .u16(22)             // cbSize
            .u16(16)             // valid bits
            .u32(3);             // channel mask: front left and right
        subFormat(b, 1)          // sub-format: PCM
            .id("data").u32(4).fill(4);
        add("Extensible40", std::move(b), 1, 68, 4, 4);
    }
    {
        // Chunks real recorders write: skipped by their sizes, before and after fmt.
        Bytes b = riffWave();
        b.id("JUNK").u32(6).fill(6, 0xEE);             // padding chunk before fmt
        b.id("fmt ").u32(16);
        cdValues(b)
            .id("LIST").u32(4).id("INFO")               // empty INFO list
            .id("bext").u32(10).fill(10, 'x')           // broadcast extension, cut short
            .id("data").u32(4).fill(4);
        add("UnknownChunksSkipped", std::move(b), 1, 12 + 14 + 24 + 12 + 18 + 8, 4, 4);
    }
    {
        // An odd size is followed by one pad byte that belongs to no chunk: a
        // walk that forgets it reads the next chunk head one byte early.
        Bytes b = cdHead();
        b.id("LIST").u32(3).fill(3, 'a')
            .fill(1, 0)                                 // pad byte
            .id("data").u32(4).fill(4);
        add("OddChunkPadSkipped", std::move(b), 1, 36 + 12 + 8, 4, 4);
    }
    {
        // fact is skipped by its own size field, not by a fixed 4 bytes.
        Bytes b = cdHead();
        b.id("fact").u32(8).u32(1).u32(0)               // 8-byte fact payload
            .id("data").u32(4).fill(4);
        add("FactSkippedBySize", std::move(b), 1, 36 + 16 + 8, 4, 4);
    }
    // A recorder that never came back to fill in the size: what the file holds counts.
    add("DataSizeUnknown", std::move(cdHead().id("data").u32(0xFFFFFFFF).fill(12)), 1, 44, 0xFFFFFFFF, 12);
    // 2^31 must not turn negative anywhere.
    add("DataSizeAbove2G", std::move(cdHead().id("data").u32(0x80000000).fill(8)), 1, 44, 0x80000000, 8);
    // A recording cut short: the data chunk may run past the end, nothing else may.
    add("DataTruncated", std::move(cdHead().id("data").u32(1000).fill(6)), 1, 44, 1000, 6);

    // Refusals.
    {
        Bytes b;
        b.v = {'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '\r', '\n', 0x1A};
        add("TextFile", std::move(b), 0);
    }
    add("NotRiff", std::move(Bytes{}.id("RIFX").u32(0).id("WAVE").id("fmt ").u32(16).fill(16).id("data").u32(0)), 0);
    add("RiffButNotWave", std::move(Bytes{}.id("RIFF").u32(0).id("AVI ").id("LIST").u32(4).id("hdrl")), 0);
    {
        Bytes b = riffWave();
        b.id("fmt ").u32(14)
            .u16(1).u16(2).u32(44100).u32(176400).u16(4) // 14 bytes: no bitsPerSample
            .id("data").u32(4).fill(4);
        add("FmtShorterThan16", std::move(b), 0);
    }
    add("DataBeforeFmt", std::move(riffWave().id("data").u32(4).fill(4).id("fmt ").u32(16).fill(16)), 0);
    add("ChunkPastEnd", std::move(cdHead().id("LIST").u32(1000).fill(20)), 0);
    add("FmtPastEnd", std::move(riffWave().id("fmt ").u32(16).u16(1).u16(2)), 0);
    add("Empty", Bytes{}, 0);
    add("EndsAfterRiffHead", riffWave(), 0);
    add("EndsAfterFmt", cdHead(), 0);
    add("EndsInChunkHead", std::move(cdHead().fill(1, 'd').fill(1, 'a')), 0); // half a chunk id
    return cases;
}

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class HeaderWalk : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderWalk, ResultAndFirstAudioByte)
{
    const HeaderCase& c = GetParam();
    MemoryByteStream stream(c.bytes);
    auto doc = makeDocument();
    ASSERT_EQ(readWaveHeader(stream, doc->waveInfo, doc->dataStart), c.result);
    if (c.result == 0)
        return;
    EXPECT_EQ(doc->dataStart, c.dataStart);
    EXPECT_EQ(stream.position(), c.dataStart) << "the stream must rest on the first audio byte";
    EXPECT_EQ(doc->waveInfo.dataSize, c.dataSize);
    EXPECT_EQ(doc->waveInfo.audioBytes, c.audioBytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeaderWalk, testing::ValuesIn(headerCases()),
                         [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(HeaderWalk, StoresFormatFieldsAsRead)
{
    Bytes b = riffWave();
    b.id("fmt ").u32(18)
        .u16(0x8001)     // formatTag with the high bit set: widened without sign
        .u16(0xFFFF)     // channels
        .u32(0xFFFFFFFF) // samplesPerSec
        .u32(1234)       // avgBytesPerSec
        .u16(0xFFFF)     // blockAlign
        .u16(12)         // bitsPerSample
        .u16(0)          // cbSize
        .id("data").u32(0);
    MemoryByteStream stream(b.v);
    auto doc = makeDocument();
    ASSERT_EQ(readWaveHeader(stream, doc->waveInfo, doc->dataStart), 1);
    const WaveInfo& w = doc->waveInfo;
    EXPECT_EQ(w.fmtSize, 18);
    EXPECT_EQ(w.formatTag, 0x8001);
    EXPECT_EQ(w.channels, 0xFFFF);
    EXPECT_EQ(w.avgBytesPerSec, 1234);
    EXPECT_EQ(w.blockAlign, 0xFFFF);
    EXPECT_EQ(w.bitsPerSample, 12);
}

TEST(HeaderWalk, AddsToDataStartWithoutResettingIt)
{
    // The load resets dataStart; the walk itself only counts.
    Bytes b = cdHead();
    b.id("data").u32(0);
    MemoryByteStream stream(b.v);
    auto doc = makeDocument();
    doc->dataStart = 100;
    ASSERT_EQ(readWaveHeader(stream, doc->waveInfo, doc->dataStart), 1);
    EXPECT_EQ(doc->dataStart, 144);
}

// --- Layouts the load accepts -------------------------------------------------

struct Layout {
    const char* name;
    uint32_t tag;
    uint32_t channels;
    uint32_t rate;
    uint32_t blockAlign;
    uint32_t bits;
    int subTag; // -1: a plain 16-byte fmt; otherwise extensible with this sub-format
    bool accepted;
};

const Layout kLayouts[] = {
    {"Pcm8Mono", 1, 1, 8000, 1, 8, -1, true},
    {"Pcm16Stereo", 1, 2, 44100, 4, 16, -1, true},
    {"Pcm24Stereo", 1, 2, 48000, 6, 24, -1, true},
    {"Pcm32Mono", 1, 1, 96000, 4, 32, -1, true},
    {"Pcm16SixChannels", 1, 6, 48000, 12, 16, -1, true},
    {"Float32Stereo", 3, 2, 44100, 8, 32, -1, true},
    {"Float64Mono", 3, 1, 44100, 8, 64, -1, true},
    {"ExtensiblePcm24", 0xFFFE, 2, 48000, 6, 24, 1, true},
    {"ExtensibleFloat32", 0xFFFE, 2, 48000, 8, 32, 3, true},
    {"ExtensibleUnknownSubFormat", 0xFFFE, 2, 48000, 4, 16, 2, false},
    {"MpegLayer3", 85, 2, 44100, 1, 0, -1, false},
    {"AdpcmTag2", 2, 2, 44100, 2048, 4, -1, false},
    {"ZeroChannels", 1, 0, 44100, 0, 16, -1, false},
    {"ZeroRate", 1, 2, 0, 4, 16, -1, false},
    {"BlockAlignTooSmall", 1, 2, 44100, 2, 16, -1, false},
    {"BlockAlignPadded", 1, 2, 44100, 8, 16, -1, false},
    {"Pcm12Bits", 1, 1, 44100, 2, 12, -1, false},
    {"Pcm64Bits", 1, 1, 44100, 8, 64, -1, false},
    {"Float16Bits", 3, 1, 44100, 2, 16, -1, false},
    {"Float24Bits", 3, 1, 44100, 3, 24, -1, false},
    // rate x blockAlign goes into a track's 32-bit byte-rate field.
    {"ByteRateJustUnderTwoToThe32", 3, 64, 8388607, 512, 64, -1, true},
    {"ByteRateOfTwoToThe32", 3, 64, 8388608, 512, 64, -1, false},
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class FormatAccepted : public testing::TestWithParam<Layout> {};

TEST_P(FormatAccepted, AfterTheHeaderWalk)
{
    const Layout& l = GetParam();
    Bytes b = riffWave();
    b.id("fmt ").u32(l.subTag < 0 ? 16 : 40)
        .u16(l.tag).u16(l.channels).u32(l.rate).u32(l.rate * l.blockAlign).u16(l.blockAlign).u16(l.bits);
    if (l.subTag >= 0) {
        b.u16(22).u16(l.bits).u32(0); // cbSize, valid bits, channel mask
        subFormat(b, static_cast<uint32_t>(l.subTag));
    }
    b.id("data").u32(0);
    MemoryByteStream stream(b.v);
    auto doc = makeDocument();
    ASSERT_EQ(readWaveHeader(stream, doc->waveInfo, doc->dataStart), 1) << "the walk checks no format value";
    EXPECT_EQ(formatAccepted(doc->waveInfo), l.accepted);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FormatAccepted, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qs
