#pragma once
// The one record of everything Quillstone knows about the opened recording and
// everything the user decided about it. It is allocated once, zero-filled, and
// every load overwrites it in place: no table grows while a file is worked on.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace qs {

inline constexpr int kSecondCapacity = 100000;   // a document covers at most 27:46:40
inline constexpr int kTrackCapacity = 100000;
inline constexpr int kBreakListCapacity = 10000; // 0.0, up to 9998 breaks, duration
inline constexpr int kMaxBreaks = kBreakListCapacity - 2;

// An offset moves the cut on its second by up to half a second either way.
inline constexpr int kMinOffsetMs = -500;
inline constexpr int kMaxOffsetMs = 500;

// The zero level ("Zero Level" slider, --zero-level): a sample magnitude on the
// 16-bit scale at or above which a frame counts as sound.
inline constexpr int kZeroLevelMin = 0;
inline constexpr int kZeroLevelMax = 2000;
inline constexpr int kZeroLevelDefault = 200;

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

struct SecondEntry {
    int32_t sound = 0;    // 1 = sound detected, 0 = silent ("X")
    int32_t noBreak = 0;  // 1 = no break point here, 0 = break ("B")
    int32_t offsetMs = 0; // -500..500, moves a cut that lies on this second
};

struct TrackSpan {
    double start = 0.0;
    double end = 0.0;
};

struct Document {
    std::string sourcePath;    // full path of the opened file
    std::string sourceFolder;  // sourcePath up to and including its last "/"
    WaveInfo waveInfo;
    int64_t dataStart = 0;     // file offset of the first audio byte
    int32_t stopRequested = 0;
    int32_t trackCount = 0;
    std::array<SecondEntry, kSecondCapacity> secondTable{};
    std::array<TrackSpan, kTrackCapacity> trackTable{};
    std::array<double, kBreakListCapacity> breakList{};
    int32_t zeroLevel = 0;
    int32_t keepBreaksOnLoad = 0;
    int32_t secondRowCount = 0;
    int32_t breakCount = 0;
    int32_t playing = 0;
};

// The one Document of a run, zero-filled. It is too large for the stack.
std::unique_ptr<Document> makeDocument();

// The audio's bytes cut to whole sample frames.
int64_t wholeFrameBytes(const WaveInfo& info);

// The sample encoding: an extensible file's sub-format tag, else the format tag.
int32_t effectiveFormatTag(const WaveInfo& info);

// Seconds of audio the file holds: audioBytes / blockAlign / samplesPerSec, in
// doubles, so a partial last frame counts by its fraction.
double durationOf(const WaveInfo& info);

} // namespace qs
