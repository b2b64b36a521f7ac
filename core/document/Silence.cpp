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
    // A frame within the audio could not be read whole without an error:
    // the file is shorter now than when its header was walked.
    bool cutShort = false;
};

// Reads the frame at t seconds into probe.frame. A frame that does not lie
// wholly within the audio is not read; returns false then.
bool readSampleFrame(Probe& probe, double t)
{
    const WaveInfo& info = probe.info;
    const double exact = static_cast<double>(info.samplesPerSec) * t;
    const int64_t frameIndex = static_cast<int64_t>(exact);
    const int64_t offset = frameIndex * info.blockAlign;
    if (!(exact >= 0.0 && offset + info.blockAlign <= info.audioBytes))
        return false;
    if (probe.stream.readAt(probe.dataStart + offset, probe.frame.data(), probe.frame.size()))
        return true;
    probe.cutShort = true;
    return false;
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

// How a pass over a file that is not cached asks the kernel for what its
// probes will read, so that reads scattered through the file are in flight
// together instead of one page a second, each waiting. A cached file is
// never asked for: the asking costs more than the reads. Nothing is asked
// that no probe reads: the frame on each whole second, and the window of
// probes around a second only once its frame was seen to be quiet.
class ReadAhead {
public:
    // The frames on whole seconds, this far ahead: one page a second.
    static constexpr int32_t kFrameSeconds = 4000;
    // The frames of the seconds this far ahead are looked at as they arrive,
    // and the windows of the quiet ones asked for.
    static constexpr int32_t kLookSeconds = 64;

    ReadAhead(Probe& probe, int32_t lastSecond)
        : probe_(probe), lastSecond_(lastSecond), perSecond_(static_cast<int64_t>(probe.info.samplesPerSec)),
          look_(probe.frame.size())
    {
    }

    // Called after each second's probes: a wait for the disk starts the asking.
    void after(int32_t second)
    {
        if (probe_.stream.takeCacheMiss())
            cold_ = true;
        if (!cold_)
            return;
        if (framesUpTo_ - second < kFrameSeconds / 2) {
            const int32_t from = std::max(framesUpTo_, second + 1);
            framesUpTo_ = std::min(lastSecond_ + 1, second + 1 + kFrameSeconds);
            for (int32_t s = from; s < framesUpTo_; ++s)
                probe_.stream.willRead(probe_.dataStart + frameIndex(s) * probe_.info.blockAlign, probe_.info.blockAlign);
        }
        // The frames that have arrived, in order: a quiet one's window is next.
        const int32_t end = std::min(lastSecond_, second + kLookSeconds);
        for (lookedUpTo_ = std::max(lookedUpTo_, second + 1); lookedUpTo_ <= end; ++lookedUpTo_) {
            const int32_t s = lookedUpTo_;
            const int64_t offset = frameIndex(s) * probe_.info.blockAlign;
            if (offset + probe_.info.blockAlign <= probe_.info.audioBytes) {
                if (!probe_.stream.readCached(probe_.dataStart + offset, look_.data(), look_.size()))
                    break; // not here yet
                if (frameIsSound(probe_.info, look_.data(), probe_.zeroLevel))
                    continue;
            }
            askWindow(s);
        }
    }

    // Before the window of a quiet second is probed: asked for at once when
    // it was not looked at ahead, so its pages come in one request.
    void beforeWindow(int32_t second)
    {
        if (cold_ && second >= lookedUpTo_)
            askWindow(second);
    }

private:
    int64_t frameIndex(int32_t second) const { return perSecond_ * second; }

    // The frames the window of probes around second reads (0.1 s, with a
    // frame to spare either side).
    void askWindow(int32_t second)
    {
        const int64_t frame = probe_.info.blockAlign;
        const int64_t reach = perSecond_ / 20 + 2;
        const int64_t first = std::max<int64_t>(frameIndex(second) - reach, 0);
        probe_.stream.willRead(probe_.dataStart + first * frame, (frameIndex(second) + reach - first) * frame);
    }

    Probe& probe_;
    const int32_t lastSecond_;
    const int64_t perSecond_;
    std::vector<uint8_t> look_;
    bool cold_ = false;
    int32_t framesUpTo_ = 0; // the frames of seconds before this one are asked for
    int32_t lookedUpTo_ = 1; // the frames of seconds before this one were looked at
};

} // namespace

bool measureSeconds(const WaveInfo& info, int64_t dataStart, int32_t zeroLevel, ByteStream& stream,
                    int32_t lastSecond, std::vector<int32_t>& sound, const SecondsObserver& observer)
{
    Probe probe(info, dataStart, zeroLevel, stream);
    sound.assign(static_cast<size_t>(std::max(lastSecond, 0) + 1), 0);
    ReadAhead ahead(probe, lastSecond);
    sound[0] = probeInstant(probe, 0.0);
    ahead.after(0);
    const auto reading = [&] { return !stream.failed() && !probe.cutShort; };
    for (int32_t second = 1; second <= lastSecond && reading(); ++second) {
        if (observer.before)
            observer.before(second);
        const double t = second;
        int r = probeInstant(probe, t);
        if (r == 0) {
            ahead.beforeWindow(second);
            r = probeWindow(probe, t);
        }
        sound[static_cast<size_t>(second)] = r;
        ahead.after(second);
        if (observer.after)
            observer.after(second);
    }
    return reading();
}

} // namespace qs
