/*
 * Checks whether a file at a track's name already holds what generation would write, reading the
 * file and the source with pread and comparing. trackIsWhole opens the name without following
 * links and requires a regular file. It then dispatches by output format: a WAV track is compared
 * byte for byte (size, header, audio range in blocks, trailer), while a FLAC track is checked
 * through its STREAMINFO against an MD5 recomputed from the source's samples. Any read failure,
 * mismatch or false from goOn answers false.
 */
#include "export/WholeTrack.h"

#include "export/Md5.h"
#include "export/TrackHeader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qs {

namespace {

// 1 MiB blocks for comparing and hashing.
constexpr size_t kBlock = size_t{1} << 20;

// pread may return fewer bytes than asked, so it loops, retrying on EINTR. End of file (0) or an
// error returns false, so a short file never matches.
bool readAllAt(int fd, uint8_t* into, size_t count, int64_t at)
{
    while (count > 0) {
        const ssize_t n = ::pread(fd, into, count, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        count -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// The file, from `at`, holds `expected`.
bool holds(int fd, int64_t at, const std::vector<uint8_t>& expected)
{
    std::vector<uint8_t> bytes(expected.size());
    return readAllAt(fd, bytes.data(), bytes.size(), at) && bytes == expected;
}

bool wavIsWhole(int file, const PlannedTrack& track, const CutPlan& plan, int source,
                const std::function<bool()>& goOn)
{
    const int64_t count = track.cut.byteCount;
    const auto trailing = static_cast<int64_t>(track.trailer.size());
    const std::vector<uint8_t> header = trackFileHeader(plan.info, count, trailing);
    struct stat st {};
    // The size must be exactly header plus audio plus trailer, which rejects most differing files
    // before anything is read.
    if (::fstat(file, &st) != 0 || st.st_size != static_cast<int64_t>(header.size()) + count + trailing)
        return false;
    if (!holds(file, 0, header))
        return false;
    std::vector<uint8_t> want(kBlock), got(kBlock);
    const auto audioAt = static_cast<int64_t>(header.size());
    for (int64_t done = 0; done < count;) {
        if (!goOn())
            return false;
        // Blocks of at most kBlock: for example, 2.5 MiB of audio is compared as 1, 1 and 0.5 MiB.
        const auto n = static_cast<size_t>(std::min<int64_t>(count - done, static_cast<int64_t>(kBlock)));
        if (!readAllAt(source, want.data(), n, plan.dataStart + track.cut.startByte + done) ||
            !readAllAt(file, got.data(), n, audioAt + done) || std::memcmp(want.data(), got.data(), n) != 0)
            return false;
        done += static_cast<int64_t>(n);
    }
    return holds(file, audioAt + count, track.trailer);
}

// Reads count bits most significant first, starting at bit `from`, which is how STREAMINFO packs
// its fields.
uint64_t bitsAt(const uint8_t* p, int from, int count)
{
    uint64_t v = 0;
    for (int i = from; i < from + count; ++i)
        v = v << 1 | ((p[i / 8] >> (7 - i % 8)) & 1u);
    return v;
}

bool flacIsWhole(int file, const PlannedTrack& track, const CutPlan& plan, int source,
                 const std::function<bool()>& goOn)
{
    // "fLaC", then the first metadata block: STREAMINFO, 34 bytes.
    uint8_t head[42];
    // 42 bytes is the marker, a 4-byte block header and 34 bytes of STREAMINFO. The low 7 bits of
    // head[4] are the block type, which must be 0; the top bit, the last-block flag, is ignored.
    if (!readAllAt(file, head, sizeof head, 0) || std::memcmp(head, "fLaC", 4) != 0 || (head[4] & 0x7f) != 0 ||
        bitsAt(head + 5, 0, 24) != 34)
        return false;
    const uint8_t* info = head + 8;
    const int bits = track.flac.bitsPerSample;
    const int channels = track.flac.channels;
    const int64_t frameBytes = int64_t{bits / 8} * channels;
    // STREAMINFO fields: 20 bits of rate at bit 80, channels−1 and bits−1 after it, then 36 bits
    // of total frames. For example, 16-bit stereo gives frameBytes 4, so a 4000-byte track must
    // state 1000 frames.
    if (frameBytes <= 0 || static_cast<int>(bitsAt(info, 80, 20)) != track.flac.sampleRate ||
        static_cast<int>(bitsAt(info, 100, 3)) + 1 != channels || static_cast<int>(bitsAt(info, 103, 5)) + 1 != bits ||
        static_cast<int64_t>(bitsAt(info, 108, 36)) != track.cut.byteCount / frameBytes)
        return false;
    // The samples as FLAC sums them: little-endian and signed, which the
    // source's bytes already are but for 8 bits (unsigned in WAV).
    Md5 md5;
    // The block is rounded down to whole frames: frameBytes 6 gives 1048572 bytes. count also
    // drops any trailing partial frame.
    std::vector<uint8_t> block(kBlock - kBlock % static_cast<size_t>(frameBytes));
    const int64_t count = track.cut.byteCount / frameBytes * frameBytes;
    for (int64_t done = 0; done < count;) {
        if (!goOn())
            return false;
        const auto n = static_cast<size_t>(std::min<int64_t>(count - done, static_cast<int64_t>(block.size())));
        if (!readAllAt(source, block.data(), n, plan.dataStart + track.cut.startByte + done))
            return false;
        if (bits == 8)
            for (size_t i = 0; i < n; ++i)
                block[i] ^= 0x80;
        md5.add(block.data(), n);
        done += static_cast<int64_t>(n);
    }
    const std::array<uint8_t, 16> digest = md5.finish();
    return std::equal(digest.begin(), digest.end(), info + 18);
}

} // namespace

bool trackIsWhole(int dirFd, const PlannedTrack& track, const CutPlan& plan, int sourceFd,
                  const GenerationOptions& options, const std::function<bool()>& goOn)
{
    // O_NOFOLLOW makes a link at the name fail to open, and O_NONBLOCK keeps the open from waiting
    // on a non-regular file, which S_ISREG then rejects.
    const int file = ::openat(dirFd, track.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return false;
    struct stat st {};
    const bool whole = ::fstat(file, &st) == 0 && S_ISREG(st.st_mode) &&
                       (options.format == OutputFormat::Flac ? flacIsWhole(file, track, plan, sourceFd, goOn)
                                                             : wavIsWhole(file, track, plan, sourceFd, goOn));
    ::close(file);
    return whole;
}

} // namespace qs
