#pragma once
// What a generation means to write, decided before anything is written: the
// name of each track, what goes into its file besides the audio, and the
// refusals that must come first (samples the format cannot hold, a track name
// that is the source itself or holds something other than a file, names that
// already exist). Also the texts every failure of a generation is said in.

#include "core/document/CutPlan.h"
#include "export/FlacEncoder.h"
#include "export/GenerationOptions.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qs {

// "Can not <verb> the file <path>: <reason>", every failure's text; the
// errno form says strerror(error).
std::string fileFailure(const char* verb, const std::string& path, const std::string& reason);
std::string fileFailure(const char* verb, const std::string& path, int error);

// "The file <path> has changed since it was loaded: it no longer holds the
// same audio. Open it again."
std::string sourceChangedText(const std::string& path);

// The folder's name in a message, as shownFolder gives it.
std::string folderName(const std::string& folder);

// "N track files already exist in FOLDER: Track000.wav, Track010.wav, ...."
// (at most ten names), for the question or the refusal.
std::string existingTracksText(const std::vector<std::string>& names, const std::string& folder);

// Why plan's tracks cannot be written in options' format at all, said before
// anything is written: "Can not write FLAC tracks of <source>: <flacRefusal>".
// Empty when they can (for WAV, always).
std::string formatRefusal(const CutPlan& plan, const GenerationOptions& options);

// The names the tracks of plan are written under: for the defaults, each
// cut's fileName.
std::vector<std::string> trackNames(const CutPlan& plan, const GenerationOptions& options);

// One track as it is to be written, everything about its file decided.
struct PlannedTrack {
    TrackCut cut; // its fileName is the name below
    std::string name; // in the folder
    std::string path; // folder + name, as messages say it
    // WAV: what follows the audio (the tags, when there are texts); the
    // header's sizes count it.
    std::vector<uint8_t> trailer;
    // FLAC: the stream, its comments and its length.
    FlacStreamFormat flac;
    // The user agreed to replace a file of this name that was there before
    // the generation began. Any other file that turns up at the name
    // meanwhile is never replaced.
    bool mayReplace = false;
    // The user chose to write only the missing tracks: a file at the name
    // that already holds exactly this track is kept as it is (trackIsWhole).
    bool keepIfWhole = false;
};

// The tracks of plan in folder (ending in "/", or empty for the working
// directory) as options write them.
std::vector<PlannedTrack> planTracks(const CutPlan& plan, const std::string& folder,
                                     const GenerationOptions& options);

// A track that would be the source (the same file under another spelling of
// its path, a link to it): "Can not write the file <track>: it is the source
// file itself. Choose another output folder." Empty when none is.
std::string refuseSourceAsTrack(const struct stat& source, const std::vector<PlannedTrack>& tracks);

// The names in the folder open at dirFd that are taken: a regular file or a
// link there may be replaced (its name goes into `existing`); anything else (a
// folder, a pipe, a device) is refused with "Can not write the file <track>:
// it is not a regular file." and left as it is. The refusal, or empty.
std::string findExisting(int dirFd, const std::vector<PlannedTrack>& tracks, std::vector<std::string>& existing);

} // namespace qs
