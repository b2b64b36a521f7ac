// The chunk walk of RIFF, RF64, BW64 and Wave64 files over hand-made byte
// arrays (files past 4 GiB as a few bytes and a hole), and the layouts the
// load accepts after it.

#include "core/wave/ByteStream.h"
#include "core/wave/WaveHeader.h"
#include "tests/support/WavBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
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
    Bytes& u64(uint64_t x)
    {
        test::putLe32(v, static_cast<uint32_t>(x));
        test::putLe32(v, static_cast<uint32_t>(x >> 32));
        return *this;
    }
    Bytes& fill(size_t n, uint8_t byte = 0)
    {
        v.insert(v.end(), n, byte);
        return *this;
    }
    // A Wave64 GUID of the wave, "fmt " and data family: the four characters,
    // then the tail they share.
    Bytes& guid(const char (&four)[5])
    {
        id(four);
        v.insert(v.end(), {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A});
        return *this;
    }
    // Wave64's riff GUID, 66666972-912E-11CF-A5D6-28DB04C10000.
    Bytes& riffGuid()
    {
        id("riff");
        v.insert(v.end(), {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00});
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
    uint64_t dataSize; // checked when accepted
    int64_t audioBytes;
};

std::vector<HeaderCase> headerCases()
{
    std::vector<HeaderCase> cases;
    auto add = [&](const char* name, Bytes b, int32_t result, int64_t start = 0, uint64_t size = 0, int64_t audio = 0) {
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

// What the walk fills, as a load keeps it.
struct HeaderFields {
    WaveInfo waveInfo;
    int64_t dataStart = 0;
};

class HeaderWalk : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderWalk, ResultAndFirstAudioByte)
{
    const HeaderCase& c = GetParam();
    MemoryByteStream stream(c.bytes);
    auto doc = std::make_unique<HeaderFields>();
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
    auto doc = std::make_unique<HeaderFields>();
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
    auto doc = std::make_unique<HeaderFields>();
    doc->dataStart = 100;
    ASSERT_EQ(readWaveHeader(stream, doc->waveInfo, doc->dataStart), 1);
    EXPECT_EQ(doc->dataStart, 144);
}

// --- RF64, BW64, Wave64 and RIFF past 4 GiB ------------------------------------

// The bytes, then `hole` zero bytes that take no memory: a file larger than
// 4 GiB, as a sparse file holds it.
class HoleStream final : public ByteStream {
public:
    HoleStream(std::vector<uint8_t> head, int64_t hole)
        : head_(std::move(head)), size_(static_cast<int64_t>(head_.size()) + hole)
    {
    }
    size_t read(void* buffer, size_t n) override
    {
        if (pos_ >= size_)
            return 0;
        const auto count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - pos_));
        auto* out = static_cast<uint8_t*>(buffer);
        for (size_t i = 0; i < count; ++i) {
            const auto at = static_cast<uint64_t>(pos_) + i;
            out[i] = at < head_.size() ? head_[at] : 0;
        }
        pos_ += static_cast<int64_t>(count);
        return count;
    }
    bool seek(int64_t pos) override
    {
        if (pos < 0)
            return false;
        pos_ = pos;
        return true;
    }
    int64_t position() const override { return pos_; }
    int64_t size() const override { return size_; }

private:
    std::vector<uint8_t> head_;
    int64_t size_;
    int64_t pos_ = 0;
};

constexpr int64_t k4GiB = int64_t{1} << 32;

// "RF64" (or "BW64"), the 32-bit size that RF64 writers leave at 0xFFFFFFFF,
// "WAVE": 12 bytes.
Bytes rf64Wave(const char (&form)[5] = "RF64")
{
    return std::move(Bytes{}.id(form).u32(0xFFFFFFFF).id("WAVE"));
}

// A ds64 chunk with no table: 36 bytes.
Bytes& ds64(Bytes& b, uint64_t dataSize)
{
    return b.id("ds64").u32(28)
        .u64(0)              // riffSize: not needed by the walk
        .u64(dataSize)       // dataSize
        .u64(dataSize / 4)   // sampleCount
        .u32(0);             // table entries
}

// A plain "fmt " chunk of CD audio: 24 bytes.
Bytes& cdFmt(Bytes& b)
{
    b.id("fmt ").u32(16);
    return cdValues(b);
}
Bytes cdFmt(Bytes&& b)
{
    cdFmt(b);
    return std::move(b);
}

// Wave64's head: the riff GUID, the file's 64-bit size, the wave GUID. 40 bytes.
Bytes w64Head(uint64_t fileSize)
{
    return std::move(Bytes{}.riffGuid().u64(fileSize).guid("wave"));
}

// A Wave64 "fmt " chunk of CD audio: GUID, size with its 24-byte head, values. 40 bytes.
Bytes& w64CdFmt(Bytes& b)
{
    b.guid("fmt ").u64(24 + 16);
    return cdValues(b);
}

struct ContainerCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int64_t hole;        // zero bytes that follow them
    int32_t result;
    WaveContainer container;
    bool fault;          // containerFault: a WAV file refused for its format
    bool beyond;         // sizeBeyondHeader
    int64_t dataStart;   // the rest checked when reached without a fault
    uint64_t dataSize;
    int64_t audioBytes;
};

std::vector<ContainerCase> containerCases()
{
    using C = WaveContainer;
    std::vector<ContainerCase> cases;
    const auto reached = [&](const char* name, Bytes b, int64_t hole, C container, bool beyond, int64_t start,
                             uint64_t size, int64_t audio) {
        cases.push_back({name, std::move(b.v), hole, 1, container, false, beyond, start, size, audio});
    };
    const auto fault = [&](const char* name, Bytes b, C container) {
        cases.push_back({name, std::move(b.v), 0, 1, container, true, false, 0, 0, 0});
    };
    const auto notWav = [&](const char* name, Bytes b) {
        cases.push_back({name, std::move(b.v), 0, 0, C::Riff, false, false, 0, 0, 0});
    };

    // RF64 and BW64: the data chunk's 0xFFFFFFFF sends the walk to the ds64.
    for (const auto& [name, container] : {std::pair{"Rf64", C::Rf64}, std::pair{"Bw64", C::Bw64}}) {
        Bytes b = container == C::Rf64 ? rf64Wave("RF64") : rf64Wave("BW64");
        ds64(b, 8);
        cdFmt(b).id("data").u32(0xFFFFFFFF).fill(8);
        reached(name, std::move(b), 0, container, false, 12 + 36 + 24 + 8, 8, 8);
    }
    {
        // More than 32 bits of audio declared, 8 bytes there: cut at the end of the file.
        Bytes b = rf64Wave();
        ds64(b, k4GiB + 16);
        cdFmt(b).id("data").u32(0xFFFFFFFF).fill(8);
        reached("Rf64DataBeyond32BitsCutAtEnd", std::move(b), 0, C::Rf64, false, 80, k4GiB + 16, 8);
    }
    {
        Bytes b = rf64Wave();
        ds64(b, k4GiB + 400);
        cdFmt(b).id("data").u32(0xFFFFFFFF);
        reached("Rf64DataBeyond4GiBHeldWhole", std::move(b), k4GiB + 400, C::Rf64, false, 80, k4GiB + 400,
                k4GiB + 400);
    }
    {
        // The ds64 is believed over what follows the data: no guessing from the file's length.
        Bytes b = rf64Wave();
        ds64(b, 400);
        cdFmt(b).id("data").u32(0xFFFFFFFF);
        reached("Rf64DataOfDs64SizeInALongerFile", std::move(b), k4GiB + 400, C::Rf64, false, 80, 400, 400);
    }
    {
        // A data size that fits its field is written there; the ds64's is for 0xFFFFFFFF.
        Bytes b = rf64Wave();
        ds64(b, k4GiB);
        cdFmt(b).id("data").u32(8).fill(8);
        reached("Rf64DataSizeInItsField", std::move(b), 0, C::Rf64, false, 80, 8, 8);
    }
    {
        // Another chunk past 32 bits: its size is in the ds64 table.
        Bytes b = rf64Wave();
        b.id("ds64").u32(28 + 12)
            .u64(0).u64(8).u64(2)                  // riffSize, dataSize, sampleCount
            .u32(1)                                // one table entry
            .id("JUNK").u64(6);                    // JUNK holds 6 bytes
        b.id("JUNK").u32(0xFFFFFFFF).fill(6, 0xEE);  // size in the table
        cdFmt(b).id("data").u32(0xFFFFFFFF).fill(8);
        reached("Rf64TableSizesAChunk", std::move(b), 0, C::Rf64, false, 12 + 48 + 14 + 24 + 8, 8, 8);
    }
    {
        // Some writers leave room after the fields; the chunk's size says how much.
        Bytes b = rf64Wave();
        b.id("ds64").u32(32)
            .u64(0).u64(8).u64(2).u32(0)           // the 28 bytes of fields
            .fill(4, 0xAA);                        // 4 bytes more
        cdFmt(b).id("data").u32(0xFFFFFFFF).fill(8);
        reached("Rf64Ds64WithRoomAfterItsFields", std::move(b), 0, C::Rf64, false, 12 + 40 + 24 + 8, 8, 8);
    }

    // A ds64 missing, short or at odds with itself: a WAV file refused for its format.
    fault("Rf64WithoutDs64", std::move(cdFmt(rf64Wave()).id("data").u32(0xFFFFFFFF).fill(8)), C::Rf64);
    fault("Bw64WithoutDs64", std::move(cdFmt(rf64Wave("BW64")).id("data").u32(0xFFFFFFFF).fill(8)), C::Bw64);
    fault("Rf64EndsAfterWave", rf64Wave(), C::Rf64);
    {
        Bytes b = rf64Wave();
        b.id("JUNK").u32(4).fill(4);               // anything but ds64 first
        ds64(b, 8);
        cdFmt(b).id("data").u32(0xFFFFFFFF).fill(8);
        fault("Rf64Ds64NotFirst", std::move(b), C::Rf64);
    }
    {
        Bytes b = rf64Wave();
        b.id("ds64").u32(24)
            .u64(0).u64(8).u64(2);                 // no table count
        cdFmt(b).id("data").u32(0xFFFFFFFF).fill(8);
        fault("Ds64ShorterThan28", std::move(b), C::Rf64);
    }
    fault("Ds64PastEndOfFile", std::move(rf64Wave().id("ds64").u32(28).u64(0).u64(8).fill(4)), C::Rf64);
    {
        Bytes b = rf64Wave();
        b.id("ds64").u32(28)
            .u64(0).u64(8).u64(2)
            .u32(1);                               // one entry in a chunk with room for none
        b.id("JUNK").u64(6);                       // the entry, outside the chunk
        cdFmt(b).id("data").u32(0xFFFFFFFF).fill(8);
        fault("Ds64TableDoesNotFit", std::move(b), C::Rf64);
    }
    {
        // 0x15555556 entries of 12 bytes are 0x1'0000'0008 bytes: 8 once cut to 32 bits.
        Bytes b = rf64Wave();
        b.id("ds64").u32(28 + 12)
            .u64(0).u64(8).u64(2)
            .u32(0x15555556)                       // table entries
            .id("JUNK").u64(6);
        cdFmt(b).id("data").u32(0xFFFFFFFF).fill(8);
        fault("Ds64TableCountWrapsIn32Bits", std::move(b), C::Rf64);
    }
    {
        Bytes b = rf64Wave();
        b.id("ds64").u32(28 + 12)
            .u64(0).u64(8).u64(2)
            .u32(1).id("bext").u64(6);             // an entry for another chunk
        b.id("JUNK").u32(0xFFFFFFFF).fill(6);      // none for this one
        cdFmt(b).id("data").u32(0xFFFFFFFF).fill(8);
        fault("Rf64ChunkMissingFromTable", std::move(b), C::Rf64);
    }
    notWav("Rf64NotWave", std::move(Bytes{}.id("RF64").u32(0xFFFFFFFF).id("AVI ").id("ds64").u32(28).fill(28)));
    {
        Bytes b = rf64Wave();
        ds64(b, 8);
        cdFmt(b).id("LIST").u32(1000).fill(20);    // claims more than the file holds
        notWav("Rf64ChunkPastEnd", std::move(b));
    }

    // Wave64: GUIDs, 64-bit sizes that count the 24-byte chunk head.
    {
        Bytes b = w64Head(112);
        w64CdFmt(b).guid("data").u64(24 + 8).fill(8);
        reached("Wave64", std::move(b), 0, C::Wave64, false, 40 + 40 + 24, 8, 8);
    }
    {
        // Chunks start on multiples of 8: a 5-byte body and an 18-byte fmt are padded.
        Bytes b = w64Head(0);
        b.guid("junk").u64(24 + 5).fill(5, 0xEE)   // unknown chunk, 5 bytes
            .fill(3);                               // pad to 8
        b.guid("fmt ").u64(24 + 18);
        cdValues(b).u16(0)                          // cbSize
            .fill(6);                               // pad to 8
        b.guid("data").u64(24 + 8).fill(8);
        reached("Wave64ChunksAlignTo8", std::move(b), 0, C::Wave64, false, 40 + 32 + 48 + 24, 8, 8);
    }
    {
        Bytes b = w64Head(0);
        w64CdFmt(b).guid("data").u64(24 + (k4GiB + 16)).fill(8);
        reached("Wave64DataBeyond32BitsCutAtEnd", std::move(b), 0, C::Wave64, false, 104, k4GiB + 16, 8);
    }
    {
        Bytes b = w64Head(0);
        w64CdFmt(b).guid("data").u64(24 + (k4GiB + 400));
        reached("Wave64DataBeyond4GiBHeldWhole", std::move(b), k4GiB + 400, C::Wave64, false, 104, k4GiB + 400,
                k4GiB + 400);
    }
    notWav("Wave64WaveGuidUpperCase", std::move(Bytes{}.riffGuid().u64(0).guid("WAVE")));
    {
        Bytes b;
        b.riffGuid().u64(0).id("wave").fill(12);   // "wave" with another GUID's tail
        w64CdFmt(b).guid("data").u64(24 + 8).fill(8);
        notWav("Wave64WaveGuidTailWrong", std::move(b));
    }
    {
        Bytes b;
        b.id("riff").fill(12).u64(0).guid("wave"); // "riff" with another GUID's tail
        w64CdFmt(b).guid("data").u64(24 + 8).fill(8);
        notWav("Wave64RiffGuidTailWrong", std::move(b));
    }
    notWav("Wave64ChunkSizeZero", std::move(w64Head(0).guid("junk").u64(0).fill(64)));
    notWav("Wave64ChunkSmallerThanItsHead", std::move(w64Head(0).guid("junk").u64(16).fill(64)));
    notWav("Wave64ChunkPastEnd", std::move(w64CdFmt(w64Head(0).guid("junk").u64(24 + 1000).fill(16))));
    notWav("Wave64DataBeforeFmt", std::move(w64CdFmt(w64Head(0).guid("data").u64(24 + 8).fill(8))));
    {
        Bytes b = w64Head(0);
        b.guid("fmt ").u64(24 + 14)
            .u16(1).u16(2).u32(44100).u32(176400).u16(4)   // 14 bytes: no bitsPerSample
            .fill(2);                                       // pad to 8
        b.guid("data").u64(24 + 8).fill(8);
        notWav("Wave64FmtShorterThan16", std::move(b));
    }
    notWav("Wave64EndsAfterHead", w64Head(40));
    notWav("Wave64EndsInRiffGuid", std::move(Bytes{}.riffGuid().u32(0)));

    // RIFF past 4 GiB: a size field that holds the low 32 bits of a data chunk
    // running to the end of the file, or 0xFFFFFFFF, is read to the end.
    const auto riff = [&](uint32_t declared) { return std::move(cdHead().id("data").u32(declared)); };
    reached("RiffSizeWrappedPast4GiB", riff(400), k4GiB + 400, C::Riff, true, 44, 400, k4GiB + 400);
    reached("RiffSizeUnknownPast4GiB", riff(0xFFFFFFFF), k4GiB + 400, C::Riff, true, 44, 0xFFFFFFFF, k4GiB + 400);
    reached("RiffSizeZeroForExactly4GiB", riff(0), k4GiB, C::Riff, true, 44, 0, k4GiB);
    reached("RiffSizeWrappedTwicePast8GiB", riff(400), 2 * k4GiB + 400, C::Riff, true, 44, 400, 2 * k4GiB + 400);
    // Below the wrap, or a size that is no wrap of what follows: as declared.
    reached("RiffSizeUnknownJustUnder4GiB", riff(0xFFFFFFFF), 0xFFFFFFFF, C::Riff, false, 44, 0xFFFFFFFF,
            0xFFFFFFFF);
    reached("RiffOtherSizePast4GiB", riff(1000), k4GiB + 400, C::Riff, false, 44, 1000, 1000);
    reached("RiffSizeOneOffTheWrap", riff(401), k4GiB + 400, C::Riff, false, 44, 401, 401);
    return cases;
}

void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

class ContainerWalk : public testing::TestWithParam<ContainerCase> {};

TEST_P(ContainerWalk, ResultSizesAndVerdict)
{
    const ContainerCase& c = GetParam();
    HoleStream stream(c.bytes, c.hole);
    WaveInfo info;
    int64_t dataStart = 0;
    ASSERT_EQ(readWaveHeader(stream, info, dataStart), c.result);
    if (c.result == 0)
        return;
    EXPECT_EQ(info.container, c.container);
    EXPECT_EQ(info.containerFault, c.fault);
    // A fault refuses the file with the format message; the rest are CD audio.
    EXPECT_EQ(formatAccepted(info), !c.fault);
    if (c.fault)
        return;
    EXPECT_EQ(info.sizeBeyondHeader, c.beyond);
    EXPECT_EQ(dataStart, c.dataStart);
    EXPECT_EQ(stream.position(), c.dataStart) << "the stream must rest on the first audio byte";
    EXPECT_EQ(info.dataSize, c.dataSize);
    EXPECT_EQ(info.audioBytes, c.audioBytes);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplesPerSec, 44100);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContainerWalk, testing::ValuesIn(containerCases()),
                         [](const testing::TestParamInfo<ContainerCase>& info) { return std::string(info.param.name); });

// The load walks into a copy of the last recording's fields: what one kind of
// file sets must not stay for the next.
TEST(ContainerWalk, StartsEachFileWithTheFlagsClear)
{
    WaveInfo info;
    int64_t dataStart = 0;
    HoleStream oversize(std::move(cdHead().id("data").u32(400).v), k4GiB + 400);
    ASSERT_EQ(readWaveHeader(oversize, info, dataStart), 1);
    ASSERT_TRUE(info.sizeBeyondHeader);
    MemoryByteStream plain(std::move(cdHead().id("data").u32(8).fill(8).v));
    ASSERT_EQ(readWaveHeader(plain, info, dataStart), 1);
    EXPECT_FALSE(info.sizeBeyondHeader);
    EXPECT_EQ(info.audioBytes, 8);

    MemoryByteStream faulty(std::move(cdFmt(rf64Wave()).id("data").u32(0xFFFFFFFF).fill(8).v));
    ASSERT_EQ(readWaveHeader(faulty, info, dataStart), 1);
    ASSERT_TRUE(info.containerFault);
    Bytes w64 = w64Head(112);
    w64CdFmt(w64).guid("data").u64(24 + 8).fill(8);
    MemoryByteStream wave64(w64.v);
    ASSERT_EQ(readWaveHeader(wave64, info, dataStart), 1);
    EXPECT_FALSE(info.containerFault);
    EXPECT_EQ(info.container, WaveContainer::Wave64);
    MemoryByteStream again(std::move(cdHead().id("data").u32(8).fill(8).v));
    ASSERT_EQ(readWaveHeader(again, info, dataStart), 1);
    EXPECT_EQ(info.container, WaveContainer::Riff);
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
    auto doc = std::make_unique<HeaderFields>();
    ASSERT_EQ(readWaveHeader(stream, doc->waveInfo, doc->dataStart), 1) << "the walk checks no format value";
    EXPECT_EQ(formatAccepted(doc->waveInfo), l.accepted);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FormatAccepted, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qs
