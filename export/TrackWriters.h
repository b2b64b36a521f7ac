#pragma once
// The tracks of a generation written by one or two threads of its own while
// the calling thread shows them and names them.
//
// Each writing thread takes the next track when it is free and runs its
// TrackJob from creation to close; the disk's room is reserved in track
// order, so on a disk that fills up the same tracks always fit. A thread
// starts a track only while it is one of the first `threads` tracks not yet
// named: at most that many hidden files exist at a time, and the track shown
// is always one of them. The calling thread walks the tracks in order:
// trackStarted, copyStarted once the track's file is open, each percentage
// of its progress steps as its bytes are written, each followed by a pump and
// the stop question, a pump about every 20 ms while nothing moves, and once
// the track is finished, its rename. It never waits on a disk or an encoder
// for longer than its 20 ms between pumps; a file a track replaces is freed
// on a thread of its own (FileReaper), and the walk pumps until it is.
//
// What stays is what the walk named: every track before the one it ended on.
// A failure of track k lets the tracks before it finish (they get their
// names as the walk reaches them) and gives up those after it, finished or
// not; the message is track k's. A stop gives up the track shown and every
// later one at once. Given-up tracks remove their hidden files on their own
// thread; the calling thread pumps until they have.

#include "export/Generation.h"
#include "export/TrackJob.h"
#include "export/TrackPlacement.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qs {

class TrackWriters {
public:
    // threads: 1 or 2. folder: as messages name it.
    TrackWriters(const std::vector<PlannedTrack>& tracks, const JobContext& context, const std::string& folder,
                 const GenerationObserver& observer, int threads);
    ~TrackWriters();
    TrackWriters(const TrackWriters&) = delete;
    TrackWriters& operator=(const TrackWriters&) = delete;

    GenerationResult run();

private:
    enum class State { Waiting, Running, Finished, Failed, GivenUp };
    struct Slot {
        JobProgress progress;
        // Under lock_:
        State state = State::Waiting;
        std::string hidden;  // Finished: the file to rename
        std::string message; // Failed: why
        bool placed = false; // the calling thread's own
    };
    enum class Shown { Finished, Failed, Stopped };

    void work();
    void runJob(size_t k, TrackCopier& copier);
    bool givenUp(size_t k) const { return k >= giveUpFrom_.load(); }
    void giveUpFrom(size_t k);
    void settle(size_t k, State state, std::string hidden, std::string message);

    Shown show(size_t k);
    bool stopRequested() const { return observer_.stopRequested && observer_.stopRequested(); }
    // Renames finished track k: 0, or the errno of the failure, its text in
    // why and the hidden file removed.
    int place(size_t k, std::string& why);
    void windDown();

    const std::vector<PlannedTrack>& tracks_;
    const JobContext& context_;
    const std::string& folder_;
    const GenerationObserver& observer_;
    const int threads_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> giveUpFrom_;
    std::atomic<int> running_{0};

    std::mutex lock_;
    std::condition_variable changed_;
    size_t reserveTurn_ = 0; // under lock_: the track whose room is reserved next
    size_t shown_ = 0;       // under lock_: the track the walk shows (all before it are named)
    std::vector<std::thread> workers_;
    FileReaper reaper_{context_.folder}; // replaced files, freed off the calling thread
};

} // namespace qs
