// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "poles/PoleDesign.h"

namespace farrowick::designer {

// The inputs a step of undo brings back: the design's and the chart's metal.
struct InputState {
    poles::PoleInputs inputs;
    QString metal;

    friend bool operator==(const InputState&, const InputState&) = default;
};

// Undo and redo of the designer's input changes. The changes one control
// makes in a row are one step (the keys of "435" typed into the centre
// frequency undo at once); another control, or closeStep, begins the next.
class InputHistory {
public:
    // The oldest steps go past this many.
    static constexpr std::size_t kSteps = 100;

    // Forgets every step: `state` is where undo stops.
    void reset(const InputState& state);
    // The inputs now, changed by `source` (the control's identity).
    void record(const InputState& state, const void* source);
    // The next change begins a step of its own, even from the same control.
    void closeStep() { source_ = nullptr; }

    bool canUndo() const { return at_ > 0; }
    bool canRedo() const { return at_ + 1 < states_.size(); }
    // The state to show, or nothing where there is no step that way.
    std::optional<InputState> undo();
    std::optional<InputState> redo();

private:
    std::vector<InputState> states_;
    std::size_t at_ = 0;
    const void* source_ = nullptr;  // of the open step
};

}  // namespace farrowick::designer
