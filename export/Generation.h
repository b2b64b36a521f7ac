#pragma once
// Writing every track of a cut plan into a folder: one WAV file per track, a
// header in the source's own format (58 bytes of RIFF, or 94 of RF64 for a
// track beyond kMaxTrackBytes) followed by the track's byte range copied
// unchanged from the source's audio (and tags, when there are texts); or, on
// request, one FLAC file per track holding the same samples.
//
// A track file never half-exists. Each is written to a new hidden file in the
// output folder (created exclusively, never through a link) and renamed to
// its name only once it is complete and closed without error; a name that
// holds a symbolic link is replaced as a name, its target never written. A
// failure or a stop removes the hidden file; one left by a killed run is
// removed by the next generation into that folder. One generation at a time
// writes into a folder: it holds an advisory lock on the folder throughout.
//
// Before anything is written: a track name that is the source itself
// (another spelling of its path, a link to it) or that holds anything but a
// regular file or a link is refused, and names that already exist are
// replaced only when the caller agrees. The source is re-opened for each
// track and must still read as the WAV that was loaded. Any failure stops the
// generation with one message naming the file and the reason.

#include "core/document/CutPlan.h"
#include "core/text/AlbumTexts.h"
#include "export/FlacEncoder.h"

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
    // Asked once, before anything is written, with the track names that
    // already exist in the folder: true replaces them. Unset: they stay, and
    // nothing is written.
    std::function<bool(const std::vector<std::string>& names)> replaceExisting;
};

struct GenerationResult {
    bool stopped = false;              // a stop was asked for; the unfinished file is gone
    std::string message;               // a failure's text, empty otherwise
    std::vector<std::string> existing; // names that exist and were not to be replaced
    int tracksWritten = 0;
    bool ok() const { return !stopped && message.empty() && existing.empty(); }
};

// "N track files already exist in FOLDER: Track000.wav, Track010.wav, ...."
// (at most ten names), for the question or the refusal.
std::string existingTracksText(const std::vector<std::string>& names, const std::string& folder);

// The prefix of the hidden files tracks are written to before their rename.
inline constexpr const char* kPartialPrefix = ".quillstone-partial-";

enum class OutputFormat { Wav, Flac };

// How the tracks are written. The defaults write what a generation has
// always written: Track000.wav, Track010.wav, ..., each the header and the
// audio, not a byte more.
struct GenerationOptions {
    // Flac: the source's samples, losslessly compressed (export/FlacTrack.h);
    // refused, before anything is written, for samples FLAC cannot hold.
    OutputFormat format = OutputFormat::Wav;
    int flacLevel = 5; // 0..8
    // The names, by core/text/TrackNaming.h; empty: the fixed names, ".flac" for
    // FLAC.
    std::string namePattern;
    bool portableNames = false;
    // Tags, when they hold any text (AlbumTexts::anyText): a WAV track gets a
    // "LIST"/"INFO" chunk after its audio (export/InfoChunk.h), a FLAC track
    // Vorbis comments. Without any, neither.
    AlbumTexts texts;
    // A new encoder for each FLAC track; FLAC is refused without it.
    FlacEncoderFactory flacEncoder;
};

// Why plan's tracks cannot be written in options' format at all, said before
// anything is written: "Can not write FLAC tracks of <source>: <flacRefusal>".
// Empty when they can (for WAV, always).
std::string formatRefusal(const CutPlan& plan, const GenerationOptions& options);

// The names the tracks of plan are written under: for the defaults, each
// cut's fileName.
std::vector<std::string> trackNames(const CutPlan& plan, const GenerationOptions& options);

// folder ends in "/" (or is empty: the working directory). The observer's
// trackStarted sees each cut with the name it is written under.
GenerationResult generateTracks(const CutPlan& plan, const std::string& folder,
                                const GenerationObserver& observer = {});
GenerationResult generateTracks(const CutPlan& plan, const std::string& folder, const GenerationObserver& observer,
                                const GenerationOptions& options);

} // namespace qs
