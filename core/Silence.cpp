#include "core/Silence.h"

#include "core/Texts.h"
#include "core/WaveHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qs {

namespace {

int32_t effectiveTag(const WaveInfo& info)
{
    return info.formatTag == kFormatExtensible ? info.subFormatTag : info.formatTag;
}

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

Probe::Probe(Document& d, ByteStream& s)
    : doc(d), stream(s), frame(static_cast<size_t>(std::max(d.waveInfo.blockAlign, 1)))
{
}

int32_t decodeSample16(uint8_t low, uint8_t high)
{
    const int32_t value = low + 256 * high;
    return high < 128 ? value : value - 65536;
}

bool frameIsSound(const WaveInfo& info, const uint8_t* frame, int32_t zeroLevel)
{
    const int bytes = sampleBytes(info);
    const bool isFloat = effectiveTag(info) == kFormatFloat;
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

bool readSampleFrame(Probe& probe, double t)
{
    const WaveInfo& info = probe.doc.waveInfo;
    const double exact = static_cast<double>(info.samplesPerSec) * t;
    const int64_t frameIndex = static_cast<int64_t>(exact);
    const int64_t offset = frameIndex * info.blockAlign;
    return exact >= 0.0 && offset + info.blockAlign <= info.audioBytes &&
           probe.stream.readAt(probe.doc.dataStart + offset, probe.frame.data(), probe.frame.size());
}

int probeInstant(Probe& probe, double t)
{
    // A frame outside the audio reads as silence: zero samples, which only a
    // zero level counts as sound.
    if (!readSampleFrame(probe, t))
        return probe.doc.zeroLevel <= 0 ? 1 : 0;
    return frameIsSound(probe.doc.waveInfo, probe.frame.data(), probe.doc.zeroLevel) ? 1 : 0;
}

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

int32_t lastListedSecond(double duration)
{
    if (!(duration > 1.0))
        return 0;
    return static_cast<int32_t>(std::ceil(duration)) - 1;
}

void clearSecondGrid(Session& s)
{
    const int rows = s.ui.rowCount(GridId::StringGrid1);
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < 4; ++c)
            s.ui.setCell(GridId::StringGrid1, c, r, "");
}

void scanSilence(Session& s, ByteStream& stream)
{
    Document& doc = s.doc;
    Surface& ui = s.ui;
    WaveInfo& info = doc.waveInfo;

    if (doc.keepBreaksOnLoad == 0)
        doc.breakCount = 0;
    ui.setLabelText(LabelId::Label5, std::to_string(doc.breakCount));

    info.duration = static_cast<double>(info.audioBytes) / info.blockAlign / info.samplesPerSec;
    const int32_t n = std::min(lastListedSecond(info.duration), kSecondCapacity - 1);
    ui.setProgressRange(0, static_cast<int>(info.duration));

    Probe probe(doc, stream);
    doc.secondTable[0].sound = probeInstant(probe, 0.0);
    for (int32_t second = 1; second <= n; ++second) {
        ui.processEvents();
        const double t = second;
        int r = probeInstant(probe, t);
        if (r == 0)
            r = probeWindow(probe, t);
        doc.secondTable[static_cast<size_t>(second)].sound = r;
        ui.setProgressPosition(second + 1);
    }

    if (doc.keepBreaksOnLoad == 0) {
        // The whole table, not only the listed seconds: a break or offset that a
        // longer file left beyond the end must not come back if a Re-load later
        // finds this file grown.
        for (SecondEntry& e : doc.secondTable) {
            e.noBreak = 1;
            e.offsetMs = 0;
        }
    } else {
        // Breaks kept on seconds this file no longer lists are dropped, so that
        // breakCount always counts the breaks the track table can use.
        int32_t kept = 0;
        for (int32_t j = 1; j < kSecondCapacity; ++j) {
            SecondEntry& e = doc.secondTable[static_cast<size_t>(j)];
            if (e.noBreak != 0)
                continue;
            if (j > n)
                e.noBreak = 1;
            else
                ++kept;
        }
        doc.secondTable[0].noBreak = 1;
        if (kept != doc.breakCount) {
            doc.breakCount = kept;
            ui.setLabelText(LabelId::Label5, std::to_string(doc.breakCount));
        }
    }

    ui.setRowCount(GridId::StringGrid1, n + 2);
    doc.secondRowCount = n + 2;
    clearSecondGrid(s);
    for (int32_t j = 0; j <= n; ++j) {
        const SecondEntry& e = doc.secondTable[static_cast<size_t>(j)];
        const int row = j + 1;
        ui.setCell(GridId::StringGrid1, 0, row, timeText(j));
        ui.setCell(GridId::StringGrid1, 1, row, e.sound == 0 ? "X" : "");
        ui.setCell(GridId::StringGrid1, 2, row, std::to_string(e.offsetMs));
        ui.setCell(GridId::StringGrid1, 3, row, e.noBreak == 0 ? "B" : "");
    }
    ui.setProgressPosition(0);
}

void TrackBar1Change(Session& s)
{
    const int position = s.ui.sliderPosition(SliderId::TrackBar1);
    s.ui.setLabelText(LabelId::Label2, std::to_string(position));
    s.doc.zeroLevel = position;
}

} // namespace qs
