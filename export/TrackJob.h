#pragma once
// One track's file from its creation to a checked close, on the thread that
// writes it: a hidden file created exclusively, the track's bytes reserved on
// disk (a WAV track's size is known), the header, the audio copied or encoded
// as FLAC, the tags, the source checked for a rewrite, fsync, close. Every
// result is checked; a track is finished only when all of them succeeded,
// and only then may its hidden file take the track's name. Anything else (a
// failure, a stop) removes the hidden file before the job ends, so nothing
// half-written outlives it.

#include "export/GenerationOptions.h"
#include "export/LoadedSource.h"
#include "export/TrackCopier.h"
#include "export/TrackPlacement.h"
#include "export/TrackPlan.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qs {

// What every job of a generation shares.
struct JobContext {
    const CutPlan& plan;
    const LoadedSource& source;
    OutputFolder& folder;
    const GenerationOptions& options;
};

// What a running job shows the walk: its file is open, and how many bytes of
// the track's audio are written.
struct JobProgress {
    std::atomic<bool> opened{false};
    std::atomic<int64_t> written{0};
};

class TrackJob {
public:
    TrackJob(int k, const PlannedTrack& track, const JobContext& context);
    ~TrackJob(); // closes and removes whatever is not finished
    TrackJob(const TrackJob&) = delete;
    TrackJob& operator=(const TrackJob&) = delete;

    // Creates the hidden file and reserves the track's bytes: where a disk
    // is short of room, the track that does not fit fails here, before a
    // byte of it is written, whatever the other thread is doing.
    bool create();
    // Writes the file to its end, syncs and closes it. goOn is asked before
    // each block: false gives the track up (stopped).
    bool write(TrackCopier& copier, JobProgress& progress, const std::function<bool()>& goOn);

    bool stopped() const { return stopped_; }
    const std::string& failure() const { return failure_; }
    // The hidden file holding the finished track; the job no longer owns it.
    std::string takeFinished();

private:
    bool fail(std::string message);
    bool writeWav(TrackCopier& copier, JobProgress& progress, const std::function<bool()>& goOn);
    bool writeFlac(JobProgress& progress, const std::function<bool()>& goOn);
    // A copy's or an encoder's end as this track's failure (or stop).
    bool ended(const CopyResult& result, const std::string& reason = {});
    // Seam, progress and stop before a block.
    bool beforeBlock(int64_t written, JobProgress& progress, const std::function<bool()>& goOn);
    bool finish();

    int k_;
    const PlannedTrack& track_;
    const JobContext& context_;
    int fd_ = -1;
    std::string hidden_;
    bool finished_ = false;
    bool stopped_ = false;
    std::string failure_;
};

} // namespace qs
