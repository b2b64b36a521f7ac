#include "core/Recording.h"

#include "core/ByteStream.h"
#include "core/Messages.h"
#include "core/WaveHeader.h"

#include <algorithm>
#include <memory>

namespace qs {

namespace {

LoadResult refusal(LoadOutcome outcome, const char* text)
{
    return {outcome, text};
}

// After the silence pass: an Open forgets every break and offset; a Re-load
// keeps those on seconds the file still lists.
void settleBreaks(Document& doc, int32_t lastSecond)
{
    if (doc.keepBreaksOnLoad == 0) {
        // The whole table, not only the listed seconds: a break or offset that a
        // longer file left beyond the end must not come back if a Re-load later
        // finds this file grown.
        for (SecondEntry& e : doc.secondTable) {
            e.noBreak = 1;
            e.offsetMs = 0;
        }
        return;
    }
    // Breaks kept on seconds this file no longer lists are dropped, so that
    // breakCount always counts the breaks the track table can use.
    int32_t kept = 0;
    for (int32_t j = 1; j < kSecondCapacity; ++j) {
        SecondEntry& e = doc.secondTable[static_cast<size_t>(j)];
        if (e.noBreak != 0)
            continue;
        if (j > lastSecond)
            e.noBreak = 1;
        else
            ++kept;
    }
    doc.secondTable[0].noBreak = 1;
    doc.breakCount = kept;
}

} // namespace

LoadResult loadRecording(Document& doc, const std::string& path, const LoadObserver& observer)
{
    // The stream is closed when it goes out of scope, once, on every path.
    const std::unique_ptr<FileByteStream> stream = FileByteStream::open(path);
    if (!stream)
        return refusal(LoadOutcome::CannotOpen, msg::kCannotOpen);

    // The header goes into a scratch copy: a refused file leaves the previous
    // document whole, its format included.
    WaveInfo info = doc.waveInfo;
    int64_t dataStart = 0;
    if (readWaveHeader(*stream, info, dataStart) == 0)
        return refusal(LoadOutcome::NotWav, msg::kNotWav);
    if (!formatAccepted(info))
        return refusal(LoadOutcome::FormatRefused, msg::kFormatRefused);
    info.duration = durationOf(info);
    if (info.duration > kSecondCapacity)
        return refusal(LoadOutcome::TooLong, msg::kTooLong);

    doc.waveInfo = info;
    doc.dataStart = dataStart;
    if (doc.keepBreaksOnLoad == 0)
        doc.breakCount = 0;
    if (observer.headerAccepted)
        observer.headerAccepted();

    const int32_t n = std::min(lastListedSecond(info.duration), kSecondCapacity - 1);
    measureSeconds(doc, *stream, n, observer.seconds);
    settleBreaks(doc, n);
    doc.secondRowCount = n + 2;
    return {};
}

} // namespace qs
