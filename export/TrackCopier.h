#pragma once
// Moving a byte range from the source to a track file, by whichever of two
// ways costs least for where the range starts in the source and lands in
// the track (copyMethod):
// - splice through a pipe of our own: page references handed from the
//   source's cache to the pipe, then one copy into the track's cache;
// - pread and pwrite through one reused buffer: two copies.
// Where a file system takes no splice, always the buffer.
//
// Why both, measured on this project's machines (AMD EPYC, Linux 6.x, warm
// cache, 400 MB ranges, CPU seconds): the kernel's copy costs about four
// times as much when the destination's offset within its page lies 1 to 31
// bytes after the source's ((out - in) mod 4096 in [1, 31]): a 44-byte-header
// source into a 58-byte-header track is exactly that case (14). Splicing such
// a range cost 0.43 s; any other relation 0.18-0.22 s. The buffer makes two
// copies and places its bytes so neither falls in that zone (0.22-0.24 s at
// any relation), so it wins only there. Blocks of 1 MiB beat smaller and
// larger ones in both ways; copy_file_range at unaligned offsets copied page
// by page (1.5x).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qs {

// Why a copy ended before its last byte.
enum class CopyEnd { Done, Stopped, WriteFailed, ReadFailed, SourceEnded };

struct CopyResult {
    CopyEnd end = CopyEnd::Done;
    int error = 0; // errno of a failed read or write
};

// How the range from source offset `in` to track offset `out` is copied:
// spliced, or through the buffer with its bytes at bufferOffset within a page
// (so that neither of the buffer's two copies is a slow one).
struct CopyMethod {
    bool splice = true;
    int bufferOffset = 0; // 0..4095; unused by splice
    bool operator==(const CopyMethod&) const = default;
};
CopyMethod copyMethod(int64_t in, int64_t out);
// Where in its page the buffer puts the bytes of that range: wherever both
// of its copies are fast ones.
int bufferOffset(int64_t in, int64_t out);

// One copier per thread: it owns its pipe and its buffer.
class TrackCopier {
public:
    // The most bytes one call moves.
    static constexpr int64_t kBlockBytes = int64_t{1} << 20;

    TrackCopier();
    ~TrackCopier();
    TrackCopier(const TrackCopier&) = delete;
    TrackCopier& operator=(const TrackCopier&) = delete;

    // Copies up to n bytes from in at inPos to out at outPos: the count moved,
    // or 0 with result set when nothing could be.
    int64_t copy(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result);

private:
    int64_t spliceCopy(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result);
    int64_t copyThroughBuffer(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result);
    bool openPipe();
    uint8_t* buffer(int64_t inPos, int64_t outPos);

    bool spliceWorks_ = true;
    int pipe_[2] = {-1, -1};
    struct Free {
        void operator()(void* p) const;
    };
    std::unique_ptr<uint8_t, Free> buffer_; // page-aligned, a page longer than a block
};

// Writes all n bytes at offset `at` of fd; false with error set otherwise.
bool writeAllAt(int fd, const uint8_t* bytes, size_t n, int& error, int64_t at = 0);

} // namespace qs
