#include "export/TrackJob.h"

#include "export/FlacTrack.h"
#include "export/TrackFileCalls.h"
#include "export/TrackHeader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qs {

namespace {

// What fallocate answers where the file system keeps no reservations: the
// track is written without one.
bool reservationRefused(int error) { return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL; }

// The disk is asked to start writing each stretch of this many copied bytes
// at once, so that it works while the copy goes on and the fsync at the end
// waits for the last stretch only, not for the whole track.
constexpr int64_t kWriteBehindBytes = int64_t{8} << 20;

} // namespace

TrackJob::TrackJob(int k, const PlannedTrack& track, const JobContext& context)
    : k_(k), track_(track), context_(context)
{
}

TrackJob::~TrackJob()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!finished_)
        context_.folder.discard(hidden_);
}

bool TrackJob::fail(std::string message)
{
    failure_ = std::move(message);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    context_.folder.discard(hidden_); // at once: its room is free for the tracks still written
    hidden_.clear();
    return false;
}

bool TrackJob::create()
{
    fd_ = context_.folder.createHidden(hidden_);
    if (fd_ < 0) {
        const int error = errno;
        hidden_.clear();
        return fail(fileFailure("create", track_.path, error));
    }
    if (context_.options.format == OutputFormat::Wav) {
        const auto trailing = static_cast<int64_t>(track_.trailer.size());
        const int64_t size = trackHeaderSize(track_.cut.byteCount, trailing) + track_.cut.byteCount + trailing;
        if (size > 0 && ::fallocate(fd_, 0, 0, size) != 0 && !reservationRefused(errno))
            return fail(fileFailure("write", track_.path, errno));
    }
    return true;
}

bool TrackJob::ended(const CopyResult& result, const std::string& reason)
{
    switch (result.end) {
    case CopyEnd::Done: return true;
    case CopyEnd::Stopped:
        stopped_ = true;
        return fail({});
    case CopyEnd::WriteFailed:
        return fail(reason.empty() ? fileFailure("write", track_.path, result.error)
                                   : fileFailure("write", track_.path, reason));
    case CopyEnd::ReadFailed: return fail(fileFailure("read", context_.plan.sourcePath, result.error));
    case CopyEnd::SourceEnded: return fail(sourceChangedText(context_.plan.sourcePath));
    }
    return true;
}

bool TrackJob::beforeBlock(int64_t written, JobProgress& progress, const std::function<bool()>& goOn)
{
    progress.written = written;
    progress.opened = true;
    if (const auto& look = trackFileCalls().beforeBlock)
        look(k_, written);
    return goOn();
}

bool TrackJob::write(TrackCopier& copier, JobProgress& progress, const std::function<bool()>& goOn)
{
    if (std::string changed = context_.source.check(); !changed.empty())
        return fail(std::move(changed));
    const bool written = context_.options.format == OutputFormat::Flac ? writeFlac(progress, goOn)
                                                                        : writeWav(copier, progress, goOn);
    if (!written)
        return false;
    // A rewrite of the source while this track was read may have mixed its
    // bytes: such a track is not kept.
    if (std::string changed = context_.source.check(); !changed.empty())
        return fail(std::move(changed));
    return finish();
}

bool TrackJob::writeWav(TrackCopier& copier, JobProgress& progress, const std::function<bool()>& goOn)
{
    const TrackCut& cut = track_.cut;
    const auto trailing = static_cast<int64_t>(track_.trailer.size());
    const std::vector<uint8_t> header = trackFileHeader(context_.plan.info, cut.byteCount, trailing);
    const int64_t audioAt = trackHeaderSize(cut.byteCount, trailing);
    const int64_t sourceAt = context_.plan.dataStart + cut.startByte;
    int error = 0;
    if (!writeAllAt(fd_, header.data(), header.size(), error))
        return fail(fileFailure("write", track_.path, error));
    int64_t writingFrom = 0; // in the file: what is before it is on its way to the disk
    for (int64_t copied = 0; copied < cut.byteCount;) {
        if (!beforeBlock(copied, progress, goOn))
            return ended({CopyEnd::Stopped, 0});
        CopyResult result;
        const int64_t moved =
            copier.copy(context_.source.fd(), sourceAt + copied, fd_, audioAt + copied, cut.byteCount - copied, result);
        if (moved == 0)
            return ended(result);
        copied += moved;
        // Only a start: a write that fails there fails the fsync, which says so.
        if (audioAt + copied - writingFrom >= kWriteBehindBytes) {
            ::sync_file_range(fd_, writingFrom, audioAt + copied - writingFrom, SYNC_FILE_RANGE_WRITE);
            writingFrom = audioAt + copied;
        }
    }
    if (!writeAllAt(fd_, track_.trailer.data(), track_.trailer.size(), error, audioAt + cut.byteCount))
        return fail(fileFailure("write", track_.path, error));
    progress.written = cut.byteCount;
    return true;
}

bool TrackJob::writeFlac(JobProgress& progress, const std::function<bool()>& goOn)
{
    const TrackCut& cut = track_.cut;
    const FlacTrackResult flac = writeFlacTrack(
        context_.options.flacEncoder, track_.flac, context_.source.fd(), context_.plan.dataStart + cut.startByte,
        cut.byteCount, fd_, [&](int64_t done) { return beforeBlock(done, progress, goOn); });
    if (!ended(flac.copy, flac.reason))
        return false;
    progress.written = cut.byteCount;
    return true;
}

// On disk before the name: a power cut after the rename finds the whole
// track, not an empty file under its name.
bool TrackJob::finish()
{
    const TrackFileCalls& calls = trackFileCalls();
    if ((calls.fsync ? calls.fsync(k_, fd_) : ::fsync(fd_)) != 0 && errno != EINVAL)
        return fail(fileFailure("write", track_.path, errno));
    const int fd = fd_;
    fd_ = -1;
    if ((calls.close ? calls.close(k_, fd) : ::close(fd)) != 0 && errno != EINTR)
        return fail(fileFailure("write", track_.path, errno));
    finished_ = true;
    return true;
}

std::string TrackJob::takeFinished()
{
    return finished_ ? std::exchange(hidden_, {}) : std::string{};
}

} // namespace qs
