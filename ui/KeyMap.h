#pragma once
// The window's key map: every key the window, its lists and its dialogs take,
// in one table, in the order and the words of Help > "Keyboard Shortcuts".
// The table binds as well as lists: the menu entries take their keys from it
// (entryKeys) and the seconds list its own (secondsListAct), so a key changed
// here changes both what it does and what Help says. The keys of the waveform
// overview, the cut editor, the titles list and Find Tracks' list are those
// widgets' own and only listed here.

#include <QKeySequence>
#include <QList>

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace qs::ui {

// What a key of the seconds list does; each presses its control, so it does
// nothing while that control is disabled.
enum class SecondsListAct {
    Unbound,
    Break,       // "Break"
    PlayOrStop,  // "Stop" while playing, else "Play"
    PlayToBreak, // "Play to break"
    Previous,    // "P"
    Next,        // "N"
    Back10ms,    // the selected second's offset, from its own value
    On10ms,
    Back100ms,
    On100ms,
    ClearOffset, // "Clear Offset"
};

struct KeyMapRow {
    // The keys as Help shows them, Qt's portable names separated by ", "; a
    // row without `what` heads a group.
    const char* keys;
    const char* what;
    // The menu entry (by object name) these keys trigger, or none.
    const char* entry = nullptr;
    // In the seconds list: the act of each of `keys`, in their order; Unbound
    // where the list's own navigation or another widget takes the key.
    std::array<SecondsListAct, 2> acts{};
};

// The whole table, in Help's order.
std::span<const KeyMapRow> keyMap();
// One key text of a row, as a key sequence: "Page Up" is Qt's "PgUp".
QKeySequence keySequenceOf(std::string_view keyText);
// The keys of the menu entry with that object name; none if it has none.
QList<QKeySequence> entryKeys(std::string_view entry);
// What a key pressed in the seconds list does; Unbound when the list leaves it
// to the grid (or to nobody). Modifiers must match exactly: Ctrl+B is not B.
SecondsListAct secondsListAct(QKeyCombination pressed);

// Help > "Keyboard Shortcuts" as text: one line per row, the keys and what
// they do separated by a tab (a line without a tab heads a group).
std::string shortcutsText();

} // namespace qs::ui
