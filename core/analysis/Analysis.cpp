#include "core/analysis/Analysis.h"

#include "core/analysis/BlockLevel.h"
#include "core/analysis/WaveformMapping.h"
#include "core/analysis/WaveformSamples.h"
#include "core/text/MessageTexts.h"
#include "core/wave/WaveHeader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qs {

namespace {

// About 256 KiB of audio a piece: it stays in the core's cache between the
// read that copies it in and the pass over it, the kernel reads ahead far
// beyond it, and a stop is answered within a millisecond or so.
constexpr int64_t kPieceBytes = int64_t{1} << 18;
// Below this many pieces a second thread costs more than it saves.
constexpr int64_t kPiecesForTwoThreads = 4;

// What one run of frames holds, per channel: the sum of squares on the -1..1
// scale, the smallest and the largest sample.
struct RunStats {
    double* squares; // channels entries, added to
    float* lo;       // lowered to the run's minimum
    float* hi;       // raised to its maximum
};

// What a vector kernel gathers over a run of 16-bit samples, exactly: lane
// pair p holds the even samples (p = 0) and the odd ones (p = 1), so for
// stereo pair 0 is left and pair 1 right, and for mono both are the one
// channel. lo and hi are per 16-bit lane (lane i is pair i % 2).
struct Int16Sums {
    int64_t sum[2] = {0, 0};
    int64_t squares[2] = {0, 0};
    int16_t lo[16];
    int16_t hi[16];
};

// Each run is gathered in one pass over its samples: the sums (for the
// block's mean), the sums of squares, the minimum and the maximum. Runs are
// at most one 10 ms block, and the kernels widen their 32-bit lanes often
// enough for any length: a sum of squares every 3 steps (a square is at most
// 2^30), a sum every kStepsPerChunk steps (a sample is at most 2^15).
constexpr int64_t kStepsPerChunk = 8192;

#if defined(__x86_64__) && defined(__GNUC__)
#define QS_HAVE_AVX2_KERNEL 1
// 32-bit lanes (unsigned) as four 64-bit sums of pairs.
__attribute__((target("avx2"))) inline __m256i widenAvx2(__m256i sum)
{
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_add_epi64(_mm256_unpacklo_epi32(sum, zero), _mm256_unpackhi_epi32(sum, zero));
}
// 32-bit lanes (signed) as four 64-bit sums of pairs.
__attribute__((target("avx2"))) inline __m256i widenSignedAvx2(__m256i sum)
{
    return _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(sum)),
                            _mm256_cvtepi32_epi64(_mm256_extracti128_si256(sum, 1)));
}
__attribute__((target("avx2"))) inline int64_t lanesAvx2(__m256i v)
{
    int64_t l[4];
    std::memcpy(l, &v, 32);
    return l[0] + l[1] + l[2] + l[3];
}

// The vector part of a 16-bit run on 16 samples a step, for processors that
// have AVX2 (chosen at run time). Returns the samples done; the caller
// finishes the rest. Within a 32-bit lane the even sample is the low half:
// shifted left it is (0, even), shifted right (odd, 0), so madd of each with
// itself is that sample's square alone.
__attribute__((target("avx2"))) int64_t int16RunAvx2(const uint8_t* bytes, int64_t samples, Int16Sums& out)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i vlo = _mm256_set1_epi16(32767), vhi = _mm256_set1_epi16(-32768);
    __m256i sqEven = zero, sqOdd = zero, sumEven = zero, sumOdd = zero; // 64-bit lanes
    int64_t s = 0;
    while (s + 48 <= samples) {
        __m256i se = zero, so = zero; // 32-bit sums of this chunk
        const int64_t end = s + std::min((samples - s) / 48, kStepsPerChunk / 3) * 48;
        for (; s < end; s += 48) {
            const auto* at = reinterpret_cast<const __m256i_u*>(bytes + 2 * s);
            const __m256i v[3] = {_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1), _mm256_loadu_si256(at + 2)};
            vlo = _mm256_min_epi16(vlo, _mm256_min_epi16(v[0], _mm256_min_epi16(v[1], v[2])));
            vhi = _mm256_max_epi16(vhi, _mm256_max_epi16(v[0], _mm256_max_epi16(v[1], v[2])));
            __m256i qe = zero, qo = zero;
            for (const __m256i& x : v) {
                const __m256i e = _mm256_slli_epi32(x, 16);
                const __m256i o = _mm256_srli_epi32(x, 16);
                qe = _mm256_add_epi32(qe, _mm256_madd_epi16(e, e));
                qo = _mm256_add_epi32(qo, _mm256_madd_epi16(o, o));
                se = _mm256_add_epi32(se, _mm256_srai_epi32(e, 16));
                so = _mm256_add_epi32(so, _mm256_srai_epi32(x, 16));
            }
            sqEven = _mm256_add_epi64(sqEven, widenAvx2(qe));
            sqOdd = _mm256_add_epi64(sqOdd, widenAvx2(qo));
        }
        sumEven = _mm256_add_epi64(sumEven, widenSignedAvx2(se));
        sumOdd = _mm256_add_epi64(sumOdd, widenSignedAvx2(so));
    }
    for (; s + 16 <= samples; s += 16) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(bytes + 2 * s));
        vlo = _mm256_min_epi16(vlo, x);
        vhi = _mm256_max_epi16(vhi, x);
        const __m256i e = _mm256_slli_epi32(x, 16);
        const __m256i o = _mm256_srli_epi32(x, 16);
        sqEven = _mm256_add_epi64(sqEven, widenAvx2(_mm256_madd_epi16(e, e)));
        sqOdd = _mm256_add_epi64(sqOdd, widenAvx2(_mm256_madd_epi16(o, o)));
        sumEven = _mm256_add_epi64(sumEven, widenSignedAvx2(_mm256_srai_epi32(e, 16)));
        sumOdd = _mm256_add_epi64(sumOdd, widenSignedAvx2(_mm256_srai_epi32(x, 16)));
    }
    out.squares[0] = lanesAvx2(sqEven);
    out.squares[1] = lanesAvx2(sqOdd);
    out.sum[0] = lanesAvx2(sumEven);
    out.sum[1] = lanesAvx2(sumOdd);
    std::memcpy(out.lo, &vlo, 32);
    std::memcpy(out.hi, &vhi, 32);
    return s;
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

#if defined(__SSE2__)
// The same on 8 samples a step with SSE2, which every x86-64 has.
int64_t int16RunSse2(const uint8_t* bytes, int64_t samples, Int16Sums& out)
{
    const __m128i zero = _mm_setzero_si128();
    const auto widen = [zero](__m128i sum) {
        return _mm_add_epi64(_mm_unpacklo_epi32(sum, zero), _mm_unpackhi_epi32(sum, zero));
    };
    const auto widenSigned = [zero](__m128i sum) {
        const __m128i sign = _mm_cmpgt_epi32(zero, sum);
        return _mm_add_epi64(_mm_unpacklo_epi32(sum, sign), _mm_unpackhi_epi32(sum, sign));
    };
    const auto lanes = [](__m128i v) {
        int64_t l[2];
        std::memcpy(l, &v, 16);
        return l[0] + l[1];
    };
    __m128i vlo = _mm_set1_epi16(32767), vhi = _mm_set1_epi16(-32768);
    __m128i sqEven = zero, sqOdd = zero, sumEven = zero, sumOdd = zero;
    int64_t s = 0;
    while (s + 24 <= samples) {
        __m128i se = zero, so = zero;
        const int64_t end = s + std::min((samples - s) / 24, kStepsPerChunk / 3) * 24;
        for (; s < end; s += 24) {
            const auto* at = reinterpret_cast<const __m128i_u*>(bytes + 2 * s);
            const __m128i v[3] = {_mm_loadu_si128(at), _mm_loadu_si128(at + 1), _mm_loadu_si128(at + 2)};
            vlo = _mm_min_epi16(vlo, _mm_min_epi16(v[0], _mm_min_epi16(v[1], v[2])));
            vhi = _mm_max_epi16(vhi, _mm_max_epi16(v[0], _mm_max_epi16(v[1], v[2])));
            __m128i qe = zero, qo = zero;
            for (const __m128i& x : v) {
                const __m128i e = _mm_slli_epi32(x, 16);
                const __m128i o = _mm_srli_epi32(x, 16);
                qe = _mm_add_epi32(qe, _mm_madd_epi16(e, e));
                qo = _mm_add_epi32(qo, _mm_madd_epi16(o, o));
                se = _mm_add_epi32(se, _mm_srai_epi32(e, 16));
                so = _mm_add_epi32(so, _mm_srai_epi32(x, 16));
            }
            sqEven = _mm_add_epi64(sqEven, widen(qe));
            sqOdd = _mm_add_epi64(sqOdd, widen(qo));
        }
        sumEven = _mm_add_epi64(sumEven, widenSigned(se));
        sumOdd = _mm_add_epi64(sumOdd, widenSigned(so));
    }
    for (; s + 8 <= samples; s += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i_u*>(bytes + 2 * s));
        vlo = _mm_min_epi16(vlo, x);
        vhi = _mm_max_epi16(vhi, x);
        const __m128i e = _mm_slli_epi32(x, 16);
        const __m128i o = _mm_srli_epi32(x, 16);
        sqEven = _mm_add_epi64(sqEven, widen(_mm_madd_epi16(e, e)));
        sqOdd = _mm_add_epi64(sqOdd, widen(_mm_madd_epi16(o, o)));
        sumEven = _mm_add_epi64(sumEven, widenSigned(_mm_srai_epi32(e, 16)));
        sumOdd = _mm_add_epi64(sumOdd, widenSigned(_mm_srai_epi32(x, 16)));
    }
    out.squares[0] = lanes(sqEven);
    out.squares[1] = lanes(sqOdd);
    out.sum[0] = lanes(sumEven);
    out.sum[1] = lanes(sumOdd);
    std::memcpy(out.lo, &vlo, 16);
    std::memcpy(out.lo + 8, &vlo, 16);
    std::memcpy(out.hi, &vhi, 16);
    std::memcpy(out.hi + 8, &vhi, 16);
    return s;
}
#endif

// 16-bit runs: exact integer sums, so the levels do not depend on how the
// file is cut into pieces or runs, or which kernel ran. Stereo and mono go
// through a vector kernel; more channels through a plain loop.
void runInt16(const uint8_t* bytes, int64_t frames, int ch, const RunStats& out, double* sums)
{
    const auto sample = [bytes](int64_t i) {
        int16_t v;
        std::memcpy(&v, bytes + 2 * i, 2);
        return static_cast<int32_t>(v);
    };
    int64_t sum[2] = {0, 0};
    int64_t sq[2] = {0, 0};
    int32_t lo[2] = {32767, 32767};
    int32_t hi[2] = {-32768, -32768};
    if (ch <= 2) {
        Int16Sums lanes;
        int64_t done = 0;
#if defined(QS_HAVE_AVX2_KERNEL)
        if (haveAvx2())
            done = int16RunAvx2(bytes, frames * ch, lanes);
        else
#endif
#if defined(__SSE2__)
            done = int16RunSse2(bytes, frames * ch, lanes);
#endif
        for (int p = 0; p < 2; ++p) {
            sum[p % ch] += lanes.sum[p];
            sq[p % ch] += lanes.squares[p];
        }
        if (done > 0)
            for (int i = 0; i < 16; ++i) {
                lo[i % ch] = std::min<int32_t>(lo[i % ch], lanes.lo[i]);
                hi[i % ch] = std::max<int32_t>(hi[i % ch], lanes.hi[i]);
            }
        for (int64_t i = done; i < frames * ch; ++i) {
            const int c = static_cast<int>(i % ch);
            const int32_t v = sample(i);
            sum[c] += v;
            sq[c] += v * v;
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
        }
        for (int c = 0; c < ch; ++c) {
            sums[c] += static_cast<double>(sum[c]) * (1.0 / 32768.0);
            out.squares[c] += static_cast<double>(sq[c]) * (1.0 / (32768.0 * 32768.0));
            out.lo[c] = std::min(out.lo[c], static_cast<float>(lo[c]) * (1.0f / 32768.0f));
            out.hi[c] = std::max(out.hi[c], static_cast<float>(hi[c]) * (1.0f / 32768.0f));
        }
        return;
    }
    for (int c = 0; c < ch; ++c) {
        int64_t s = 0, q = 0;
        int32_t l = 32767, h = -32768;
        for (int64_t k = 0; k < frames; ++k) {
            const int32_t v = sample(k * ch + c);
            s += v;
            q += v * v;
            l = std::min(l, v);
            h = std::max(h, v);
        }
        sums[c] += static_cast<double>(s) * (1.0 / 32768.0);
        out.squares[c] += static_cast<double>(q) * (1.0 / (32768.0 * 32768.0));
        out.lo[c] = std::min(out.lo[c], static_cast<float>(l) * (1.0f / 32768.0f));
        out.hi[c] = std::max(out.hi[c], static_cast<float>(h) * (1.0f / 32768.0f));
    }
}

// Any other layout: samples decoded to floats first (interleaved), then
// reduced channel by channel, summed in order in single precision (enough
// for a level in dB over at most 256 samples).
void runFloats(const float* samples, int64_t frames, int ch, const RunStats& out)
{
    for (int c = 0; c < ch; ++c) {
        float sum = 0.0f;
        float lo = out.lo[c];
        float hi = out.hi[c];
        const float* q = samples + c;
        for (int64_t k = 0; k < frames; ++k) {
            const float v = q[k * ch];
            sum += v * v;
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        out.squares[c] += sum;
        out.lo[c] = lo;
        out.hi[c] = hi;
    }
}

// The levels and the fine peak entries of one piece of the audio: frames
// [firstFrame, firstFrame + frames), firstFrame on a block boundary. Its
// first and last entries may be partial: whole entries are made by joining
// pieces (Joiner).
struct PieceResult {
    int64_t firstFrame = 0;
    int64_t frames = 0;
    std::vector<float> levels;
    int64_t firstEntry = 0;
    std::vector<float> min, max;
    bool readFailed = false;
    int error = 0; // 0 with readFailed: the file ended before the audio did
};

// Reads and computes pieces; one per thread.
class PieceWorker {
public:
    PieceWorker(const AnalysisSource& source, int fd, int64_t totalFrames, int blockFrames, bool peaks)
        : fd_(fd), dataStart_(source.dataStart), total_(totalFrames), blockFrames_(blockFrames),
          peaks_(peaks), ch_(source.info.channels), frameBytes_(std::max(source.info.blockAlign, 1)),
          sampleBytes_(sampleBytes(source.info)), isFloat_(effectiveFormatTag(source.info) == kFormatFloat),
          int16_(!isFloat_ && sampleBytes_ == 2), splitAtEntries_(peaks_ || !int16_), squares_(static_cast<size_t>(ch_)), sums_(squares_.size()),
          lo_(squares_.size()), hi_(squares_.size())
    {
    }

    void compute(int64_t firstFrame, int64_t frames, PieceResult& r)
    {
        r.firstFrame = firstFrame;
        r.frames = frames;
        r.levels.clear();
        r.min.clear();
        r.max.clear();
        r.readFailed = false;
        r.firstEntry = firstFrame / kFinePeakFrames;
        const int64_t want = frames * frameBytes_;
        bytes_.resize(static_cast<size_t>(want));
        int64_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd_, bytes_.data() + got, static_cast<size_t>(want - got),
                                      static_cast<off_t>(dataStart_ + firstFrame * frameBytes_ + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                r.readFailed = true;
                r.error = n == 0 ? 0 : errno;
                return;
            }
            got += n;
        }
        const uint8_t* in = bytes_.data();
        const float* decoded = nullptr;
        if (!int16_) {
            floats_.resize(static_cast<size_t>(frames * ch_));
            wave::decodeSamples(in, frames * ch_, sampleBytes_, isFloat_, floats_.data());
            decoded = floats_.data();
        }
        resetBlock();
        resetEntry();
        int64_t inBlock = 0;
        for (int64_t f = 0; f < frames;) {
            const int64_t at = firstFrame + f;
            // Runs end at peak entries even without peaks where the sums are
            // rounded (floats): the levels then add up the same way either
            // way. 16-bit sums are exact, so there a run is a whole block.
            const int64_t toEntry = splitAtEntries_ ? kFinePeakFrames - at % kFinePeakFrames : frames;
            const int64_t run = std::min({frames - f, blockFrames_ - inBlock, toEntry});
            const RunStats stats{squares_.data(), lo_.data(), hi_.data()};
            if (int16_) {
                runInt16(in + f * frameBytes_, run, ch_, stats, sums_.data());
            } else {
                runFloats(decoded + f * ch_, run, ch_, stats);
                addSampleSums(decoded + f * ch_, run, ch_, sums_.data());
            }
            f += run;
            inBlock += run;
            if (inBlock == blockFrames_) {
                endBlock(inBlock, r);
                inBlock = 0;
            }
            if (peaks_ && (firstFrame + f) % kFinePeakFrames == 0)
                endEntry(r);
        }
        // The audio's last block may be partial; no other piece ends inside one.
        if (inBlock > 0 && firstFrame + frames == total_)
            endBlock(inBlock, r);
        if (peaks_ && (firstFrame + frames) % kFinePeakFrames != 0)
            endEntry(r);
    }

private:
    void resetBlock()
    {
        std::fill(squares_.begin(), squares_.end(), 0.0);
        std::fill(sums_.begin(), sums_.end(), 0.0);
    }
    void resetEntry()
    {
        std::fill(lo_.begin(), lo_.end(), 1e30f);
        std::fill(hi_.begin(), hi_.end(), -1e30f);
    }
    void endBlock(int64_t frames, PieceResult& r)
    {
        // Without each block's mean: a DC offset is no sound (BlockLevel.h).
        r.levels.push_back(blockLevelDb(sums_.data(), squares_.data(), ch_, static_cast<int>(frames)));
        resetBlock();
    }
    void endEntry(PieceResult& r)
    {
        r.min.insert(r.min.end(), lo_.begin(), lo_.end());
        r.max.insert(r.max.end(), hi_.begin(), hi_.end());
        resetEntry();
    }

    const int fd_;
    const int64_t dataStart_;
    const int64_t total_;
    const int64_t blockFrames_;
    const bool peaks_;
    const int ch_;
    const int64_t frameBytes_;
    const int sampleBytes_;
    const bool isFloat_;
    const bool int16_;
    const bool splitAtEntries_;
    std::vector<uint8_t> bytes_;
    std::vector<float> floats_;
    std::vector<double> squares_;
    std::vector<double> sums_; // per channel, for the block's mean
    std::vector<float> lo_, hi_;
};

// Joins pieces computed apart into the pieces handed over: the entry a piece
// boundary splits is folded from both sides, and only whole entries (and, at
// the end of the audio, the last) go out.
class Joiner {
public:
    explicit Joiner(int channels) : ch_(channels) {}

    void join(PieceResult& r, bool last, AnalysisPiece& out)
    {
        out.firstBlock = nextBlock_;
        out.levels = std::move(r.levels);
        nextBlock_ += static_cast<int64_t>(out.levels.size());
        out.firstEntry = nextEntry_;
        out.min.clear();
        out.max.clear();
        const int64_t entries = ch_ > 0 ? static_cast<int64_t>(r.min.size()) / ch_ : 0;
        for (int64_t e = 0; e < entries; ++e) {
            const int64_t index = r.firstEntry + e;
            if (pending_ && pendingIndex_ != index)
                flush(out);
            const auto* lo = r.min.data() + e * ch_;
            const auto* hi = r.max.data() + e * ch_;
            if (!pending_) {
                pendingMin_.assign(lo, lo + ch_);
                pendingMax_.assign(hi, hi + ch_);
                pendingIndex_ = index;
                pending_ = true;
            } else {
                for (int c = 0; c < ch_; ++c) {
                    pendingMin_[static_cast<size_t>(c)] = std::min(pendingMin_[static_cast<size_t>(c)], lo[c]);
                    pendingMax_[static_cast<size_t>(c)] = std::max(pendingMax_[static_cast<size_t>(c)], hi[c]);
                }
            }
        }
        const int64_t end = r.firstFrame + r.frames;
        if (pending_ && (last || end % kFinePeakFrames == 0))
            flush(out);
        out.framesDone = end;
    }

private:
    void flush(AnalysisPiece& out)
    {
        out.min.insert(out.min.end(), pendingMin_.begin(), pendingMin_.end());
        out.max.insert(out.max.end(), pendingMax_.begin(), pendingMax_.end());
        ++nextEntry_;
        pending_ = false;
    }

    const int ch_;
    int64_t nextBlock_ = 0;
    int64_t nextEntry_ = 0;
    bool pending_ = false;
    int64_t pendingIndex_ = 0;
    std::vector<float> pendingMin_, pendingMax_;
};

int64_t wholeFrames(const WaveInfo& info) { return wholeFrameBytes(info) / std::max(info.blockAlign, 1); }

int blockFramesOf(const WaveInfo& info)
{
    return std::max(1, static_cast<int>(std::lround(info.samplesPerSec / 100.0)));
}

// The second thread: computes pieces 1, 3, 5, ... into a ring of slots the
// calling thread empties in order. Whatever it throws is kept for the
// calling thread.
class Helper {
public:
    static constexpr int kSlots = 2;

    Helper(PieceWorker& worker, int64_t pieces, int64_t pieceFrames, int64_t totalFrames)
        : worker_(worker), pieces_(pieces), pieceFrames_(pieceFrames), total_(totalFrames)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~Helper() { stop(); }

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    // Piece k (odd) once it is done; rethrows what the helper threw.
    PieceResult& wait(int64_t k)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_ > k || failure_; });
        if (failure_)
            std::rethrow_exception(failure_);
        return slots_[static_cast<size_t>((k / 2) % kSlots)];
    }
    // Slot of piece k may be used again.
    void release(int64_t k)
    {
        {
            std::lock_guard lock(mutex_);
            released_ = k + 1;
        }
        changed_.notify_all();
    }

private:
    void run()
    {
        try {
            for (int64_t k = 1; k < pieces_; k += 2) {
                {
                    std::unique_lock lock(mutex_);
                    // The slot's previous piece (k - 2 * kSlots) must be taken.
                    changed_.wait(lock, [&] { return stop_ || released_ > k - 2 * kSlots; });
                    if (stop_)
                        return;
                }
                const int64_t first = k * pieceFrames_;
                worker_.compute(first, std::min(pieceFrames_, total_ - first), slots_[static_cast<size_t>((k / 2) % kSlots)]);
                {
                    std::lock_guard lock(mutex_);
                    done_ = k + 1;
                }
                changed_.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
            }
            changed_.notify_all();
        }
    }

    PieceWorker& worker_;
    const int64_t pieces_;
    const int64_t pieceFrames_;
    const int64_t total_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    int64_t done_ = 0;     // pieces before this one are done (odd ones by the helper)
    int64_t released_ = 0; // pieces before this one are taken
    std::exception_ptr failure_;
    PieceResult slots_[kSlots];
    std::thread thread_;
};

// Closes the descriptor on every way out.
struct FileCloser {
    int fd;
    ~FileCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool AnalysisSource::operator==(const AnalysisSource& other) const
{
    const WaveInfo& a = info;
    const WaveInfo& b = other.info;
    return sameRecording(file, other.file) && path == other.path && dataStart == other.dataStart && a.audioBytes == b.audioBytes &&
           a.samplesPerSec == b.samplesPerSec && a.channels == b.channels && a.blockAlign == b.blockAlign &&
           a.bitsPerSample == b.bitsPerSample && effectiveFormatTag(a) == effectiveFormatTag(b);
}

AnalysisSource analysisSourceOf(const Document& doc)
{
    return {doc.sourcePath, doc.waveInfo, doc.dataStart, doc.recording};
}

AnalysisResult analysisFailure(const std::string& path, std::exception_ptr thrown)
{
    // Only pointers inside the handlers: with the memory gone, a text made
    // there would throw again. e.what() lives as long as thrown does.
    const char* reason = "an unexpected error";
    try {
        if (thrown)
            std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        reason = std::strerror(ENOMEM);
    } catch (const std::exception& e) {
        if (*e.what() != '\0')
            reason = e.what();
    } catch (...) {
    }
    return {AnalysisOutcome::Failed, "Can not analyse the file " + path + ": " + reason};
}

Analysis emptyAnalysis(const AnalysisSource& source)
{
    Analysis a;
    a.rate = source.info.samplesPerSec;
    a.channels = source.info.channels;
    a.frames = wholeFrames(source.info);
    a.blockFrames = blockFramesOf(source.info);
    a.fine = {kFinePeakFrames, source.info.channels, {}, {}};
    a.coarse = {kCoarsePeakFrames, source.info.channels, {}, {}};
    // Room for the whole pass at once: the window's thread appends each piece
    // as it comes, and a vector doubling past tens of MiB (a three-hour side
    // holds about 30 MiB of fine peaks) copies it all in one go, a stall of
    // a quarter of a second. A reservation is only address space until the
    // pieces fill it.
    const auto ch = static_cast<size_t>(std::max(a.channels, 0));
    if (a.blockFrames > 0)
        a.levels.reserve(static_cast<size_t>((a.frames + a.blockFrames - 1) / a.blockFrames));
    const auto fineEntries = static_cast<size_t>((a.frames + kFinePeakFrames - 1) / kFinePeakFrames);
    a.fine.min.reserve(fineEntries * ch);
    a.fine.max.reserve(fineEntries * ch);
    const auto coarseEntries = static_cast<size_t>((a.frames + kCoarsePeakFrames - 1) / kCoarsePeakFrames);
    a.coarse.min.reserve(coarseEntries * ch);
    a.coarse.max.reserve(coarseEntries * ch);
    return a;
}

bool appendPiece(Analysis& a, const AnalysisPiece& piece)
{
    const int ch = std::max(a.channels, 1);
    if (piece.firstBlock != static_cast<int64_t>(a.levels.size()) || piece.firstEntry != a.fine.entries() ||
        piece.min.size() != piece.max.size() || piece.min.size() % static_cast<size_t>(ch) != 0)
        return false;
    a.levels.insert(a.levels.end(), piece.levels.begin(), piece.levels.end());
    if (!piece.min.empty()) {
        a.fine.min.insert(a.fine.min.end(), piece.min.begin(), piece.min.end());
        a.fine.max.insert(a.fine.max.end(), piece.max.begin(), piece.max.end());
        wave::extendCoarse(a.fine, a.coarse);
    }
    return true;
}

AnalysisResult runAnalysisPass(const AnalysisSource& source, const AnalysisObserver& observer,
                               const AnalysisOptions& options)
{
    const WaveInfo& info = source.info;
    const int64_t total = wholeFrames(info);
    const int blockFrames = blockFramesOf(info);
    const int64_t frameBytes = std::max(info.blockAlign, 1);

    int fd = -1;
    if (source.file) {
        int error = 0;
        switch (source.file->look(error)) {
        case FileLook::Same: break;
        case FileLook::Gone: return {AnalysisOutcome::ReadError, msg::cannotRead(source.path, error)};
        case FileLook::Changed:
            return {AnalysisOutcome::ReadError, error != 0 ? msg::cannotRead(source.path, error)
                                                           : msg::recordingChanged(source.path)};
        }
        fd = source.file->fd();
    } else {
        fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return {AnalysisOutcome::ReadError, msg::cannotRead(source.path, errno)};
    }
    // The loaded file's descriptor stays with the document.
    const FileCloser closer{source.file ? -1 : fd};
    // The whole file is read once, in order: let the kernel read ahead far.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    // Whole blocks a piece, so no block is split between two threads.
    const int64_t blocksPerPiece = std::max<int64_t>(1, kPieceBytes / frameBytes / blockFrames);
    const int64_t pieceFrames = blocksPerPiece * blockFrames;
    const int64_t pieces = (total + pieceFrames - 1) / pieceFrames;
    int threads = options.threads > 0 ? options.threads : (std::thread::hardware_concurrency() >= 2 ? 2 : 1);
    if (pieces < kPiecesForTwoThreads)
        threads = 1;

    PieceWorker mine(source, fd, total, blockFrames, options.peaks);
    std::unique_ptr<PieceWorker> theirs;
    std::unique_ptr<Helper> helper;
    if (threads > 1) {
        theirs = std::make_unique<PieceWorker>(source, fd, total, blockFrames, options.peaks);
        helper = std::make_unique<Helper>(*theirs, pieces, pieceFrames, total);
    }
    Joiner joiner(info.channels);
    PieceResult own;
    AnalysisPiece out;
    for (int64_t k = 0; k < pieces; ++k) {
        if (observer.stopRequested && observer.stopRequested())
            return {AnalysisOutcome::Stopped, {}};
        PieceResult* r = &own;
        if (helper && k % 2 == 1) {
            r = &helper->wait(k);
        } else {
            const int64_t first = k * pieceFrames;
            mine.compute(first, std::min(pieceFrames, total - first), own);
        }
        if (r->readFailed)
            return {AnalysisOutcome::ReadError, r->error != 0 ? msg::cannotRead(source.path, r->error)
                                                              : msg::changedWhileRead(source.path)};
        joiner.join(*r, k + 1 == pieces, out);
        if (helper && k % 2 == 1)
            helper->release(k);
        if (observer.piece)
            observer.piece(out);
        if (observer.progress)
            observer.progress(out.framesDone, total);
    }
    return {};
}

} // namespace qs
