#include "ui/AnalysisRunner.h"

#include <QMetaObject>

#include <exception>
#include <utility>

namespace qs::ui {

AnalysisRunner::AnalysisRunner(QObject* parent) : QObject(parent) {}

AnalysisRunner::~AnalysisRunner()
{
    // The worker posts to this object: it must be gone before this is.
    stop_ = true;
    join();
}

void AnalysisRunner::join()
{
    if (worker_.joinable())
        worker_.join();
}

void AnalysisRunner::start(const Source& source)
{
    if (running_)
        return;
    join(); // a finished worker not yet joined
    stop_ = false;
    running_ = true;
    ++passes_;
    const int run = ++run_;
    worker_ = std::thread([this, source, run] {
        // Filled here only; handed over whole at the end.
        auto analysis = std::make_shared<Analysis>();
        AnalysisObserver observer;
        // The pass reports after every piece; a thousandth more read is
        // enough to move the bar, and keeps the queue short.
        int64_t shown = -1;
        observer.progress = [this, run, &shown](int64_t done, int64_t total) {
            const int64_t permille = total > 0 ? done * 1000 / total : 1000;
            if (permille == shown)
                return;
            shown = permille;
            QMetaObject::invokeMethod(
                this, [this, run, done, total] { onProgress(run, done, total); }, Qt::QueuedConnection);
        };
        observer.stopRequested = [this] { return stop_.load(); };
        AnalysisResult outcome;
        try {
            outcome = analyseRecording(source.path, source.info, source.dataStart, *analysis, observer);
        } catch (const std::exception& e) {
            // Out of memory for the levels of a very long file: an exception
            // must not leave the thread.
            outcome = {AnalysisOutcome::ReadError, e.what()};
        }
        QMetaObject::invokeMethod(
            this, [this, run, outcome, analysis = std::move(analysis)] { onFinished(run, outcome, analysis); },
            Qt::QueuedConnection);
    });
}

void AnalysisRunner::cancel()
{
    if (!running_)
        return;
    stop_ = true;
    join();
    running_ = false;
}

void AnalysisRunner::drop()
{
    cancel();
    result_.reset();
}

void AnalysisRunner::onProgress(int run, qint64 done, qint64 total)
{
    if (run == run_ && running_)
        emit progress(done, total);
}

void AnalysisRunner::onFinished(int run, const AnalysisResult& outcome, std::shared_ptr<Analysis> analysis)
{
    if (run != run_ || !running_)
        return; // cancelled: its result is not wanted
    join();
    running_ = false;
    if (outcome.outcome == AnalysisOutcome::Done) {
        result_ = std::move(analysis);
        emit finished(true, {});
    } else {
        // A stop is only ever asked by cancel(), which leaves no call to
        // answer; what remains is a read error.
        emit finished(false, QString::fromStdString(outcome.message));
    }
}

} // namespace qs::ui
