#include "ui/AnalysisService.h"

#include <chrono>
#include <exception>
#include <utility>

namespace qs::ui {

namespace {
// Often enough for the overview to grow smoothly and the bar to move, rarely
// enough that posting costs nothing next to the reading.
constexpr auto kReportEvery = std::chrono::milliseconds(50);

// piece appended to what is waiting to be posted.
void gather(AnalysisPiece& waiting, AnalysisPiece& piece)
{
    if (waiting.levels.empty() && waiting.min.empty()) {
        const int64_t done = waiting.framesDone;
        waiting = std::move(piece);
        waiting.framesDone = std::max(done, waiting.framesDone);
        return;
    }
    waiting.levels.insert(waiting.levels.end(), piece.levels.begin(), piece.levels.end());
    waiting.min.insert(waiting.min.end(), piece.min.begin(), piece.min.end());
    waiting.max.insert(waiting.max.end(), piece.max.begin(), piece.max.end());
    waiting.framesDone = piece.framesDone;
}
} // namespace

AnalysisService::AnalysisService(QObject* parent)
    : QObject(parent), pass_([](const AnalysisSource& source, const AnalysisObserver& observer) {
          return runAnalysisPass(source, observer);
      })
{
}

AnalysisService::~AnalysisService() { stopWorker(); }

void AnalysisService::stopWorker()
{
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
    stop_ = false;
    // Whatever the worker posted before it saw the flag is now stale.
    ++run_;
    running_ = false;
}

void AnalysisService::release(User user)
{
    waiting_ &= ~static_cast<unsigned>(user);
    if (!running_ || waiting_ != 0)
        return;
    stopWorker();
    emit cancelled();
}

void AnalysisService::drop()
{
    stopWorker();
    waiting_ = 0;
    shown_.reset();
    source_ = {};
    complete_ = false;
    framesDone_ = framesTotal_ = 0;
    error_.clear();
}

void AnalysisService::require(const AnalysisSource& source, User user)
{
    if (holds(source) && (running_ || complete_)) {
        waiting_ |= user;
        return;
    }
    drop();
    waiting_ = user;
    const int run = run_;
    source_ = source;
    shown_ = std::make_shared<Analysis>(emptyAnalysis(source));
    framesTotal_ = shown_->frames;
    running_ = true;
    ++passes_;
    worker_ = std::thread([this, run, source, pass = pass_] {
        AnalysisPiece waiting;
        auto posted = std::chrono::steady_clock::now();
        const auto post = [&] {
            auto piece = std::make_shared<AnalysisPiece>(std::move(waiting));
            waiting = AnalysisPiece{};
            waiting.framesDone = piece->framesDone;
            inbox_->deliver([this, run, piece] { onPiece(run, *piece); });
            posted = std::chrono::steady_clock::now();
        };
        AnalysisResult result;
        std::exception_ptr thrown;
        // Nothing may leave this thread: an exception here would end the program.
        try {
            AnalysisObserver observer;
            observer.stopRequested = [this] { return stop_.load(); };
            // Runs on this worker between two pieces of the file.
            observer.piece = [&](AnalysisPiece& piece) {
                gather(waiting, piece);
                if (std::chrono::steady_clock::now() - posted >= kReportEvery)
                    post();
            };
            result = pass(source, observer);
            // What was finished is good even when the pass then failed.
            if (!waiting.levels.empty() || !waiting.min.empty())
                post();
        } catch (...) {
            // Nothing allocated in here (a bad_alloc would throw again):
            // the failure is made once the handler is left.
            thrown = std::current_exception();
        }
        if (thrown)
            result = analysisFailure(source.path, thrown);
        inbox_->deliver([this, run, result] { onFinished(run, result); });
    });
    emit started();
}

void AnalysisService::onPiece(int run, const AnalysisPiece& piece)
{
    if (run != run_ || !shown_ || complete_)
        return;
    // Pieces arrive in order and join up; anything else is no piece of this pass.
    if (!appendPiece(*shown_, piece))
        return;
    framesDone_ = piece.framesDone;
    emit progress(framesDone_, framesTotal_);
    emit grew();
}

void AnalysisService::onFinished(int run, const AnalysisResult& result)
{
    if (run != run_)
        return;
    if (worker_.joinable())
        worker_.join();
    running_ = false;
    if (result.outcome == AnalysisOutcome::Done) {
        complete_ = true;
        framesDone_ = framesTotal_;
        emit progress(framesDone_, framesTotal_);
        emit grew();
        emit finished(true, {});
        return;
    }
    // A stop is only ever asked by release() and drop(), which leave no call
    // to answer: what remains is a failure.
    error_ = QString::fromStdString(result.message);
    emit finished(false, error_);
}

} // namespace qs::ui
