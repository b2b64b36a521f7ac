#pragma once
// Moving a byte range from the source to a track file without it passing
// through this process: splice through a pipe of our own, page references
// handed from the source's cache to the track's. Where a file system takes
// no splice, through one reused buffer.
//
// Why splice: on cached CD-format ranges (audio at byte 44 of the source, 58
// of the track), two threads splicing through a 1 MiB pipe ran at 1.12x cp's
// wall time with the least CPU; pread/pwrite through 1 MiB 1.06x with 25%
// more CPU; copy_file_range 1.53x, because the unaligned offsets make it copy
// page by page in the kernel. Blocks above 1 MiB were slower in every method.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qs {

// Why a copy ended before its last byte.
enum class CopyEnd { Done, Stopped, WriteFailed, ReadFailed, SourceEnded };

struct CopyResult {
    CopyEnd end = CopyEnd::Done;
    int error = 0; // errno of a failed read or write
};

// One copier per thread: it owns its pipe and its buffer.
class TrackCopier {
public:
    // The most bytes one call moves.
    static constexpr int64_t kBlockBytes = int64_t{1} << 20;

    TrackCopier() = default;
    ~TrackCopier();
    TrackCopier(const TrackCopier&) = delete;
    TrackCopier& operator=(const TrackCopier&) = delete;

    // Copies up to n bytes from in at inPos to out at outPos: the count moved,
    // or 0 with result set when nothing could be.
    int64_t copy(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result);

private:
    int64_t spliceCopy(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result);
    int64_t copyThroughBuffer(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result);
    bool writeAll(int out, int64_t outPos, const uint8_t* bytes, size_t n, CopyResult& result);
    bool openPipe();

    bool splice_ = true;
    int pipe_[2] = {-1, -1};
    std::vector<uint8_t> buffer_;
};

// Writes all n bytes at offset `at` of fd; false with error set otherwise.
bool writeAllAt(int fd, const uint8_t* bytes, size_t n, int& error, int64_t at = 0);

} // namespace qs
