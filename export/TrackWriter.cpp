#include "export/TrackWriter.h"

#include "core/BusyScope.h"
#include "core/ByteStream.h"
#include "core/EnableSets.h"
#include "core/Tracks.h"
#include "core/WaveHeader.h"
#include "export/TrackNaming.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qs {

namespace {

// The most bytes copied between two looks at the window's messages. The copy
// also stops at every byte where the progress bar changes, so a track of a few
// hundred megabytes moves in percent-sized blocks.
constexpr int64_t kBlockBytes = int64_t{4} << 20;

constexpr const char* kErrorTitle = "Error";
constexpr const char* kWriting = "Writing...";
constexpr const char* kDone = "Done";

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
bool sameWave(const WaveInfo& a, int64_t dataStartNow, const Document& loaded)
{
    const WaveInfo& b = loaded.waveInfo;
    return dataStartNow == loaded.dataStart && a.fmtSize == b.fmtSize && a.formatTag == b.formatTag &&
           a.subFormatTag == b.subFormatTag && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec &&
           a.blockAlign == b.blockAlign && a.bitsPerSample == b.bitsPerSample && a.dataSize == b.dataSize &&
           a.audioBytes >= wholeFrameBytes(b);
}

// Why a copy ended before its last byte.
enum class CopyEnd { Done, Stopped, WriteFailed, ReadFailed, SourceEnded };

struct CopyResult {
    CopyEnd end = CopyEnd::Done;
    int error = 0;
};

// Moves bytes from the source to a track file: in the kernel while it can
// (no copy through this process, as cp does), through one reused buffer when
// the file system refuses that.
class Copier {
public:
    // Copies up to n bytes; the count moved, 0 with result set otherwise.
    int64_t copy(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result)
    {
        while (kernelCopy_) {
            off_t i = static_cast<off_t>(inPos);
            off_t o = static_cast<off_t>(outPos);
            const ssize_t got = ::copy_file_range(in, &i, out, &o, static_cast<size_t>(n), 0);
            if (got > 0)
                return got;
            // Nothing moved: the source ended, or a file system that copies
            // nothing this way. A plain read tells which.
            if (got == 0)
                break;
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
                kernelCopy_ = false;
                break;
            }
            result = {CopyEnd::WriteFailed, errno};
            return 0;
        }
        return copyThroughBuffer(in, inPos, out, outPos, n, result);
    }

private:
    int64_t copyThroughBuffer(int in, int64_t inPos, int out, int64_t outPos, int64_t n, CopyResult& result)
    {
        if (buffer_.empty())
            buffer_.resize(static_cast<size_t>(kBlockBytes));
        const size_t want = static_cast<size_t>(std::min<int64_t>(n, kBlockBytes));
        ssize_t got;
        do
            got = ::pread(in, buffer_.data(), want, static_cast<off_t>(inPos));
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            result = got == 0 ? CopyResult{CopyEnd::SourceEnded, 0} : CopyResult{CopyEnd::ReadFailed, errno};
            return 0;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(out, buffer_.data() + done, static_cast<size_t>(got - done),
                                         static_cast<off_t>(outPos + done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                result = {CopyEnd::WriteFailed, put == 0 ? ENOSPC : errno};
                return 0;
            }
            done += put;
        }
        return got;
    }

    bool kernelCopy_ = true;
    std::vector<uint8_t> buffer_;
};

bool writeAll(int fd, const uint8_t* bytes, size_t n, int& error)
{
    for (size_t done = 0; done < n;) {
        const ssize_t put = ::pwrite(fd, bytes + done, n - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            error = put == 0 ? ENOSPC : errno;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// writeTrackFile: the header, then the track's bytes, with ProgressBar1 moving
// through exactly the percentages of progressSteps and the window's messages
// processed between blocks.
CopyResult writeTrackFile(Session& s, Copier& copier, int source, int64_t dataStart, int target,
                          const TrackRange& range)
{
    Surface& ui = s.ui;
    const auto header = trackHeader(s.doc.waveInfo, static_cast<uint32_t>(range.byteCount));
    int error = 0;
    if (!writeAll(target, header.data(), header.size(), error))
        return {CopyEnd::WriteFailed, error};

    ui.setProgressRange(0, 100);
    ui.setProgressPosition(0);
    const std::vector<ProgressStep> steps = progressSteps(range.byteCount);
    size_t next = 0;
    int64_t copied = 0;
    while (copied < range.byteCount) {
        for (; next < steps.size() && steps[next].atByte <= copied; ++next)
            ui.setProgressPosition(steps[next].percent);
        ui.processEvents();
        if (ui.closing())
            return {CopyEnd::Stopped, 0};
        int64_t block = std::min(kBlockBytes, range.byteCount - copied);
        if (next < steps.size())
            block = std::min(block, steps[next].atByte - copied);
        CopyResult result;
        const int64_t moved = copier.copy(source, dataStart + range.startByte + copied, target,
                                          kTrackHeaderSize + copied, block, result);
        if (moved == 0)
            return result;
        copied += moved;
    }
    for (; next < steps.size(); ++next)
        ui.setProgressPosition(steps[next].percent);
    return {};
}

// What stopped a generation: a message for the box, or the window closing.
struct Stop {
    bool stopped = false;
    std::string message;
};

// The source as re-opened for one track, checked against what the load found.
struct OpenedSource {
    std::unique_ptr<FileByteStream> stream;
    struct stat identity {};
};

Stop openSource(const Document& doc, OpenedSource& out)
{
    errno = 0;
    out.stream = FileByteStream::open(doc.sourcePath);
    if (!out.stream)
        return {false, fileError("open", doc.sourcePath, errno != 0 ? errno : EISDIR)};
    if (::fstat(out.stream->fd(), &out.identity) != 0)
        return {false, fileError("open", doc.sourcePath, errno)};
    // Walked into a copy: the loaded document is only read while files are written.
    WaveInfo info;
    int64_t dataStart = 0;
    const bool walked = readWaveHeader(*out.stream, info, dataStart) == 1;
    if (out.stream->failed())
        return {false, fileError("read", doc.sourcePath, EIO)};
    if (!walked || !sameWave(info, dataStart, doc))
        return {false, sourceChanged(doc.sourcePath)};
    return {};
}

// A track file that would be the source (the same file under another spelling
// of the path, a link to it) must be found before any file is truncated.
Stop refuseSourceAsTrack(const Document& doc, const std::vector<std::string>& paths)
{
    struct stat source {};
    if (::stat(doc.sourcePath.c_str(), &source) != 0)
        return {false, fileError("open", doc.sourcePath, errno)};
    for (const std::string& path : paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && sameFile(st, source))
            return {false, fileError("write", path, kIsTheSource)};
    }
    return {};
}

Stop writeOneTrack(Session& s, Copier& copier, const std::string& path, const TrackRange& range)
{
    if (range.byteCount > kMaxTrackBytes)
        return {false, fileError("write", path, kTooLong)};
    OpenedSource source;
    if (Stop stop = openSource(s.doc, source); !stop.message.empty())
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
        const CopyResult result =
            writeTrackFile(s, copier, source.stream->fd(), s.doc.dataStart, target.get(), range);
        switch (result.end) {
        case CopyEnd::Done:
            if (const int error = target.close(); error != 0)
                stop.message = fileError("write", path, error);
            break;
        case CopyEnd::Stopped: stop.stopped = true; break;
        case CopyEnd::WriteFailed: stop.message = fileError("write", path, result.error); break;
        case CopyEnd::ReadFailed: stop.message = fileError("read", s.doc.sourcePath, result.error); break;
        case CopyEnd::SourceEnded: stop.message = sourceChanged(s.doc.sourcePath); break;
        }
    }
    if (stop.stopped || !stop.message.empty())
        ::unlink(path.c_str()); // never leave a half-written track behind
    return stop;
}

Stop writeAllTracks(Session& s)
{
    Document& doc = s.doc;
    Surface& ui = s.ui;
    const std::string folder = ui.outputFolder();
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(std::max(doc.trackCount, 0)));
    for (int k = 0; k < doc.trackCount; ++k)
        paths.push_back(trackFileName(k, folder));
    if (Stop stop = refuseSourceAsTrack(doc, paths); !stop.message.empty())
        return stop;

    Copier copier;
    for (int k = 0; k < doc.trackCount; ++k) {
        if (ui.closing())
            return {true, {}};
        ui.setLabelVisible(LabelId::Label8, true);
        ui.setLabelText(LabelId::Label8, kWriting);
        ui.setLabelText(LabelId::Label11, ui.cell(GridId::StringGrid2, 0, k + 1));
        if (Stop stop = writeOneTrack(s, copier, paths[static_cast<size_t>(k)], trackRange(doc, k));
            stop.stopped || !stop.message.empty())
            return stop;
    }
    return {};
}

} // namespace

int64_t bytePosition(const Document& doc, double t)
{
    const WaveInfo& info = doc.waveInfo;
    const double whole = std::trunc(t);
    const int64_t second = whole > 0 && whole < kSecondCapacity ? static_cast<int64_t>(whole) : 0;
    const int64_t offsetMs = doc.secondTable[static_cast<size_t>(second)].offsetMs;
    const int64_t rate = info.samplesPerSec;
    const int64_t frame = second * rate + offsetMs * rate / 1000;
    return frame * info.blockAlign;
}

TrackRange trackRange(const Document& doc, int k)
{
    const int64_t audio = wholeFrameBytes(doc.waveInfo);
    const auto intoAudio = [audio](int64_t position) { return std::clamp<int64_t>(position, 0, audio); };
    const TrackSpan& span = doc.trackTable[static_cast<size_t>(k)];
    const int64_t start = intoAudio(bytePosition(doc, span.start));
    const int64_t end = k + 1 >= doc.trackCount ? audio : intoAudio(bytePosition(doc, span.end));
    return {start, std::max<int64_t>(0, end - start)};
}

void writeLe32(uint32_t value, uint8_t* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::array<uint8_t, kTrackHeaderSize> trackHeader(const WaveInfo& info, uint32_t byteCount)
{
    std::array<uint8_t, kTrackHeaderSize> h{};
    const auto text = [&h](size_t at, std::string_view s) { std::memcpy(h.data() + at, s.data(), s.size()); };
    const auto le16 = [&h](size_t at, uint32_t v) {
        h[at] = static_cast<uint8_t>(v);
        h[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    const uint32_t tag = static_cast<uint32_t>(info.formatTag == kFormatExtensible ? info.subFormatTag : info.formatTag);
    const uint32_t rate = static_cast<uint32_t>(info.samplesPerSec);
    const uint32_t align = static_cast<uint32_t>(info.blockAlign);
    text(0, "RIFF");
    writeLe32(byteCount + 50, &h[4]);
    text(8, "WAVEfmt ");
    writeLe32(18, &h[16]);
    le16(20, tag);
    le16(22, static_cast<uint32_t>(info.channels));
    writeLe32(rate, &h[24]);
    writeLe32(align * rate, &h[28]);
    le16(32, align);
    le16(34, static_cast<uint32_t>(info.bitsPerSample));
    le16(36, 0);
    text(38, "fact");
    writeLe32(4, &h[42]);
    writeLe32(align != 0 ? byteCount / align : 0, &h[46]);
    text(50, "data");
    writeLe32(byteCount, &h[54]);
    return h;
}

std::vector<ProgressStep> progressSteps(int64_t byteCount)
{
    std::vector<ProgressStep> steps;
    if (byteCount <= 0)
        return steps;
    const double total = static_cast<double>(byteCount);
    // The value the bar would show before copying byte `copied`; it never falls
    // as copied grows, so each change can be found by bisection.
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

void Button3Click(Session& s)
{
    if (s.generating || s.loading || s.doc.sourcePath.empty())
        return;
    Surface& ui = s.ui;
    rebuildTracks(s);
    applyEnableSet(ui, EnableSetId::GeneratingSet);
    ui.setLabelVisible(LabelId::Label8, true);

    Stop stop;
    {
        const BusyScope busy(s, &Session::generating);
        stop = writeAllTracks(s);
    }
    ui.setProgressPosition(0);
    if (stop.stopped || !stop.message.empty()) {
        // Nothing is being written any more, and nothing was finished.
        ui.setLabelVisible(LabelId::Label8, false);
        ui.setLabelText(LabelId::Label11, "");
    } else {
        ui.setLabelText(LabelId::Label11, kDone);
    }
    applyEnableSet(ui, EnableSetId::GeneratedSet);
    if (!stop.message.empty())
        ui.showMessage(stop.message, kErrorTitle, MessageIcon::Warning);
}

} // namespace qs
