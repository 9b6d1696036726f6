// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/InputHistory.h"

namespace farrowick::designer {

// Keeps the input states in one list with an index to the one on show; undo and redo move the
// index, while record cuts, overwrites or appends.
void InputHistory::reset(const InputState& state)
{
    states_.assign(1, state);
    at_ = 0;
    source_ = nullptr;
}

void InputHistory::record(const InputState& state, const void* source)
{
    if (states_.empty()) {
        reset(state);
        return;
    }
    // Returning before the cut below keeps redo alive when the state undo has just brought back is
    // recorded again.
    if (state == states_[at_])
        return;
    states_.resize(at_ + 1);  // a change after an undo drops what redo had
    // Typing 4, 43, 435 in one control overwrites one state, so a single undo passes all three.
    if (source != nullptr && source == source_ && at_ > 0) {
        states_[at_] = state;
        return;
    }
    states_.push_back(state);
    // 100 steps back need 101 states; the 102nd pushes out the oldest.
    if (states_.size() > kSteps + 1)
        states_.erase(states_.begin());
    at_ = states_.size() - 1;
    source_ = source;
}

std::optional<InputState> InputHistory::undo()
{
    if (!canUndo())
        return std::nullopt;
    source_ = nullptr;
    return states_[--at_];
}

std::optional<InputState> InputHistory::redo()
{
    if (!canRedo())
        return std::nullopt;
    source_ = nullptr;
    return states_[++at_];
}

}  // namespace farrowick::designer
