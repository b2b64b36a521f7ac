#pragma once
// What split writes besides where it cuts: the format, the names and the
// tags of the track files.

#include "core/text/AlbumTexts.h"
#include "export/Generation.h"

#include <optional>
#include <string>
#include <vector>

namespace qs::cli {

struct TrackFileOptions {
    GenerationOptions generation; // format, level, names; texts: the album's
    bool levelGiven = false;
    std::vector<std::pair<int, std::string>> titles; // --title N=TEXT, N from 1
    std::vector<std::string> given; // the single-valued options seen, for "given twice"
};

// True for --format, --flac-level, --names, --portable-names, --album,
// --album-artist, --date, --genre and --title.
bool isTrackFileOption(const std::string& option);

// Takes the option in[i] (and its value, leaving i on it) into options. The
// usage complaint when a value is missing or wrong, or an option is given
// twice (--title twice for the same track).
std::optional<std::string> takeTrackFileOption(const std::vector<std::string>& in, size_t& i,
                                               TrackFileOptions& options);

// The complaint about options that do not go together, after all are read.
std::optional<std::string> trackFileOptionsConflict(const TrackFileOptions& options);

// The texts the tracks get: the imported file's (may be empty), the album's
// from the options over the file's, and each --title over its track's.
// The usage complaint when a --title numbers a track the split does not make.
std::optional<std::string> applyTitles(TrackFileOptions& options, AlbumTexts imported, int trackCount);

} // namespace qs::cli
