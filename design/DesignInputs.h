// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

#include "design/FilterDesign.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {

// 435 MHz, +-8 MHz, 19.05 mm deep box, 9.52 mm rods: each the nearest extended value.
void LoadDefaultDesign(FilterDesign& design) noexcept;

// The least each input may be: a spin button's step down stops there, and
// the calculator refuses an argument below it. (The calculator takes any rod
// above 0: the computation fits a rod to the box.)
inline constexpr long double kBandwidthFloor = 0.01L;  // MHz
inline constexpr long double kBoxDepthFloor = 1;       // mm
inline constexpr long double kRodDiameterFloor = 1;    // mm

// What a spin-button pair changes.
enum class SpinInput {
    BoxDepthCoarse,
    BoxDepthFine,
    RodDiameterCoarse,
    RodDiameterFine,
    BandwidthCoarse,
    BandwidthFine,
};

// One spin-button pair: the input it changes, by how much, the floor of a
// step down, and the words of its accessible names ("box depth up 0.01 mm").
struct SpinButtonRule {
    SpinInput input;
    Extended FilterDesign::*field;
    long double step;
    long double floor;
    std::string_view inputName;
    std::string_view stepText;
};

// SpinButton1 to SpinButton6, in that order.
inline constexpr std::array<SpinButtonRule, 6> kSpinButtons = {{
    {SpinInput::BoxDepthFine, &FilterDesign::BoxDepth, 0.01L, kBoxDepthFloor, "box depth", "0.01 mm"},
    {SpinInput::RodDiameterFine, &FilterDesign::RodDiameter, 0.01L, kRodDiameterFloor, "rod diameter", "0.01 mm"},
    {SpinInput::BoxDepthCoarse, &FilterDesign::BoxDepth, 1, kBoxDepthFloor, "box depth", "1 mm"},
    {SpinInput::RodDiameterCoarse, &FilterDesign::RodDiameter, 1, kRodDiameterFloor, "rod diameter", "1 mm"},
    {SpinInput::BandwidthFine, &FilterDesign::Bandwidth, 0.1L, kBandwidthFloor, "bandwidth", "0.1 MHz"},
    {SpinInput::BandwidthCoarse, &FilterDesign::Bandwidth, 1, kBandwidthFloor, "bandwidth", "1 MHz"},
}};

// Adds the step in extended arithmetic; no ceiling.
void StepUp(FilterDesign& design, SpinInput input) noexcept;

// Subtracts the step in extended arithmetic, then applies the input's floor:
// box depth and rod diameter not above 1 become 1, a bandwidth of 0.01 or
// less becomes 0.01.
void StepDown(FilterDesign& design, SpinInput input) noexcept;

// The frequency entry's rule: the text's value (complete or not) becomes the
// centre frequency, and a value not above 0 becomes 0.00001. A number beyond
// the extended range throws FloatingPointError before anything is stored.
void ApplyFrequencyText(FilterDesign& design, std::string_view text, char decimalSeparator);

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
