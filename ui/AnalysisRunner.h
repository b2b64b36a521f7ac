#pragma once
// Runs the pass over the audio (analyseRecording) on a worker thread and keeps
// its result for the recording it was made from.
//
// The worker owns everything it writes: the analysis it fills is its own until
// the pass ends, and then handed to this object whole, through a queued call
// on the thread this object lives on (the window's). Progress comes the same
// way. Nothing is shared while the pass runs but the stop flag.
//
// Every signal is sent on the window's thread, so a slot may touch widgets.

#include "core/analysis/Analysis.h"
#include "core/document/Document.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace qs::ui {

class AnalysisRunner : public QObject {
    Q_OBJECT

public:
    using Source = AnalysisSource;

    explicit AnalysisRunner(QObject* parent = nullptr);
    // Stops a running pass and waits for the worker: no signal follows.
    ~AnalysisRunner() override;
    AnalysisRunner(const AnalysisRunner&) = delete;
    AnalysisRunner& operator=(const AnalysisRunner&) = delete;

    // Starts the pass; does nothing while one runs. The kept result stays
    // until the pass ends well (it is replaced) or drop() is called.
    void start(const Source& source);
    bool running() const { return running_; }
    // Stops the pass and waits for the worker, which notices between two
    // pieces of the file, a few milliseconds. Whatever it had found, finished
    // or not, is thrown away and no finished() follows.
    void cancel();

    // The result of the last pass that ended well; null when there is none.
    const Analysis* result() const { return result_.get(); }
    // Forgets the result (a new recording was loaded); cancels a running pass.
    void drop();

    // Passes started since construction: a cached result starts none.
    int passes() const { return passes_; }

signals:
    // Frames read so far, of all frames.
    void progress(qint64 done, qint64 total);
    // The pass ended by itself: Done (result() is set) or ReadError with the
    // error's text.
    void finished(bool ok, const QString& error);

private:
    void join();
    void onProgress(int run, qint64 done, qint64 total);
    void onFinished(int run, const AnalysisResult& outcome, std::shared_ptr<Analysis> analysis);

    std::thread worker_;
    std::atomic<bool> stop_{false};
    // Which pass a queued call comes from: calls of a cancelled pass may still
    // be waiting in the queue when the next one starts.
    int run_ = 0;
    bool running_ = false;
    int passes_ = 0;
    std::shared_ptr<const Analysis> result_;
};

} // namespace qs::ui
