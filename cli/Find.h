#pragma once
// The track finder's options, shared by find, split --find (and what comes
// after them), and the pass that runs it on a loaded recording.

#include "core/analysis/TrackFinder.h"
#include "core/document/Document.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace qs::cli {

struct FindOptions {
    std::optional<FinderPreset> preset;
    std::optional<int> tracks;
    std::optional<double> minGap;
    std::optional<double> minTrack;
    std::optional<double> threshold;
    std::optional<std::vector<double>> durations; // --durations, in seconds
    std::optional<std::string> durationsFile;     // --import-durations
    bool any() const { return preset || tracks || minGap || minTrack || threshold || durations || durationsFile; }
    // The preset's settings (vinyl unless given), each option given over them.
    FinderSettings settings() const;
};

// --tracks N, --preset NAME, --min-gap S, --min-track S, --threshold DB,
// --durations "3:45,4:12,..." (or seconds), --import-durations FILE (a track
// list, one track a line, each ending in its length).
bool isFindOption(const std::string& option);
// Takes the option in[i] and its value, leaving i on the value; the usage
// complaint when the value is missing or wrong.
std::optional<std::string> takeFindOption(const std::vector<std::string>& in, size_t& i, FindOptions& options);

// Analyses the loaded recording and proposes its cuts; the cuts that land on
// a listed second other than 0. On a read error (of the recording or of the
// durations' file) writes it on err and returns nothing; a shortfall (fewer
// tracks than asked) goes to err as a note, and with durations each track's
// sleeve length beside the length found.
// With mustHonour (a split: it would write tracks the user did not ask
// for), a track count or sleeve lengths that cannot be had end it instead:
// the reason goes to err and nothing is returned.
std::optional<std::vector<ProposedCut>> proposeCuts(const Document& doc, const FindOptions& options, std::ostream& err,
                                                    bool mustHonour = false);

} // namespace qs::cli
