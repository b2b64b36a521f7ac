#include "core/wave/WaveHeader.h"

#include <algorithm>
#include <cstring>

namespace qs {

namespace {

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
uint64_t le64(const uint8_t* p) { return le32(p) | uint64_t{le32(p + 4)} << 32; }
bool isId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

constexpr int32_t kRefused = 0;
constexpr int32_t kReached = 1;

// RF64 and BW64 writers set a 32-bit size to 0xFFFFFFFF when the real size is
// in the ds64 chunk.
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFF;
// ds64: riffSize, dataSize and sampleCount (64 bits each), then the count of
// {id, 64-bit size} entries that follow.
constexpr uint32_t kDs64Fixed = 28;
constexpr uint32_t kDs64Entry = 12;

// Wave64 names its chunks by GUID, stored with the first three fields
// little-endian: the riff GUID, and the wave, "fmt " and data GUIDs that share
// one 12-byte tail after their four characters.
constexpr uint8_t kW64Riff[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                  0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr uint8_t kW64Tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// A Wave64 chunk head: the GUID and a 64-bit size that counts the head itself.
constexpr uint64_t kW64ChunkHead = 24;

bool isW64(const uint8_t* guid, const char* id)
{
    return isId(guid, id) && std::memcmp(guid + 4, kW64Tail, sizeof kW64Tail) == 0;
}

// The 14 bytes that follow the format tag in the sub-format GUID of every
// standard extensible PCM or float file.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Size of WAVEFORMATEXTENSIBLE's body: the 16 common bytes, cbSize, valid bits,
// channel mask and the sub-format GUID.
constexpr uint32_t kExtensibleFmtSize = 40;

bool readFmt(ByteStream& stream, uint32_t size, WaveInfo& info)
{
    uint8_t f[kExtensibleFmtSize];
    if (stream.read(f, 16) != 16)
        return false;
    info.fmtSize = static_cast<int32_t>(size);
    info.formatTag = static_cast<int32_t>(le16(f));
    info.channels = static_cast<int32_t>(le16(f + 2));
    info.samplesPerSec = static_cast<int32_t>(le32(f + 4));
    info.avgBytesPerSec = static_cast<int32_t>(le32(f + 8));
    info.blockAlign = static_cast<int32_t>(le16(f + 12));
    info.bitsPerSample = static_cast<int32_t>(le16(f + 14));
    info.subFormatTag = info.formatTag;
    if (info.formatTag != kFormatExtensible)
        return true;
    // An extensible header too short to carry its GUID names no encoding.
    info.subFormatTag = 0;
    if (size < kExtensibleFmtSize || stream.read(f + 16, 24) != 24)
        return true;
    const uint8_t* guid = f + 24;
    if (std::memcmp(guid + 2, kSubFormatTail, sizeof kSubFormatTail) == 0)
        info.subFormatTag = static_cast<int32_t>(le16(guid));
    return true;
}

// Where an RF64 or BW64 file keeps its 64-bit sizes.
struct Ds64 {
    uint64_t dataSize = 0;
    int64_t tableAt = 0; // file offset of the first {id, size} entry
    uint32_t tableCount = 0;
};

// The ds64 chunk, which must come first after "WAVE": false when it is not
// there, is shorter than its fixed fields, runs past the end of the file or
// holds more table entries than its own size covers. Leaves the stream on the
// next chunk.
bool readDs64(ByteStream& stream, Ds64& ds)
{
    uint8_t chunk[8];
    if (stream.read(chunk, 8) != 8 || !isId(chunk, "ds64"))
        return false;
    const uint32_t size = le32(chunk + 4);
    const int64_t payload = stream.position();
    uint8_t body[kDs64Fixed];
    if (size < kDs64Fixed || int64_t{size} > stream.size() - payload || stream.read(body, kDs64Fixed) != kDs64Fixed)
        return false;
    // riffSize and sampleCount say nothing the chunks do not: only the data
    // size is used, and it may exceed the file (a recording cut short).
    ds.dataSize = le64(body + 8);
    ds.tableCount = le32(body + 24);
    ds.tableAt = payload + kDs64Fixed;
    if (uint64_t{ds.tableCount} * kDs64Entry > size - kDs64Fixed)
        return false;
    stream.seek(payload + size + (size & 1));
    return true;
}

// The size the ds64 table gives a chunk id; false when it gives none. The
// stream stays where it was.
bool tableSize(ByteStream& stream, const Ds64& ds, const uint8_t* id, uint64_t& size)
{
    const int64_t back = stream.position();
    bool found = false;
    for (uint32_t i = 0; i < ds.tableCount && !found; ++i) {
        uint8_t entry[kDs64Entry];
        if (!stream.readAt(ds.tableAt + int64_t{i} * kDs64Entry, entry, kDs64Entry))
            break;
        if (std::memcmp(entry, id, 4) == 0) {
            size = le64(entry + 4);
            found = true;
        }
    }
    stream.seek(back);
    return found;
}

// A RIFF writer that knows no 64-bit sizes leaves the low 32 bits of the data
// length in the field, or 0xFFFFFFFF: past 4 GiB a data chunk that runs to the
// end of the file says so only this way. A size that matches neither is an
// ordinary one, and a shorter file a recording cut short.
bool sizeWrapped(uint32_t field, int64_t rest)
{
    return rest > int64_t{0xFFFFFFFF} && (field == 0xFFFFFFFF || field == static_cast<uint32_t>(rest));
}

// An RF64 or BW64 file whose ds64 cannot be trusted: the walk reached what it
// could and formatAccepted refuses the file.
int32_t containerFault(WaveInfo& info)
{
    info.containerFault = true;
    return kReached;
}

// The chunks of a RIFF, RF64 or BW64 file, from the first one after "WAVE"
// (and the ds64, whose sizes ds holds; null for RIFF).
int32_t walkRiff(ByteStream& stream, WaveInfo& info, const Ds64* ds)
{
    const int64_t fileSize = stream.size();
    bool haveFmt = false;
    for (;;) {
        uint8_t chunk[8];
        if (stream.read(chunk, 8) != 8)
            return kRefused; // the file ended before any audio
        const uint32_t field = le32(chunk + 4);
        uint64_t size = field;
        const int64_t payload = stream.position();
        const int64_t rest = std::max<int64_t>(fileSize - payload, 0);

        if (isId(chunk, "data")) {
            // Without a format the bytes cannot be read as samples.
            if (!haveFmt)
                return kRefused;
            if (ds != nullptr && field == kSizeInDs64)
                size = ds->dataSize;
            info.dataSize = size;
            // A recording cut short, or one whose writer never came back to fill
            // in the size (0xFFFFFFFF), holds fewer bytes than it declares.
            info.audioBytes = static_cast<int64_t>(std::min<uint64_t>(size, static_cast<uint64_t>(rest)));
            if (ds == nullptr && sizeWrapped(field, rest)) {
                info.audioBytes = rest;
                info.sizeBeyondHeader = true;
            }
            return kReached;
        }
        if (isId(chunk, "RIFF")) {
            uint8_t form[4];
            if (stream.read(form, 4) != 4 || !isId(form, "WAVE"))
                return kRefused;
            continue;
        }
        if (ds != nullptr && field == kSizeInDs64 && !tableSize(stream, *ds, chunk, size))
            return containerFault(info);
        if (size > static_cast<uint64_t>(rest))
            return kRefused; // a chunk that claims more than the file holds
        if (isId(chunk, "fmt ")) {
            if (size < 16 || !readFmt(stream, static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFF)), info))
                return kRefused;
            haveFmt = true;
        }
        // "fact", LIST, JUNK, bext, cue and the rest: skipped, with the pad byte
        // that follows every chunk of odd size.
        stream.seek(payload + static_cast<int64_t>(size + (size & 1)));
    }
}

// The chunks of a Wave64 file, from the first one after the wave GUID.
int32_t walkWave64(ByteStream& stream, WaveInfo& info)
{
    const int64_t fileSize = stream.size();
    bool haveFmt = false;
    for (;;) {
        const int64_t at = stream.position();
        uint8_t chunk[kW64ChunkHead];
        if (stream.read(chunk, kW64ChunkHead) != kW64ChunkHead)
            return kRefused;
        const uint64_t size = le64(chunk + 16);
        // The size counts its own head: anything less is no chunk, and would
        // leave the walk where it stands.
        if (size < kW64ChunkHead)
            return kRefused;
        const uint64_t body = size - kW64ChunkHead;
        const auto rest = static_cast<uint64_t>(std::max<int64_t>(fileSize - stream.position(), 0));

        if (isW64(chunk, "data")) {
            if (!haveFmt)
                return kRefused;
            info.dataSize = body;
            info.audioBytes = static_cast<int64_t>(std::min(body, rest));
            return kReached;
        }
        if (body > rest)
            return kRefused;
        if (isW64(chunk, "fmt ")) {
            if (body < 16 || !readFmt(stream, static_cast<uint32_t>(std::min<uint64_t>(body, 0xFFFFFFFF)), info))
                return kRefused;
            haveFmt = true;
        }
        // Every chunk starts on a multiple of 8 bytes.
        stream.seek(at + static_cast<int64_t>((size + 7) & ~uint64_t{7}));
    }
}

} // namespace

int32_t readWaveHeader(ByteStream& stream, WaveInfo& info, int64_t& dataStart)
{
    const int64_t start = stream.position();
    // Whatever the outcome, dataStart counts what the walk consumed.
    auto finish = [&](int32_t result) {
        dataStart += stream.position() - start;
        return result;
    };
    // info may hold the previous recording's fields: what only some files set
    // starts over here.
    info.container = WaveContainer::Riff;
    info.containerFault = false;
    info.sizeBeyondHeader = false;

    uint8_t head[16 + 8 + 16];
    if (stream.read(head, 12) != 12)
        return finish(kRefused);
    if (isId(head, "riff")) {
        // Wave64: the riff GUID, the file's 64-bit size, the wave GUID.
        if (stream.read(head + 12, sizeof head - 12) != sizeof head - 12 ||
            std::memcmp(head, kW64Riff, sizeof kW64Riff) != 0 || !isW64(head + 24, "wave"))
            return finish(kRefused);
        info.container = WaveContainer::Wave64;
        return finish(walkWave64(stream, info));
    }
    if (!isId(head + 8, "WAVE"))
        return finish(kRefused);
    if (isId(head, "RIFF"))
        return finish(walkRiff(stream, info, nullptr));
    if (!isId(head, "RF64") && !isId(head, "BW64"))
        return finish(kRefused);
    // The size after "RF64" or "BW64" is 0xFFFFFFFF, and like RIFF's it is
    // not needed: the chunks end where their own sizes say.
    info.container = isId(head, "RF64") ? WaveContainer::Rf64 : WaveContainer::Bw64;
    Ds64 ds;
    if (!readDs64(stream, ds))
        return finish(containerFault(info));
    return finish(walkRiff(stream, info, &ds));
}

int32_t sampleBytes(const WaveInfo& info)
{
    return info.bitsPerSample % 8 == 0 ? info.bitsPerSample / 8 : 0;
}

bool formatAccepted(const WaveInfo& info)
{
    if (info.containerFault)
        return false;
    if (info.channels < 1 || info.samplesPerSec < 1)
        return false;
    const int32_t tag = effectiveFormatTag(info);
    const int32_t bits = info.bitsPerSample;
    const bool pcm = tag == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = tag == kFormatFloat && (bits == 32 || bits == 64);
    // A track's header carries rate x blockAlign in 32 bits; nothing real
    // comes near that, and a header that claims it is refused, not wrapped.
    const bool byteRateFits = static_cast<int64_t>(info.samplesPerSec) * info.blockAlign <= int64_t{0xFFFFFFFF};
    return (pcm || flt) && info.blockAlign == info.channels * sampleBytes(info) && byteRateFits;
}

} // namespace qs
