#pragma once
// Edit > "Undo" and "Redo" over the break points, offsets and texts of the
// recording opened. Every handler that edits them calls recordEdit (or
// recordOffsetMove) before it changes anything; whether it changed anything
// is seen afterwards, so an edit refused or cancelled leaves no step. Undo
// and redo put a whole state back through the same redraw an import uses,
// so the grids, the labels and the views follow. The save question compares
// with what was last saved, not with the history: undone back to it, there
// is nothing to ask.

#include "session/Session.h"

#include <string>

namespace qs {

// The names of the steps, as the menu shows them after "Undo " and "Redo ".
namespace edit {
inline constexpr const char* kSetBreak = "Set Break";
inline constexpr const char* kRemoveBreak = "Remove Break";
inline constexpr const char* kMoveOffset = "Move Offset";
inline constexpr const char* kClearOffset = "Clear Offset";
inline constexpr const char* kMoveBreak = "Move Break";
inline constexpr const char* kApplyFound = "Apply Found Tracks";
inline constexpr const char* kImport = "Import Break Points";
inline constexpr const char* kEditTitles = "Edit Titles";
inline constexpr const char* kPasteTrackList = "Paste Track List";
inline constexpr const char* kSleeveLengths = "Sleeve Lengths";
} // namespace edit

EditState editState(const Session& s);

// Before an edit named label (edit::k...): the state it may change.
void recordEdit(Session& s, std::string label);
// Before the offset of second moves: a "Move Offset" step, joined with the
// one before when that moved the same second's offset and nothing came between.
void recordOffsetMove(Session& s, int second);
// A new recording (Open, Re-load): no step to undo or redo.
void startHistory(Session& s);

// The menu's texts: "Undo Set Break", or "Undo" when there is nothing to undo.
std::string undoText(Session& s);
std::string redoText(Session& s);
bool canUndo(Session& s);
bool canRedo(Session& s);
// Puts back the state before the last step (after the last undone one).
// Nothing while a load runs or tracks are written. True when a step was taken.
bool undoEdit(Session& s);
bool redoEdit(Session& s);

} // namespace qs
