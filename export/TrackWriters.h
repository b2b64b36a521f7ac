#pragma once
// The tracks of a generation written by one or two threads of its own while
// the calling thread shows them.
//
// Each writing thread takes the next track not yet taken as soon as it is
// free, runs its TrackJob from creation to close and gives the finished
// track its name at once, then takes the next: at most `threads` hidden
// files exist at a time, and no thread waits for a track it does not write.
// The disk's room is reserved in track order (a track's file is created only
// once every earlier track has reserved its room or needs none), so on a
// disk that fills up the same tracks always fit. The calling thread walks the
// tracks in order: trackStarted, copyStarted once the track's file is open,
// each percentage of its progress steps as its bytes are written, each
// followed by a pump and the stop question, a pump about every 20 ms while
// nothing moves. It never waits on a disk or an encoder for longer than its
// 20 ms between pumps; a file a track replaces is freed on a thread of its
// own (FileReaper), and the folder is synced on one, the walk pumping until
// they are done.
//
// What stays is every track that became whole, whatever its place. A stop
// gives up every track not yet whole at once; a failure of track k lets the
// tracks being written finish and starts no other; the message is that of
// the first failed track in track order. Given-up tracks remove their hidden
// files on their own thread; the calling thread pumps until they have. The
// result names the tracks left missing.

#include "export/Generation.h"
#include "export/TrackJob.h"
#include "export/TrackPlacement.h"

#include <atomic>
#include <condition_variable>
#include <functional>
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
    enum class State { Waiting, Running, Placed, Kept, Failed, GivenUp };
    struct Slot {
        JobProgress progress;
        // Under lock_:
        State state = State::Waiting;
        bool roomTaken = false;  // reserved, or needs none: later tracks may reserve theirs
        bool nameTaken = false;  // Failed: a file turned up at the name
        std::string message;     // Failed: why
    };
    enum class Shown { Whole, Failed, GivenUp, Stopped };

    void work();
    void runJob(size_t k, TrackCopier& copier);
    // Writes track k into a hidden file and names it: Placed, Failed (why
    // in message) or GivenUp.
    State writeTrack(size_t k, TrackCopier& copier, std::string& message, bool& nameTaken);
    void takeRoom(size_t k); // marks k's room taken and moves the turn on
    void stopStarting() { noMoreStarts_ = true; wake(); }
    void stopAll() { stopping_ = true; noMoreStarts_ = true; wake(); }
    void wake();

    Shown show(size_t k);
    bool stopRequested() const { return observer_.stopRequested && observer_.stopRequested(); }
    // Renames finished track k's hidden file: 0, or the errno of the
    // failure, its text in why and the hidden file removed.
    int place(size_t k, const std::string& hidden, std::string& why);
    // Calls pump about every 20 ms until done() holds.
    void pumpUntil(const std::function<bool()>& done);
    void windDown();
    std::string syncFolder();

    const std::vector<PlannedTrack>& tracks_;
    const JobContext& context_;
    const std::string& folder_;
    const GenerationObserver& observer_;
    const int threads_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> noMoreStarts_{false}; // a failure or a stop: no track begins
    std::atomic<bool> stopping_{false};     // a stop: the tracks being written are given up
    std::atomic<int> running_{0};

    std::mutex lock_;
    std::condition_variable changed_;
    size_t reserveTurn_ = 0; // under lock_: every track before it has taken its room
    std::vector<std::thread> workers_;
    FileReaper reaper_{context_.folder}; // replaced files, freed off the calling thread
};

} // namespace qs
