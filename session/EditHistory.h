#pragma once
// The undo and redo lists of one recording. A step is the break points,
// offsets and texts as they were before an edit (on the undo list) or after
// it (on the redo list), with the edit's name. Bookkeeping only: the states
// are taken from the session and put back by session/Undo.h.

#include "core/document/BreakPoints.h"
#include "core/text/AlbumTexts.h"

#include <optional>
#include <string>
#include <vector>

namespace qs {

// The record's own track list, as a sleeve or a shop prints it: a title and
// a length (seconds) a track, the first track first. Either may be empty:
// lengths typed by hand come without titles.
struct SleeveList {
    std::vector<std::string> titles;
    std::vector<double> lengths;
    bool operator==(const SleeveList&) const = default;
};

// Everything an edit can change, whole: every marked second, in order, the
// texts and the sleeve's list.
struct EditState {
    std::vector<SecondMark> marks;
    AlbumTexts texts;
    SleeveList sleeve;
    bool operator==(const EditState&) const = default;
};

struct EditStep {
    std::string label;
    EditState state;
};

class EditHistory {
public:
    // An edit named label is about to change the state before. An offset
    // move (offsetSecond >= 0) that follows a step moving the same second's
    // offset, with nothing between them, joins that step instead: one drag
    // of the slider or one run of a held key is undone at once.
    void begin(std::string label, EditState before, int offsetSecond = -1);
    // An offset move of offsetSecond now would join the last step.
    bool joins(int offsetSecond) const { return offsetSecond >= 0 && offsetSecond == joinSecond_ && !undo_.empty(); }
    bool pending() const { return pending_.has_value(); }
    // The edit begun has ended in now: it becomes a step when it changed
    // anything, and the redo list goes.
    void settle(const EditState& now);

    // The step to put back, now going to the other list; nothing when there is none.
    std::optional<EditState> undo(EditState now);
    std::optional<EditState> redo(EditState now);
    // The name of the step undo or redo would take back; empty when none.
    std::string undoLabel() const { return undo_.empty() ? std::string() : undo_.back().label; }
    std::string redoLabel() const { return redo_.empty() ? std::string() : redo_.back().label; }
    void clear();

private:
    struct Pending {
        EditStep step;
        int offsetSecond;
    };
    std::vector<EditStep> undo_;
    std::vector<EditStep> redo_;
    std::optional<Pending> pending_;
    // The second whose offset the last step moved; -1 when the last step was another edit.
    int joinSecond_ = -1;
};

} // namespace qs
