/*
 * Opens and locks the output folder, makes each track under a random hidden name in it, and later
 * gives that file its track name, refusing to replace a taken name unless allowed. OutputFolder
 * keeps one folder descriptor holding an exclusive flock; open must succeed first, since every
 * later call works relative to that descriptor. A hidden file is made by createHidden, then named
 * by place or removed by discard. FileReaper removes hidden files on a thread started by the first
 * remove, and finish ends and joins it.
 */
#include "export/TrackPlacement.h"

#include "export/TrackFileCalls.h"
#include "export/TrackPlan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qs {

namespace {

// mkdir -p: 0, or the errno of the folder that could not be made (EACCES
// under a folder the user may not write to). A name that exists is left for
// the open to judge.
int makeFolders(std::string path)
{
    // Trailing slashes are trimmed so "a/b/" splits below at the slash before "b"; a lone "/" is
    // kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path == "/")
        return 0;
    // EEXIST counts as made even for a file; the later open with O_DIRECTORY reports that.
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST)
        return 0;
    // Only ENOENT means a missing parent worth making; any other error goes back as it is.
    if (errno != ENOENT)
        return errno;
    const size_t slash = path.find_last_of('/');
    // A bare relative name such as "x" has no parent here to make.
    if (slash == std::string::npos)
        return ENOENT;
    // For "a/b/c" with "a" missing, the recursion makes "a" then "a/b", and the next line makes
    // "c".
    if (const int error = makeFolders(path.substr(0, slash)); error != 0)
        return error;
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST ? 0 : errno;
}

// The file systems that take no RENAME_NOREPLACE answer one of these.
bool flagRefused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

} // namespace

OutputFolder::~OutputFolder()
{
    if (fd_ >= 0)
        ::close(fd_); // and so the lock goes
}

std::string OutputFolder::open(const std::string& folder, const std::string& firstTrack, bool make)
{
    const char* path = folder.empty() ? "." : folder.c_str();
    fd_ = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Only a missing folder is made, and only when make is set.
    if (fd_ < 0 && errno == ENOENT && make) {
        if (const int error = makeFolders(path); error != 0)
            return fileFailure("create", firstTrack, error);
        fd_ = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd_ < 0)
        return fileFailure("create", firstTrack, errno);
    // LOCK_NB: a second generation into this folder fails at once with EWOULDBLOCK instead of
    // waiting; the lock lasts as long as fd_.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return "Another generation is writing into " + folderName(folder) + ".";
        return fileFailure("create", firstTrack, errno);
    }
    return {};
}

bool isHiddenName(const std::string& name)
{
    const size_t prefix = std::strlen(kPartialPrefix);
    // Only names hiddenName could produce match: the prefix and then exactly kHiddenLetters
    // characters from a-z and 0-9.
    if (name.size() != prefix + kHiddenLetters || name.compare(0, prefix, kPartialPrefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<long>(prefix), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

void OutputFolder::removeLeftovers() const
{
    // fdopendir owns the descriptor it gets and closedir closes it, so a duplicate keeps fd_ and
    // its lock open.
    const int dup = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (dup < 0)
        return;
    DIR* dir = ::fdopendir(dup);
    if (dir == nullptr) {
        ::close(dup);
        return;
    }
    // Names are gathered first and unlinked after closedir, so the folder is not changed while it
    // is read.
    std::vector<std::string> leftovers;
    while (const dirent* e = ::readdir(dir))
        if (isHiddenName(e->d_name))
            leftovers.emplace_back(e->d_name);
    ::closedir(dir);
    const uid_t user = ::geteuid();
    for (const std::string& name : leftovers) {
        struct stat st {};
        // Only regular files of this user are removed; symlinks, folders and others' files with
        // such a name stay.
        if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == user)
            ::unlinkat(fd_, name.c_str(), 0);
    }
}

int OutputFolder::sync() const
{
    const TrackFileCalls& calls = trackFileCalls();
    if ((calls.syncFolder ? calls.syncFolder(fd_) : ::fsync(fd_)) == 0)
        return 0;
    // Some file systems sync no folders (and keep nothing that could be lost).
    return errno == EINVAL || errno == EROFS ? 0 : errno;
}

std::string OutputFolder::hiddenName()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the terminating null: 36 letters give indices 0 to 35.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string hidden = kPartialPrefix;
    // Threads writing tracks share random_, so each draw of a name is made under the lock.
    const std::lock_guard<std::mutex> lock(randomLock_);
    for (size_t i = 0; i < kHiddenLetters; ++i)
        hidden += kLetters[pick(random_)];
    return hidden;
}

int OutputFolder::createHidden(std::string& hidden)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        hidden = hiddenName();
        // O_EXCL with O_NOFOLLOW opens only a file this call creates, never an existing file or
        // link; only EEXIST leads to another name.
        const int fd = ::openat(fd_, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

std::string OutputFolder::setAside(const std::string& name)
{
    struct stat st {};
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = hiddenName();
        // A hard link keeps the file's bytes reachable under the hidden name; empty means no
        // regular file or no link.
        if (::linkat(fd_, name.c_str(), fd_, hidden.c_str(), 0) == 0)
            return hidden;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

int OutputFolder::place(const std::string& hidden, const std::string& name, bool mayReplace) const
{
    // Plain renameat replaces any file at name in one step.
    if (mayReplace)
        return ::renameat(fd_, hidden.c_str(), fd_, name.c_str()) == 0 ? 0 : errno;
    const auto& renameNoReplace = trackFileCalls().renameNoReplace;
    if ((renameNoReplace ? renameNoReplace(fd_, hidden.c_str(), name.c_str())
                         : ::renameat2(fd_, hidden.c_str(), fd_, name.c_str(), RENAME_NOREPLACE)) == 0)
        return 0;
    // Only a refusal of the flag falls through; EEXIST and every other error are returned.
    if (!flagRefused(errno))
        return errno;
    // No RENAME_NOREPLACE here: a hard link fails just as well on a taken
    // name; then the hidden name goes.
    if (::linkat(fd_, hidden.c_str(), fd_, name.c_str(), 0) == 0) {
        ::unlinkat(fd_, hidden.c_str(), 0);
        return 0;
    }
    // EPERM and EOPNOTSUPP mean no hard links here and fall through; EEXIST and every other error
    // are returned.
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP))
        return errno;
    // Nor hard links (FAT, some network shares): a look, then the rename. A
    // file put there between the two is replaced; nothing closer exists.
    struct stat st {};
    // Any entry, a symlink too, counts as taken.
    if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fd_, hidden.c_str(), fd_, name.c_str()) == 0 ? 0 : errno;
}

void OutputFolder::discard(const std::string& hidden) const
{
    // An empty name stands for no file: fail and takeFinished clear it.
    if (!hidden.empty())
        ::unlinkat(fd_, hidden.c_str(), 0);
}

// Waits in 20 ms steps, with nothing to pump, until queued names are removed.
FileReaper::~FileReaper() { finish({}, std::chrono::milliseconds(20)); }

void FileReaper::remove(std::string hidden)
{
    {
        const std::lock_guard<std::mutex> lock(lock_);
        if (ending_) { // finished already: nothing runs to take it
            folder_.discard(hidden);
            return;
        }
        // The thread starts under the lock, so two removes never start two.
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                folder_.discard(hidden); // no thread to be had: here, then
                return;
            }
        }
        names_.push_back(std::move(hidden));
    }
    changed_.notify_all();
}

void FileReaper::run()
{
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        // Wakes for work or an end; it breaks only on an empty queue, so names queued before
        // finish are still removed.
        changed_.wait(lock, [this] { return ending_ || !names_.empty(); });
        if (names_.empty())
            break;
        // Unlinks run without the lock, so a remove from a writing thread never waits for them.
        const std::vector<std::string> names = std::move(names_);
        names_.clear();
        lock.unlock();
        for (const std::string& name : names)
            folder_.discard(name);
        lock.lock();
    }
    ended_ = true;
    changed_.notify_all();
}

void FileReaper::finish(const std::function<void()>& pump, std::chrono::milliseconds every)
{
    {
        std::unique_lock<std::mutex> lock(lock_);
        if (!thread_.joinable())
            return;
        ending_ = true;
        changed_.notify_all();
        // pump runs unlocked between waits, so it may call remove, which then discards at once
        // since ending_ is set.
        while (!changed_.wait_for(lock, every, [this] { return ended_; })) {
            if (pump) {
                lock.unlock();
                pump();
                lock.lock();
            }
        }
    }
    thread_.join();
}

} // namespace qs
