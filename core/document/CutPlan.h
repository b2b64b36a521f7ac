#pragma once
// Where the recording is cut, computed once: every front end that cuts,
// plays or lists a track takes its numbers from here.
//
// A cut at a boundary second s lies at s moved by s's offset, in the source's
// own frames: s x rate + trunc(offsetMs x rate / 1000) (cutFrame, the one
// formula: the writer, the waveform's cut lines, the cut editor and the cue
// sheet all cut there). Each track's bytes are clamped into the whole frames
// of the audio; nothing outside the audio is ever cut or invented.

#include "core/document/Document.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qs {

// The frame a cut on second lies on at offsetMs, at rate frames a second:
// second x rate + trunc(offsetMs x rate / 1000). Not clamped.
int64_t cutFrame(int second, int offsetMs, int rate);
// The same for a second of the document, at its own offset.
int64_t cutFrame(const Document& doc, int second);

// The cut point of a second in milliseconds: second x 1000 + its offset.
int cutPointMs(const Document& doc, int second);

// The length of the audio's whole frames in whole milliseconds: where the
// last track ends.
int64_t audioMs(const WaveInfo& info);

// Where the cut at boundary time t lies, in bytes from the first audio byte:
// the whole second s = t truncated toward zero, moved by that second's offset,
//   (s x samplesPerSec + trunc(offsetMs x samplesPerSec / 1000)) x blockAlign.
// Not clamped: it may be negative or lie past the audio.
int64_t bytePosition(const Document& doc, double t);

// Where "Play to break" from the selected second ends, in milliseconds: just
// before the cut of the next break (or, after the last break, of the last
// whole second). 0 (the end of the file) for a recording under one second
// with no later break.
int playToBreakEndMs(const Document& doc, int selected);

struct TrackCut {
    std::string fileName;    // Track000.wav, Track010.wav, ...
    int32_t startSecond = 0; // whole seconds, as the track grid shows them
    int32_t endSecond = 0;
    int64_t firstFrame = 0;  // from the first audio frame
    int64_t frameCount = 0;
    int64_t startByte = 0;   // from the first audio byte
    int64_t byteCount = 0;
    int64_t startMs = 0;     // the cut points in milliseconds, held within the audio
    int64_t endMs = 0;
};

struct CutPlan {
    std::string sourcePath;
    // The loaded file, held open (the document's recording): a plan made from
    // a loaded document is cut from it and nothing else. Null for a plan of a
    // document that loaded nothing: the file at sourcePath is then opened.
    std::shared_ptr<const RecordingFile> source;
    WaveInfo info;
    int64_t dataStart = 0;
    std::vector<TrackCut> tracks;
    // Why these cuts make no set of tracks: two cuts that coincide (or cross)
    // leave the track between them empty, and a cut at or past the end of the
    // audio leaves the last one empty. Names the two cuts (the break points'
    // seconds and offsets, or the first track's start) and where they cut.
    // Every front end refuses such a plan before it writes anything, a track,
    // a cue sheet or a label file alike. Empty when every track holds audio
    // (and for a recording with no audio at all, which has nothing to cut).
    std::string refusal;
    bool ok() const { return refusal.empty(); }
};

// The plan of the document's break points and offsets. The first track starts
// at the cut on second 0 (a negative offset there starts at the first frame);
// the last ends at the last whole frame, whatever offset its second carries.
// With no offset on second 0 the tracks, end to end, are exactly the audio.
// Each track after the first starts at a later millisecond than the one
// before, unless refusal says why not.
CutPlan makeCutPlan(const Document& doc);

} // namespace qs
