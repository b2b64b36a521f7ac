#pragma once
// The pass over the audio (analyseRecording) on a worker thread, for the
// waveform: its peaks arrive while it reads, so the overview fills from the
// left as the pass goes, and the finished Analysis replaces them whole.
//
// Nothing mutable is shared with the worker but the stop flag. The worker
// fills an Analysis of its own; every few tens of milliseconds it copies the
// fine peak entries it has added since its last report and posts the copy to
// this object's thread, which appends it to the analysis it shows (and folds
// the coarse entries from it). At the end the worker posts its Analysis whole.
// Posted calls of a pass that was cancelled are recognised by their run
// number and dropped.
//
// This runs the same pass as the track finder's runner does; the two keep
// their own results until the window keeps one per recording for both.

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

class ProgressiveAnalysis : public QObject {
    Q_OBJECT

public:
    using Source = AnalysisSource;

    explicit ProgressiveAnalysis(QObject* parent = nullptr);
    // Stops a running pass and waits for the worker.
    ~ProgressiveAnalysis() override;
    ProgressiveAnalysis(const ProgressiveAnalysis&) = delete;
    ProgressiveAnalysis& operator=(const ProgressiveAnalysis&) = delete;

    // Starts a pass over source, stopping and forgetting any other first.
    void start(const Source& source);
    // Stops the pass and waits for the worker (a few milliseconds: it looks
    // between two pieces of the file). What arrived so far stays shown.
    void cancel();
    // Cancels and forgets everything: no recording.
    void clear();

    bool running() const { return running_; }
    // The pass ended and read every frame.
    bool complete() const { return complete_; }
    // What is known: the fine and coarse peaks of the frames read so far (no
    // levels), or the whole Analysis once complete. Null before any start.
    // The object changes as peaks arrive; only this object's thread reads it.
    std::shared_ptr<const Analysis> analysis() const { return shown_; }
    int64_t framesDone() const { return framesDone_; }
    int64_t framesTotal() const { return framesTotal_; }
    // The read error that ended the last pass, empty when none did.
    const QString& error() const { return error_; }

signals:
    // More peaks arrived (or the finished analysis replaced them).
    void grew();
    // The pass ended by itself: ok, or a read error (error()).
    void finished(bool ok);

private:
    struct Piece;
    void stopWorker();
    void onPiece(int run, const Piece& piece);
    void onFinished(int run, const AnalysisResult& result, const std::shared_ptr<Analysis>& whole);

    std::thread worker_;
    std::atomic<bool> stop_{false};
    int run_ = 0;
    bool running_ = false;
    bool complete_ = false;
    // What the overview draws: the analysis being filled, then the finished one.
    std::shared_ptr<Analysis> shown_;
    int64_t framesDone_ = 0;
    int64_t framesTotal_ = 0;
    QString error_;
};

} // namespace qs::ui
