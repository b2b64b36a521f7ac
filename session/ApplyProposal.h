#pragma once
// Tracks > "Find Tracks..." > "Apply": the proposed cuts become break points
// with their offsets. Over break points already set it asks first whether to
// replace them or add the proposal to them; the question and its answer are
// two halves, as the import's are (session/ImportExport.h).

#include "core/analysis/TrackFinder.h"
#include "session/Session.h"

#include <optional>
#include <vector>

namespace qs {

// "Replace them", "Add to them" or "Cancel", "Cancel" the default; nothing
// when no break point is set.
std::optional<Question> applyQuestion(const Session& s, size_t proposedCuts);
// Replace or Add: the cuts applied and every listed second redrawn (a
// replace removes break points anywhere). Cancel: nothing. True when applied.
bool applyAnswered(Session& s, const std::vector<ProposedCut>& cuts, Choice answer);

} // namespace qs
