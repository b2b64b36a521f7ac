#pragma once
// The seven named groups of control states that the logic switches together.
// An enable set touches only the controls it lists.

#include "session/Surface.h"

#include <span>

namespace qs {

enum class EnableSetId {
    AllDisabledSet, FileLoadedSet, LoadSucceededSet, PlayingSet, StoppedSet, GeneratingSet, GeneratedSet
};

struct EnableEntry {
    ControlId control;
    bool enabled;
};

std::span<const EnableEntry> enableSet(EnableSetId);
void applyEnableSet(Surface&, EnableSetId);

} // namespace qs
