/*
 * Fixed tables of control states, one for each EnableSetId. applyEnableSet writes a table's
 * entries to the surface in order and leaves every control the table does not list unchanged.
 * Playing and Stopped touch File > Open but leave Button7, Button8, Button10 and both grids alone.
 * Generating and Generated leave Button2 and Open alone; the generation handler saves and restores
 * Open separately.
 */
#include "session/EnableSets.h"

namespace qs {
namespace {

using C = ControlId;
constexpr bool on = true;
constexpr bool off = false;

// Does not list Open1, so File > Open keeps whatever state it had.
constexpr EnableEntry kAllDisabled[] = {
    {C::Button1, off}, {C::Button2, off}, {C::Button3, off}, {C::Button4, off}, {C::Button5, off},
    {C::Button6, off}, {C::Button7, off}, {C::Button8, off}, {C::Button9, off}, {C::Button10, off},
    {C::TrackBar1, off}, {C::TrackBar2, off}, {C::StringGrid1, off}, {C::StringGrid2, off},
};
constexpr EnableEntry kFileLoaded[] = {
    {C::Button1, on}, {C::Button2, off}, {C::Button3, off}, {C::Button4, on}, {C::Button5, off},
    {C::Button6, on}, {C::Button7, on}, {C::Button8, on}, {C::Button9, on}, {C::Button10, on},
    {C::TrackBar1, on}, {C::TrackBar2, on}, {C::StringGrid1, on}, {C::StringGrid2, on},
};
// Listed in the order the load applies them.
constexpr EnableEntry kLoadSucceeded[] = {
    {C::Button1, on}, {C::Button2, off}, {C::Button3, off}, {C::Button6, on},
    {C::Button7, on}, {C::Button8, on}, {C::Button9, on}, {C::Button4, on},
};
// Button2 ("Stop") is the only control this set turns on.
constexpr EnableEntry kPlaying[] = {
    {C::Button1, off}, {C::Button2, on}, {C::Button3, off}, {C::Button4, off}, {C::Button5, off},
    {C::Button6, off}, {C::Button9, off}, {C::TrackBar1, off}, {C::TrackBar2, off}, {C::Open1, off},
};
constexpr EnableEntry kStopped[] = {
    {C::Button1, on}, {C::Button2, off}, {C::Button3, on}, {C::Button4, on}, {C::Button5, on},
    {C::Button6, on}, {C::Button9, on}, {C::TrackBar1, on}, {C::TrackBar2, on}, {C::Open1, on},
};
// Button2 is not listed, so its state is unchanged during generation.
constexpr EnableEntry kGenerating[] = {
    {C::Button1, off}, {C::Button3, off}, {C::Button4, off}, {C::Button5, off}, {C::Button6, off},
    {C::Button7, off}, {C::Button8, off}, {C::Button9, off}, {C::Button10, off},
    {C::StringGrid1, off}, {C::StringGrid2, off}, {C::TrackBar1, off}, {C::TrackBar2, off},
};
constexpr EnableEntry kGenerated[] = {
    {C::Button1, on}, {C::Button3, on}, {C::Button4, on}, {C::Button5, on}, {C::Button6, on},
    {C::Button7, on}, {C::Button8, on}, {C::Button9, on}, {C::Button10, on},
    {C::StringGrid1, on}, {C::StringGrid2, on}, {C::TrackBar1, on}, {C::TrackBar2, on},
};

} // namespace

std::span<const EnableEntry> enableSet(EnableSetId id)
{
    switch (id) {
    case EnableSetId::AllDisabledSet: return kAllDisabled;
    case EnableSetId::FileLoadedSet: return kFileLoaded;
    case EnableSetId::LoadSucceededSet: return kLoadSucceeded;
    case EnableSetId::PlayingSet: return kPlaying;
    case EnableSetId::StoppedSet: return kStopped;
    case EnableSetId::GeneratingSet: return kGenerating;
    case EnableSetId::GeneratedSet: return kGenerated;
    }
    // An id outside the enum gives an empty span, so applyEnableSet changes nothing.
    return {};
}

void applyEnableSet(Surface& ui, EnableSetId id)
{
    for (const EnableEntry& e : enableSet(id))
        ui.setEnabled(e.control, e.enabled);
}

} // namespace qs
