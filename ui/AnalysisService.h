#pragma once
// The one analysis of the loaded recording (runAnalysisPass on a worker
// thread) for everything in the window that needs it: the waveform panel
// draws its peaks as they arrive, the Find Tracks dialog waits for the
// finished levels. Whichever asks first starts the pass; whoever asks while
// it reads or after it ended gets the same one; it stops only when nobody
// waits for it any more. The window owns it and drops it on File > Open and
// Re-load.
//
// The worker keeps nothing: it hands what the pass finished, every few tens
// of milliseconds, to this object's thread (the window's), which appends it
// to the Analysis it shows. Nothing mutable is shared with the worker but the
// stop flag. Whatever the pass throws (out of memory for a very long
// recording) ends the pass as a failure with a plain message; the program
// goes on. Posted calls of a pass that was stopped are recognised by their
// run number and dropped.
//
// Every signal is sent on the window's thread, so a slot may touch widgets.
//
// A call the worker hands over goes through an Inbox (ui/Inbox.h), which
// ThreadSanitizer can follow.

#include "core/analysis/Analysis.h"
#include "ui/Inbox.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qs::ui {

class AnalysisService : public QObject {
    Q_OBJECT

public:
    // What a worker runs: runAnalysisPass by default; tests put a failing
    // or a counting one in its place.
    using Pass = std::function<AnalysisResult(const AnalysisSource&, const AnalysisObserver&)>;

    explicit AnalysisService(QObject* parent = nullptr);
    // Stops a running pass and waits for the worker: no signal follows.
    ~AnalysisService() override;
    AnalysisService(const AnalysisService&) = delete;
    AnalysisService& operator=(const AnalysisService&) = delete;

    void setPass(Pass pass) { pass_ = std::move(pass); }

    // Who waits for the pass.
    enum User : unsigned { Finder = 1, Waveform = 2 };

    // The analysis of source, or one on its way, for user: nothing happens
    // while a pass of source reads or once one read it whole; otherwise
    // (another recording, none yet, a pass stopped or failed) a new pass
    // starts and whatever was held goes.
    void require(const AnalysisSource& source, User user);
    // user waits no longer. A pass nobody waits for stops (the worker
    // notices between two pieces of the file, within a few milliseconds,
    // and is waited for): what arrived stays, incomplete, and cancelled()
    // follows.
    void release(User user);
    // Cancels and forgets everything, silently: another recording comes.
    void drop();

    // The source of what is held (a pass reading, finished, stopped or failed).
    bool holds(const AnalysisSource& source) const { return shown_ != nullptr && source_ == source; }
    bool running() const { return running_; }
    // The pass ended and read every frame.
    bool complete() const { return complete_; }
    // What is known: the levels and peaks of the frames read so far, the
    // whole Analysis once complete. Null when nothing is held. The object
    // grows as pieces arrive; only this object's thread reads it.
    std::shared_ptr<const Analysis> analysis() const { return shown_; }
    int64_t framesDone() const { return framesDone_; }
    int64_t framesTotal() const { return framesTotal_; }
    // Why the last pass failed; empty when it did not.
    const QString& error() const { return error_; }
    // Passes started since construction.
    int passes() const { return passes_; }

signals:
    // A pass started: analysis() is a new, empty object.
    void started();
    // More levels and peaks arrived, or the pass completed.
    void grew();
    // Frames read so far, of all frames.
    void progress(qint64 done, qint64 total);
    // The pass ended by itself: complete, or failed with error's text.
    void finished(bool ok, const QString& error);
    // release() stopped a pass.
    void cancelled();

private:
    void stopWorker();
    void onPiece(int run, const AnalysisPiece& piece);
    void onFinished(int run, const AnalysisResult& result);

    Pass pass_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    int run_ = 0;
    bool running_ = false;
    bool complete_ = false;
    int passes_ = 0;
    unsigned waiting_ = 0; // the users waiting
    AnalysisSource source_;
    std::shared_ptr<Analysis> shown_;
    int64_t framesDone_ = 0;
    int64_t framesTotal_ = 0;
    QString error_;
    // A child: deleted after the destructor has joined the worker.
    Inbox* inbox_ = new Inbox(this);
};

} // namespace qs::ui
