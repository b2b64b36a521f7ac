#pragma once
// The calls the writing of a track file makes that a test may replace:
// syncing and closing the file (to make them fail as a disk can), a look
// before each block of a track (to change the world while that track is half
// written, on the thread that writes it) and the output folder's sync (to see
// when it comes). Unset, each is the system's call,
// or no look. Set them only while no generation runs.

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
};

TrackFileCalls& trackFileCalls();

} // namespace qs
