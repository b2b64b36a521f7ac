#include "session/ApplyProposal.h"

#include "session/BreakControls.h"
#include "session/TrackTexts.h"
#include "session/Undo.h"

#include <string>

namespace qs {

std::optional<Question> applyQuestion(const Session& s, size_t proposedCuts)
{
    const int breaks = s.doc.breakCount;
    if (breaks <= 0)
        return std::nullopt;
    const char* them = breaks == 1 ? "it" : "them";
    std::string text = "The recording has " + std::to_string(breaks) + (breaks == 1 ? " break point" : " break points") +
                       " already. Replace " + them + " with the " + std::to_string(proposedCuts) +
                       (proposedCuts == 1 ? " proposed cut" : " proposed cuts") + ", or add the proposal to " + them +
                       "?";
    return Question{"Find Tracks",
                    std::move(text),
                    {{Choice::Replace, "&Replace them"}, {Choice::Add, "&Add to them"}, {Choice::Cancel, {}}},
                    Choice::Cancel,
                    Choice::Cancel,
                    "ApplyBox"};
}

bool applyAnswered(Session& s, const std::vector<ProposedCut>& cuts, Choice answer)
{
    if (s.refuseWhileBusy())
        return false;
    if ((answer != Choice::Replace && answer != Choice::Add) || cuts.empty())
        return false;
    recordEdit(s, edit::kApplyFound);
    applyCuts(s.doc, cutTimes(cuts), answer == Choice::Replace);
    // Every listed second, not only the proposal's: a replace removed other
    // break points and their offsets anywhere in the recording.
    redrawBreakPoints(s);
    // A proposal cut to the sleeve's list: its tracks take the list's titles.
    takeSleeveTitles(s);
    return true;
}

} // namespace qs
