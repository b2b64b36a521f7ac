#pragma once
// What the track finder says to a person who digitised a record, shared by
// the Find Tracks dialog and the CLI: the result in plain words, advice when
// nothing was found, and what each setting does, with its unit.

#include "core/analysis/TrackFinder.h"
#include "core/text/TimeTexts.h"

#include <string>

namespace qs {

// A level as a person reads it: "-55 dB" (whole decibels).
std::string decibelText(double db);

// The line under the result, e.g. "6 tracks found; gaps quieter than
// -55 dB; the quietest passage of the recording is at -65 dB." With exactly
// N or the sleeve's lengths it also says how many cuts are at valleys and
// how many tracks differ from the sleeve.
std::string finderStatus(const FinderResult& result, const FinderSettings& settings);

// With no cut proposed: what to try next. Empty when there are cuts.
std::string finderAdvice(const FinderResult& result, const FinderSettings& settings);

// The threshold the search used, for the greyed field of the automatic
// setting: "-55 dB (automatic)", or "-48 dB" when given.
std::string thresholdUsedText(const FinderResult& result);

// One track against its sleeve length: "3:52 (sleeve 3:45, 7 s longer:
// listen)", "3:45 (sleeve 3:46)".
std::string lengthComparison(const TrackLength& length);

// Tooltips for the settings, each saying what it does and its unit.
const char* presetTip();
const char* minGapTip();
const char* minTrackTip();
const char* thresholdTip();
const char* durationsTip();

} // namespace qs
