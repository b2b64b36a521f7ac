/*
 * Runs analyseRecording on a worker thread, one per pass, and rebuilds its peaks on the owner's
 * thread. The worker's progress callback slices off the fine entries added since its last report
 * into a Piece and posts it. onPiece appends that piece and extends the coarse peaks, and
 * onFinished swaps in the worker's whole Analysis. Each posted call carries the run number its
 * pass started with. stopWorker joins the worker and bumps run_, so calls still queued from an
 * older pass fail the run check. start, cancel and clear all go through stopWorker before touching
 * any state.
 */
#include "ui/ProgressiveAnalysis.h"

#include "core/analysis/WaveformMapping.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace qs::ui {

// Fine entries [firstEntry, firstEntry + min.size() / channels) and how far
// the pass has read.
struct ProgressiveAnalysis::Piece {
    int64_t firstEntry = 0;
    std::vector<float> min;
    std::vector<float> max;
    int64_t framesDone = 0;
};

namespace {
// Often enough for the overview to grow smoothly, rarely enough that copying
// and posting cost nothing next to the reading.
constexpr auto kReportEvery = std::chrono::milliseconds(50);
} // namespace

ProgressiveAnalysis::ProgressiveAnalysis(QObject* parent) : QObject(parent) {}

ProgressiveAnalysis::~ProgressiveAnalysis() { stopWorker(); }

void ProgressiveAnalysis::stopWorker()
{
    // The flag is set before the join: the worker polls stopRequested between pieces and returns,
    // so the join does not wait for the whole file. It is reset afterwards so the next pass starts
    // unstopped.
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
    stop_ = false;
    // Whatever the worker posted before it saw the flag is now stale.
    ++run_;
    running_ = false;
}

void ProgressiveAnalysis::cancel() { stopWorker(); }

void ProgressiveAnalysis::clear()
{
    stopWorker();
    shown_.reset();
    complete_ = false;
    framesDone_ = framesTotal_ = 0;
    error_.clear();
}

void ProgressiveAnalysis::start(const Source& source)
{
    clear();
    // clear() has just bumped run_, so this pass's number differs from that of any earlier pass.
    const int run = run_;
    running_ = true;
    // A block align of 0 is treated as 1 to avoid dividing by zero. For 16-bit stereo the block
    // align is 4, so 4000 bytes of whole frames make 1000 frames.
    const int64_t align = std::max(source.info.blockAlign, 1);
    framesTotal_ = wholeFrameBytes(source.info) / align;
    shown_ = std::make_shared<Analysis>();
    shown_->rate = source.info.samplesPerSec;
    shown_->channels = source.info.channels;
    shown_->frames = framesTotal_;
    shown_->fine = {kFinePeakFrames, source.info.channels, {}, {}};
    shown_->coarse = {kCoarsePeakFrames, source.info.channels, {}, {}};

    // The lambda captures this; it stays valid because the destructor, start and clear all join
    // the worker before going on.
    worker_ = std::thread([this, run, source] {
        auto whole = std::make_shared<Analysis>();
        int64_t sent = 0;
        auto lastReport = std::chrono::steady_clock::now();
        AnalysisObserver observer;
        observer.stopRequested = [this] { return stop_.load(); };
        // Runs on this worker between two pieces: whole is this thread's own.
        observer.progress = [&](int64_t done, int64_t total) {
            const auto now = std::chrono::steady_clock::now();
            // Reports at most once per kReportEvery, but a call with done at or past total always
            // reports, so the tail of the peaks is sent.
            if (now - lastReport < kReportEvery && done < total)
                return;
            lastReport = now;
            const int ch = std::max(whole->fine.channels, 1);
            const int64_t entries = whole->fine.entries();
            auto piece = std::make_shared<Piece>();
            piece->firstEntry = sent;
            // The fine vectors interleave channels. With 2 channels, sent at 100 and entries at
            // 130, floats 200..259 are copied.
            piece->min.assign(whole->fine.min.begin() + sent * ch, whole->fine.min.begin() + entries * ch);
            piece->max.assign(whole->fine.max.begin() + sent * ch, whole->fine.max.begin() + entries * ch);
            piece->framesDone = done;
            sent = entries;
            // The piece travels by shared_ptr, so the posted lambda carries a pointer rather than
            // the vectors.
            QMetaObject::invokeMethod(this, [this, run, piece] { onPiece(run, *piece); }, Qt::QueuedConnection);
        };
        const AnalysisResult result = analyseRecording(source.path, source.info, source.dataStart, *whole, observer);
        // Posted whatever the outcome; a stopped pass's post is dropped by the run check, because
        // stopWorker bumped run_.
        QMetaObject::invokeMethod(this, [this, run, result, whole] { onFinished(run, result, whole); },
                                  Qt::QueuedConnection);
    });
}

void ProgressiveAnalysis::onPiece(int run, const Piece& piece)
{
    // Dropped when the run is stale, after clear, or once the whole analysis has replaced the
    // pieces.
    if (run != run_ || !shown_ || complete_)
        return;
    Analysis& a = *shown_;
    const int ch = std::max(a.channels, 1);
    // Pieces arrive in order and join up; anything else is no piece of this pass.
    if (piece.firstEntry != a.fine.entries() || piece.min.size() != piece.max.size() || piece.min.size() % ch != 0)
        return;
    a.fine.min.insert(a.fine.min.end(), piece.min.begin(), piece.min.end());
    a.fine.max.insert(a.fine.max.end(), piece.max.begin(), piece.max.end());
    wave::extendCoarse(a.fine, a.coarse);
    framesDone_ = piece.framesDone;
    emit grew();
}

void ProgressiveAnalysis::onFinished(int run, const AnalysisResult& result, const std::shared_ptr<Analysis>& whole)
{
    if (run != run_)
        return;
    // The worker posted this as its last act, so the join returns promptly and leaves worker_ free
    // for the next start.
    if (worker_.joinable())
        worker_.join();
    running_ = false;
    const bool ok = result.outcome == AnalysisOutcome::Done;
    if (ok) {
        shown_ = whole;
        complete_ = true;
        framesDone_ = framesTotal_;
        emit grew();
    } else {
        // On a read error the peaks gathered so far stay shown and complete_ stays false.
        error_ = QString::fromStdString(result.message);
    }
    emit finished(ok);
}

} // namespace qs::ui
