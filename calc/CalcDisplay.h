// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>

#include "design/DesignVerdict.h"
#include "design/FilterDesign.h"
#include "design/ResultText.h"

namespace farrowick::calc {

// The four inputs as the user would enter them. The frequency stays text so
// that it goes through the entry's own rule; the others are stored as given.
struct CalcInputs {
    std::string frequencyText = "435";
    long double bandwidth = 8;
    long double boxDepth = 19.05L;
    long double rodDiameter = 9.52L;
};

// What the window shows once the inputs are in. A field that was never
// written is empty; after a fault every field and the verdict are empty.
struct CalcOutcome {
    std::array<std::optional<std::string>, kPublishOrder.size()> texts{};
    std::optional<Verdict> verdict;
    std::optional<VerdictColour> noteColour;  // the note's last colour, if ever set
    std::optional<std::string> error;         // the report's text, full stop included
    // The record as the window holds it after the run; empty when the
    // frequency guard stopped the run or a fault ended it.
    std::optional<FilterDesign> design;
    // The rod diameter asked for; the record holds it fitted into the box.
    std::optional<long double> rodDiameterGiven;

    const std::optional<std::string>& Text(ResultField field) const
    {
        return texts[static_cast<std::size_t>(field)];
    }
};

// Stores the inputs and runs one recalculation against an emulated window,
// whose frequency entry starts as zero with three decimals and recalculates
// (nested) whenever the write-back changes its text.
CalcOutcome Calculate(const CalcInputs& inputs, char decimalSeparator);

// The outcome of an error that reaches the top-level report.
CalcOutcome FaultOutcome(const std::exception& error);

}  // namespace farrowick::calc
