#pragma once
// What a recording's header says about its audio: the format fields of its
// "fmt " chunk, the container around the chunks and how many audio bytes the
// file really holds. Filled by the header walk (core/wave/WaveHeader.h); the
// rest of the program reads it.

#include <cstdint>

namespace qs {

// Format tags as they appear in the "fmt " chunk.
inline constexpr int32_t kFormatPcm = 1;
inline constexpr int32_t kFormatFloat = 3;
inline constexpr int32_t kFormatExtensible = 0xFFFE;

// The container around the chunks. RF64 (EBU) and BW64 (ITU) are RIFF with
// 64-bit sizes in a "ds64" chunk; Wave64 (Sony) names its chunks by GUID and
// sizes them in 64 bits.
enum class WaveContainer : int32_t { Riff = 0, Rf64 = 1, Bw64 = 2, Wave64 = 3 };

struct WaveInfo {
    // Filled by the header walk, as read (16-bit fields widened without sign).
    int32_t fmtSize = 0;
    int32_t formatTag = 0;
    int32_t channels = 0;
    int32_t samplesPerSec = 0;
    int32_t avgBytesPerSec = 0;
    int32_t blockAlign = 0;
    int32_t bitsPerSample = 0;
    // The data chunk's declared size, unsigned: the 32-bit field of a RIFF
    // file; of an RF64 or BW64 file the ds64's size when the field holds
    // 0xFFFFFFFF; of a Wave64 file the chunk's size less its 24-byte head.
    uint64_t dataSize = 0;
    WaveContainer container = WaveContainer::Riff;
    // An RF64 or BW64 file whose ds64 is missing, too short or contradicts its
    // own chunk: the walk reports it and formatAccepted refuses the file.
    bool containerFault = false;
    // A RIFF file over 4 GiB whose data chunk runs to the end of the file while
    // its 32-bit size field holds only the low 32 bits of that length (or
    // 0xFFFFFFFF): audioBytes is then all the file holds after the chunk head,
    // more than dataSize. The window says so once.
    bool sizeBeyondHeader = false;
    // Derived by the load.
    double duration = 0.0;      // seconds of audio the file really holds
    // The sample encoding of an extensible ("fmt " tag 0xFFFE) file: the tag its
    // sub-format GUID carries (1 or 3), 0 when the GUID is neither. For other
    // files it equals formatTag.
    int32_t subFormatTag = 0;
    // Audio bytes the file actually holds: the declared data size, cut at the end
    // of the file. A truncated recording or a size field of 0xFFFFFFFF gives
    // fewer; with sizeBeyondHeader it is everything up to the end of the file.
    int64_t audioBytes = 0;
};

// The audio's bytes cut to whole sample frames.
int64_t wholeFrameBytes(const WaveInfo& info);

// The sample encoding: an extensible file's sub-format tag, else the format tag.
int32_t effectiveFormatTag(const WaveInfo& info);

// Seconds of audio the file holds: audioBytes / blockAlign / samplesPerSec, in
// doubles, so a partial last frame counts by its fraction.
double durationOf(const WaveInfo& info);

} // namespace qs
