#include "export/LoadedSource.h"

#include "core/wave/WaveHeader.h"
#include "export/TrackPlan.h"

#include <cerrno>

namespace qs {

namespace {

// The header walk of the re-opened source must find what the load found, and
// all of the audio that was loaded must still be there: anything else means
// the file was replaced or rewritten since.
bool sameWave(const WaveInfo& a, int64_t dataStartNow, const CutPlan& plan)
{
    const WaveInfo& b = plan.info;
    return dataStartNow == plan.dataStart && a.container == b.container && !a.containerFault &&
           a.fmtSize == b.fmtSize && a.formatTag == b.formatTag && a.subFormatTag == b.subFormatTag &&
           a.channels == b.channels && a.samplesPerSec == b.samplesPerSec && a.blockAlign == b.blockAlign &&
           a.bitsPerSample == b.bitsPerSample && a.dataSize == b.dataSize && a.audioBytes >= wholeFrameBytes(b);
}

} // namespace

std::string LoadedSource::open(const CutPlan& plan)
{
    path_ = plan.sourcePath;
    if (plan.source) {
        // The file the load read, through the descriptor it kept, once the
        // path is seen to name it still, unchanged: a file moved over it or a
        // rewrite in place since (its time put back or not) is refused here,
        // before anything is written.
        int error = 0;
        switch (plan.source->look(error)) {
        case FileLook::Gone: return fileFailure("open", path_, error);
        case FileLook::Changed: return error != 0 ? fileFailure("read", path_, error) : sourceChangedText(path_);
        case FileLook::Same: break;
        }
        stream_ = FileByteStream::over(plan.source);
    } else {
        errno = 0;
        stream_ = FileByteStream::open(plan.sourcePath);
        if (!stream_)
            return fileFailure("open", path_, errno != 0 ? errno : EISDIR);
    }
    if (::fstat(stream_->fd(), &opened_) != 0)
        return fileFailure("open", path_, errno);
    WaveInfo info;
    int64_t dataStart = 0;
    const bool walked = readWaveHeader(*stream_, info, dataStart) == 1;
    if (stream_->failed())
        return fileFailure("read", path_, EIO);
    if (!walked || !sameWave(info, dataStart, plan))
        return sourceChangedText(path_);
    return {};
}

std::string LoadedSource::check() const
{
    struct stat now {};
    if (::fstat(stream_->fd(), &now) != 0)
        return fileFailure("read", path_, errno);
    if (!FileIdentity::of(opened_).sameContent(FileIdentity::of(now)))
        return sourceChangedText(path_);
    return {};
}

} // namespace qs
