#include "core/document/Recording.h"

#include "core/document/BreakPoints.h"

#include "core/text/MessageTexts.h"
#include "core/wave/ByteStream.h"
#include "core/wave/WaveHeader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace qs {

namespace {

LoadResult refusal(LoadOutcome outcome, std::string text)
{
    return {outcome, std::move(text)};
}

LoadResult readError(const std::string& path, const ByteStream& stream)
{
    return {LoadOutcome::ReadError, msg::cannotRead(path, stream.error())};
}

// The silence pass ended early: a read failed, or came up short of audio the
// header promised (the file shrank under the pass).
LoadResult passError(const std::string& path, const ByteStream& stream)
{
    if (stream.failed())
        return readError(path, stream);
    return {LoadOutcome::ReadError, msg::changedWhileRead(path)};
}

// After the silence pass: an Open forgets every break and offset; a Re-load
// keeps those on seconds the file still lists.
void settleBreaks(Document& doc, int32_t lastSecond)
{
    // Every entry a load ever listed, not only this file's: a break or offset
    // that a longer file left beyond the end must not come back if a Re-load
    // later finds this file grown. Entries from secondsSettled on were never
    // written, and are settled here as "no break" once this file lists them.
    const int32_t settled = doc.secondsSettled;
    const int32_t reach = std::max(settled, lastSecond + 1);
    for (int32_t j = settled; j < reach; ++j)
        doc.secondTable[static_cast<size_t>(j)].noBreak = 1;
    doc.secondsSettled = reach;
    if (doc.keepBreaksOnLoad == 0) {
        for (int32_t j = 0; j < settled; ++j) {
            SecondEntry& e = doc.secondTable[static_cast<size_t>(j)];
            e.noBreak = 1;
            e.offsetMs = 0;
        }
        return;
    }
    // Breaks kept on seconds this file no longer lists are dropped, so that
    // breakCount always counts the breaks the track table can use.
    int32_t kept = 0;
    for (int32_t j = 1; j < settled; ++j) {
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

RecordingRead readRecording(const Document& doc, const std::string& path, const LoadObserver& observer)
{
    RecordingRead read;
    const auto refused = [&read](LoadResult result) {
        read.result = std::move(result);
        return std::move(read);
    };
    // The file stays open with the document once loaded (commitRecording);
    // a refused one is closed when the last of these goes, on every path.
    std::shared_ptr<const RecordingFile> file = RecordingFile::open(path);
    if (!file)
        return refused(refusal(LoadOutcome::CannotOpen, msg::kCannotOpen));
    const std::unique_ptr<FileByteStream> stream = FileByteStream::over(file);

    // The header goes into a scratch copy: a refused file leaves the previous
    // document whole, its format included.
    WaveInfo info = doc.waveInfo;
    int64_t dataStart = 0;
    const int32_t walked = readWaveHeader(*stream, info, dataStart);
    // An unreadable file is no verdict on its contents.
    if (stream->failed())
        return refused(readError(path, *stream));
    if (walked == 0)
        return refused(refusal(LoadOutcome::NotWav, msg::kNotWav));
    // A damaged ds64 says nothing about the samples: say what is wrong instead.
    if (info.containerFault)
        return refused(refusal(LoadOutcome::FormatRefused,
                               msg::ds64Damaged(info.container == WaveContainer::Bw64 ? "BW64" : "RF64")));
    if (!formatAccepted(info))
        return refused(refusal(LoadOutcome::FormatRefused, msg::kFormatRefused));
    info.duration = durationOf(info);
    if (info.duration > kSecondCapacity)
        return refused(refusal(LoadOutcome::TooLong, msg::kTooLong));

    // Nothing of the document changes before the pass is through: a read
    // failing in its middle leaves the recording on screen whole.
    if (observer.headerAccepted) {
        const std::unique_ptr<Document> loading = std::make_unique<Document>(doc);
        loading->waveInfo = info;
        loading->dataStart = dataStart;
        if (loading->keepBreaksOnLoad == 0)
            loading->breakCount = 0;
        observer.headerAccepted(*loading);
    }

    const int32_t n = std::min(lastListedSecond(info.duration), kSecondCapacity - 1);
    if (observer.measureSilence) {
        SecondsObserver seconds = observer.seconds;
        if (const auto& look = recordingReadCalls().beforeSecond)
            seconds.before = [&look, &observer](int32_t second) {
                look(second);
                if (observer.seconds.before)
                    observer.seconds.before(second);
            };
        if (!measureSeconds(info, dataStart, doc.zeroLevel, *stream, n, read.sound, seconds))
            return refused(passError(path, *stream));
    } else {
        read.sound.assign(static_cast<size_t>(n + 1), 1);
    }
    read.info = info;
    read.dataStart = dataStart;
    read.lastSecond = n;
    read.file = std::move(file);
    if (const auto& look = recordingReadCalls().readThrough)
        look(path);
    return read;
}

void commitRecording(Document& doc, const RecordingRead& read)
{
    const int32_t n = read.lastSecond;
    doc.waveInfo = read.info;
    doc.dataStart = read.dataStart;
    doc.recording = read.file;
    if (doc.keepBreaksOnLoad == 0)
        doc.breakCount = 0;
    for (int32_t j = 0; j <= n; ++j)
        doc.secondTable[static_cast<size_t>(j)].sound = read.sound[static_cast<size_t>(j)];
    settleBreaks(doc, n);
    doc.secondRowCount = n + 2;
    rebuildTrackTable(doc);
}

RecordingReadCalls& recordingReadCalls()
{
    static RecordingReadCalls calls;
    return calls;
}

std::string recordingChange(const Document& doc)
{
    if (!doc.recording)
        return {};
    int error = 0;
    switch (doc.recording->look(error)) {
    case FileLook::Same: return {};
    case FileLook::Gone: return "Can not open the file " + doc.sourcePath + ": " + std::strerror(error);
    case FileLook::Changed: break;
    }
    return msg::recordingChanged(doc.sourcePath);
}

LoadResult loadRecording(Document& doc, const std::string& path, const LoadObserver& observer)
{
    RecordingRead read = readRecording(doc, path, observer);
    if (read.result.loaded())
        commitRecording(doc, read);
    return std::move(read.result);
}

} // namespace qs
