#pragma once
// How a generation writes its tracks: the format, the names, the tags, and
// whether a missing output folder is made. The defaults write what a
// generation has always written: Track000.wav, Track010.wav, ..., each the
// header and the audio, not a byte more.

#include "core/text/AlbumTexts.h"
#include "export/FlacEncoder.h"

#include <string>

namespace qs {

enum class OutputFormat { Wav, Flac };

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
    // A new encoder for each FLAC track; FLAC is refused without it. It is
    // called on the writing threads, two at a time when two tracks are
    // encoded at once.
    FlacEncoderFactory flacEncoder;
    // A missing output folder is made, with its missing parents, as mkdir -p
    // would (the command line's --out); a folder that cannot be made fails
    // the first track with the reason it could not. Off (the window's chosen
    // folder): a missing folder is a failure.
    bool makeFolder = false;
};

} // namespace qs
