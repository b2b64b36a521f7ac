#pragma once
// The one record of everything Quillstone knows about the opened recording and
// everything the user decided about it. It is allocated once, zero-filled, and
// every load overwrites it in place: no table grows while a file is worked on.

#include "core/wave/WaveInfo.h"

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

} // namespace qs
