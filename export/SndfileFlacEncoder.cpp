#include "export/SndfileFlacEncoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unistd.h>

namespace qs {

namespace {

static_assert(std::is_same_v<int32_t, int>, "sf_writef_int takes the samples as int");

constexpr int kSeekTableBlock = 3;
constexpr int kVorbisCommentBlock = 4;
constexpr int kSeekPointBytes = 18;
// A seek point every this many seconds from the first sample, as the flac
// tool writes them by default.
constexpr int64_t kSeekSpacingSeconds = 10;
constexpr uint32_t kMaxBlockBody = 0xFFFFFF; // a metadata block's 24-bit length
// libFLAC's metadata is a few hundred bytes; far more means it is no FLAC
// metadata at all.
constexpr size_t kMaxMetadataBytes = size_t{1} << 20;

void putLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint32_t be24(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]; }
uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

void putBe(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// What a frame header says of its frame: its number (a fixed-blocksize
// stream) or first sample (a variable one), and its length in samples.
struct FrameHeader {
    bool variable = false;
    uint64_t number = 0;
    uint32_t blockSize = 0;
};

// The frame header at the start of bytes, checked by its CRC-8; false where
// there is none (a write that continues a frame).
bool readFrameHeader(const uint8_t* b, size_t n, FrameHeader& frame)
{
    if (n < 6 || b[0] != 0xFF || (b[1] & 0xFE) != 0xF8)
        return false;
    frame.variable = (b[1] & 1) != 0;
    const int sizeCode = b[2] >> 4;
    const int rateCode = b[2] & 0x0F;
    size_t at = 4;
    // The number, UTF-8 style in up to 7 bytes.
    const uint8_t lead = b[at++];
    int more = 0;
    uint64_t value = lead;
    if ((lead & 0x80) == 0) {
        more = 0;
    } else {
        int ones = 0;
        while (ones < 8 && (lead & (0x80 >> ones)) != 0)
            ++ones;
        if (ones < 2 || ones > 7)
            return false;
        more = ones - 1;
        value = ones == 7 ? 0 : lead & (0xFF >> (ones + 1));
    }
    for (int i = 0; i < more; ++i) {
        if (at >= n || (b[at] & 0xC0) != 0x80)
            return false;
        value = value << 6 | (b[at++] & 0x3F);
    }
    frame.number = value;
    switch (sizeCode) {
    case 0: return false;
    case 1: frame.blockSize = 192; break;
    case 6:
        if (at + 1 > n)
            return false;
        frame.blockSize = b[at++] + 1u;
        break;
    case 7:
        if (at + 2 > n)
            return false;
        frame.blockSize = be16(b + at) + 1u;
        at += 2;
        break;
    default: frame.blockSize = sizeCode < 6 ? 576u << (sizeCode - 2) : 256u << (sizeCode - 8); break;
    }
    at += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    if (at >= n)
        return false;
    uint8_t crc = 0;
    for (size_t i = 0; i < at; ++i) {
        crc ^= b[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint8_t>((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc == b[at];
}

// The file libsndfile writes into, through its virtual I/O. Positions are
// libsndfile's ("logical"); until the metadata is whole its bytes are held
// here, then the Vorbis comment block is replaced, a seek table put before
// it, and everything behind it is written `shift` bytes further on. Later
// writes into the metadata (libFLAC fills in the STREAMINFO block at the end)
// land where they were, as the STREAMINFO block comes first.
//
// The seek table is the flac tool's: for every 10 seconds from the first
// sample, the frame that holds that sample (its first sample, its offset from
// the first frame, its length). Each write libFLAC makes after the metadata
// is one frame; its header says where it starts. Points no frame filled
// (none, for a whole stream) and repeats are placeholders at the end.
class FlacFile {
public:
    FlacFile(int fd, const FlacStreamFormat& format) : fd_(fd), comments_(format.comments)
    {
        const int64_t spacing = kSeekSpacingSeconds * format.sampleRate;
        for (int64_t target = 0; spacing > 0 && target < format.totalFrames; target += spacing)
            targets_.push_back(static_cast<uint64_t>(target));
        points_.assign(targets_.size(), {kPlaceholder, 0, 0});
    }

    bool metadataWritten() const { return written_; }
    const FlacFault& fault() const { return fault_; }
    bool failed() const { return fault_.error != 0 || !fault_.text.empty(); }

    sf_count_t write(const void* data, sf_count_t n)
    {
        if (failed() || n < 0)
            return 0;
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (!written_) {
            const auto end = static_cast<size_t>(pos_ + n);
            if (end > kMaxMetadataBytes) {
                fail("libFLAC wrote no whole metadata");
                return 0;
            }
            if (head_.size() < end)
                head_.resize(end);
            std::copy(bytes, bytes + n, head_.begin() + pos_);
            if (!writeMetadataOnceWhole())
                return 0;
        } else {
            if (pos_ >= firstFrameAt_)
                noteFrame(bytes, static_cast<size_t>(n), pos_);
            if (!put(bytes, n, pos_))
                return 0;
        }
        pos_ += n;
        length_ = std::max(length_, pos_);
        return n;
    }
    sf_count_t seek(sf_count_t offset, int whence)
    {
        const sf_count_t base = whence == SEEK_CUR ? pos_ : whence == SEEK_END ? length_ : 0;
        if (base + offset < 0)
            return -1;
        pos_ = base + offset;
        return pos_;
    }
    sf_count_t tell() const { return pos_; }
    sf_count_t length() const { return length_; }

    // The seek points into their block, once the stream is finished.
    bool writeSeekTable()
    {
        if (targets_.empty() || failed())
            return !failed();
        // Ascending already; a frame that holds two targets gives one point.
        std::vector<SeekPoint> unique;
        for (const SeekPoint& p : points_)
            if (p.sample != kPlaceholder && (unique.empty() || unique.back().sample != p.sample))
                unique.push_back(p);
        unique.resize(points_.size(), {kPlaceholder, 0, 0});
        std::vector<uint8_t> body;
        for (const SeekPoint& p : unique) {
            putBe(body, p.sample, 8);
            putBe(body, p.offset, 8);
            putBe(body, p.samples, 2);
        }
        return writeAll(body.data(), static_cast<int64_t>(body.size()), seekTableAt_ + 4);
    }

    // What libsndfile asks of a writer's virtual I/O.
    static SF_VIRTUAL_IO io()
    {
        SF_VIRTUAL_IO vio{};
        vio.get_filelen = [](void* self) { return static_cast<FlacFile*>(self)->length(); };
        vio.seek = [](sf_count_t offset, int whence, void* self) {
            return static_cast<FlacFile*>(self)->seek(offset, whence);
        };
        vio.read = [](void*, sf_count_t, void*) -> sf_count_t { return 0; };
        vio.write = [](const void* data, sf_count_t n, void* self) {
            return static_cast<FlacFile*>(self)->write(data, n);
        };
        vio.tell = [](void* self) { return static_cast<FlacFile*>(self)->tell(); };
        return vio;
    }

private:
    // Keeps the first fault; false, for the callers to return.
    bool fail(std::string text)
    {
        if (!failed())
            fault_.text = std::move(text);
        return false;
    }

    static constexpr uint64_t kPlaceholder = ~uint64_t{0};
    struct SeekPoint {
        uint64_t sample;
        uint64_t offset;
        uint32_t samples;
    };

    // A frame begins at logical position `at` when a header is there.
    void noteFrame(const uint8_t* bytes, size_t n, int64_t at)
    {
        FrameHeader frame;
        if (!readFrameHeader(bytes, n, frame))
            return;
        if (nominalBlock_ == 0)
            nominalBlock_ = frame.blockSize;
        const uint64_t first = frame.variable ? frame.number : frame.number * nominalBlock_;
        for (; nextTarget_ < targets_.size() && targets_[nextTarget_] < first + frame.blockSize; ++nextTarget_)
            if (targets_[nextTarget_] >= first)
                points_[nextTarget_] = {first, static_cast<uint64_t>(at - firstFrameAt_), frame.blockSize};
    }

    bool writeAll(const uint8_t* bytes, int64_t n, int64_t at)
    {
        while (n > 0) {
            const ssize_t done = ::pwrite(fd_, bytes, static_cast<size_t>(n), at);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                fault_.error = done < 0 ? errno : EIO;
                return false;
            }
            bytes += done;
            at += done;
            n -= done;
        }
        return true;
    }

    // A logical range after the metadata is whole: before the replaced block
    // as it is, after it moved by shift_; nothing may land inside it.
    bool put(const uint8_t* bytes, int64_t n, int64_t at)
    {
        if (at < commentsAt_) {
            const int64_t before = std::min(n, commentsAt_ - at);
            if (!writeAll(bytes, before, at))
                return false;
            bytes += before;
            at += before;
            n -= before;
        }
        if (n == 0)
            return true;
        if (at < commentsEnd_)
            return fail("libFLAC wrote into its Vorbis comment block after the metadata");
        return writeAll(bytes, n, at + shift_);
    }

    // "fLaC", then blocks of a 4-byte head (last-block flag and type, 24-bit
    // length) and their body, the last one flagged. Once the held bytes hold
    // all of it, the file gets them with the new comment block.
    bool writeMetadataOnceWhole()
    {
        if (head_.size() < 4)
            return true;
        if (std::string_view(reinterpret_cast<const char*>(head_.data()), 4) != "fLaC")
            return fail("libFLAC wrote no FLAC stream");
        size_t at = 4;
        int64_t commentsAt = -1, commentsEnd = -1;
        for (bool last = false; !last;) {
            if (at + 4 > head_.size())
                return true;
            last = (head_[at] & 0x80) != 0;
            const size_t end = at + 4 + be24(&head_[at + 1]);
            if (end > head_.size())
                return true;
            if ((head_[at] & 0x7F) == kVorbisCommentBlock) {
                commentsAt = static_cast<int64_t>(at);
                commentsEnd = static_cast<int64_t>(end);
            }
            at = end;
        }
        if (commentsAt < 0)
            return fail("libFLAC wrote no Vorbis comment block");

        std::vector<uint8_t> block;
        if (!commentBlock(commentsAt, commentsEnd, block))
            return false;
        // The seek table, placeholders until the stream is finished, goes
        // before the comments: never the last block.
        std::vector<uint8_t> seekTable;
        if (!targets_.empty()) {
            const size_t body = targets_.size() * kSeekPointBytes;
            if (body > kMaxBlockBody)
                return fail("the FLAC stream is too long for its seek table");
            seekTable = {static_cast<uint8_t>(kSeekTableBlock), static_cast<uint8_t>(body >> 16),
                         static_cast<uint8_t>(body >> 8), static_cast<uint8_t>(body)};
            for (size_t i = 0; i < targets_.size(); ++i) {
                putBe(seekTable, kPlaceholder, 8);
                putBe(seekTable, 0, 8);
                putBe(seekTable, 0, 2);
            }
        }
        std::vector<uint8_t> file(head_.begin(), head_.begin() + commentsAt);
        file.insert(file.end(), seekTable.begin(), seekTable.end());
        file.insert(file.end(), block.begin(), block.end());
        file.insert(file.end(), head_.begin() + commentsEnd, head_.end());
        seekTableAt_ = commentsAt;
        commentsAt_ = commentsAt;
        commentsEnd_ = commentsEnd;
        shift_ = static_cast<int64_t>(seekTable.size() + block.size()) - (commentsEnd - commentsAt);
        firstFrameAt_ = static_cast<int64_t>(at);
        written_ = true;
        if (head_.size() > at)
            noteFrame(head_.data() + at, head_.size() - at, firstFrameAt_);
        head_.clear();
        head_.shrink_to_fit();
        return writeAll(file.data(), static_cast<int64_t>(file.size()), 0);
    }

    // libFLAC's block at [from, to) again: its flag and vendor string, our comments.
    bool commentBlock(int64_t from, int64_t to, std::vector<uint8_t>& block)
    {
        const uint8_t* body = head_.data() + from + 4;
        const auto bodySize = static_cast<uint32_t>(to - from - 4);
        if (bodySize < 4 || le32(body) > bodySize - 4)
            return fail("libFLAC wrote a Vorbis comment block without its vendor string");
        const uint32_t vendorSize = le32(body);

        std::vector<uint8_t> out;
        putLe32(out, vendorSize);
        out.insert(out.end(), body + 4, body + 4 + vendorSize);
        putLe32(out, static_cast<uint32_t>(comments_.size()));
        for (const VorbisComment& c : comments_) {
            const std::string entry = c.field + "=" + c.text;
            if (entry.size() > kMaxBlockBody)
                return fail("the tags are too long for a FLAC file");
            putLe32(out, static_cast<uint32_t>(entry.size()));
            out.insert(out.end(), entry.begin(), entry.end());
        }
        if (out.size() > kMaxBlockBody)
            return fail("the tags are too long for a FLAC file");
        const auto size = static_cast<uint32_t>(out.size());
        block = {static_cast<uint8_t>((head_[static_cast<size_t>(from)] & 0x80) | kVorbisCommentBlock),
                 static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
        block.insert(block.end(), out.begin(), out.end());
        return true;
    }

    int fd_;
    std::vector<VorbisComment> comments_;
    FlacFault fault_;
    sf_count_t pos_ = 0;
    sf_count_t length_ = 0;
    bool written_ = false;
    std::vector<uint8_t> head_; // the logical bytes until the metadata is whole
    int64_t commentsAt_ = 0, commentsEnd_ = 0, shift_ = 0;
    int64_t firstFrameAt_ = INT64_MAX; // logical, once the metadata is whole
    int64_t seekTableAt_ = 0;          // in the file
    std::vector<uint64_t> targets_;    // the samples the points are for
    std::vector<SeekPoint> points_;    // one per target
    size_t nextTarget_ = 0;
    uint32_t nominalBlock_ = 0;
};

// The last "Error" line of libsndfile's log: libFLAC's reason for refusing
// to start, which sf_strerror does not carry.
std::string logError(SNDFILE* sndfile)
{
    char log[4096] = {};
    sf_command(sndfile, SFC_GET_LOG_INFO, log, sizeof log);
    const std::string_view text(log);
    const size_t at = text.rfind("Error");
    if (at == std::string_view::npos)
        return {};
    const size_t end = text.find('\n', at);
    return std::string(text.substr(at, end == std::string_view::npos ? end : end - at));
}

class SndfileFlacEncoder final : public FlacEncoder {
public:
    ~SndfileFlacEncoder() override
    {
        if (sndfile_ != nullptr)
            sf_close(sndfile_);
    }

    bool begin(int fd, const FlacStreamFormat& format, FlacFault& fault) override
    {
        int codec = 0;
        switch (format.bitsPerSample) {
        case 8: codec = SF_FORMAT_PCM_S8; break;
        case 16: codec = SF_FORMAT_PCM_16; break;
        case 24: codec = SF_FORMAT_PCM_24; break;
        default: return refuse(fault, "FLAC holds integer samples of 8 to 24 bits");
        }
        file_ = std::make_unique<FlacFile>(fd, format);
        SF_INFO info{};
        info.samplerate = format.sampleRate;
        info.channels = format.channels;
        info.format = SF_FORMAT_FLAC | codec;
        SF_VIRTUAL_IO io = FlacFile::io();
        sndfile_ = sf_open_virtual(&io, SFM_WRITE, &info, file_.get());
        if (sndfile_ == nullptr)
            return refuse(fault, std::string("libsndfile cannot write this FLAC stream: ") + sf_strerror(nullptr));
        double level = std::clamp(format.level, 0, 8) / 8.0;
        if (sf_command(sndfile_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) != SF_TRUE)
            return refuse(fault, "libsndfile refused the compression level " + std::to_string(format.level));
        // The stream starts now rather than at the first samples, so a track
        // without any is a whole file too.
        sf_command(sndfile_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        if (!file_->metadataWritten()) {
            if (file_->failed())
                return report(fault);
            const std::string why = logError(sndfile_);
            return refuse(fault, "the FLAC encoder did not start" + (why.empty() ? "" : ": " + why));
        }
        return true;
    }

    bool write(const int32_t* samples, int64_t frames, FlacFault& fault) override
    {
        if (sndfile_ == nullptr)
            return refuse(fault, "the FLAC stream was not started");
        if (frames <= 0)
            return true;
        if (sf_writef_int(sndfile_, samples, frames) == frames && !file_->failed())
            return true;
        if (file_->failed())
            return report(fault);
        return refuse(fault, std::string("the FLAC encoder failed: ") + sf_strerror(sndfile_));
    }

    bool finish(FlacFault& fault) override
    {
        if (sndfile_ == nullptr)
            return refuse(fault, "the FLAC stream was not started");
        // libsndfile does not say whether libFLAC's last writes succeeded; the
        // file does.
        sf_close(sndfile_);
        sndfile_ = nullptr;
        return file_->writeSeekTable() || report(fault);
    }

private:
    bool refuse(FlacFault& fault, std::string text)
    {
        fault = {0, std::move(text)};
        return false;
    }
    bool report(FlacFault& fault)
    {
        fault = file_->fault();
        return false;
    }

    std::unique_ptr<FlacFile> file_;
    SNDFILE* sndfile_ = nullptr;
};

} // namespace

std::unique_ptr<FlacEncoder> makeSndfileFlacEncoder() { return std::make_unique<SndfileFlacEncoder>(); }

} // namespace qs
