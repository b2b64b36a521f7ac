/*
 * Reads split's track file options into TrackFileOptions, checks them against each other once all
 * are read, and merges in the imported album texts. takeTrackFileOption adds each single-valued
 * option to given so a repeat is caught, and moves i onto its value. trackFileOptionsConflict runs
 * after parsing. applyTitles runs last, once the track count is known, and writes the final texts
 * into the generation options.
 */
#include "cli/SplitOptions.h"

#include "cli/CliLoad.h"
#include "core/text/TrackNaming.h"

#include <algorithm>
#include <climits>

namespace qs::cli {

namespace {

// Only --portable-names is a flag; every other track file option takes a value.
bool takesNoValue(const std::string& option) { return option == "--portable-names"; }

} // namespace

bool isTrackFileOption(const std::string& option)
{
    return option == "--format" || option == "--flac-level" || option == "--names" || option == "--portable-names" ||
           option == "--album" || option == "--album-artist" || option == "--date" || option == "--genre" ||
           option == "--title";
}

std::optional<std::string> takeTrackFileOption(const std::vector<std::string>& in, size_t& i,
                                               TrackFileOptions& options)
{
    const std::string& option = in[i];
    // --title may repeat for different tracks, so it is kept out of given; a repeat for the same
    // track is caught by number below.
    if (option != "--title") {
        if (std::find(options.given.begin(), options.given.end(), option) != options.given.end())
            return option + " is given twice";
        options.given.push_back(option);
    }
    GenerationOptions& g = options.generation;
    if (takesNoValue(option)) {
        g.portableNames = true;
        return std::nullopt;
    }
    // Guards in[++i]: an option in the last argument has no value.
    if (i + 1 >= in.size())
        return option + " needs a value";
    const std::string& value = in[++i];
    if (option == "--format") {
        if (value != "wav" && value != "flac")
            return "--format takes wav or flac";
        g.format = value == "flac" ? OutputFormat::Flac : OutputFormat::Wav;
    } else if (option == "--flac-level") {
        // Takes 0 to 8 inclusive. levelGiven records it, so a level without --format flac can be
        // refused after all options are read, whatever their order.
        const auto level = parseInt(value, 0, 8);
        if (!level)
            return "--flac-level takes a whole number from 0 to 8";
        g.flacLevel = *level;
        options.levelGiven = true;
    } else if (option == "--names") {
        if (const std::string fault = namePatternFault(value); !fault.empty())
            return "--names: " + fault;
        g.namePattern = value;
    } else if (option == "--album") {
        g.texts.album = value;
    } else if (option == "--album-artist") {
        g.texts.albumArtist = value;
    } else if (option == "--date") {
        g.texts.date = value;
    } else if (option == "--genre") {
        g.texts.genre = value;
    } else { // --title N=TEXT
        const size_t eq = value.find('=');
        // A missing '=' or a non-number before it gives no track. For example, '3=Intro' gives
        // track 3 the title Intro, and '0=x' is refused. The title starts after the first '=', so
        // it may contain '=' itself or be empty.
        const auto track = eq == std::string::npos ? std::nullopt : parseInt(value.substr(0, eq), 1, INT_MAX);
        if (!track)
            return "--title takes N=TEXT, a track number from 1 and its title";
        for (const auto& [n, title] : options.titles)
            if (n == *track)
                return "--title " + std::to_string(n) + " is given twice";
        options.titles.emplace_back(*track, value.substr(eq + 1));
    }
    return std::nullopt;
}

std::optional<std::string> trackFileOptionsConflict(const TrackFileOptions& options)
{
    // Checked only after parsing, so the order of --flac-level and --format does not matter.
    if (options.levelGiven && options.generation.format != OutputFormat::Flac)
        return "--flac-level goes with --format flac";
    return std::nullopt;
}

std::optional<std::string> applyTitles(TrackFileOptions& options, AlbumTexts imported, int trackCount)
{
    AlbumTexts& texts = options.generation.texts;
    // The command line's album texts win over the imported file's.
    for (auto field : {&AlbumTexts::album, &AlbumTexts::albumArtist, &AlbumTexts::date, &AlbumTexts::genre})
        if ((texts.*field).empty())
            texts.*field = std::move(imported.*field);
    // Track texts come wholly from the import; --title entries then replace single titles.
    texts.tracks = std::move(imported.tracks);
    for (const auto& [n, title] : options.titles) {
        // For example, with trackCount 4, --title 5=X is refused with "the split makes 4 tracks".
        if (n > trackCount)
            return "--title " + std::to_string(n) + ": the split makes " + std::to_string(trackCount) +
                   (trackCount == 1 ? " track" : " tracks");
        // Grows the list so track n exists. An import with 2 tracks and --title 4=X leaves track 3
        // default-constructed.
        if (texts.tracks.size() < static_cast<size_t>(n))
            texts.tracks.resize(static_cast<size_t>(n));
        texts.tracks[static_cast<size_t>(n - 1)].title = title;
    }
    return std::nullopt;
}

} // namespace qs::cli
