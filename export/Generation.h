#pragma once
// Writing every track of a cut plan into a folder: one WAV file per track, a
// 58-byte header in the source's own format followed by the track's byte
// range copied unchanged from the source's audio.
//
// The source is re-opened for each track and must still read as the WAV that
// was loaded. A track path that is the source itself (another spelling of its
// path, a link to it) is refused before anything is written. Any failure
// stops the generation with one message naming the file and the reason and
// removes the file being written; a stop removes it too.

#include "core/CutPlan.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qs {

// The progress a track shows while byteCount bytes are copied: the whole
// percentage 100 - trunc(remaining / byteCount x 100) (in doubles) of the
// bytes still to copy before each byte, whenever that value changes. These
// are those changes, in order: each percentage with the count of bytes copied
// when it appears. The copy moves whole blocks and reports exactly these.
struct ProgressStep {
    int64_t atByte = 0;
    int percent = 0;
};
std::vector<ProgressStep> progressSteps(int64_t byteCount);

// What a front end sees of a generation, in this order for each track:
// trackStarted, then (once the files are open) copyStarted, then percent for
// each progress step reached and pump before each block. Unset ones do nothing.
struct GenerationObserver {
    std::function<void(int track, const TrackCut& cut)> trackStarted;
    std::function<void()> copyStarted;
    std::function<void(int percent)> percent;
    // Between blocks: the window lets its messages run here.
    std::function<void()> pump;
    // Asked before each track and after each pump: true stops the generation.
    std::function<bool()> stopRequested;
};

struct GenerationResult {
    bool stopped = false; // a stop was asked for; the unfinished file is gone
    std::string message;  // a failure's text, empty otherwise
    int tracksWritten = 0;
    bool ok() const { return !stopped && message.empty(); }
};

// folder ends in "/" (or is empty: the working directory).
GenerationResult generateTracks(const CutPlan& plan, const std::string& folder,
                                const GenerationObserver& observer = {});

} // namespace qs
