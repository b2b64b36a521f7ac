#include "core/document/Silence.h"

#include "core/wave/WaveHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qs {

namespace {

int64_t signedInteger(const uint8_t* p, int bytes)
{
    uint64_t u = 0;
    for (int i = 0; i < bytes; ++i)
        u |= static_cast<uint64_t>(p[i]) << (8 * i);
    const int shift = 64 - 8 * bytes;
    return static_cast<int64_t>(u << shift) >> shift; // sign-extend from the top byte
}

double floatSample(const uint8_t* p, int bytes)
{
    if (bytes == 4) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return d;
}

} // namespace

bool frameIsSound(const WaveInfo& info, const uint8_t* frame, int32_t zeroLevel)
{
    const int bytes = sampleBytes(info);
    const bool isFloat = effectiveFormatTag(info) == kFormatFloat;
    for (int c = 0; c < info.channels; ++c) {
        const uint8_t* sample = frame + static_cast<ptrdiff_t>(c) * bytes;
        if (isFloat) {
            if (32768.0 * std::fabs(floatSample(sample, bytes)) >= zeroLevel)
                return true;
            continue;
        }
        int64_t magnitude;
        int64_t level = zeroLevel;
        if (bytes == 1) {
            // 8-bit samples are unsigned with silence at 128.
            magnitude = std::abs((static_cast<int64_t>(sample[0]) - 128) * 256);
        } else {
            // Wider samples are compared against the level scaled up to their
            // width, so no low bits are lost to a shift.
            magnitude = std::abs(signedInteger(sample, bytes));
            level <<= 8 * (bytes - 2);
        }
        if (magnitude >= level)
            return true;
    }
    return false;
}

namespace {

// The state of one pass of probes over a stream.
struct Probe {
    Probe(const WaveInfo& i, int64_t start, int32_t level, ByteStream& s)
        : info(i), dataStart(start), zeroLevel(level), stream(s), frame(static_cast<size_t>(std::max(i.blockAlign, 1)))
    {
    }
    const WaveInfo& info;
    int64_t dataStart;
    int32_t zeroLevel;
    ByteStream& stream;
    std::vector<uint8_t> frame; // one sample frame, blockAlign bytes
};

// Reads the frame at t seconds into probe.frame. A frame that does not lie
// wholly within the audio is not read; returns false then.
bool readSampleFrame(Probe& probe, double t)
{
    const WaveInfo& info = probe.info;
    const double exact = static_cast<double>(info.samplesPerSec) * t;
    const int64_t frameIndex = static_cast<int64_t>(exact);
    const int64_t offset = frameIndex * info.blockAlign;
    return exact >= 0.0 && offset + info.blockAlign <= info.audioBytes &&
           probe.stream.readAt(probe.dataStart + offset, probe.frame.data(), probe.frame.size());
}

// 1 = the frame at t is sound, 0 = silent.
int probeInstant(Probe& probe, double t)
{
    // A frame outside the audio reads as silence: zero samples, which only a
    // zero level counts as sound.
    if (!readSampleFrame(probe, t))
        return probe.zeroLevel <= 0 ? 1 : 0;
    return frameIsSound(probe.info, probe.frame.data(), probe.zeroLevel) ? 1 : 0;
}

// 1 = sound, 0 = silent, by majority of the probes a millisecond apart around t.
int probeWindow(Probe& probe, double t)
{
    const double lo = t - 0.05;
    const double hi = t + 0.05;
    int silentCount = 0;
    int loudCount = 0;
    // The step comes before the probe and u accumulates in double precision:
    // 100 or 101 probes from t - 0.049 s to about t + 0.051 s. Changing the
    // arithmetic changes which seconds come out silent.
    double u = lo;
    while (u <= hi) {
        u = u + 0.001;
        if (probeInstant(probe, u) == 1)
            ++loudCount;
        else
            ++silentCount;
    }
    // Exactly half silent counts as sound.
    return (silentCount + loudCount) / 2 >= silentCount ? 1 : 0;
}

} // namespace

int32_t lastListedSecond(double duration)
{
    if (!(duration > 1.0))
        return 0;
    return static_cast<int32_t>(std::ceil(duration)) - 1;
}

namespace {

// The seconds whose probe regions are asked for ahead of the pass once a read
// had to wait for the disk: a file that is not cached is then read many
// pages at a time instead of one page per second, in order, each waiting.
// A cached file is never asked for: the asking costs more than the reads.
constexpr int32_t kReadAheadSeconds = 4000;

// Asks for the frame on each whole second of [from, to): the one probe most
// seconds need. The window of probes around a quiet second is read when it
// comes; asking for every window ahead would read five times the pages.
void readAhead(const WaveInfo& info, int64_t dataStart, ByteStream& stream, int32_t from, int32_t to)
{
    const int64_t perSecond = static_cast<int64_t>(info.samplesPerSec) * info.blockAlign;
    for (int32_t s = from; s < to; ++s)
        stream.willRead(dataStart + s * perSecond, info.blockAlign);
}

// A quiet second is judged by a window of probes over 0.1 s around it, five
// pages of CD audio. Quiet seconds come in runs (a gap between tracks, a
// quiet passage, a tone whose samples cross zero on every second), so once a
// window had to wait for the disk, the windows of the next seconds are asked
// for too: over kFirstWindowSpan seconds, doubling while waits go on, up to
// the probes' own horizon.
constexpr int32_t kFirstWindowSpan = 32;

void readAheadWindows(const WaveInfo& info, int64_t dataStart, ByteStream& stream, int32_t from, int32_t to)
{
    const int64_t rate = info.samplesPerSec;
    const int64_t frame = info.blockAlign;
    const int64_t reach = rate / 20 + 2; // frames either side of the second, with a frame to spare
    for (int32_t s = from; s < to; ++s) {
        const int64_t first = std::max<int64_t>(s * rate - reach, 0);
        stream.willRead(dataStart + first * frame, (s * rate + reach - first) * frame);
    }
}

} // namespace

bool measureSeconds(const WaveInfo& info, int64_t dataStart, int32_t zeroLevel, ByteStream& stream,
                    int32_t lastSecond, std::vector<int32_t>& sound, const SecondsObserver& observer)
{
    Probe probe(info, dataStart, zeroLevel, stream);
    sound.assign(static_cast<size_t>(std::max(lastSecond, 0) + 1), 0);
    int32_t askedUpTo = 0;        // seconds before this one have been asked for
    int32_t windowsUpTo = 0;      // likewise, for their windows
    int32_t windowSpan = kFirstWindowSpan;
    sound[0] = probeInstant(probe, 0.0);
    for (int32_t second = 1; second <= lastSecond && !stream.failed(); ++second) {
        // Half the horizon used up after a wait: ask for the next stretch.
        if (stream.takeCacheMiss() && askedUpTo - second < kReadAheadSeconds / 2) {
            const int32_t from = std::max(askedUpTo, second);
            askedUpTo = std::min(lastSecond + 1, second + kReadAheadSeconds);
            readAhead(info, dataStart, stream, from, askedUpTo);
        }
        if (observer.before)
            observer.before(second);
        const double t = second;
        int r = probeInstant(probe, t);
        if (r == 0) {
            r = probeWindow(probe, t);
            if (stream.takeCacheMiss()) {
                const int32_t from = std::max(windowsUpTo, second + 1);
                windowsUpTo = std::min(lastSecond + 1, second + 1 + windowSpan);
                readAheadWindows(info, dataStart, stream, from, windowsUpTo);
                windowSpan = std::min(windowSpan * 2, kReadAheadSeconds);
            }
        }
        sound[static_cast<size_t>(second)] = r;
        if (observer.after)
            observer.after(second);
    }
    return !stream.failed();
}

} // namespace qs
