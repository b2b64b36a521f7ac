#pragma once
// What a front end sees of a generation while it runs, and how it stops one.
//
// Every call below is made on the thread that called generateTracks, never
// on a writing thread: the tracks are written by one or two threads of the
// generation's own, each giving a track its name the moment it is whole,
// while the calling thread only reports, pumps and asks about a stop.
// Between two pumps the calling thread is busy for a few milliseconds at most
// (never for a disk's fsync, an encoder's block or the removal of a large
// file), so a stop is seen within about 20 ms.

#include "core/document/CutPlan.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qs {

// The progress a track shows while byteCount bytes are copied: the whole
// percentage 100 - trunc(remaining / byteCount x 100) (in doubles) of the
// bytes still to copy before each byte, whenever that value changes. These
// are those changes, in order: each percentage with the count of bytes copied
// when it appears. Every one of them is reported, whatever the writers' block
// sizes.
struct ProgressStep {
    int64_t atByte = 0;
    int percent = 0;
};
std::vector<ProgressStep> progressSteps(int64_t byteCount);

// The answer to track files that already exist: leave them and write
// nothing, replace them, or keep each one that already holds exactly its
// track (the same bytes a WAV track would have; a FLAC track's sample count
// and MD5 of its samples) and write the others.
enum class ExistingAnswer { No, Replace, WriteMissing };

// For each track in track order (but those a failure left never begun):
// trackStarted, then copyStarted once its file is open (or it was found
// whole already), then percent for each of its progress steps as the bytes are
// written, each followed by pump, and pump about every 20 ms while none is
// reached (at least once for a track with any bytes); stopRequested after
// each pump. Unset ones do nothing.
struct GenerationObserver {
    std::function<void(int track, const TrackCut& cut)> trackStarted;
    std::function<void()> copyStarted;
    std::function<void(int percent)> percent;
    // The caller's regular turn: the command line redraws its progress here.
    // The window's generation job (session/Jobs.h) needs none: it runs on a
    // thread of its own and posts what it reports.
    std::function<void()> pump;
    // Asked before each track and after each pump: true stops the generation
    // at once. Every track already whole keeps its name (each gets it the
    // moment it is whole, in whatever order the threads finish); the tracks
    // not yet whole are removed, and the result says stopped and which are
    // missing. After a stop the calling thread may go on pumping, without
    // asking again, until the writing threads have wound down.
    std::function<bool()> stopRequested;
    // Asked once, before anything is written, with the track names that
    // already exist in the folder. Unset: they stay, and nothing is written.
    std::function<ExistingAnswer(const std::vector<std::string>& names)> replaceExisting;
};

} // namespace qs
