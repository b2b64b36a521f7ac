#pragma once
// The window's long work as jobs: a load, a generation, Find Tracks' pass and
// finder (and next the recorder). A job runs on a thread of its own with
// input it owns (copied or moved in at the start, never the live document),
// checks its cancel token in its loops, and reaches the window only through
// the front end's post (Surface::post): its steps and its end arrive on the
// window's thread as events, in the order the job sent them. Nothing waits
// for a job by pumping messages; the window's thread goes back to its own
// event loop and the job's `done` continues the handler that started it.
//
// A runner holds one job at a time. `running()` stays true until the job's
// `done` has run on the window's thread, so whatever a job's end commits is
// in place before anything else may start. Everything but the job's own work
// (start, cancel, running, the continuations) belongs to the window's thread.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace qs {

enum class JobKind { None, Load, Generate, Find };

// How a job ended.
enum class JobOutcome {
    Done,        // the work returned its result
    Cancelled,   // the token was set and the work gave up (or returned anyway)
    OutOfMemory, // std::bad_alloc: said with a text made on the window's thread
    Failed,      // any other exception, kept in `thrown`
};

template <class R>
struct JobEnd {
    JobOutcome outcome = JobOutcome::Done;
    std::optional<R> result; // set when Done (and when a cancelled job returned one)
    std::exception_ptr thrown;
    // The failure as a text: the exception's what(), or a fixed one for an
    // out-of-memory end. Built here, on the window's thread, where memory
    // for a text is no longer the job's problem.
    std::string failureText() const
    {
        if (outcome == JobOutcome::OutOfMemory)
            return "Not enough memory to finish.";
        if (!thrown)
            return {};
        try {
            std::rethrow_exception(thrown);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "Unknown exception";
        }
    }
};

// Thrown by a job's loop when it sees its token set, so that deep callbacks
// (a per-second observer) can leave at once; the runner reports it as
// Cancelled.
struct JobCancelled {};

// What a job's work sees of its runner. Every member may be called from the
// job's thread.
class JobControl {
public:
    bool cancelled() const { return cancel_->load(std::memory_order_relaxed); }
    // The token itself, for work that takes one (the track finder).
    const std::atomic<bool>* token() const { return cancel_.get(); }
    // Throws JobCancelled when the token is set.
    void checkCancel() const
    {
        if (cancelled())
            throw JobCancelled{};
    }
    // Runs fn on the window's thread, after everything this job posted
    // before; dropped when the job's end has already been delivered or the
    // runner is gone.
    void post(std::function<void()> fn) const { post_(std::move(fn)); }
    // The latest progress; the window sees it through the job's onProgress,
    // at most one event waiting at a time however fast the job reports, so
    // a three-hour pass does not flood the window's queue.
    void progress(int value) const
    {
        progress_->value.store(value, std::memory_order_relaxed);
        if (!progress_->pending.exchange(true))
            post_([p = progress_] {
                p->pending.store(false);
                if (p->show)
                    p->show(p->value.load(std::memory_order_relaxed));
            });
    }

private:
    friend class JobRunner;
    struct Progress {
        std::atomic<int> value{0};
        std::atomic<bool> pending{false};
        std::function<void(int)> show; // set before the thread starts
    };
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::shared_ptr<Progress> progress_;
    std::function<void(std::function<void()>)> post_;
};

class JobRunner {
public:
    // post must be thread-safe and run its function on the window's thread.
    using Poster = std::function<void(std::function<void()>)>;
    explicit JobRunner(Poster post) : post_(std::move(post)) {}
    // Cancels the job and waits for its thread: nothing it posts runs after.
    ~JobRunner()
    {
        *alive_ = false;
        cancel();
        if (thread_.joinable())
            thread_.join();
    }
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    bool running() const { return kind_ != JobKind::None; }
    JobKind kind() const { return kind_; }
    // Asks the running job to stop; its done still comes, saying Cancelled
    // (or Done, when the work was past its last check).
    void cancel()
    {
        if (cancel_)
            cancel_->store(true);
    }
    bool cancelRequested() const { return cancel_ && cancel_->load(); }

    // Starts work(control) on a new thread; done(end) runs on the window's
    // thread once it returns or throws. False, and nothing runs, while a job
    // is running. onProgress shows JobControl::progress's values.
    template <class R>
    bool start(JobKind kind, std::function<R(const JobControl&)> work, std::function<void(JobEnd<R>)> done,
               std::function<void(int)> onProgress = {})
    {
        if (running())
            return false;
        if (thread_.joinable())
            thread_.join();
        kind_ = kind;
        cancel_ = std::make_shared<std::atomic<bool>>(false);
        const unsigned id = ++lastId_;
        JobControl control;
        control.cancel_ = cancel_;
        control.progress_ = std::make_shared<JobControl::Progress>();
        control.progress_->show = std::move(onProgress);
        // Posted events of a job that has ended, or of a runner gone, are dropped.
        control.post_ = [this, alive = alive_, id, post = post_](std::function<void()> fn) {
            post([this, alive, id, fn = std::move(fn)] {
                if (*alive && lastId_ == id && running())
                    fn();
            });
        };
        thread_ = std::thread([this, control, work = std::move(work), done = std::move(done), id]() mutable {
            auto end = std::make_shared<JobEnd<R>>();
            try {
                end->result.emplace(work(control));
                end->outcome = control.cancelled() ? JobOutcome::Cancelled : JobOutcome::Done;
            } catch (const JobCancelled&) {
                end->outcome = JobOutcome::Cancelled;
            } catch (const std::bad_alloc&) {
                // No text here: making one could throw again.
                end->outcome = JobOutcome::OutOfMemory;
            } catch (...) {
                end->outcome = JobOutcome::Failed;
                end->thrown = std::current_exception();
            }
            control.post([this, end, done = std::move(done), id] {
                // The job's end: whatever done starts next may start a new job.
                if (lastId_ != id)
                    return;
                // A cancel asked for before the end was seen wins: the user
                // who cancelled is not handed the result after all.
                if (end->outcome == JobOutcome::Done && cancel_->load())
                    end->outcome = JobOutcome::Cancelled;
                kind_ = JobKind::None;
                cancel_.reset();
                done(std::move(*end));
            });
        });
        return true;
    }

private:
    Poster post_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<std::atomic<bool>> cancel_;
    JobKind kind_ = JobKind::None;
    unsigned lastId_ = 0;
    std::thread thread_;
};

} // namespace qs
