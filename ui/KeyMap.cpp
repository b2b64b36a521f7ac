/*
 * Holds the key table and answers three questions from it: which key sequences a menu entry gets,
 * what act a key pressed in the seconds list triggers, and Help's text. Every answer walks the
 * table in order. The bindings split each row's keys on ", " and turn each key text into a
 * sequence with keySequenceOf. Help and the bindings therefore read the same strings.
 */
#include "ui/KeyMap.h"

namespace qs::ui {

namespace {

using enum SecondsListAct;

// The order here is Help's order. For a key that two rows bind in the seconds list, the earlier
// row wins. Rows whose `what` is empty head a group.
constexpr KeyMapRow kKeyMap[] = {
    {"Ctrl+O", "File > Open...", "Open1"},
    {"Ctrl+R", "Re-load", "ReloadEntry"},
    {"Ctrl+D", "Change Dir...", "ChangeDirEntry"},
    {"Ctrl+G", "Generate Files", "GenerateEntry"},
    {"Ctrl+I", "File > Import Break Points: a cue sheet, a label file or a list of times", "ImportBreaksEntry"},
    {"Ctrl+E", "File > Export Cue Sheet: the break points and titles as a cue sheet or a label file",
     "ExportCueEntry"},
    {"Ctrl+Z", "Edit > Undo: the last change to the break points, offsets or titles", "UndoEntry"},
    {"Ctrl+Shift+Z, Ctrl+Y", "Edit > Redo", "RedoEntry"},
    {"Ctrl+F", "Tracks > Find Tracks...", "FindTracksEntry"},
    {"Ctrl+T", "Tracks > Titles: the tracks' titles and performers, the album's texts", "TitlesEntry"},
    {"Ctrl+Q", "Exit", "Exit1"},
    {"F1", "About Quillstone", "AboutQuillstone1"},
    {"F2", "View > Waveform: the recording's overview and the cut editor", "WaveformEntry"},
    {"Esc", "Tracks > Stop Writing: while track files are written; the whole ones stay", "StopWritingEntry"},
    {"Esc", "File > Stop Loading: while a recording loads; the one before it stays", "StopLoadingEntry"},
    {"In the seconds list:", ""},
    {"Up, Down, Page Up, Page Down, Home, End", "select a second"},
    {"B", "Break: set or remove the break point on the selected second", nullptr, {Break}},
    {"Space", "Play from the selected second, or Stop while playing", nullptr, {PlayOrStop}},
    {"Shift+Space", "Play to break", nullptr, {PlayToBreak}},
    {"[, ]", "P and N: the previous and the next break point", nullptr, {Previous, Next}},
    {"Left, Right", "move the selected second's offset by 10 ms", nullptr, {Back10ms, On10ms}},
    {"Shift+Left, Shift+Right", "move it by 100 ms", nullptr, {Back100ms, On100ms}},
    {"0", "Clear Offset", nullptr, {ClearOffset}},
    {"In the waveform overview:", ""},
    {"Home, End", "go to the start or the end of the recording"},
    {"+, =", "zoom in"},
    {"-", "zoom out"},
    {"Left, Right", "scroll back or on"},
    {"In the cut editor:", ""},
    {"Left, Right", "move the cut by 10 ms; a break point goes on into the next second past 500 ms"},
    {"Shift+Left, Shift+Right", "move it by 100 ms"},
    {"P", "play around the cut"},
    {"+, =", "zoom in on the cut"},
    {"-", "zoom out"},
    {"Home", "zoom out all the way"},
    {"In the titles list:", ""},
    {"Ctrl+V", "paste a track list from the current row on"},
    {"Enter", "OK, once the cell being typed in is done"},
    {"Esc", "Cancel"},
    {"In Find Tracks' list of cuts:", ""},
    {"Enter", "select the cut's second"},
    {"Anywhere:", ""},
    {"Tab, Shift+Tab", "move between the controls"},
    {"Enter, Space", "press the focused button"},
};

// Calls f with each key text of a row, in order.
template <typename F>
void forEachKey(std::string_view keys, F&& f)
{
    // The last piece runs to the end because find returns npos and substr clamps the length. "[,
    // ]" gives "[" then "]", and "Ctrl+Shift+Z, Ctrl+Y" gives two keys.
    constexpr std::string_view kSeparator = ", ";
    for (size_t at = 0;;) {
        const size_t end = keys.find(kSeparator, at);
        f(keys.substr(at, end - at));
        if (end == std::string_view::npos)
            return;
        at = end + kSeparator.size();
    }
}

} // namespace

std::span<const KeyMapRow> keyMap() { return kKeyMap; }

QKeySequence keySequenceOf(std::string_view keyText)
{
    QString text = QString::fromUtf8(keyText.data(), static_cast<qsizetype>(keyText.size()));
    // The spelled-out names are rewritten before parsing; other key texts such as "Shift+Left"
    // pass through unchanged.
    text.replace(QLatin1String("Page Up"), QLatin1String("PgUp"));
    text.replace(QLatin1String("Page Down"), QLatin1String("PgDown"));
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

QList<QKeySequence> entryKeys(std::string_view entry)
{
    QList<QKeySequence> keys;
    // row.entry and entry are compared by content through string_view. Every matching row adds all
    // of its keys, so RedoEntry gets both Ctrl+Shift+Z and Ctrl+Y.
    for (const KeyMapRow& row : kKeyMap)
        if (row.entry != nullptr && row.entry == entry)
            forEachKey(row.keys, [&keys](std::string_view k) { keys.append(keySequenceOf(k)); });
    return keys;
}

SecondsListAct secondsListAct(QKeyCombination pressed)
{
    for (const KeyMapRow& row : kKeyMap) {
        // acts defaults to all Unbound, the first enumerator, so menu rows, group rows and the
        // overview's and cut editor's rows are all skipped. That is why the overview's "Left,
        // Right" never shadows the seconds list's.
        if (row.acts[0] == Unbound)
            continue;
        SecondsListAct found = Unbound;
        size_t i = 0;
        forEachKey(row.keys, [&](std::string_view k) {
            const QKeySequence keys = keySequenceOf(k);
            // The i-th key text maps to acts[i]. A text that parses to more than one chord, or a
            // key past the second, never matches. For "Left, Right" with {Back10ms, On10ms}, Right
            // gives On10ms. Modifiers take part in the equality, so Shift+Right matches only the
            // 100 ms row.
            if (i < row.acts.size() && keys.count() == 1 && keys[0] == pressed && found == Unbound)
                found = row.acts[i];
            ++i;
        });
        if (found != Unbound)
            return found;
    }
    return Unbound;
}

std::string shortcutsText()
{
    std::string text;
    for (const KeyMapRow& row : kKeyMap) {
        text += row.keys;
        // Group headings have an empty `what`, so their line has no tab.
        if (*row.what != '\0') {
            text += "\t";
            text += row.what;
        }
        text += '\n';
    }
    return text;
}

} // namespace qs::ui
