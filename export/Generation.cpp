#include "export/Generation.h"

#include "core/ByteStream.h"
#include "core/WaveHeader.h"
#include "export/TrackCopier.h"
#include "export/TrackHeader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// Every failure's text: "Can not <verb> the file <path>: <reason>".
std::string fileError(const char* verb, const std::string& path, const std::string& reason)
{
    return std::string("Can not ") + verb + " the file " + path + ": " + reason;
}

std::string fileError(const char* verb, const std::string& path, int error)
{
    return fileError(verb, path, std::strerror(error));
}

constexpr const char* kIsTheSource = "it is the source file itself. Choose another output folder.";
constexpr const char* kTooLong = "the track is longer than a WAV file can hold (4 GB).";

std::string sourceChanged(const std::string& path)
{
    return "The file " + path +
           " has changed since it was loaded: it no longer holds the same audio. Open it again.";
}

// A file descriptor closed exactly once, on every path.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and tells whether the kernel accepted the last writes.
    int close()
    {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int fd_;
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The header walk of the re-opened source must find what the load found, and
// all of the audio that was loaded must still be there: anything else means
// the file was replaced or rewritten since.
bool sameWave(const WaveInfo& a, int64_t dataStartNow, const CutPlan& plan)
{
    const WaveInfo& b = plan.info;
    return dataStartNow == plan.dataStart && a.fmtSize == b.fmtSize && a.formatTag == b.formatTag &&
           a.subFormatTag == b.subFormatTag && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec &&
           a.blockAlign == b.blockAlign && a.bitsPerSample == b.bitsPerSample && a.dataSize == b.dataSize &&
           a.audioBytes >= wholeFrameBytes(b);
}

// What ended a track: nothing, a stop, or a failure's message.
struct Stop {
    bool stopped = false;
    std::string message;
    bool any() const { return stopped || !message.empty(); }
};

// The source as re-opened for one track, checked against what the load found.
struct OpenedSource {
    std::unique_ptr<FileByteStream> stream;
    struct stat identity {};
};

Stop openSource(const CutPlan& plan, OpenedSource& out)
{
    errno = 0;
    out.stream = FileByteStream::open(plan.sourcePath);
    if (!out.stream)
        return {false, fileError("open", plan.sourcePath, errno != 0 ? errno : EISDIR)};
    if (::fstat(out.stream->fd(), &out.identity) != 0)
        return {false, fileError("open", plan.sourcePath, errno)};
    WaveInfo info;
    int64_t dataStart = 0;
    const bool walked = readWaveHeader(*out.stream, info, dataStart) == 1;
    if (out.stream->failed())
        return {false, fileError("read", plan.sourcePath, EIO)};
    if (!walked || !sameWave(info, dataStart, plan))
        return {false, sourceChanged(plan.sourcePath)};
    return {};
}

// A track file that would be the source (the same file under another spelling
// of the path, a link to it) must be found before any file is truncated.
Stop refuseSourceAsTrack(const CutPlan& plan, const std::vector<std::string>& paths)
{
    struct stat source {};
    if (::stat(plan.sourcePath.c_str(), &source) != 0)
        return {false, fileError("open", plan.sourcePath, errno)};
    for (const std::string& path : paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && sameFile(st, source))
            return {false, fileError("write", path, kIsTheSource)};
    }
    return {};
}

class Writer {
public:
    Writer(const CutPlan& plan, const GenerationObserver& observer) : plan_(plan), observer_(observer) {}

    bool stopRequested() const { return observer_.stopRequested && observer_.stopRequested(); }

    Stop writeTrack(const std::string& path, const TrackCut& cut)
    {
        if (cut.byteCount > kMaxTrackBytes)
            return {false, fileError("write", path, kTooLong)};
        OpenedSource source;
        if (Stop stop = openSource(plan_, source); stop.any())
            return stop;

        // Opened without truncation, so the source is still intact if this turns
        // out to be the source after all (it was replaced by a link meanwhile).
        // Without blocking: a named pipe under a track's name would otherwise hold
        // the open until some reader came along, and the window with it.
        Fd target(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
        if (!target.valid())
            return {false, fileError("create", path, errno)};
        struct stat st {};
        if (::fstat(target.get(), &st) != 0)
            return {false, fileError("create", path, errno)};
        if (sameFile(st, source.identity))
            return {false, fileError("write", path, kIsTheSource)};

        Stop stop;
        // Only an old regular file has contents to drop; a device takes the bytes
        // as they come. A new file is left alone: truncating it would make ext4
        // flush it to disk on close, as if it replaced an older file.
        if (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(target.get(), 0) != 0) {
            stop.message = fileError("write", path, errno);
        } else {
            const CopyResult result = copyTrack(source.stream->fd(), target.get(), cut);
            switch (result.end) {
            case CopyEnd::Done:
                if (const int error = target.close(); error != 0)
                    stop.message = fileError("write", path, error);
                break;
            case CopyEnd::Stopped: stop.stopped = true; break;
            case CopyEnd::WriteFailed: stop.message = fileError("write", path, result.error); break;
            case CopyEnd::ReadFailed: stop.message = fileError("read", plan_.sourcePath, result.error); break;
            case CopyEnd::SourceEnded: stop.message = sourceChanged(plan_.sourcePath); break;
            }
        }
        if (stop.any())
            ::unlink(path.c_str()); // never leave a half-written track behind
        return stop;
    }

private:
    // The header, then the track's bytes, reporting exactly the percentages of
    // progressSteps and pumping between blocks.
    CopyResult copyTrack(int source, int target, const TrackCut& cut)
    {
        const auto header = trackHeader(plan_.info, static_cast<uint32_t>(cut.byteCount));
        int error = 0;
        if (!writeAllAt(target, header.data(), header.size(), error))
            return {CopyEnd::WriteFailed, error};

        if (observer_.copyStarted)
            observer_.copyStarted();
        const auto percent = [this](int p) {
            if (observer_.percent)
                observer_.percent(p);
        };
        const std::vector<ProgressStep> steps = progressSteps(cut.byteCount);
        size_t next = 0;
        int64_t copied = 0;
        while (copied < cut.byteCount) {
            for (; next < steps.size() && steps[next].atByte <= copied; ++next)
                percent(steps[next].percent);
            if (observer_.pump)
                observer_.pump();
            if (stopRequested())
                return {CopyEnd::Stopped, 0};
            // A block ends at the next byte where the progress changes, so a
            // track of a few hundred megabytes moves in percent-sized blocks.
            int64_t block = std::min(TrackCopier::kBlockBytes, cut.byteCount - copied);
            if (next < steps.size())
                block = std::min(block, steps[next].atByte - copied);
            CopyResult result;
            const int64_t moved = copier_.copy(source, plan_.dataStart + cut.startByte + copied, target,
                                               kTrackHeaderSize + copied, block, result);
            if (moved == 0)
                return result;
            copied += moved;
        }
        for (; next < steps.size(); ++next)
            percent(steps[next].percent);
        return {};
    }

    const CutPlan& plan_;
    const GenerationObserver& observer_;
    TrackCopier copier_;
};

} // namespace

std::vector<ProgressStep> progressSteps(int64_t byteCount)
{
    std::vector<ProgressStep> steps;
    if (byteCount <= 0)
        return steps;
    const double total = static_cast<double>(byteCount);
    // The value shown before copying byte `copied`; it never falls as copied
    // grows, so each change can be found by bisection.
    const auto percentAt = [&](int64_t copied) {
        return 100 - static_cast<int>(static_cast<double>(byteCount - copied) / total * 100.0);
    };
    int shown = 0;
    int64_t from = 0;
    while (percentAt(byteCount - 1) > shown) {
        int64_t lo = from, hi = byteCount - 1;
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (percentAt(mid) > shown)
                hi = mid;
            else
                lo = mid + 1;
        }
        shown = percentAt(lo);
        steps.push_back({lo, shown});
        from = lo + 1;
    }
    return steps;
}

GenerationResult generateTracks(const CutPlan& plan, const std::string& folder, const GenerationObserver& observer)
{
    std::vector<std::string> paths;
    paths.reserve(plan.tracks.size());
    for (const TrackCut& cut : plan.tracks)
        paths.push_back(folder + cut.fileName);

    GenerationResult result;
    if (Stop stop = refuseSourceAsTrack(plan, paths); stop.any()) {
        result.message = stop.message;
        return result;
    }
    Writer writer(plan, observer);
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        if (writer.stopRequested()) {
            result.stopped = true;
            return result;
        }
        if (observer.trackStarted)
            observer.trackStarted(static_cast<int>(k), plan.tracks[k]);
        const Stop stop = writer.writeTrack(paths[k], plan.tracks[k]);
        if (stop.any()) {
            result.stopped = stop.stopped;
            result.message = stop.message;
            return result;
        }
        ++result.tracksWritten;
    }
    return result;
}

} // namespace qs
