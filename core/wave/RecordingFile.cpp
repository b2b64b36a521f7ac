/*
 * Opens a recording read-only, refuses anything but a regular file, and keeps the descriptor
 * together with the identity that fstat gave at open. FileIdentity::of turns a stat into that
 * identity. look() checks the path's stat and then the descriptor's stat against it, while
 * contentUnchanged() checks only the descriptor. sameRecording compares two holders by pointer
 * first, then by identity.
 */
#include "core/wave/RecordingFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

FileIdentity FileIdentity::of(const struct stat& st)
{
    return {static_cast<uint64_t>(st.st_dev),      static_cast<uint64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size),      static_cast<int64_t>(st.st_mtim.tv_sec),
            static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ctim.tv_sec),
            static_cast<int64_t>(st.st_ctim.tv_nsec), static_cast<uint64_t>(st.st_nlink)};
}

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && sameContent(other);
}

bool FileIdentity::sameContent(const FileIdentity& now) const
{
    const bool sameChange = changedSec == now.changedSec && changedNsec == now.changedNsec;
    // A ctime change alone fails, but one paired with a different link count passes: ctime moved
    // with links 1→2 passes, ctime moved with links 1→1 does not.
    return size == now.size && modifiedSec == now.modifiedSec && modifiedNsec == now.modifiedNsec &&
           (sameChange || links != now.links);
}

std::shared_ptr<const RecordingFile> RecordingFile::open(const std::string& path)
{
    // Without O_NONBLOCK a named pipe chosen as the recording would block the
    // open until some writer came along: the window would hang for good.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    int error = 0;
    // fstat on the descriptor rather than stat on the path, so the identity is that of the file
    // actually opened.
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    if (error != 0) {
        ::close(fd);
        errno = error; // for the caller's message
        return nullptr;
    }
    return std::shared_ptr<const RecordingFile>(new RecordingFile(fd, path, FileIdentity::of(st)));
}

RecordingFile::RecordingFile(int fd, std::string path, const FileIdentity& identity)
    : fd_(fd), path_(std::move(path)), identity_(identity)
{
}

// Runs when the last shared_ptr holder lets go, since streams made by FileByteStream::over share
// this object.
RecordingFile::~RecordingFile()
{
    ::close(fd_);
}

FileLook RecordingFile::look(int& error) const
{
    error = 0;
    struct stat named {};
    if (::stat(path_.c_str(), &named) != 0) {
        error = errno;
        return FileLook::Gone;
    }
    struct stat held {};
    if (::fstat(fd_, &held) != 0) {
        error = errno;
        return FileLook::Changed;
    }
    // The path first: a file renamed over the loaded one leaves the loaded
    // one unchanged but for its links.
    const FileIdentity now = FileIdentity::of(held);
    if (FileIdentity::of(named).inode != identity_.inode || FileIdentity::of(named).device != identity_.device)
        return FileLook::Changed;
    return now == identity_ ? FileLook::Same : FileLook::Changed;
}

bool RecordingFile::contentUnchanged(int& error) const
{
    error = 0;
    struct stat held {};
    if (::fstat(fd_, &held) != 0) {
        error = errno;
        return false;
    }
    // The path is ignored, so renaming or removing the name leaves this true.
    return identity_.sameContent(FileIdentity::of(held));
}

bool sameRecording(const std::shared_ptr<const RecordingFile>& a, const std::shared_ptr<const RecordingFile>& b)
{
    // a == b covers both null and the same load; otherwise both must be non-null before identities
    // are compared.
    return a == b || (a && b && a->identity() == b->identity());
}

} // namespace qs
