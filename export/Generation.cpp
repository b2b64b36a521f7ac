#include "export/Generation.h"

#include "core/text/TrackNaming.h"
#include "core/wave/ByteStream.h"
#include "core/wave/WaveHeader.h"
#include "export/FlacTrack.h"
#include "export/InfoChunk.h"
#include "export/TrackCopier.h"
#include "export/TrackHeader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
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
constexpr const char* kNotRegular = "it is not a regular file.";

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
    return dataStartNow == plan.dataStart && a.container == b.container && !a.containerFault &&
           a.fmtSize == b.fmtSize && a.formatTag == b.formatTag && a.subFormatTag == b.subFormatTag &&
           a.channels == b.channels && a.samplesPerSec == b.samplesPerSec && a.blockAlign == b.blockAlign &&
           a.bitsPerSample == b.bitsPerSample && a.dataSize == b.dataSize && a.audioBytes >= wholeFrameBytes(b);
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
};

Stop openSource(const CutPlan& plan, OpenedSource& out)
{
    errno = 0;
    out.stream = FileByteStream::open(plan.sourcePath);
    if (!out.stream)
        return {false, fileError("open", plan.sourcePath, errno != 0 ? errno : EISDIR)};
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
// of the path, a link to it) must be found before anything is written.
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

// The folder's name in a message: without its closing "/".
std::string folderName(const std::string& folder)
{
    if (folder.empty())
        return ".";
    if (folder.size() > 1 && folder.back() == '/')
        return folder.substr(0, folder.size() - 1);
    return folder;
}

// The output folder, open and locked for the whole generation.
class OutputFolder {
public:
    // A failure names the first track's path, as creating it would have.
    Stop open(const std::string& folder, const std::string& firstTrack)
    {
        folder_ = folder;
        fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return {false, fileError("create", firstTrack, errno)};
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return {false, "Another generation is writing into " + folderName(folder) + "."};
            return {false, fileError("create", firstTrack, errno)};
        }
        return {};
    }
    ~OutputFolder()
    {
        if (fd_ >= 0)
            ::close(fd_); // and so the lock goes
    }
    OutputFolder() = default;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    int fd() const { return fd_; }

    // Hidden files a killed generation left. Only ours can carry the prefix,
    // and while the lock is held no other generation is writing one.
    void removeLeftovers() const
    {
        const int dup = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (dup < 0)
            return;
        DIR* dir = ::fdopendir(dup);
        if (dir == nullptr) {
            ::close(dup);
            return;
        }
        std::vector<std::string> leftovers;
        while (const dirent* e = ::readdir(dir))
            if (std::strncmp(e->d_name, kPartialPrefix, std::strlen(kPartialPrefix)) == 0)
                leftovers.emplace_back(e->d_name);
        ::closedir(dir);
        for (const std::string& name : leftovers) {
            struct stat st {};
            if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                ::unlinkat(fd_, name.c_str(), 0);
        }
    }

    // A new hidden file for a track, created exclusively and never through a
    // link; its name in `name`.
    int createPartial(std::string& name)
    {
        const std::lock_guard<std::mutex> lock(randomLock_); // two writers may ask at once
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
        for (int attempt = 0; attempt < 100; ++attempt) {
            name = kPartialPrefix;
            for (int i = 0; i < 10; ++i)
                name += kLetters[pick(random_)];
            const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        errno = EEXIST;
        return -1;
    }

private:
    std::string folder_;
    int fd_ = -1;
    std::mutex randomLock_;
    std::mt19937_64 random_{std::random_device{}()};
};

// Which track names are taken, and by what: names that hold a regular file
// or a link may be replaced; anything else (a folder, a pipe, a device) is
// refused and left as it is.
Stop findExisting(int dirFd, const std::vector<std::string>& names, const std::vector<std::string>& paths,
                  std::vector<std::string>& existing)
{
    for (size_t k = 0; k < names.size(); ++k) {
        struct stat st {};
        if (::fstatat(dirFd, names[k].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return {false, fileError("create", paths[k], errno)};
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return {false, fileError("write", paths[k], kNotRegular)};
        existing.push_back(names[k]);
    }
    return {};
}

// A copy's end as a generation's: the file a failure names and its reason.
// reason, when set, is a write failure's own text (the FLAC encoder's).
Stop stopOf(const CopyResult& result, const CutPlan& plan, const std::string& path, const std::string& reason = {})
{
    switch (result.end) {
    case CopyEnd::Done: break;
    case CopyEnd::Stopped: return {true, {}};
    case CopyEnd::WriteFailed:
        return {false, reason.empty() ? fileError("write", path, result.error) : fileError("write", path, reason)};
    case CopyEnd::ReadFailed: return {false, fileError("read", plan.sourcePath, result.error)};
    case CopyEnd::SourceEnded: return {false, sourceChanged(plan.sourcePath)};
    }
    return {};
}

// What WAV track k holds after its audio: its tags, when there are texts.
std::vector<uint8_t> wavTrailer(const GenerationOptions& options, const CutPlan& plan, size_t k)
{
    if (!options.texts.anyText())
        return {};
    const int count = static_cast<int>(plan.tracks.size());
    return wavTrailer(trackTags(options.texts, static_cast<int>(k), count), plan.tracks[k].byteCount);
}

// Writes the tracks one after the other in the calling thread, which reports
// each block and pumps between them. Small generations go this way: a second
// thread would cost more than it saves.
class Writer {
public:
    Writer(const CutPlan& plan, OutputFolder& folder, const GenerationObserver& observer,
           const GenerationOptions& options)
        : plan_(plan), folder_(folder), observer_(observer), options_(options)
    {
    }

    bool stopRequested() const { return observer_.stopRequested && observer_.stopRequested(); }

    // Track k of the plan.
    Stop writeTrack(size_t k, const std::string& name, const std::string& path, const TrackCut& cut)
    {
        OpenedSource source;
        if (Stop stop = openSource(plan_, source); stop.any())
            return stop;

        std::string partial;
        Fd target(folder_.createPartial(partial));
        if (!target.valid())
            return {false, fileError("create", path, errno)};

        CopyResult result;
        std::string reason; // a failure the FLAC encoder describes itself
        if (options_.format == OutputFormat::Flac) {
            // FLAC: an encoder of its own writes the whole file into the hidden one.
            const FlacTrackResult flac =
                writeFlacTrack(options_.flacEncoder, flacFormat(k), source.stream->fd(),
                               plan_.dataStart + cut.startByte, cut.byteCount, target.get(), observer_);
            result = flac.copy;
            reason = flac.reason;
        } else {
            // WAV: the header, the copied audio, then the tags if any.
            result = copyTrack(source.stream->fd(), target.get(), cut, wavTrailer(options_, plan_, k));
        }
        Stop stop = stopOf(result, plan_, path, reason);
        if (!stop.any()) {
            if (const int error = target.close(); error != 0)
                stop.message = fileError("write", path, error);
            else if (::renameat(folder_.fd(), partial.c_str(), folder_.fd(), name.c_str()) != 0)
                stop.message = fileError("write", path, errno);
        }
        if (stop.any())
            ::unlinkat(folder_.fd(), partial.c_str(), 0); // never leave a half-written track behind
        return stop;
    }

private:

    FlacStreamFormat flacFormat(size_t k) const
    {
        std::vector<VorbisComment> comments;
        if (options_.texts.anyText()) {
            const int count = static_cast<int>(plan_.tracks.size());
            comments = vorbisComments(trackTags(options_.texts, static_cast<int>(k), count));
        }
        return flacStreamFormat(plan_.info, options_.flacLevel, std::move(comments));
    }

    // The header, then the track's bytes, reporting exactly the percentages of
    // progressSteps and pumping between blocks, then the trailer.
    CopyResult copyTrack(int source, int target, const TrackCut& cut, const std::vector<uint8_t>& trailer)
    {
        // Up to kMaxTrackBytes the 58-byte RIFF header, beyond it RF64's.
        const auto trailing = static_cast<int64_t>(trailer.size());
        const std::vector<uint8_t> header = trackFileHeader(plan_.info, cut.byteCount, trailing);
        const int64_t audioAt = trackHeaderSize(cut.byteCount, trailing);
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
                                               audioAt + copied, block, result);
            if (moved == 0)
                return result;
            copied += moved;
        }
        if (!writeAllAt(target, trailer.data(), trailer.size(), error, audioAt + cut.byteCount))
            return {CopyEnd::WriteFailed, error};
        for (; next < steps.size(); ++next)
            percent(steps[next].percent);
        return {};
    }

    const CutPlan& plan_;
    OutputFolder& folder_;
    const GenerationObserver& observer_;
    const GenerationOptions& options_;
    TrackCopier copier_;
};

// Generations of at least this many bytes are written by two threads while
// the calling thread reports and pumps.
constexpr int64_t kParallelFromBytes = int64_t{16} << 20;

// Two threads copy while the calling thread shows the tracks in order, as the
// one-thread writer does: trackStarted, copyStarted, each percentage of
// progressSteps, a pump about every 20 ms, renames in track order.
//
// Each thread takes the next track when it is free, so at most two tracks are
// ever open and the one shown is always one of them. The thread re-opens the
// source for it, creates its hidden file, writes the header, copies the audio
// and the tags, and closes the file. Only the calling thread renames, in
// track order, and only whole tracks.
//
// A track is never cut into halves for the two threads: two writers into one
// file take turns at its lock, and on this machine's measurements the halves
// of a 1.9 GB track took twice the CPU of one thread for the same wall time,
// and twelve tracks in halves ran at 2x the wall time of twelve whole ones.
//
// A failure anywhere, or a stop, ends both threads at their next block: the
// tracks renamed so far stay, so do those finished before the failure (they
// are renamed when the walk reaches them), every other hidden file goes, and
// the first failure is the one message.
class ParallelWriter {
public:
    ParallelWriter(const CutPlan& plan, OutputFolder& folder, const GenerationObserver& observer,
                   const std::vector<std::string>& names, const std::vector<std::string>& paths,
                   const GenerationOptions& options)
        : plan_(plan), folder_(folder), observer_(observer), tracks_(plan.tracks.size())
    {
        for (size_t k = 0; k < tracks_.size(); ++k) {
            Track& t = tracks_[k];
            t.cut = &plan.tracks[k];
            t.name = names[k];
            t.path = paths[k];
            t.trailer = wavTrailer(options, plan, k);
        }
    }

    ~ParallelWriter()
    {
        abort_ = true;
        for (std::thread& w : workers_)
            w.join();
        for (Track& t : tracks_) {
            if (t.target >= 0)
                ::close(t.target);
            if (!t.partial.empty() && !t.renamed)
                ::unlinkat(folder_.fd(), t.partial.c_str(), 0);
        }
    }
    ParallelWriter(const ParallelWriter&) = delete;
    ParallelWriter& operator=(const ParallelWriter&) = delete;

    GenerationResult run()
    {
        GenerationResult result;
        for (int i = 0; i < 2; ++i)
            workers_.emplace_back([this] { work(); });
        for (size_t k = 0; k < tracks_.size(); ++k) {
            if (stopRequested()) {
                result.stopped = true;
                return result;
            }
            if (observer_.trackStarted)
                observer_.trackStarted(static_cast<int>(k), *tracks_[k].cut);
            const Stop stop = show(tracks_[k]);
            if (stop.any()) {
                result.stopped = stop.stopped;
                result.message = stop.message;
                return result; // the destructor ends the threads and removes what is not renamed
            }
            ++result.tracksWritten;
        }
        return result;
    }

private:
    // A track's state. Its thread writes source, partial and target; the
    // calling thread reads partial only once the track is finished (under
    // lock_) or once both threads have ended.
    struct Track {
        const TrackCut* cut = nullptr;
        std::string name, path;
        std::vector<uint8_t> trailer; // the tags after the audio, if any
        std::unique_ptr<FileByteStream> source;
        std::string partial;
        int target = -1;
        std::atomic<bool> opened{false};
        std::atomic<int64_t> copied{0};
        bool finished = false; // under lock_: copied, closed, ready for its rename
        bool renamed = false;  // the calling thread's own
    };

    bool stopRequested() const { return observer_.stopRequested && observer_.stopRequested(); }

    // Shows track t until it is finished, then renames it.
    Stop show(Track& t)
    {
        const std::vector<ProgressStep> steps = progressSteps(t.cut->byteCount);
        size_t next = 0;
        bool started = false;
        for (;;) {
            bool finished;
            {
                std::unique_lock<std::mutex> lock(lock_);
                changed_.wait_for(lock, std::chrono::milliseconds(20),
                                  [&] { return t.finished || failure_.any() || (!started && t.opened); });
                finished = t.finished;
                if (!finished && failure_.any())
                    return failure_;
            }
            if (!started && (t.opened || finished)) {
                started = true;
                if (observer_.copyStarted)
                    observer_.copyStarted();
            }
            const int64_t copied = t.copied.load();
            for (; started && next < steps.size() && steps[next].atByte <= copied; ++next)
                if (observer_.percent)
                    observer_.percent(steps[next].percent);
            if (finished)
                break;
            if (observer_.pump)
                observer_.pump();
            if (stopRequested())
                return {true, {}};
        }
        for (; next < steps.size(); ++next)
            if (observer_.percent)
                observer_.percent(steps[next].percent);
        if (::renameat(folder_.fd(), t.partial.c_str(), folder_.fd(), t.name.c_str()) != 0)
            return {false, fileError("write", t.path, errno)};
        t.renamed = true;
        return {};
    }

    void fail(Stop stop)
    {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            if (!failure_.any())
                failure_ = std::move(stop);
        }
        abort_ = true;
        changed_.notify_all();
    }

    // The source checked, the hidden file created, the header written.
    bool open(Track& t)
    {
        OpenedSource source;
        if (Stop stop = openSource(plan_, source); stop.any()) {
            fail(std::move(stop));
            return false;
        }
        std::string partial;
        const int target = folder_.createPartial(partial);
        if (target < 0) {
            fail({false, fileError("create", t.path, errno)});
            return false;
        }
        t.partial = partial;
        t.target = target;
        t.source = std::move(source.stream);
        const std::vector<uint8_t> header =
            trackFileHeader(plan_.info, t.cut->byteCount, static_cast<int64_t>(t.trailer.size()));
        int error = 0;
        if (!writeAllAt(t.target, header.data(), header.size(), error)) {
            fail({false, fileError("write", t.path, error)});
            return false;
        }
        t.opened = true;
        changed_.notify_all();
        return true;
    }

    void work()
    {
        TrackCopier copier;
        for (;;) {
            const size_t k = next_.fetch_add(1);
            if (k >= tracks_.size() || abort_)
                return;
            Track& t = tracks_[k];
            if (!open(t))
                return;
            const int64_t count = t.cut->byteCount;
            const int64_t audioAt = trackHeaderSize(count, static_cast<int64_t>(t.trailer.size()));
            const int64_t sourceAt = plan_.dataStart + t.cut->startByte;
            for (int64_t done = 0; done < count;) {
                if (abort_)
                    return;
                CopyResult result;
                const int64_t moved =
                    copier.copy(t.source->fd(), sourceAt + done, t.target, audioAt + done, count - done, result);
                if (moved == 0) {
                    fail(stopOf(result, plan_, t.path));
                    return;
                }
                done += moved;
                t.copied += moved;
            }
            int error = 0;
            if (!writeAllAt(t.target, t.trailer.data(), t.trailer.size(), error, audioAt + count)) {
                fail({false, fileError("write", t.path, error)});
                return;
            }
            const int fd = t.target;
            t.target = -1;
            if (::close(fd) != 0 && errno != EINTR) {
                fail({false, fileError("write", t.path, errno)});
                return;
            }
            {
                const std::lock_guard<std::mutex> lock(lock_);
                t.finished = true;
            }
            changed_.notify_all();
        }
    }

    const CutPlan& plan_;
    OutputFolder& folder_;
    const GenerationObserver& observer_;
    std::vector<Track> tracks_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> abort_{false};
    std::mutex lock_;
    std::condition_variable changed_;
    Stop failure_; // under lock_: the first failure
    std::vector<std::thread> workers_;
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

std::string existingTracksText(const std::vector<std::string>& names, const std::string& folder)
{
    constexpr size_t kListed = 10;
    std::string text = std::to_string(names.size()) +
                       (names.size() == 1 ? " track file already exists in " : " track files already exist in ") +
                       folderName(folder) + ": ";
    for (size_t i = 0; i < names.size() && i < kListed; ++i)
        text += (i > 0 ? ", " : "") + names[i];
    text += names.size() > kListed ? ", ...." : ".";
    return text;
}

std::string formatRefusal(const CutPlan& plan, const GenerationOptions& options)
{
    if (options.format != OutputFormat::Flac)
        return {};
    const std::string refusal = flacRefusal(plan.info);
    return refusal.empty() ? refusal : "Can not write FLAC tracks of " + plan.sourcePath + ": " + refusal;
}

std::vector<std::string> trackNames(const CutPlan& plan, const GenerationOptions& options)
{
    if (options.format == OutputFormat::Wav && options.namePattern.empty()) {
        std::vector<std::string> names;
        for (const TrackCut& cut : plan.tracks)
            names.push_back(cut.fileName);
        return names;
    }
    TrackNaming naming;
    naming.pattern = options.namePattern;
    naming.extension = options.format == OutputFormat::Flac ? ".flac" : ".wav";
    naming.portable = options.portableNames;
    return trackFileNames(static_cast<int>(plan.tracks.size()), options.texts, naming);
}

GenerationResult generateTracks(const CutPlan& plan, const std::string& folder, const GenerationObserver& observer)
{
    return generateTracks(plan, folder, observer, GenerationOptions{});
}

GenerationResult generateTracks(const CutPlan& planned, const std::string& folder, const GenerationObserver& observer,
                                const GenerationOptions& options)
{
    GenerationResult result;
    result.message = formatRefusal(planned, options);
    if (result.message.empty() && options.format == OutputFormat::Flac && !options.flacEncoder)
        result.message = "Can not write FLAC tracks of " + planned.sourcePath + ": no FLAC encoder is at hand.";
    if (!result.message.empty())
        return result;
    // From here on each cut carries the name it is written under.
    CutPlan plan = planned;
    const std::vector<std::string> names = trackNames(plan, options);
    std::vector<std::string> paths;
    paths.reserve(plan.tracks.size());
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        plan.tracks[k].fileName = names[k];
        paths.push_back(folder + names[k]);
    }

    const auto fail = [&result](Stop stop) {
        result.stopped = stop.stopped;
        result.message = std::move(stop.message);
        return result;
    };
    if (paths.empty())
        return result;
    OutputFolder output;
    if (Stop stop = output.open(folder, paths.front()); stop.any())
        return fail(stop);
    output.removeLeftovers();
    if (Stop stop = refuseSourceAsTrack(plan, paths); stop.any())
        return fail(stop);
    std::vector<std::string> existing;
    if (Stop stop = findExisting(output.fd(), names, paths, existing); stop.any())
        return fail(stop);
    if (!existing.empty() && !(observer.replaceExisting && observer.replaceExisting(existing))) {
        result.existing = std::move(existing);
        return result;
    }

    // FLAC tracks are encoded one at a time; WAV tracks of a large
    // generation are copied by two threads.
    int64_t total = 0;
    for (const TrackCut& cut : plan.tracks)
        total += cut.byteCount;
    if (options.format == OutputFormat::Wav && std::thread::hardware_concurrency() >= 2 &&
        total >= kParallelFromBytes)
        return ParallelWriter(plan, output, observer, names, paths, options).run();

    Writer writer(plan, output, observer, options);
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        if (writer.stopRequested()) {
            result.stopped = true;
            return result;
        }
        if (observer.trackStarted)
            observer.trackStarted(static_cast<int>(k), plan.tracks[k]);
        if (Stop stop = writer.writeTrack(k, names[k], paths[k], plan.tracks[k]); stop.any())
            return fail(stop);
        ++result.tracksWritten;
    }
    return result;
}

} // namespace qs
