#include "export/TrackCopier.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace qs {

namespace {

constexpr int64_t kPage = 4096;
// (out - in) mod kPage in [1, kSlowReach]: the kernel's copy is slow.
constexpr int64_t kSlowReach = 31;

int64_t inPage(int64_t offset) { return ((offset % kPage) + kPage) % kPage; }
bool slowCopy(int64_t from, int64_t to) { return inPage(to - from) >= 1 && inPage(to - from) <= kSlowReach; }

// What a splice into or out of a file answers where the file system or the
// kind of file takes none: the buffer copies instead.
bool spliceRefused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF; }

} // namespace

int bufferOffset(int64_t in, int64_t out)
{
    // Aligned with the track, the buffer's second copy is aligned and its
    // first one as far off as the track is from the source: fine unless that
    // is the slow zone. There, 32 bytes before the source's offset puts the
    // first copy 32 bytes back and the second 33 to 63 bytes ahead.
    return static_cast<int>(slowCopy(in, out) ? inPage(in - 32) : inPage(out));
}

CopyMethod copyMethod(int64_t in, int64_t out)
{
    if (slowCopy(in, out))
        return {false, bufferOffset(in, out)};
    return {};
}

void TrackCopier::Free::operator()(void* p) const { std::free(p); }

TrackCopier::TrackCopier() = default;

TrackCopier::~TrackCopier()
{
    for (const int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

bool TrackCopier::openPipe()
{
    if (pipe_[0] >= 0)
        return true;
    if (::pipe2(pipe_, O_CLOEXEC) != 0)
        return false;
    // A pipe holds 64 KiB unless asked; a block's worth saves calls. Refused
    // (an unprivileged user at /proc/sys/fs/pipe-max-size), it works smaller.
    ::fcntl(pipe_[1], F_SETPIPE_SZ, static_cast<int>(kBlockBytes));
    return true;
}

uint8_t* TrackCopier::buffer(int64_t inPos, int64_t outPos)
{
    if (!buffer_) {
        void* p = nullptr;
        if (::posix_memalign(&p, static_cast<size_t>(kPage), static_cast<size_t>(kBlockBytes + kPage)) != 0)
            return nullptr;
        buffer_.reset(static_cast<uint8_t*>(p));
    }
    return buffer_.get() + bufferOffset(inPos, outPos);
}

int64_t TrackCopier::copy(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result)
{
    n = std::min(n, kBlockBytes);
    if (spliceWorks_ && copyMethod(inPos, outPos).splice && openPipe())
        return spliceCopy(in, inPos, out, outPos, n, result);
    return copyThroughBuffer(in, inPos, out, outPos, n, result);
}

// Source to pipe, then all of the pipe to the track: the pipe is empty again
// whenever this returns.
int64_t TrackCopier::spliceCopy(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result)
{
    loff_t from = inPos;
    ssize_t got;
    do
        got = ::splice(in, &from, pipe_[1], nullptr, static_cast<size_t>(n), SPLICE_F_MOVE);
    while (got < 0 && errno == EINTR);
    if (got == 0) {
        result = {CopyEnd::SourceEnded, 0};
        return 0;
    }
    if (got < 0) {
        if (!spliceRefused(errno)) {
            result = {CopyEnd::ReadFailed, errno};
            return 0;
        }
        spliceWorks_ = false;
        return copyThroughBuffer(in, inPos, out, outPos, n, result);
    }
    for (ssize_t done = 0; done < got;) {
        loff_t to = outPos + done;
        const ssize_t put = ::splice(pipe_[0], nullptr, out, &to, static_cast<size_t>(got - done), SPLICE_F_MOVE);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && spliceRefused(errno)) {
            // The track's file system takes no splice: what the pipe holds goes
            // through the buffer, and so does every later block.
            spliceWorks_ = false;
            uint8_t* bytes = buffer(inPos + done, outPos + done);
            if (bytes == nullptr) {
                result = {CopyEnd::WriteFailed, ENOMEM};
                return 0;
            }
            while (done < got) {
                const ssize_t r = ::read(pipe_[0], bytes, static_cast<size_t>(got - done));
                if (r < 0 && errno == EINTR)
                    continue;
                if (r <= 0) {
                    result = {CopyEnd::ReadFailed, r == 0 ? EIO : errno};
                    return 0;
                }
                int error = 0;
                if (!writeAllAt(out, bytes, static_cast<size_t>(r), error, outPos + done)) {
                    result = {CopyEnd::WriteFailed, error};
                    return 0;
                }
                done += r;
            }
            break;
        }
        if (put <= 0) {
            // The pipe may still hold bytes; this copier is not used again
            // after a failure, and closing it drops them.
            result = {CopyEnd::WriteFailed, put == 0 ? ENOSPC : errno};
            return 0;
        }
        done += put;
    }
    return got;
}

int64_t TrackCopier::copyThroughBuffer(int in, int64_t inPos, int out, int64_t outPos, int64_t n,
                                       CopyResult& result)
{
    uint8_t* bytes = buffer(inPos, outPos);
    if (bytes == nullptr) {
        result = {CopyEnd::ReadFailed, ENOMEM};
        return 0;
    }
    ssize_t got;
    do
        got = ::pread(in, bytes, static_cast<size_t>(n), static_cast<off_t>(inPos));
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        result = got == 0 ? CopyResult{CopyEnd::SourceEnded, 0} : CopyResult{CopyEnd::ReadFailed, errno};
        return 0;
    }
    int error = 0;
    if (!writeAllAt(out, bytes, static_cast<size_t>(got), error, outPos)) {
        result = {CopyEnd::WriteFailed, error};
        return 0;
    }
    return got;
}

bool writeAllAt(int fd, const uint8_t* bytes, size_t n, int& error, int64_t at)
{
    for (size_t done = 0; done < n;) {
        const ssize_t put = ::pwrite(fd, bytes + done, n - done, static_cast<off_t>(at + static_cast<int64_t>(done)));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            error = put == 0 ? ENOSPC : errno;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

} // namespace qs
