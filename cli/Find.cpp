#include "cli/Find.h"

#include "cli/Cli.h"
#include "cli/CliLoad.h"
#include "core/analysis/Analysis.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>

namespace qs::cli {

namespace {

// A decimal number, all of the text; nothing otherwise.
std::optional<double> parseNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

FinderSettings FindOptions::settings() const
{
    FinderSettings s = presetSettings(preset.value_or(FinderPreset::Vinyl));
    if (tracks)
        s.tracks = *tracks;
    if (minGap)
        s.minGapSeconds = *minGap;
    if (minTrack)
        s.minTrackSeconds = *minTrack;
    if (threshold)
        s.thresholdDb = *threshold;
    return s;
}

bool isFindOption(const std::string& option)
{
    return option == "--tracks" || option == "--preset" || option == "--min-gap" || option == "--min-track" ||
           option == "--threshold";
}

std::optional<std::string> takeFindOption(const std::vector<std::string>& in, size_t& i, FindOptions& options)
{
    const std::string& option = in[i];
    if (i + 1 >= in.size())
        return option + " needs a value";
    // Each takes one value: a second one is a mistake, not an override.
    const bool given = option == "--tracks" ? options.tracks.has_value()
                       : option == "--preset" ? options.preset.has_value()
                       : option == "--min-gap" ? options.minGap.has_value()
                       : option == "--min-track" ? options.minTrack.has_value()
                                                 : options.threshold.has_value();
    if (given)
        return givenTwice(option);
    const std::string& value = in[++i];
    if (option == "--tracks") {
        const auto n = parseInt(value, 1, kMaxBreaks + 1);
        if (!n)
            return "--tracks takes a whole number from 1 to " + std::to_string(kMaxBreaks + 1);
        options.tracks = *n;
    } else if (option == "--preset") {
        options.preset = presetNamed(value);
        if (!options.preset)
            return "--preset takes vinyl, tape or live";
    } else if (option == "--min-gap") {
        options.minGap = parseNumber(value);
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

std::optional<std::vector<ProposedCut>> proposeCuts(const Document& doc, const FindOptions& options, std::ostream& err)
{
    // Levels only, each straight into the finder's running median: neither
    // the levels nor any peaks are kept, so memory stays flat at any length.
    const AnalysisSource source{doc.sourcePath, doc.waveInfo, doc.dataStart};
    const Analysis shape = emptyAnalysis(source);
    SmoothedLevels levels(shape.rate, shape.blockFrames, shape.frames);
    AnalysisObserver observer;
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
    levels.finish();
    const FinderResult found = findTracks(levels, options.settings());
    if (!found.shortfall.empty())
        err << "quillstone-cli: " << found.shortfall << '\n';
    return listedCuts(doc, found.cuts);
}

} // namespace qs::cli
