#pragma once
// Moving a byte range from the source to a track file: in the kernel while it
// can (no copy through this process, as cp does), through one reused buffer
// when the file system refuses that.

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

class TrackCopier {
public:
    // The most bytes one call moves.
    static constexpr int64_t kBlockBytes = int64_t{4} << 20;

    // Copies up to n bytes from in at inPos to out at outPos: the count moved,
    // or 0 with result set when nothing could be.
    int64_t copy(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result);

private:
    int64_t copyThroughBuffer(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result);

    bool kernelCopy_ = true;
    std::vector<uint8_t> buffer_;
};

// Writes all n bytes at offset `at` of fd; false with error set otherwise.
bool writeAllAt(int fd, const uint8_t* bytes, size_t n, int& error, int64_t at = 0);

} // namespace qs
