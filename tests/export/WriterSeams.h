#pragma once
// The tests' hands on the writing threads (export/TrackFileCalls.h): tracks
// held still at their first block while the world changes under them,
// fsync or close made to fail for one track, and a folder that takes no
// RENAME_NOREPLACE. Each clears what it set when it
// goes, so a later generation in the same test runs as the program's does.

#include "export/TrackFileCalls.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <unistd.h>

namespace qs::test {

// Every track from `first` to `last` waits on its writing thread before its
// first block (its file created, its header written) until release(), 10 s
// at most. The calling thread goes on meanwhile, pumping: a test acts from its
// pump while such a track is surely half written, then releases it.
class HeldTracks {
public:
    // A held track goes on by itself after `patience`, so that a test whose
    // release never comes fails instead of hanging.
    explicit HeldTracks(int first, int last = std::numeric_limits<int>::max(),
                        std::chrono::seconds patience = std::chrono::seconds(10))
        : first_(first), last_(last)
    {
        trackFileCalls().beforeBlock = [this, patience](int track, int64_t written) {
            if (track < first_ || track > last_ || written != 0)
                return;
            std::unique_lock<std::mutex> lock(lock_);
            released_.wait_for(lock, patience, [this] { return free_; });
        };
    }
    ~HeldTracks()
    {
        release();
        trackFileCalls().beforeBlock = nullptr;
    }
    HeldTracks(const HeldTracks&) = delete;
    HeldTracks& operator=(const HeldTracks&) = delete;

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            free_ = true;
        }
        released_.notify_all();
    }

private:
    int first_, last_;
    std::mutex lock_;
    std::condition_variable released_;
    bool free_ = false;
};

enum class FileCall { Fsync, Close };

// fsync or close of track `track`'s file fails with `error` (close still
// closes the descriptor, as the kernel's does when it reports a late write
// error).
class FailingFileCall {
public:
    FailingFileCall(FileCall call, int track, int error) : call_(call)
    {
        auto fail = [track, error](bool closing) {
            return [track, error, closing](int k, int fd) {
                if (k != track)
                    return closing ? ::close(fd) : ::fsync(fd);
                if (closing)
                    ::close(fd);
                errno = error;
                return -1;
            };
        };
        (call == FileCall::Fsync ? trackFileCalls().fsync : trackFileCalls().close) = fail(call == FileCall::Close);
    }
    ~FailingFileCall() { (call_ == FileCall::Fsync ? trackFileCalls().fsync : trackFileCalls().close) = nullptr; }
    FailingFileCall(const FailingFileCall&) = delete;
    FailingFileCall& operator=(const FailingFileCall&) = delete;

private:
    FileCall call_;
};

// The output folder's file system refuses RENAME_NOREPLACE with `error`
// (EINVAL on most, ENOSYS where the kernel lacks the call), so every track
// takes its name by the way such a file system allows.
class NoRenameNoReplace {
public:
    explicit NoRenameNoReplace(int error)
    {
        trackFileCalls().renameNoReplace = [error](int, const char*, const char*) {
            errno = error;
            return -1;
        };
    }
    ~NoRenameNoReplace() { trackFileCalls().renameNoReplace = nullptr; }
    NoRenameNoReplace(const NoRenameNoReplace&) = delete;
    NoRenameNoReplace& operator=(const NoRenameNoReplace&) = delete;
};

} // namespace qs::test
