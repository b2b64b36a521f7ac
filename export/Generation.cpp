#include "export/Generation.h"

#include "core/ByteStream.h"
#include "core/TrackNaming.h"
#include "core/WaveHeader.h"
#include "export/FlacTrack.h"
#include "export/InfoChunk.h"
#include "export/TrackCopier.h"
#include "export/TrackHeader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/file.h>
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

        Stop stop;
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
            result = copyTrack(source.stream->fd(), target.get(), cut, wavTrailerOf(k, cut));
        }
        switch (result.end) {
        case CopyEnd::Done:
            if (const int error = target.close(); error != 0)
                stop.message = fileError("write", path, error);
            else if (::renameat(folder_.fd(), partial.c_str(), folder_.fd(), name.c_str()) != 0)
                stop.message = fileError("write", path, errno);
            break;
        case CopyEnd::Stopped: stop.stopped = true; break;
        case CopyEnd::WriteFailed:
            stop.message = reason.empty() ? fileError("write", path, result.error) : fileError("write", path, reason);
            break;
        case CopyEnd::ReadFailed: stop.message = fileError("read", plan_.sourcePath, result.error); break;
        case CopyEnd::SourceEnded: stop.message = sourceChanged(plan_.sourcePath); break;
        }
        if (stop.any())
            ::unlinkat(folder_.fd(), partial.c_str(), 0); // never leave a half-written track behind
        return stop;
    }

private:
    // What a WAV track holds after its audio: its tags, when there are texts.
    std::vector<uint8_t> wavTrailerOf(size_t k, const TrackCut& cut) const
    {
        if (!options_.texts.anyText())
            return {};
        const int count = static_cast<int>(plan_.tracks.size());
        return wavTrailer(trackTags(options_.texts, static_cast<int>(k), count), cut.byteCount);
    }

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
