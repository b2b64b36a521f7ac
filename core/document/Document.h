#pragma once
// The one record of everything Quillstone knows about the opened recording and
// everything the user decided about it. It is allocated once, zero-filled, and
// every load overwrites it in place: no table grows while a file is worked on.

#include "core/wave/RecordingFile.h"
#include "core/wave/WaveInfo.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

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

// A table of N entries that starts all zero, with memory the system hands
// over already zeroed (calloc of a large block maps fresh pages): only the
// pages a recording reaches are ever touched, so a 27-hour capacity costs a
// one-hour recording, or a command that loads none, next to nothing.
template <class T, size_t N> class ZeroTable {
    // Zero bytes are the value-initialised entry, and calloc's block holds
    // such entries without a constructor running (implicit-lifetime types).
    static_assert(std::is_aggregate_v<T> && std::is_trivially_copyable_v<T>);

public:
    ZeroTable() : entries_(static_cast<T*>(std::calloc(N, sizeof(T))))
    {
        if (entries_ == nullptr)
            throw std::bad_alloc();
    }
    ZeroTable(const ZeroTable& other) : ZeroTable() { std::memcpy(entries_, other.entries_, N * sizeof(T)); }
    ZeroTable& operator=(const ZeroTable& other)
    {
        if (this != &other)
            std::memcpy(entries_, other.entries_, N * sizeof(T));
        return *this;
    }
    ~ZeroTable() { std::free(entries_); }

    T& operator[](size_t i) { return entries_[i]; }
    const T& operator[](size_t i) const { return entries_[i]; }
    static constexpr size_t size() { return N; }

private:
    T* entries_;
};

struct Document {
    std::string sourcePath;    // full path of the opened file
    std::string sourceFolder;  // sourcePath up to and including its last "/"
    // The loaded file, held open: what every later read of the recording
    // reads, and what tells whether sourcePath still names it. Null until a
    // load; copies of the document share it.
    std::shared_ptr<const RecordingFile> recording;
    WaveInfo waveInfo;
    int64_t dataStart = 0;     // file offset of the first audio byte
    int32_t stopRequested = 0;
    int32_t trackCount = 0;
    // Entries from secondsSettled on have not been written since the
    // document was made: all zero. A load settles the entries it lists.
    ZeroTable<SecondEntry, kSecondCapacity> secondTable;
    ZeroTable<TrackSpan, kTrackCapacity> trackTable;
    std::array<double, kBreakListCapacity> breakList{};
    int32_t zeroLevel = 0;
    int32_t keepBreaksOnLoad = 0;
    int32_t secondRowCount = 0;
    int32_t breakCount = 0;
    int32_t playing = 0;
    int32_t secondsSettled = 0;
};

// The one Document of a run, zero-filled. It is too large for the stack.
std::unique_ptr<Document> makeDocument();

} // namespace qs
