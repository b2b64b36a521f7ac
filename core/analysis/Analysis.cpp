#include "core/analysis/Analysis.h"

#include "core/analysis/BlockLevel.h"

#include "core/text/MessageTexts.h"
#include "core/wave/WaveHeader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qs {

namespace {

// About 1 MiB of audio a piece: large enough for sequential reads at disk
// speed, small enough to answer a stop within a few milliseconds.
constexpr size_t kPieceBytes = size_t{1} << 20;

// Interleaved bytes to one array of floats per channel, on the -1..1 scale:
// planes[c * frames + i] is channel c of frame i. Each case is a plain loop,
// so the compiler can vectorise it.
template <class Sample>
void deinterleave(const uint8_t* in, int64_t frames, int channels, float* planes, Sample sample)
{
    for (int c = 0; c < channels; ++c) {
        float* out = planes + static_cast<ptrdiff_t>(c) * frames;
        for (int64_t i = 0; i < frames; ++i)
            out[i] = sample(in, i * channels + c);
    }
}

void toPlanes(const WaveInfo& info, const uint8_t* in, int64_t frames, float* planes)
{
    const int ch = info.channels;
    const int bytes = sampleBytes(info);
    if (effectiveFormatTag(info) == kFormatFloat) {
        if (bytes == 4)
            deinterleave(in, frames, ch, planes, [](const uint8_t* p, int64_t k) {
                float f;
                std::memcpy(&f, p + 4 * k, 4);
                return f;
            });
        else
            deinterleave(in, frames, ch, planes, [](const uint8_t* p, int64_t k) {
                double d;
                std::memcpy(&d, p + 8 * k, 8);
                return static_cast<float>(d);
            });
        return;
    }
    switch (bytes) {
    case 1:
        deinterleave(in, frames, ch, planes,
                     [](const uint8_t* p, int64_t k) { return (static_cast<float>(p[k]) - 128.0f) * (1.0f / 128.0f); });
        break;
    case 2:
        deinterleave(in, frames, ch, planes, [](const uint8_t* p, int64_t k) {
            int16_t v;
            std::memcpy(&v, p + 2 * k, 2);
            return static_cast<float>(v) * (1.0f / 32768.0f);
        });
        break;
    case 3:
        deinterleave(in, frames, ch, planes, [](const uint8_t* p, int64_t k) {
            const uint8_t* s = p + 3 * k;
            const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(s[0]) << 8 | static_cast<uint32_t>(s[1]) << 16 |
                                                   static_cast<uint32_t>(s[2]) << 24) >> 8;
            return static_cast<float>(v) * (1.0f / 8388608.0f);
        });
        break;
    default:
        deinterleave(in, frames, ch, planes, [](const uint8_t* p, int64_t k) {
            int32_t v;
            std::memcpy(&v, p + 4 * k, 4);
            return static_cast<float>(v) * (1.0f / 2147483648.0f);
        });
        break;
    }
}

// Accumulates the pass as pieces of frames arrive.
class Accumulator {
public:
    Accumulator(Analysis& a)
        : a_(a), sums_(static_cast<size_t>(a.channels)), squares_(sums_.size()), shifts_(sums_.size()), mins_(sums_.size()), maxs_(sums_.size())
    {
        resetBlock();
        resetPeak();
    }

    // frames frames, one plane of floats per channel (see toPlanes), in order.
    void add(const float* planes, int64_t frames)
    {
        const int ch = a_.channels;
        int64_t i = 0;
        while (i < frames) {
            // A run that ends no block and no peak entry, processed channel by channel.
            const int64_t run = std::min({frames - i, static_cast<int64_t>(a_.blockFrames - inBlock_),
                                          static_cast<int64_t>(kFinePeakFrames - inPeak_)});
            for (int c = 0; c < ch; ++c) {
                const float* p = planes + static_cast<ptrdiff_t>(c) * frames + i;
                // Sums about the block's first sample, so that a constant
                // (a DC offset over silence) leaves exactly no variance.
                if (inBlock_ == 0)
                    shifts_[static_cast<size_t>(c)] = p[0];
                const float shift = shifts_[static_cast<size_t>(c)];
                // Single precision is plenty for a level in dB over at most a
                // few hundred samples; the simd reductions let the compiler
                // reorder them into vector lanes.
                float sum = 0.0f;
                float square = 0.0f;
                float lo = mins_[static_cast<size_t>(c)];
                float hi = maxs_[static_cast<size_t>(c)];
#pragma omp simd reduction(+ : sum, square) reduction(min : lo) reduction(max : hi)
                for (int64_t k = 0; k < run; ++k) {
                    const float v = p[k];
                    const float d = v - shift;
                    sum += d;
                    square += d * d;
                    lo = v < lo ? v : lo;
                    hi = v > hi ? v : hi;
                }
                sums_[static_cast<size_t>(c)] += sum;
                squares_[static_cast<size_t>(c)] += square;
                mins_[static_cast<size_t>(c)] = lo;
                maxs_[static_cast<size_t>(c)] = hi;
            }
            i += run;
            inBlock_ += static_cast<int>(run);
            inPeak_ += static_cast<int>(run);
            if (inBlock_ == a_.blockFrames)
                endBlock();
            if (inPeak_ == kFinePeakFrames)
                endPeak();
        }
    }

    void finish()
    {
        if (inBlock_ > 0)
            endBlock();
        if (inPeak_ > 0)
            endPeak();
        foldCoarse();
    }

private:
    void resetBlock()
    {
        std::fill(sums_.begin(), sums_.end(), 0.0);
        std::fill(squares_.begin(), squares_.end(), 0.0);
        inBlock_ = 0;
    }
    void resetPeak()
    {
        std::fill(mins_.begin(), mins_.end(), 1e30f);
        std::fill(maxs_.begin(), maxs_.end(), -1e30f);
        inPeak_ = 0;
    }
    void endBlock()
    {
        a_.levels.push_back(blockLevelDb(sums_.data(), squares_.data(), a_.channels, inBlock_));
        resetBlock();
    }
    void endPeak()
    {
        for (size_t c = 0; c < mins_.size(); ++c) {
            a_.fine.min.push_back(mins_[c]);
            a_.fine.max.push_back(maxs_[c]);
        }
        resetPeak();
    }
    // The coarse summary folds the fine one: 256 fine entries an entry.
    void foldCoarse()
    {
        const int64_t per = kCoarsePeakFrames / kFinePeakFrames;
        const int ch = a_.channels;
        const int64_t fineEntries = a_.fine.entries();
        for (int64_t e = 0; e < fineEntries; e += per) {
            const int64_t end = std::min(fineEntries, e + per);
            for (int c = 0; c < ch; ++c) {
                float lo = 1e30f, hi = -1e30f;
                for (int64_t f = e; f < end; ++f) {
                    lo = std::min(lo, a_.fine.min[static_cast<size_t>(f * ch + c)]);
                    hi = std::max(hi, a_.fine.max[static_cast<size_t>(f * ch + c)]);
                }
                a_.coarse.min.push_back(lo);
                a_.coarse.max.push_back(hi);
            }
        }
    }

    Analysis& a_;
    std::vector<double> sums_, squares_; // per channel, for the block's level
    std::vector<float> shifts_;
    std::vector<float> mins_, maxs_;
    int inBlock_ = 0;
    int inPeak_ = 0;
};

} // namespace

AnalysisResult analyseRecording(const std::string& path, const WaveInfo& info, int64_t dataStart, Analysis& out,
                                const AnalysisObserver& observer)
{
    out = Analysis{};
    out.rate = info.samplesPerSec;
    out.channels = info.channels;
    const int64_t align = std::max(info.blockAlign, 1);
    out.frames = wholeFrameBytes(info) / align;
    out.blockFrames = std::max(1, static_cast<int>(std::lround(info.samplesPerSec / 100.0)));
    out.fine = {kFinePeakFrames, info.channels, {}, {}};
    out.coarse = {kCoarsePeakFrames, info.channels, {}, {}};
    out.levels.reserve(static_cast<size_t>(out.frames / out.blockFrames + 1));
    out.fine.min.reserve(static_cast<size_t>((out.frames / kFinePeakFrames + 1) * info.channels));
    out.fine.max.reserve(out.fine.min.capacity());

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {AnalysisOutcome::ReadError, msg::cannotRead(path, errno)};
    // The whole file is read once, in order: let the kernel read ahead far.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    const int64_t frameBytes = align;
    const int64_t piece = std::max<int64_t>(1, static_cast<int64_t>(kPieceBytes) / frameBytes) * frameBytes;
    std::vector<uint8_t> bytes(static_cast<size_t>(piece));
    std::vector<float> samples(static_cast<size_t>(piece / sampleBytes(info)));
    Accumulator acc(out);
    const int64_t total = out.frames * frameBytes;
    AnalysisResult result;
    for (int64_t done = 0; done < total;) {
        if (observer.stopRequested && observer.stopRequested()) {
            result.outcome = AnalysisOutcome::Stopped;
            break;
        }
        const int64_t want = std::min(piece, total - done);
        int64_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd, bytes.data() + got, static_cast<size_t>(want - got),
                                      static_cast<off_t>(dataStart + done + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                result = {AnalysisOutcome::ReadError, msg::cannotRead(path, n == 0 ? EIO : errno)};
                break;
            }
            got += n;
        }
        if (result.outcome != AnalysisOutcome::Done)
            break;
        const int64_t frames = want / frameBytes;
        toPlanes(info, bytes.data(), frames, samples.data());
        acc.add(samples.data(), frames);
        done += want;
        if (observer.progress)
            observer.progress(done / frameBytes, out.frames);
    }
    ::close(fd);
    if (result.outcome == AnalysisOutcome::Done)
        acc.finish();
    return result;
}

} // namespace qs
