#pragma once
// Loading a recording into the document: the header walk, the checks, the
// silence pass and what happens to the break points. Pure: it tells what it
// did and why it refused, and a front end draws the result or the refusal.

#include "core/document/Document.h"
#include "core/document/Silence.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs {

enum class LoadOutcome { Loaded, CannotOpen, NotWav, FormatRefused, TooLong, ReadError };

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::Loaded;
    // The refusal's box text; empty when loaded.
    std::string message;
    bool loaded() const { return outcome == LoadOutcome::Loaded; }
};

struct LoadObserver {
    // False skips the silence pass: for callers that read no "S" column (a
    // split, the file's details), every listed second then counts as sound.
    bool measureSilence = true;
    // The header is accepted and the silence pass follows. The document given
    // is the load's own until the pass is done: its waveInfo (duration
    // included) and dataStart are the new recording's, its breakCount is 0
    // unless the load keeps the breaks.
    std::function<void(const Document& loading)> headerAccepted;
    SecondsObserver seconds;
};

// Loads path into doc, with the zero level and keepBreaksOnLoad doc holds.
// A refused file leaves doc exactly as it was (its paths are the caller's),
// whatever part of the load refused it: a read that fails, in the header or
// in the silence pass, refuses the file too.
// When loaded: the header fields, every listed second's "sound",
// secondRowCount, and the breaks and offsets (all reset, or those on listed
// seconds kept, with breakCount recounted), and the break list and track
// table made from them.
LoadResult loadRecording(Document& doc, const std::string& path, const LoadObserver& observer = {});

// The same load in two steps, for a front end that reads on a thread of its
// own while its window goes on: readRecording walks the header and runs the
// silence pass, reading doc (its zero level, breaks and format) but writing
// nothing, so doc must not change meanwhile; the observer is called on the
// reading thread. commitRecording then puts a loaded read in place, quickly,
// on the document's thread.
struct RecordingRead {
    LoadResult result;
    WaveInfo info;
    int64_t dataStart = 0;
    int32_t lastSecond = 0;
    std::vector<int32_t> sound; // per listed second: 1 sound, 0 silent
    std::shared_ptr<const RecordingFile> file; // the file read, held open
};
RecordingRead readRecording(const Document& doc, const std::string& path, const LoadObserver& observer = {});
void commitRecording(Document& doc, const RecordingRead& read);

// Looks a test may take into every read of a recording, to change the file
// at a chosen point: before each second of the silence pass from 1 on (on
// the reading thread), and once a read is through, before its caller has it.
// Unset, nothing. Set them only while no load runs.
struct RecordingReadCalls {
    std::function<void(int32_t second)> beforeSecond;
    std::function<void(const std::string& path)> readThrough;
};
RecordingReadCalls& recordingReadCalls();

// Empty while doc.sourcePath still names the file that was loaded, unchanged
// since (RecordingFile::look); else the text to refuse a read of it with:
// msg::recordingChanged, or "Can not open the file ...: <reason>" when the
// path can no longer be looked up. Empty when nothing is loaded.
std::string recordingChange(const Document& doc);

} // namespace qs
