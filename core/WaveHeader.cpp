#include "core/WaveHeader.h"

#include <algorithm>
#include <cstring>

namespace qs {

namespace {

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }
bool isId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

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

} // namespace

int32_t readWaveHeader(ByteStream& stream, WaveInfo& info, int64_t& dataStart)
{
    const int64_t start = stream.position();
    const int64_t fileSize = stream.size();
    // Whatever the outcome, dataStart counts what the walk consumed.
    auto finish = [&](int32_t result) {
        dataStart += stream.position() - start;
        return result;
    };

    uint8_t head[12];
    if (stream.read(head, 12) != 12 || !isId(head, "RIFF") || !isId(head + 8, "WAVE"))
        return finish(0);

    bool haveFmt = false;
    for (;;) {
        uint8_t chunk[8];
        if (stream.read(chunk, 8) != 8)
            return finish(0); // the file ended before any audio
        const uint32_t size = le32(chunk + 4);
        const int64_t payload = stream.position();

        if (isId(chunk, "data")) {
            // Without a format the bytes cannot be read as samples.
            if (!haveFmt)
                return finish(0);
            info.dataSize = size;
            // A recording cut short, or one whose writer never came back to fill
            // in the size (0xFFFFFFFF), holds fewer bytes than it declares.
            info.audioBytes = std::clamp<int64_t>(fileSize - payload, 0, size);
            return finish(1);
        }
        if (isId(chunk, "RIFF")) {
            uint8_t form[4];
            if (stream.read(form, 4) != 4 || !isId(form, "WAVE"))
                return finish(0);
            continue;
        }
        if (payload + size > fileSize)
            return finish(0); // a chunk that claims more than the file holds
        if (isId(chunk, "fmt ")) {
            if (size < 16 || !readFmt(stream, size, info))
                return finish(0);
            haveFmt = true;
        }
        // "fact", LIST, JUNK, bext, cue and the rest: skipped, with the pad byte
        // that follows every chunk of odd size.
        stream.seek(payload + size + (size & 1));
    }
}

int32_t sampleBytes(const WaveInfo& info)
{
    return info.bitsPerSample % 8 == 0 ? info.bitsPerSample / 8 : 0;
}

bool formatAccepted(const WaveInfo& info)
{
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
