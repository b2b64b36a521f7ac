// The seven enable sets, written out in full: a changed set fails here, not
// only in the handlers that apply it.

#include "session/EnableSets.h"
#include "tests/support/MemorySurface.h"

#include <gtest/gtest.h>

#include <string>

namespace qs::test {
namespace {

constexpr EnableSetId kSets[] = {EnableSetId::AllDisabledSet, EnableSetId::FileLoadedSet,
                                 EnableSetId::LoadSucceededSet, EnableSetId::PlayingSet,
                                 EnableSetId::StoppedSet,     EnableSetId::GeneratingSet,
                                 EnableSetId::GeneratedSet};

// One column per set, in the order of kSets: '+' enabled, '-' disabled, '.'
// not touched by the set.
struct Row {
    ControlId control;
    const char* name;
    const char* states;
};
constexpr Row kTable[] = {
    {ControlId::Button1, "Play", "-++-+-+"},
    {ControlId::Button2, "Stop", "---+-.."},
    {ControlId::Button3, "Generate Files", "----+-+"},
    {ControlId::Button4, "Re-load", "-++-+-+"},
    {ControlId::Button5, "Clear Offset", "--.-+-+"},
    {ControlId::Button6, "Play to break", "-++-+-+"},
    {ControlId::Button7, "P", "-++..-+"},
    {ControlId::Button8, "N", "-++..-+"},
    {ControlId::Button9, "Change Dir", "-++-+-+"},
    {ControlId::Button10, "Break", "-+...-+"},
    {ControlId::TrackBar1, "Zero Level", "-+.-+-+"},
    {ControlId::TrackBar2, "Offset", "-+.-+-+"},
    {ControlId::StringGrid1, "seconds grid", "-+...-+"},
    {ControlId::StringGrid2, "track grid", "-+...-+"},
    {ControlId::Open1, "File > Open", "...-+.."},
    {ControlId::Form1, "the main window", "......."},
};

char stateIn(EnableSetId set, ControlId control)
{
    for (const EnableEntry& e : enableSet(set))
        if (e.control == control)
            return e.enabled ? '+' : '-';
    return '.';
}

TEST(EnableSets, AreExactlyTheTable)
{
    for (const Row& row : kTable) {
        std::string actual;
        for (const EnableSetId set : kSets)
            actual += stateIn(set, row.control);
        EXPECT_EQ(actual, row.states) << row.name;
    }
}

// Applying a set touches only what it lists: every control starts in the
// state opposite to the one it would get, and untouched ones keep it.
TEST(EnableSets, ApplyingASetLeavesUnlistedControlsAlone)
{
    for (size_t column = 0; column < std::size(kSets); ++column) {
        for (const bool start : {false, true}) {
            MemorySurface ui;
            for (const Row& row : kTable)
                ui.setEnabled(row.control, start);
            applyEnableSet(ui, kSets[column]);
            for (const Row& row : kTable) {
                const char want = row.states[column];
                EXPECT_EQ(ui.isEnabled(row.control), want == '.' ? start : want == '+')
                    << row.name << " in set " << column << " from " << start;
            }
        }
    }
}

} // namespace
} // namespace qs::test
