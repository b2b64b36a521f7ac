#include "export/TrackCopier.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace qs {

int64_t TrackCopier::copy(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result)
{
    while (kernelCopy_) {
        off_t i = static_cast<off_t>(inPos);
        off_t o = static_cast<off_t>(outPos);
        const ssize_t got = ::copy_file_range(in, &i, out, &o, static_cast<size_t>(n), 0);
        if (got > 0)
            return got;
        // Nothing moved: the source ended, or a file system that copies
        // nothing this way. A plain read tells which.
        if (got == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
            kernelCopy_ = false;
            break;
        }
        result = {CopyEnd::WriteFailed, errno};
        return 0;
    }
    return copyThroughBuffer(in, inPos, out, outPos, n, result);
}

int64_t TrackCopier::copyThroughBuffer(int in, int64_t inPos, int out, int64_t outPos, int64_t n,
                                       CopyResult& result)
{
    if (buffer_.empty())
        buffer_.resize(static_cast<size_t>(kBlockBytes));
    const size_t want = static_cast<size_t>(std::min<int64_t>(n, kBlockBytes));
    ssize_t got;
    do
        got = ::pread(in, buffer_.data(), want, static_cast<off_t>(inPos));
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        result = got == 0 ? CopyResult{CopyEnd::SourceEnded, 0} : CopyResult{CopyEnd::ReadFailed, errno};
        return 0;
    }
    for (ssize_t done = 0; done < got;) {
        const ssize_t put = ::pwrite(out, buffer_.data() + done, static_cast<size_t>(got - done),
                                     static_cast<off_t>(outPos + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            result = {CopyEnd::WriteFailed, put == 0 ? ENOSPC : errno};
            return 0;
        }
        done += put;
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
