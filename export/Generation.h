#pragma once
// Writing every track of a cut plan into a folder: one WAV file per track, a
// header in the source's own format (58 bytes of RIFF, or 94 of RF64 for a
// track beyond kMaxTrackBytes) followed by the track's byte range copied
// unchanged from the source's audio (and tags, when there are texts); or, on
// request, one FLAC file per track holding the same samples.
//
// The pieces, in the order a generation meets them: export/TrackPlan.h (the
// names and the refusals before anything is written), export/TrackPlacement.h
// (the folder's lock, the hidden files, the renames), export/LoadedSource.h
// (the recording, opened once), export/TrackWriters.h (the writing threads
// and the calling thread's walk), export/TrackJob.h (one track's file),
// export/TrackCopier.h and export/FlacTrack.h (its audio).
//
// The promises, in short: a track file never half-exists under its name, and
// is on disk before it gets it, so a crash or a power cut leaves only whole
// tracks. Before anything is written: a track name that is the source itself
// or holds anything but a regular file or a link is refused, and names that
// already exist are replaced only when the caller agrees. Every track is read
// from the file that was loaded. Any failure stops the generation with one
// message naming the file and the reason; every track finished whole stays,
// whichever thread finished it and in whatever order.

#include "core/document/CutPlan.h"
#include "export/GenerationObserver.h"
#include "export/GenerationOptions.h"
#include "export/TrackPlacement.h"
#include "export/TrackPlan.h"

#include <string>
#include <vector>

namespace qs {

struct GenerationResult {
    bool stopped = false; // a stop was asked for; the unfinished files are gone
    std::string message;  // a failure's text, empty otherwise
    // Names that exist and were not to be replaced: before anything was
    // written (the caller did not agree), or one that turned up meanwhile
    // (then message says so too, and the tracks finished whole stay).
    std::vector<std::string> existing;
    int tracksWritten = 0; // the track files that got their names
    int tracksKept = 0;    // files found holding exactly their track (WriteMissing)
    // The tracks (0-based, in order) without their file after a stop or a
    // failure: the unfinished, failed and never begun ones.
    std::vector<int> missing;
    bool ok() const { return !stopped && message.empty() && existing.empty(); }
};

// What a stop or a failure left, for Label11 and the command line:
// "12 of 13 whole; track 1 not written", "10 of 13 whole; tracks 1, 4-5, 13
// not written". Tracks are counted from 1; runs of three or more are ranges,
// and past four of those the rest is "and N more", so the text stays short.
std::string wholeTracksText(const std::vector<int>& missing, int planned);

// folder ends in "/" (or is empty: the working directory). The observer's
// trackStarted sees each cut with the name it is written under. Runs on the
// calling thread and returns when every writing thread has ended.
GenerationResult generateTracks(const CutPlan& plan, const std::string& folder,
                                const GenerationObserver& observer = {});
GenerationResult generateTracks(const CutPlan& plan, const std::string& folder, const GenerationObserver& observer,
                                const GenerationOptions& options);

// The names of plan's tracks that already exist in folder, as generateTracks
// would find them before asking replaceExisting: none when the generation
// would be refused before that question (the refusal is its to say) or the
// folder is not there yet. A front end asks its question with these before
// the generation starts, off the thread that writes.
std::vector<std::string> existingTrackNames(const CutPlan& plan, const std::string& folder,
                                           const GenerationOptions& options);

} // namespace qs
