#include "core/wave/ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace qs {

namespace {
// One page: a loud second costs one read of a page, a quiet second's window of
// probes (about 100 ms of audio) a handful. A larger window only copies bytes
// that no probe looks at.
constexpr size_t kWindowSize = 4096;
}

bool ByteStream::readAt(int64_t pos, void* buffer, size_t n)
{
    return seek(pos) && read(buffer, n) == n;
}

size_t MemoryByteStream::read(void* buffer, size_t n)
{
    if (pos_ >= size())
        return 0;
    const size_t count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size() - pos_));
    std::memcpy(buffer, bytes_.data() + pos_, count);
    pos_ += static_cast<int64_t>(count);
    return count;
}

bool MemoryByteStream::seek(int64_t pos)
{
    if (pos < 0)
        return false;
    pos_ = pos;
    return true;
}

std::unique_ptr<FileByteStream> FileByteStream::open(const std::string& path)
{
    return over(RecordingFile::open(path));
}

std::unique_ptr<FileByteStream> FileByteStream::over(std::shared_ptr<const RecordingFile> file)
{
    if (!file)
        return nullptr;
    return std::unique_ptr<FileByteStream>(new FileByteStream(std::move(file)));
}

FileByteStream::FileByteStream(std::shared_ptr<const RecordingFile> file)
    : file_(std::move(file)), fd_(file_->fd()), size_(file_->identity().size), window_(kWindowSize)
{
}

FileByteStream::~FileByteStream() = default;

bool FileByteStream::seek(int64_t pos)
{
    if (pos < 0)
        return false;
    pos_ = pos;
    return true;
}

bool FileByteStream::fill(int64_t pos)
{
    // On a page boundary: the page the wanted byte lies in is read whole, and
    // no read spills into a page the caller never asked the kernel for.
    const int64_t wanted = pos;
    pos -= pos % static_cast<int64_t>(kWindowSize);
    windowStart_ = pos;
    windowLength_ = 0;
    // First from the page cache alone: when that cannot be done without
    // waiting for the disk, the caller hears of it (takeCacheMiss) and can
    // ask for what comes next ahead of time.
    iovec io{window_.data(), window_.size()};
    const ssize_t cached = ::preadv2(fd_, &io, 1, static_cast<off_t>(pos), RWF_NOWAIT);
    if (cached > 0)
        windowLength_ = static_cast<size_t>(cached);
    else if (cached < 0 && (errno == EAGAIN || errno == EOPNOTSUPP))
        cacheMiss_ = true;
    while (windowLength_ < window_.size()) {
        const ssize_t got = ::pread(fd_, window_.data() + windowLength_, window_.size() - windowLength_,
                                    static_cast<off_t>(pos + static_cast<int64_t>(windowLength_)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failed_ = true;
            error_ = errno;
            break;
        }
        if (got == 0)
            break;
        windowLength_ += static_cast<size_t>(got);
    }
    // Near the end the page may stop before the wanted byte: nothing to read.
    return wanted < windowStart_ + static_cast<int64_t>(windowLength_);
}

size_t FileByteStream::read(void* buffer, size_t n)
{
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < n) {
        const bool inWindow = pos_ >= windowStart_ && pos_ < windowStart_ + static_cast<int64_t>(windowLength_);
        if (!inWindow && !fill(pos_))
            break;
        const size_t at = static_cast<size_t>(pos_ - windowStart_);
        const size_t count = std::min(n - done, windowLength_ - at);
        std::memcpy(out + done, window_.data() + at, count);
        done += count;
        pos_ += static_cast<int64_t>(count);
    }
    return done;
}

bool FileByteStream::readCached(int64_t pos, void* buffer, size_t n)
{
    if (pos < 0)
        return false;
    if (pos >= windowStart_ && pos + static_cast<int64_t>(n) <= windowStart_ + static_cast<int64_t>(windowLength_)) {
        std::memcpy(buffer, window_.data() + (pos - windowStart_), n);
        return true;
    }
    iovec io{buffer, n};
    const ssize_t got = ::preadv2(fd_, &io, 1, static_cast<off_t>(pos), RWF_NOWAIT);
    return got == static_cast<ssize_t>(n);
}

void FileByteStream::willRead(int64_t pos, int64_t n)
{
    if (pos >= 0 && n > 0)
        ::posix_fadvise(fd_, static_cast<off_t>(pos), static_cast<off_t>(n), POSIX_FADV_WILLNEED);
}

} // namespace qs
