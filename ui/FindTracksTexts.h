#pragma once
// What the Find Tracks dialog's files share: its presets and the texts its
// list and marks show.

#include "core/analysis/TrackFinder.h"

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
    const long long ms = std::llround(std::max(seconds, 0.0) * 1000.0);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000)
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

inline QString dbText(double db) { return QString::number(db, 'f', 1); }

inline QString qstr(const std::string& text) { return QString::fromStdString(text); }

} // namespace qs::ui::findtracks
