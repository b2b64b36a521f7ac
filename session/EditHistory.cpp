/*
 * Holds at most one pending edit, which begin opens with the state before the edit and settle
 * closes against the state after it. Undo and redo each settle first, then swap the current state
 * onto the opposite list.
 */
#include "session/EditHistory.h"

#include <utility>

namespace qs {

void EditHistory::begin(std::string label, EditState before, int offsetSecond)
{
    // A joined move keeps the earlier step's before-state, so a single undo restores the state
    // from before the drag began.
    if (joins(offsetSecond))
        return;
    joinSecond_ = -1;
    pending_ = Pending{{std::move(label), std::move(before)}, offsetSecond};
}

void EditHistory::settle(const EditState& now)
{
    if (!pending_)
        return;
    Pending done = std::move(*pending_);
    pending_.reset();
    // An edit that changed nothing adds no step and leaves the redo list and the join as they
    // were.
    if (done.step.state == now)
        return;
    undo_.push_back(std::move(done.step));
    redo_.clear();
    joinSecond_ = done.offsetSecond;
}

std::optional<EditState> EditHistory::undo(EditState now)
{
    settle(now);
    // After an undo or redo, the next offset move starts a new step.
    joinSecond_ = -1;
    if (undo_.empty())
        return std::nullopt;
    EditStep step = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back({step.label, std::move(now)});
    return std::move(step.state);
}

std::optional<EditState> EditHistory::redo(EditState now)
{
    settle(now);
    joinSecond_ = -1;
    if (redo_.empty())
        return std::nullopt;
    EditStep step = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back({step.label, std::move(now)});
    return std::move(step.state);
}

void EditHistory::clear()
{
    undo_.clear();
    redo_.clear();
    pending_.reset();
    joinSecond_ = -1;
}

} // namespace qs
