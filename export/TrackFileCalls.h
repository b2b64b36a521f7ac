#pragma once
// The calls the writing of a track file makes that a test may replace:
// syncing and closing the file (to make them fail as a disk can), a look
// before each block of a track (to change the world while that track is half
// written, on the thread that writes it), the output folder's sync (to see
// when it comes) and the rename that refuses to replace (to take the path of
// a file system without it). Unset, each is the system's call, or no look.
// Set them only while no generation runs.

#include <cstdint>
#include <functional>

namespace qs {

struct TrackFileCalls {
    // fsync(fd), close(fd) of track k's file; the answer as the system call's,
    // errno set on -1. A replacement must still close the descriptor.
    std::function<int(int track, int fd)> fsync;
    std::function<int(int track, int fd)> close;
    // Before each block of track k, with the bytes of its audio written so far
    // (also before the first, at 0).
    std::function<void(int track, int64_t written)> beforeBlock;
    // fsync(fd) of the output folder once the tracks have their names.
    std::function<int(int folderFd)> syncFolder;
    // renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE) as a track gets
    // its name; the answer as the system call's, errno set on -1.
    std::function<int(int folderFd, const char* from, const char* to)> renameNoReplace;
};

TrackFileCalls& trackFileCalls();

} // namespace qs
