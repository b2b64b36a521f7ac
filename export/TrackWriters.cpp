#include "export/TrackWriters.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>

namespace qs {

namespace {
constexpr auto kPumpEvery = std::chrono::milliseconds(20);
} // namespace

TrackWriters::TrackWriters(const std::vector<PlannedTrack>& tracks, const JobContext& context,
                           const std::string& folder, const GenerationObserver& observer, int threads)
    : tracks_(tracks), context_(context), folder_(folder), observer_(observer), threads_(threads),
      slots_(new Slot[tracks.size()]), giveUpFrom_(tracks.size())
{
}

TrackWriters::~TrackWriters()
{
    giveUpFrom(0);
    for (std::thread& w : workers_)
        if (w.joinable())
            w.join();
    for (size_t k = 0; k < tracks_.size(); ++k)
        if (slots_[k].state == State::Finished && !slots_[k].placed)
            context_.folder.discard(slots_[k].hidden);
}

void TrackWriters::giveUpFrom(size_t k)
{
    size_t now = giveUpFrom_.load();
    while (k < now && !giveUpFrom_.compare_exchange_weak(now, k)) {
    }
    { const std::lock_guard<std::mutex> lock(lock_); } // no waiter between its look and its wait
    changed_.notify_all();
}

void TrackWriters::settle(size_t k, State state, std::string hidden, std::string message)
{
    {
        const std::lock_guard<std::mutex> lock(lock_);
        Slot& s = slots_[k];
        s.state = state;
        s.hidden = std::move(hidden);
        s.message = std::move(message);
        if (k >= reserveTurn_)
            reserveTurn_ = k + 1;
    }
    changed_.notify_all();
}

void TrackWriters::work()
{
    TrackCopier copier;
    for (;;) {
        const size_t k = next_.fetch_add(1);
        if (k >= tracks_.size())
            break;
        runJob(k, copier);
    }
    {
        const std::lock_guard<std::mutex> lock(lock_);
        --running_;
    }
    changed_.notify_all();
}

void TrackWriters::runJob(size_t k, TrackCopier& copier)
{
    // The room on disk is reserved in track order: wait for the track before.
    {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [&] {
            return (reserveTurn_ >= k && k < shown_ + static_cast<size_t>(threads_)) || givenUp(k);
        });
        if (!givenUp(k))
            slots_[k].state = State::Running;
    }
    if (givenUp(k)) {
        settle(k, State::GivenUp, {}, {});
        return;
    }
    const PlannedTrack& track = tracks_[k];
    State state = State::Failed;
    std::string hidden, message;
    try {
        TrackJob job(static_cast<int>(k), track, context_);
        const bool created = job.create();
        {
            const std::lock_guard<std::mutex> lock(lock_);
            reserveTurn_ = std::max(reserveTurn_, k + 1);
        }
        changed_.notify_all();
        if (created && job.write(copier, slots_[k].progress, [this, k] { return !givenUp(k); })) {
            state = State::Finished;
            hidden = job.takeFinished();
        } else if (job.stopped()) {
            state = State::GivenUp;
        } else {
            message = job.failure();
        }
    } catch (const std::bad_alloc&) {
        message = fileFailure("write", track.path, ENOMEM);
    } catch (const std::exception& e) {
        message = fileFailure("write", track.path, e.what());
    }
    if (state == State::Failed)
        giveUpFrom(k + 1);
    settle(k, state, std::move(hidden), std::move(message));
}

TrackWriters::Shown TrackWriters::show(size_t k)
{
    Slot& s = slots_[k];
    const int64_t bytes = tracks_[k].cut.byteCount;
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
            changed_.wait_for(lock, kPumpEvery, [&] {
                return s.state == State::Finished || s.state == State::Failed || s.state == State::GivenUp ||
                       (!started && s.progress.opened);
            });
            state = s.state;
        }
        if (state == State::Failed)
            return Shown::Failed;
        if (state == State::GivenUp)
            return Shown::Stopped;
        const bool finished = state == State::Finished;
        if (!started && (finished || s.progress.opened)) {
            started = true;
            if (observer_.copyStarted)
                observer_.copyStarted();
        }
        // Each percentage reached, with a pump after it.
        for (const int64_t written = finished ? bytes : s.progress.written.load();
             started && next < steps.size() && steps[next].atByte <= written; ++next) {
            if (observer_.percent)
                observer_.percent(steps[next].percent);
            if (!pump())
                return Shown::Stopped;
        }
        if (finished && (pumped || bytes == 0))
            return Shown::Finished;
        if (!pump())
            return Shown::Stopped;
    }
}

int TrackWriters::place(size_t k, std::string& why)
{
    Slot& s = slots_[k];
    const PlannedTrack& t = tracks_[k];
    s.placed = true;
    const std::string aside = t.mayReplace ? context_.folder.setAside(t.name) : std::string();
    const int error = context_.folder.place(s.hidden, t.name, t.mayReplace);
    if (!aside.empty()) {
        if (error == 0)
            reaper_.remove(aside);
        else
            context_.folder.discard(aside); // only a second link: the file stays
    }
    if (error == 0)
        return 0;
    context_.folder.discard(s.hidden);
    why = error == EEXIST ? existingTracksText({t.name}, folder_) : fileFailure("write", t.path, error);
    return error;
}

void TrackWriters::windDown()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(lock_);
            if (changed_.wait_for(lock, kPumpEvery, [&] { return running_ == 0; }))
                break;
        }
        if (observer_.pump)
            observer_.pump();
    }
    for (std::thread& w : workers_)
        w.join();
    workers_.clear();
    reaper_.finish(observer_.pump, kPumpEvery);
}

GenerationResult TrackWriters::run()
{
    GenerationResult result;
    const size_t count = tracks_.size();
    try {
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

    size_t failedAt = count;
    for (size_t k = 0; k < count; ++k) {
        if (stopRequested()) {
            result.stopped = true;
            break;
        }
        if (observer_.trackStarted)
            observer_.trackStarted(static_cast<int>(k), tracks_[k].cut);
        const Shown shown = show(k);
        if (shown == Shown::Stopped) {
            result.stopped = true;
            break;
        }
        std::string why;
        if (shown == Shown::Failed) {
            const std::lock_guard<std::mutex> lock(lock_);
            why = slots_[k].message;
        } else if (const int error = place(k, why); error == 0) {
            ++result.tracksWritten;
        } else if (error == EEXIST) {
            // A file turned up at the name since the look before the first
            // track: refused as one that was there would have been.
            result.existing.push_back(tracks_[k].name);
        }
        if (!why.empty()) {
            result.message = std::move(why);
            failedAt = k;
            break;
        }
        {
            const std::lock_guard<std::mutex> lock(lock_);
            shown_ = k + 1;
        }
        changed_.notify_all();
    }
    giveUpFrom(result.stopped ? 0 : std::min(failedAt + 1, count));
    windDown();
    return result; // the destructor removes what the walk did not name
}

} // namespace qs
