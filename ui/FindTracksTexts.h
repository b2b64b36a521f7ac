#pragma once
// What the Find Tracks dialog's files share: its presets and the texts its
// list and marks show.

#include "core/analysis/TrackFinder.h"
#include "core/text/TimeTexts.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <string>

namespace qs::ui::findtracks {

inline constexpr FinderPreset kPresets[] = {FinderPreset::Vinyl, FinderPreset::Tape, FinderPreset::Live};
inline constexpr int kDefaultTrackCount = 10;

// h:mm:ss.mmm, rounded to the millisecond.
inline QString cutTimeText(double seconds)
{
    return QString::fromStdString(hoursMsText(std::llround(std::max(seconds, 0.0) * 1000.0)));
}

inline QString dbText(double db) { return QString::number(db, 'f', 1); }

inline QString qstr(const std::string& text) { return QString::fromStdString(text); }

} // namespace qs::ui::findtracks
