#include "cli/Edits.h"

#include "core/Tracks.h"

namespace qs::cli {

bool selectSecond(Headless& h, int second)
{
    if (second < 0 || second > h.session.doc.secondRowCount - 2)
        return false;
    h.ui.setCurrentRow(GridId::StringGrid1, second + 1);
    return true;
}

std::string notListed(const Headless& h, int second)
{
    return "second " + std::to_string(second) + " is not listed: the file lists seconds 0 to " +
           std::to_string(h.session.doc.secondRowCount - 2);
}

std::optional<std::string> applyEdits(Headless& h, const Edits& edits)
{
    for (const auto& [second, ms] : edits.offsets) {
        if (!selectSecond(h, second))
            return notListed(h, second);
        h.ui.setSliderPosition(SliderId::TrackBar2, ms);
    }
    for (const int second : edits.breaks) {
        if (!selectSecond(h, second))
            return notListed(h, second);
        Button10Click(h.session);
    }
    return std::nullopt;
}

} // namespace qs::cli
