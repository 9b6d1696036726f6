// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/DesignInputs.h"

#include "numbers/NumberText.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {
namespace {

const SpinButtonRule& RuleFor(SpinInput input) noexcept
{
    for (const SpinButtonRule& rule : kSpinButtons) {
        if (rule.input == input)
            return rule;
    }
    return kSpinButtons.back();  // every input has a row
}

}  // namespace

void LoadDefaultDesign(FilterDesign& design) noexcept
{
    design.CentreFrequency = 435;
    design.Bandwidth = 8;
    design.BoxDepth = 19.05L;
    design.RodDiameter = 9.52L;
}

void StepUp(FilterDesign& design, SpinInput input) noexcept
{
    const SpinButtonRule& rule = RuleFor(input);
    design.*rule.field = design.*rule.field + rule.step;
}

void StepDown(FilterDesign& design, SpinInput input) noexcept
{
    const SpinButtonRule& rule = RuleFor(input);
    Extended value = design.*rule.field - rule.step;
    if (value <= rule.floor)
        value = rule.floor;
    design.*rule.field = value;
}

void ApplyFrequencyText(FilterDesign& design, std::string_view text, char decimalSeparator)
{
    Extended frequency = ParseNumber(text, decimalSeparator).value;
    if (!(frequency > 0))
        frequency = 0.00001L;
    design.CentreFrequency = frequency;
}

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
