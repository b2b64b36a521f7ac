#include "session/Undo.h"

#include "core/document/BreakPoints.h"
#include "session/BreakControls.h"
#include "session/TrackTexts.h"

#include <optional>

namespace qs {

namespace {

void settle(Session& s)
{
    if (s.history.pending())
        s.history.settle(editState(s));
}

bool busy(const Session& s) { return s.refuseWhileBusy(); }

// Every listed second exactly as the state has it, then one redraw.
void restore(Session& s, const EditState& state)
{
    restoreMarks(s.doc, state.marks);
    // The texts were laid on the tracks of the state: no cut to follow.
    s.texts = state.texts;
    s.sleeve = state.sleeve;
    layTexts(s);
    redrawBreakPoints(s);
    s.announce(Change::Texts);
}

} // namespace

EditState editState(const Session& s)
{
    EditState state;
    state.marks = secondMarks(s.doc);
    state.texts = s.texts;
    state.sleeve = s.sleeve;
    return state;
}

void recordEdit(Session& s, std::string label)
{
    settle(s);
    s.history.begin(std::move(label), editState(s));
}

void recordOffsetMove(Session& s, int second)
{
    settle(s);
    // A drag moves the slider many times a second: the state is taken once a run.
    if (!s.history.joins(second))
        s.history.begin(edit::kMoveOffset, editState(s), second);
}

void startHistory(Session& s) { s.history.clear(); }

std::string undoText(Session& s)
{
    settle(s);
    const std::string label = s.history.undoLabel();
    return label.empty() ? "Undo" : "Undo " + label;
}

std::string redoText(Session& s)
{
    settle(s);
    const std::string label = s.history.redoLabel();
    return label.empty() ? "Redo" : "Redo " + label;
}

bool canUndo(Session& s)
{
    settle(s);
    return !busy(s) && !s.history.undoLabel().empty();
}

bool canRedo(Session& s)
{
    settle(s);
    return !busy(s) && !s.history.redoLabel().empty();
}

bool undoEdit(Session& s)
{
    if (busy(s))
        return false;
    const std::optional<EditState> before = s.history.undo(editState(s));
    if (!before)
        return false;
    restore(s, *before);
    return true;
}

bool redoEdit(Session& s)
{
    if (busy(s))
        return false;
    const std::optional<EditState> after = s.history.redo(editState(s));
    if (!after)
        return false;
    restore(s, *after);
    return true;
}

} // namespace qs
