/*
 * Decodes interleaved PCM or float sample bytes to floats in -1..1 and reads them from a recording
 * on demand through SampleReader. open, from a path or over a shared RecordingFile descriptor,
 * checks the layout and hands on to take, which fixes the sample width, frame count and cache
 * size; read needs an open reader. read splits a frame range by kBlockFrames and asks block for
 * each piece; block serves a cached block, moving it to the front, or preads and decodes it,
 * keeping the list most recently used first. close releases the descriptor only when the reader
 * opened it.
 */
#include "core/analysis/WaveformSamples.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qs::wave {

namespace {
// The decoded blocks kept, in bytes of floats: some ten seconds of CD audio.
constexpr size_t kCacheBytes = size_t{4} << 20;
} // namespace

void decodeSamples(const uint8_t* in, int64_t count, int bytesPerSample, bool isFloat, float* out)
{
    // memcpy needs no alignment of in; 8-byte doubles are narrowed to float.
    if (isFloat && bytesPerSample == 4) {
        for (int64_t i = 0; i < count; ++i) {
            float f;
            std::memcpy(&f, in + 4 * i, 4);
            out[i] = f;
        }
        return;
    }
    if (isFloat && bytesPerSample == 8) {
        for (int64_t i = 0; i < count; ++i) {
            double d;
            std::memcpy(&d, in + 8 * i, 8);
            out[i] = static_cast<float>(d);
        }
        return;
    }
    // A float width other than 4 or 8 selects 0, which, like any integer width not listed, reaches
    // default and decodes as silence.
    switch (isFloat ? 0 : bytesPerSample) {
    case 1:
        for (int64_t i = 0; i < count; ++i)
            out[i] = (static_cast<float>(in[i]) - 128.0f) * (1.0f / 128.0f);
        return;
    case 2:
        for (int64_t i = 0; i < count; ++i) {
            int16_t v;
            std::memcpy(&v, in + 2 * i, 2);
            // Dividing by 2^15 maps -32768 to -1 exactly; the top value lands just under 1.
            out[i] = static_cast<float>(v) * (1.0f / 32768.0f);
        }
        return;
    case 3:
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t* s = in + 3 * i;
            // The top byte carries the sign: shift it in place, then back.
            const auto v = static_cast<int32_t>(static_cast<uint32_t>(s[0]) << 8 | static_cast<uint32_t>(s[1]) << 16 |
                                                static_cast<uint32_t>(s[2]) << 24) >>
                           8;
            // Example: bytes 00 00 80 build 0x80000000, which the arithmetic shift turns into
            // -8388608, giving -1.
            out[i] = static_cast<float>(v) * (1.0f / 8388608.0f);
        }
        return;
    case 4:
        for (int64_t i = 0; i < count; ++i) {
            int32_t v;
            std::memcpy(&v, in + 4 * i, 4);
            out[i] = static_cast<float>(v) * (1.0f / 2147483648.0f);
        }
        return;
    default: std::fill(out, out + count, 0.0f);
    }
}

SampleReader::~SampleReader() { close(); }

namespace {
// Layouts the reader decodes: whole samples of equal width on every channel.
bool readable(const WaveInfo& info)
{
    // blockAlign must split evenly across channels so each sample is whole bytes: 6 bytes over 2
    // channels is 3 a sample.
    return info.channels >= 1 && info.samplesPerSec >= 1 && info.blockAlign >= info.channels &&
           info.blockAlign % info.channels == 0;
}
} // namespace

bool SampleReader::open(const std::string& path, const WaveInfo& info, int64_t dataStart)
{
    // Any earlier file is released first, so a failed open leaves the reader closed.
    close();
    if (!readable(info))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    fd_ = fd;
    return take(info, dataStart);
}

bool SampleReader::open(std::shared_ptr<const RecordingFile> file, const WaveInfo& info, int64_t dataStart)
{
    close();
    if (!file || !readable(info))
        return false;
    file_ = std::move(file);
    // The descriptor stays the file's; file_ being set tells close not to close it.
    fd_ = file_->fd();
    return take(info, dataStart);
}

bool SampleReader::take(const WaveInfo& info, int64_t dataStart)
{
    channels_ = info.channels;
    rate_ = info.samplesPerSec;
    // The sample's container width: an extensible file's narrower valid bits
    // sit in the high bytes, so reading the container scales them right.
    bytesPerSample_ = info.blockAlign / info.channels;
    isFloat_ = effectiveFormatTag(info) == kFormatFloat;
    frames_ = wholeFrameBytes(info) / info.blockAlign;
    dataStart_ = dataStart;
    const size_t blockBytes = static_cast<size_t>(kBlockFrames) * static_cast<size_t>(channels_) * sizeof(float);
    // Stereo blocks take 8192 * 2 * 4 = 65536 bytes, so 64 fit kCacheBytes; never fewer than 4,
    // however many channels.
    capacity_ = std::max<size_t>(4, kCacheBytes / blockBytes);
    return true;
}

void SampleReader::close()
{
    if (fd_ >= 0 && !file_)
        ::close(fd_);
    fd_ = -1;
    file_.reset();
    blocks_.clear();
    // With channels_ at 0, read sizes its output to nothing.
    channels_ = rate_ = bytesPerSample_ = 0;
    frames_ = 0;
}

const SampleReader::Block* SampleReader::block(int64_t index, bool& ok)
{
    // Linear search over at most capacity_ blocks; a hit is spliced to the front, moving the node
    // without copying samples.
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (it->index != index)
            continue;
        blocks_.splice(blocks_.begin(), blocks_, it);
        return &blocks_.front();
    }
    const int64_t first = index * kBlockFrames;
    // The last block holds only the frames left; an index at or past the end gives count <= 0 and
    // no block.
    const int64_t count = std::min(kBlockFrames, frames_ - first);
    if (count <= 0)
        return nullptr;
    const int64_t frameBytes = static_cast<int64_t>(bytesPerSample_) * channels_;
    std::vector<uint8_t> bytes(static_cast<size_t>(count * frameBytes));
    size_t got = 0;
    while (got < bytes.size()) {
        // pread takes an absolute offset and may return less than asked: the loop resumes at got,
        // retries on EINTR, and stops at end of file (0) or any other error.
        const ssize_t n = ::pread(fd_, bytes.data() + got, bytes.size() - got,
                                  static_cast<off_t>(dataStart_ + first * frameBytes + static_cast<int64_t>(got)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got < bytes.size()) {
        // A file cut short since it was loaded: what is missing reads as
        // silence, and is asked for again next time.
        ok = false;
        // Silence is 128 for unsigned 8-bit and 0 for every other format.
        std::fill(bytes.begin() + static_cast<ptrdiff_t>(got), bytes.end(), isFloat_ || bytesPerSample_ != 1 ? 0 : 128);
    }
    Block b;
    b.index = index;
    b.samples.resize(static_cast<size_t>(count * channels_));
    decodeSamples(bytes.data(), count * channels_, bytesPerSample_, isFloat_, b.samples.data());
    if (got < bytes.size()) {
        // Not kept: it is read again when next needed.
        uncached_ = std::move(b);
        return &uncached_;
    }
    blocks_.push_front(std::move(b));
    // The newest goes in front; past capacity_ the back, least recently used, is dropped.
    if (blocks_.size() > capacity_)
        blocks_.pop_back();
    return &blocks_.front();
}

bool SampleReader::read(int64_t first, int64_t count, std::vector<float>& out)
{
    // out starts as count frames of zeros, so frames before 0, past frames_ or never read stay 0.
    out.assign(static_cast<size_t>(std::max<int64_t>(count, 0) * channels_), 0.0f);
    // A closed reader gives false; an open one asked for nothing gives true.
    if (fd_ < 0 || count <= 0)
        return fd_ >= 0;
    bool ok = true;
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min(first + count, frames_);
    for (int64_t f = from; f < to;) {
        const int64_t index = f / kBlockFrames;
        const Block* b = block(index, ok);
        // No block means frames_ was reached; the rest stays 0.
        if (b == nullptr)
            break;
        const int64_t blockFirst = index * kBlockFrames;
        const int64_t blockEnd = blockFirst + static_cast<int64_t>(b->samples.size()) / channels_;
        // What this block gives: from frame 8000 for 400 frames, block 0 gives 192 (to 8192) and
        // block 1 the other 208.
        const int64_t n = std::min(to, blockEnd) - f;
        std::copy_n(b->samples.begin() + (f - blockFirst) * channels_, n * channels_,
                    out.begin() + (f - first) * channels_);
        f += n;
    }
    return ok;
}

} // namespace qs::wave
