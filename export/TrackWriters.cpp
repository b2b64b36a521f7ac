/*
 * Writes a generation's tracks on worker threads while the calling thread shows their progress.
 * Each worker claims track indices from the atomic next_ counter. For each track it may keep a
 * file that already holds the track; otherwise it waits for its reservation turn, writes a hidden
 * file, names it and settles the slot. Every slot change happens under lock_ and is followed by a
 * notify on changed_. run() starts the workers and walks the slots in order through show(),
 * pumping the observer. It then winds the workers down, tallies the slot states into the result,
 * and syncs the folder once if any track was renamed. noMoreStarts_ and stopping_ carry a failure
 * or a stop to every thread.
 */
#include "export/TrackWriters.h"

#include <exception>

#include "export/WholeTrack.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>

namespace qs {

namespace {
// The longest the calling thread waits on changed_ before it pumps the observer again.
constexpr auto kPumpEvery = std::chrono::milliseconds(20);
} // namespace

// slots_ holds one Slot per planned track, indexed like tracks_. Only references to the tracks,
// context, folder and observer are kept, so they must outlive this object.
TrackWriters::TrackWriters(const std::vector<PlannedTrack>& tracks, const JobContext& context,
                           const std::string& folder, const GenerationObserver& observer, int threads)
    : tracks_(tracks), context_(context), folder_(folder), observer_(observer), threads_(threads),
      slots_(new Slot[tracks.size()])
{
}

TrackWriters::~TrackWriters()
{
    // Setting both flags and waking lets workers blocked on the reservation turn, or asked goOn
    // during a copy, see the stop before they are joined. After windDown, workers_ is empty and
    // the loop below does nothing.
    stopAll();
    for (std::thread& w : workers_)
        if (w.joinable())
            w.join();
}

void TrackWriters::wake()
{
    { const std::lock_guard<std::mutex> lock(lock_); } // no waiter between its look and its wait
    changed_.notify_all();
}

void TrackWriters::takeRoom(size_t k)
{
    {
        const std::lock_guard<std::mutex> lock(lock_);
        slots_[k].roomTaken = true;
        // The turn passes only over consecutive taken slots. With tracks 0 and 2 taken, it stops
        // at 1; once track 1 is taken, it jumps to 3.
        while (reserveTurn_ < tracks_.size() && slots_[reserveTurn_].roomTaken)
            ++reserveTurn_;
    }
    changed_.notify_all();
}

void TrackWriters::work()
{
    // One copier per worker, reused for every track that worker writes.
    TrackCopier copier;
    for (;;) {
        // fetch_add gives each index to exactly one worker, and an index past the end ends this
        // worker.
        const size_t k = next_.fetch_add(1);
        if (k >= tracks_.size())
            break;
        runJob(k, copier);
    }
    {
        const std::lock_guard<std::mutex> lock(lock_);
        // running_ is decremented under lock_ so that windDown's running_ == 0 predicate, checked
        // under the same lock, sees it along with the notify.
        --running_;
    }
    changed_.notify_all();
}

void TrackWriters::runJob(size_t k, TrackCopier& copier)
{
    Slot& s = slots_[k];
    // Whatever the outcome, settle also takes k's room, so tracks waiting on the turn are never
    // held back by one that ended.
    const auto settle = [&](State state, std::string message = {}, bool nameTaken = false) {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            s.state = state;
            s.message = std::move(message);
            s.nameTaken = nameTaken;
        }
        takeRoom(k);
    };
    const PlannedTrack& track = tracks_[k];
    // A file that already holds the track is kept as it is; it needs no room,
    // but the tracks after it wait for the look, as the room goes in order.
    if (track.keepIfWhole && !noMoreStarts_) {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            s.state = State::Running;
        }
        bool whole = false;
        // goOn follows stopping_, so a stop cuts the comparison short as not whole. A bad_alloc
        // also just means not whole, and the track is then written. The source must also still
        // check clean.
        try {
            whole = trackIsWhole(context_.folder.fd(), track, context_.plan, context_.source.fd(), context_.options,
                                 [this] { return !stopping_.load(); }) &&
                    context_.source.check().empty();
        } catch (const std::bad_alloc&) {
        }
        if (whole) {
            settle(State::Kept);
            return;
        }
    }
    {
        std::unique_lock<std::mutex> lock(lock_);
        // Track 0 never waits, since the turn starts at 0. Any later track waits until every
        // earlier one has taken its room or no track may start.
        changed_.wait(lock, [&] { return reserveTurn_ >= k || noMoreStarts_; });
        if (!noMoreStarts_)
            s.state = State::Running;
    }
    // A track that did not get to start is settled as GivenUp, which also moves the turn past it.
    if (noMoreStarts_) {
        settle(State::GivenUp);
        return;
    }
    std::string message;
    bool nameTaken = false;
    const State state = writeTrack(k, copier, message, nameTaken);
    // Further starts are stopped before the settle is seen, so no later track begins after a
    // failure.
    if (state == State::Failed)
        stopStarting();
    settle(state, std::move(message), nameTaken);
}

TrackWriters::State TrackWriters::writeTrack(size_t k, TrackCopier& copier, std::string& message, bool& nameTaken)
{
    const PlannedTrack& track = tracks_[k];
    // Holds the hidden file's name once the job hands it over; the catch handlers discard it.
    std::string hidden;
    // Nothing is allocated inside a catch: with the memory gone, making the
    // message there would throw again, out of the thread, into terminate.
    // The message is made once the handler has let the exception go.
    bool outOfMemory = false;
    std::exception_ptr thrown;
    const char* thrownText = "";
    try {
        TrackJob job(static_cast<int>(k), track, context_);
        const bool created = job.create();
        if (!created)
            stopStarting(); // before the turn moves on: no later track reserves past one that did not fit
        // Runs whether or not creation succeeded, so waiting tracks go on. If creation failed,
        // noMoreStarts_ is already set and they settle as GivenUp.
        takeRoom(k);
        // Writing reports through slots_[k].progress, which show() reads on the calling thread.
        if (created && job.write(copier, slots_[k].progress, [this] { return !stopping_.load(); })) {
            // Whole: it takes its name now, a stop meanwhile or not.
            hidden = job.takeFinished();
            std::string why;
            const int error = place(k, hidden, why);
            // place() already discarded the hidden file on failure, so it is cleared to keep a
            // later handler from discarding it again.
            hidden.clear();
            if (error == 0)
                return State::Placed;
            nameTaken = error == EEXIST;
            message = std::move(why);
            return State::Failed;
        }
        // A stopped job is given up without a message; any other unfinished job fails with the
        // job's own failure text.
        if (job.stopped())
            return State::GivenUp;
        message = job.failure();
    } catch (const std::bad_alloc&) {
        context_.folder.discard(hidden);
        outOfMemory = true;
    } catch (const std::exception& e) {
        context_.folder.discard(hidden);
        // Holds the exception, and with it the text what() points to.
        thrown = std::current_exception();
        thrownText = e.what();
    }
    // The message is built here, outside the handlers, from the flag or the held exception's text.
    if (outOfMemory)
        message = fileFailure("write", track.path, ENOMEM);
    else if (thrown)
        message = fileFailure("write", track.path, thrownText);
    return State::Failed;
}

int TrackWriters::place(size_t k, const std::string& hidden, std::string& why)
{
    const PlannedTrack& t = tracks_[k];
    // A file being replaced is first set aside under another name. After a successful place, that
    // copy goes to reaper_ to be removed off the calling thread.
    const std::string aside = t.mayReplace ? context_.folder.setAside(t.name) : std::string();
    const int error = context_.folder.place(hidden, t.name, t.mayReplace);
    if (!aside.empty()) {
        if (error == 0)
            reaper_.remove(aside);
        else
            context_.folder.discard(aside); // only a second link: the file stays
    }
    if (error == 0)
        return 0;
    context_.folder.discard(hidden);
    // A file that turned up at the name since the look before the first
    // track is refused as one that was there would have been.
    why = error == EEXIST ? existingTracksText({t.name}, folder_) : fileFailure("write", t.path, error);
    return error;
}

TrackWriters::Shown TrackWriters::show(size_t k)
{
    Slot& s = slots_[k];
    const int64_t bytes = tracks_[k].cut.byteCount;
    // next indexes the next step to announce. started marks that copyStarted was sent. pumped
    // ensures a whole track returns only after at least one pump since copyStarted, unless it has
    // no bytes.
    const std::vector<ProgressStep> steps = progressSteps(bytes);
    size_t next = 0;
    bool started = false;
    bool pumped = false; // since copyStarted
    // A pump, then the stop question: false to stop.
    const auto pump = [&] {
        if (observer_.pump)
            observer_.pump();
        pumped = pumped || started;
        return !stopRequested();
    };
    for (;;) {
        State state;
        {
            std::unique_lock<std::mutex> lock(lock_);
            // Wakes on a finished state or, before copyStarted, as soon as the file opens;
            // otherwise it times out after kPumpEvery and pumps anyway.
            changed_.wait_for(lock, kPumpEvery, [&] {
                return (s.state != State::Waiting && s.state != State::Running) || (!started && s.progress.opened);
            });
            state = s.state;
        }
        if (state == State::Failed)
            return Shown::Failed;
        if (state == State::GivenUp)
            return Shown::GivenUp;
        const bool whole = state == State::Placed || state == State::Kept;
        if (!started && (whole || s.progress.opened)) {
            started = true;
            if (observer_.copyStarted)
                observer_.copyStarted();
        }
        // Each percentage reached, with a pump after it.
        for (const int64_t written = whole ? bytes : s.progress.written.load();
             started && next < steps.size() && steps[next].atByte <= written; ++next) {
            if (observer_.percent)
                observer_.percent(steps[next].percent);
            if (!pump())
                return Shown::Stopped;
        }
        // A whole track that has not pumped since it started goes round once more, and the pump at
        // the end of this pass supplies it.
        if (whole && (pumped || bytes == 0))
            return Shown::Whole;
        if (!pump())
            return Shown::Stopped;
    }
}

void TrackWriters::pumpUntil(const std::function<bool()>& done)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(lock_);
            // done is evaluated under lock_, so it sees running_ or synced exactly as the threads
            // set them under that lock.
            if (changed_.wait_for(lock, kPumpEvery, done))
                return;
        }
        if (observer_.pump)
            observer_.pump();
    }
}

void TrackWriters::windDown()
{
    // Pumping until every worker has left work() means the joins that follow return at once.
    pumpUntil([this] { return running_ == 0; });
    for (std::thread& w : workers_)
        w.join();
    workers_.clear();
    // The reaper removes the set-aside replaced files, pumping while it waits.
    reaper_.finish(observer_.pump, kPumpEvery);
}

std::string TrackWriters::syncFolder()
{
    int error = 0;
    bool synced = false;
    try {
        // The sync runs on its own thread so the calling thread keeps pumping while the disk
        // works.
        std::thread syncing([&] {
            const int e = context_.folder.sync();
            {
                const std::lock_guard<std::mutex> lock(lock_);
                error = e;
                synced = true;
            }
            changed_.notify_all();
        });
        pumpUntil([&] { return synced; });
        syncing.join();
    } catch (const std::system_error&) {
        error = context_.folder.sync(); // no thread to be had: here, then
    }
    if (error == 0)
        return {};
    return "Can not sync the folder " + folderName(folder_) + ": " + std::strerror(error) +
           ". The tracks written may not survive a power failure.";
}

GenerationResult TrackWriters::run()
{
    GenerationResult result;
    const size_t count = tracks_.size();
    try {
        // If creating a thread throws, the increment for it is undone. With at least one worker
        // running, the generation goes on with fewer; with none, it ends with an EAGAIN create
        // failure.
        for (int i = 0; i < threads_; ++i) {
            ++running_;
            workers_.emplace_back([this] { work(); });
        }
    } catch (const std::system_error&) {
        --running_;
        if (workers_.empty()) {
            result.message = fileFailure("create", tracks_.front().path, EAGAIN);
            return result;
        }
    }

    for (size_t k = 0; k < count; ++k) {
        if (stopRequested()) {
            result.stopped = true;
            break;
        }
        {
            // A track that will never begin is not shown.
            const std::lock_guard<std::mutex> lock(lock_);
            const State state = slots_[k].state;
            // Skips tracks that ended before being shown, and waiting tracks that can no longer
            // begin.
            if (state == State::Failed || state == State::GivenUp || (state == State::Waiting && noMoreStarts_))
                continue;
        }
        if (observer_.trackStarted)
            observer_.trackStarted(static_cast<int>(k), tracks_[k].cut);
        if (show(k) == Shown::Stopped) {
            result.stopped = true;
            break;
        }
    }
    // A stop gives up every track still being written.
    if (result.stopped)
        stopAll();
    windDown();

    bool renamed = false;
    // Placed and Kept are counted; every other track is listed missing. The first Failed track in
    // order gives the message, and a taken name is listed as existing.
    for (size_t k = 0; k < count; ++k) {
        const Slot& s = slots_[k];
        if (s.state == State::Placed) {
            ++result.tracksWritten;
            renamed = true;
            continue;
        }
        if (s.state == State::Kept) {
            ++result.tracksKept;
            continue;
        }
        result.missing.push_back(static_cast<int>(k));
        if (s.state == State::Failed && result.message.empty())
            result.message = s.message;
        if (s.nameTaken)
            result.existing.push_back(tracks_[k].name);
    }
    // Once, after every rename, before the result is said.
    if (renamed) {
        std::string failed = syncFolder();
        // A sync failure is reported only when no track failure already fills the message.
        if (result.message.empty())
            result.message = std::move(failed);
    }
    return result;
}

} // namespace qs
