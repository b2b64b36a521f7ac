/*
 * Reads the track finder's options and runs the finder on a loaded recording. takeFindOption fills
 * a FindOptions, refusing repeats and cross-checking --tracks against the durations in either
 * order. settings() lays the given values over a preset. proposeCuts reads any durations file,
 * streams one levels-only analysis pass into a SmoothedLevels and hands that to findTracks. It
 * then keeps the listed cuts and judges whether the track count asked for was met. Notes and
 * length comparisons go to err, so out carries only the cut lines.
 */
#include "cli/Find.h"

#include "cli/Cli.h"
#include "cli/CliLoad.h"
#include "core/analysis/Analysis.h"
#include "core/analysis/FinderTexts.h"
#include "core/interchange/WholeTextFile.h"
#include "core/text/AlbumTexts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace qs::cli {

namespace {

// A decimal number, all of the text; nothing otherwise. Not for lengths:
// strtod also reads hex, exponents, "nan" and "inf".
std::optional<double> parseNumber(const std::string& text)
{
    // Without this, strtod on "" stops at the start, which is also the end, and the empty text
    // would pass as 0.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Trailing text such as "1.5s" is refused, as are inf and nan. strtod skips leading
    // whitespace, so " 2" is taken.
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The durations of a track list file, one a line; nothing (and the reason
// on err) when it cannot be read or a line has none.
std::optional<std::vector<double>> readDurations(const std::string& path, std::ostream& err)
{
    const TextFile file = readBreakPointFile(path);
    if (!file.ok()) {
        err << "quillstone-cli: " << path << ' ' << file.error << '\n';
        return std::nullopt;
    }
    std::vector<double> out;
    int line = 0;
    // One entry per line of the list, so line counts tracks from 1.
    for (const std::optional<double>& d : durationsFromTrackList(file.text)) {
        ++line;
        // A missing or zero length ends the read, naming that track.
        if (!d || *d <= 0) {
            err << "quillstone-cli: " << path << ": track " << line << " has no length (m:ss at the end of its line)\n";
            return std::nullopt;
        }
        out.push_back(*d);
    }
    // A one-line list is refused.
    if (out.size() < 2) {
        err << "quillstone-cli: " << path << ": the durations need two tracks or more\n";
        return std::nullopt;
    }
    return out;
}

} // namespace

FinderSettings FindOptions::settings() const
{
    // Vinyl unless --preset was given; each option given then overwrites its own field.
    FinderSettings s = presetSettings(preset.value_or(FinderPreset::Vinyl));
    if (tracks)
        s.tracks = *tracks;
    if (minGap)
        s.minGapSeconds = *minGap;
    if (minTrack)
        s.minTrackSeconds = *minTrack;
    if (threshold)
        s.thresholdDb = *threshold;
    if (durations)
        s.durations = *durations;
    return s;
}

bool isFindOption(const std::string& option)
{
    return option == "--tracks" || option == "--preset" || option == "--min-gap" || option == "--min-track" ||
           option == "--threshold" || option == "--durations" || option == "--import-durations";
}

std::optional<std::string> takeFindOption(const std::vector<std::string>& in, size_t& i, FindOptions& options)
{
    const std::string& option = in[i];
    if (i + 1 >= in.size())
        return option + " needs a value";
    // Each takes one value: a second one is a mistake, not an override.
    const bool given = option == "--tracks"             ? options.tracks.has_value()
                       : option == "--preset"           ? options.preset.has_value()
                       : option == "--min-gap"          ? options.minGap.has_value()
                       : option == "--min-track"        ? options.minTrack.has_value()
                       : option == "--threshold"        ? options.threshold.has_value()
                       : option == "--durations"        ? options.durations.has_value()
                       : option == "--import-durations" ? options.durationsFile.has_value()
                                                        : false;
    if (given)
        return givenTwice(option);
    const std::string& value = in[++i];
    if (option == "--tracks") {
        // N tracks take N-1 break points, hence the bound of kMaxBreaks + 1.
        const auto n = parseInt(value, 1, kMaxBreaks + 1);
        if (!n)
            return "--tracks takes a whole number from 1 to " + std::to_string(kMaxBreaks + 1);
        options.tracks = *n;
        if (options.durations && options.durations->size() != static_cast<size_t>(*n))
            return "--tracks " + value + " and " + std::to_string(options.durations->size()) + " durations disagree";
    } else if (option == "--durations") {
        if (options.durationsFile)
            return "--durations and --import-durations: give one";
        const SleeveLengths lengths = sleeveLengthsFromText(value);
        if (!lengths.ok()) {
            // faultIndex counts from 0; the complaint counts items from 1.
            const std::string item = "item " + std::to_string(lengths.faultIndex + 1);
            if (lengths.fault->empty())
                return "--durations: " + item + " is empty";
            return "--durations: " + item + ", '" + *lengths.fault +
                   "', is not a length above 0 (m:ss, h:mm:ss or seconds)";
        }
        if (lengths.lengths.size() < 2)
            return "--durations takes two lengths or more, comma-separated (3:45,4:12 or seconds)";
        options.durations = lengths.lengths;
        if (options.tracks && static_cast<size_t>(*options.tracks) != options.durations->size())
            return "--tracks " + std::to_string(*options.tracks) + " and " + std::to_string(options.durations->size()) +
                   " durations disagree";
    } else if (option == "--import-durations") {
        if (options.durations)
            return "--durations and --import-durations: give one";
        options.durationsFile = value;
    } else if (option == "--preset") {
        options.preset = presetNamed(value);
        if (!options.preset)
            return "--preset takes vinyl, tape or live";
    } else if (option == "--min-gap") {
        options.minGap = parseNumber(value);
        // A gap must be above 0 seconds, while --min-track takes 0 and up.
        if (!options.minGap || *options.minGap <= 0)
            return "--min-gap takes seconds above 0";
    } else if (option == "--min-track") {
        options.minTrack = parseNumber(value);
        if (!options.minTrack || *options.minTrack < 0)
            return "--min-track takes seconds, 0 or more";
    } else {
        options.threshold = parseNumber(value);
        if (!options.threshold || *options.threshold > 0 || *options.threshold < kSilenceDb)
            return "--threshold takes a level in dBFS from -120 to 0";
    }
    return std::nullopt;
}

std::optional<std::vector<ProposedCut>> proposeCuts(const Document& doc, const FindOptions& options, std::ostream& err,
                                                    bool mustHonour)
{
    // The durations' file first: a fault in it is told before the long pass.
    FinderSettings settings = options.settings();
    // A file's durations replace any in settings. They are read before the long analysis pass, so
    // their faults come first.
    if (options.durationsFile) {
        const auto durations = readDurations(*options.durationsFile, err);
        if (!durations)
            return std::nullopt;
        if (options.tracks && static_cast<size_t>(*options.tracks) != durations->size()) {
            err << "quillstone-cli: " << *options.durationsFile << " lists " << durations->size()
                << " tracks, not " << *options.tracks << '\n';
            return std::nullopt;
        }
        settings.durations = *durations;
    }
    // Levels only, each straight into the finder's running median: no peaks
    // are kept, and of the levels only what the finder reads (SmoothedLevels).
    const AnalysisSource source = analysisSourceOf(doc);
    // Used only for its rate, block size and frame count, which size the smoothed levels.
    const Analysis shape = emptyAnalysis(source);
    SmoothedLevels levels(shape.rate, shape.blockFrames, shape.frames);
    AnalysisObserver observer;
    // levels is captured by reference. It lives on this frame and is read after the pass returns.
    observer.piece = [&levels](AnalysisPiece& piece) {
        for (const float level : piece.levels)
            levels.add(level);
    };
    AnalysisOptions levelsOnly;
    levelsOnly.peaks = false;
    const AnalysisResult pass = runAnalysisPass(source, observer, levelsOnly);
    if (pass.outcome != AnalysisOutcome::Done) {
        err << pass.message << '\n';
        return std::nullopt;
    }
    // Completes the smoothing before findTracks reads the levels.
    levels.finish();
    const FinderResult found = findTracks(levels, settings);
    std::vector<ProposedCut> cuts = listedCuts(doc, found.cuts);
    // The tracks asked for: by count, or one a sleeve length.
    const size_t asked = settings.durations.size() >= 2 ? settings.durations.size()
                         : settings.tracks > 0          ? static_cast<size_t>(settings.tracks)
                                                        : 0;
    std::string unmet = found.unmet;
    // The finder's own reason takes precedence. Otherwise n cuts make n+1 tracks: asked 5 with 3
    // cuts gives "make 4 tracks, not 5".
    if (unmet.empty() && asked > 0 && cuts.size() + 1 != asked)
        unmet = "The cuts found make " + std::to_string(cuts.size() + 1) + " tracks, not " + std::to_string(asked) + ".";
    // A split ends here rather than writing a track count nobody asked for.
    if (mustHonour && !unmet.empty()) {
        err << "quillstone-cli: " << unmet << " No track is written.\n";
        return std::nullopt;
    }
    // At most one note: the shortfall when there is one, otherwise the unmet count.
    if (const std::string& note = found.shortfall.empty() ? unmet : found.shortfall; !note.empty())
        err << "quillstone-cli: " << note << '\n';
    // The sleeve against what was found, on err so that the cut lines stay
    // what other tools read.
    for (size_t k = 0; k < found.lengths.size(); ++k) {
        const TrackLength& t = found.lengths[k];
        err << "track " << (k + 1) << ": " << lengthComparison(t) << '\n';
    }
    return cuts;
}

} // namespace qs::cli
