#include "design/DesignInputs.h"

#include "numbers/NumberText.h"

namespace farrowick {
namespace {

struct SpinRule {
    long double FilterDesign::*field;
    long double step;
    long double floor;
};

SpinRule RuleFor(SpinInput input) noexcept
{
    switch (input) {
    case SpinInput::BoxDepthCoarse: return {&FilterDesign::BoxDepth, 1, 1};
    case SpinInput::BoxDepthFine: return {&FilterDesign::BoxDepth, 0.01L, 1};
    case SpinInput::RodDiameterCoarse: return {&FilterDesign::RodDiameter, 1, 1};
    case SpinInput::RodDiameterFine: return {&FilterDesign::RodDiameter, 0.01L, 1};
    case SpinInput::BandwidthCoarse: return {&FilterDesign::Bandwidth, 1, 0.01L};
    case SpinInput::BandwidthFine: return {&FilterDesign::Bandwidth, 0.1L, 0.01L};
    }
    return {&FilterDesign::Bandwidth, 0, 0.01L};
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
    const SpinRule rule = RuleFor(input);
    design.*rule.field = design.*rule.field + rule.step;
}

void StepDown(FilterDesign& design, SpinInput input) noexcept
{
    const SpinRule rule = RuleFor(input);
    long double value = design.*rule.field - rule.step;
    if (value <= rule.floor)
        value = rule.floor;
    design.*rule.field = value;
}

void ApplyFrequencyText(FilterDesign& design, std::string_view text, char decimalSeparator)
{
    long double frequency = ParseNumber(text, decimalSeparator).value;
    if (!(frequency > 0))
        frequency = 0.00001L;
    design.CentreFrequency = frequency;
}

}  // namespace farrowick
