#pragma once

#include <string_view>

#include "design/FilterDesign.h"

namespace farrowick {

// 435 MHz, +-8 MHz, 19.05 mm deep box, 9.52 mm rods: each the nearest extended value.
void LoadDefaultDesign(FilterDesign& design) noexcept;

// The six spin-button pairs: which input each changes, and by how much.
enum class SpinInput {
    BoxDepthCoarse,     // SpinButton3, 1 mm
    BoxDepthFine,       // SpinButton1, 0.01 mm
    RodDiameterCoarse,  // SpinButton4, 1 mm
    RodDiameterFine,    // SpinButton2, 0.01 mm
    BandwidthCoarse,    // SpinButton6, 1 MHz
    BandwidthFine,      // SpinButton5, 0.1 MHz
};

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

}  // namespace farrowick
