/*
 * Turns the document's track table and per-second offsets into the byte, frame and millisecond
 * span of each track, then checks the result for empty tracks. makeCutPlan walks trackTable in
 * order and sends each boundary through bytePosition, which truncates the time to a second and
 * moves it by that second's offset through cutFrame. The byte position is then clamped into the
 * audio's whole-frame bytes, and the millisecond cut point is clamped to audioMs. emptyTrack scans
 * the finished tracks and words the refusal with cutName and msText.
 */
#include "core/document/CutPlan.h"

#include "core/document/BreakPoints.h"
#include "core/text/TimeTexts.h"
#include "core/text/TrackNaming.h"

#include <algorithm>
#include <cmath>

namespace qs {

int64_t cutFrame(int second, int offsetMs, int rate)
{
    // Example: second 12, offset -250 ms, rate 44100 gives 529200 - 11025 = 518175. The division
    // truncates toward zero, so +333 ms gives 14685 frames, not 14685.3. Widening to int64 before
    // multiplying keeps large products from overflowing int.
    return static_cast<int64_t>(second) * rate + static_cast<int64_t>(offsetMs) * rate / 1000;
}

int64_t cutFrame(const Document& doc, int second)
{
    return cutFrame(second, offsetOf(doc, second), doc.waveInfo.samplesPerSec);
}

int cutPointMs(const Document& doc, int second)
{
    return second * 1000 + offsetOf(doc, second);
}

int64_t audioMs(const WaveInfo& info)
{
    // Alignment and rate are held at 1 or more, so a zeroed header cannot divide by zero. Example:
    // 88200 whole-frame bytes at blockAlign 4 and 22050 Hz give 22050 frames and 1000 ms.
    const int64_t align = std::max(info.blockAlign, 1);
    const int64_t rate = std::max(info.samplesPerSec, 1);
    return wholeFrameBytes(info) / align * 1000 / rate;
}

int64_t bytePosition(const Document& doc, double t)
{
    const double whole = std::trunc(t);
    // A negative time, a NaN or a second past capacity falls back to second 0; 12.9 becomes second
    // 12.
    const int second = whole > 0 && whole < kSecondCapacity ? static_cast<int>(whole) : 0;
    return cutFrame(doc, second) * doc.waveInfo.blockAlign;
}

int playToBreakEndMs(const Document& doc, int selected)
{
    const int next = nextBreakSecond(doc, selected);
    // A recording shorter than a second has no whole second to end before:
    // with no break after the selection it plays to its end.
    if (next <= selected && static_cast<int>(doc.waveInfo.duration) < 1)
        return 0;
    // The end is one millisecond short of the next cut: a break on second 30 at +200 ms ends play
    // at 30199.
    return cutPointMs(doc, next) - 1;
}

namespace {

// std::to_string already puts the minus on negatives, so only the rest get "+". Zero reads "+0
// ms".
std::string signedMs(int ms) { return (ms < 0 ? "" : "+") + std::to_string(ms) + " ms"; }

// "the break point on second 12 (+500 ms)", or for second 0 the first track's start.
std::string cutName(const Document& doc, int second)
{
    const std::string offset = signedMs(offsetOf(doc, second));
    return second == 0 ? "the first track's start on second 0 (" + offset + ")"
                       : "the break point on second " + std::to_string(second) + " (" + offset + ")";
}

std::string msText(int64_t ms) { return fixedSeconds(ms, 3) + " s"; }

std::string capitalised(std::string text)
{
    // Only an ASCII lowercase first letter is raised.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text;
}

// The first track a cut leaves empty, or that two cuts cross; empty when none.
std::string emptyTrack(const Document& doc, const CutPlan& plan, int64_t endMs)
{
    for (size_t k = 0; k < plan.tracks.size(); ++k) {
        const TrackCut& cut = plan.tracks[k];
        const bool last = k + 1 == plan.tracks.size();
        // The last track ends with the audio, to the frame: it is empty only
        // when no frame is left for it.
        if (last ? cut.frameCount > 0 : cut.frameCount > 0 && cut.endMs > cut.startMs)
            continue;
        // Track numbers in the text count from 1.
        const std::string track = "track " + std::to_string(k + 1);
        if (last)
            return capitalised(cutName(doc, cut.startSecond)) + " cuts at " +
                   msText(cutPointMs(doc, cut.startSecond)) + ", at or after the end of the audio (" +
                   msText(endMs) + "): " + track + ", after it, would be empty. Move or remove it.";
        const int64_t from = cutPointMs(doc, cut.startSecond);
        const int64_t to = cutPointMs(doc, cut.endSecond);
        return capitalised(cutName(doc, cut.startSecond)) + " and " + cutName(doc, cut.endSecond) +
               (from == to ? " both cut at " + msText(from) : " cut at " + msText(from) + " and " + msText(to)) +
               ": " + track + ", between them, would be empty. Move or remove one of them.";
    }
    return {};
}

} // namespace

CutPlan makeCutPlan(const Document& doc)
{
    CutPlan plan;
    plan.sourcePath = doc.sourcePath;
    // The plan shares the document's open file rather than reopening sourcePath.
    plan.source = doc.recording;
    plan.info = doc.waveInfo;
    plan.dataStart = doc.dataStart;
    const WaveInfo& info = doc.waveInfo;
    const int64_t align = std::max(info.blockAlign, 1);
    const int64_t audio = wholeFrameBytes(info);
    const int64_t lastMs = audioMs(info);
    const auto intoAudio = [audio](int64_t position) { return std::clamp<int64_t>(position, 0, audio); };
    const auto msIntoAudio = [lastMs](int64_t ms) { return std::clamp<int64_t>(ms, 0, lastMs); };

    // A negative trackCount reserves nothing and makes no tracks.
    plan.tracks.reserve(static_cast<size_t>(std::max(doc.trackCount, 0)));
    for (int k = 0; k < doc.trackCount; ++k) {
        const TrackSpan& span = doc.trackTable[static_cast<size_t>(k)];
        const bool last = k + 1 >= doc.trackCount;
        TrackCut cut;
        cut.fileName = trackFileName(k, "");
        cut.startSecond = static_cast<int32_t>(span.start);
        cut.endSecond = static_cast<int32_t>(span.end);
        const int64_t start = intoAudio(bytePosition(doc, span.start));
        // The last track ends with the audio whatever its end second or offset says.
        const int64_t end = last ? audio : intoAudio(bytePosition(doc, span.end));
        cut.startByte = start;
        // A later cut that lies before an earlier one gives 0 bytes, not a negative count.
        cut.byteCount = std::max<int64_t>(0, end - start);
        cut.firstFrame = cut.startByte / align;
        cut.frameCount = cut.byteCount / align;
        cut.startMs = msIntoAudio(cutPointMs(doc, cut.startSecond));
        // endMs is never below startMs, so a crossed pair shows as an empty track.
        cut.endMs = last ? lastMs : std::max(cut.startMs, msIntoAudio(cutPointMs(doc, cut.endSecond)));
        plan.tracks.push_back(std::move(cut));
    }
    // With no audio bytes there is nothing to cut, so no refusal is set.
    if (audio > 0)
        plan.refusal = emptyTrack(doc, plan, lastMs);
    return plan;
}

} // namespace qs
