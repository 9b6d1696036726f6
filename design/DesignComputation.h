// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "design/FilterDesign.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {

// Lowest centre frequency that is designed, MHz (exclusive).
constexpr long double kLowestFrequency = 20;

// True when the frequency is above the lowest one designed; otherwise the
// design is left exactly as it was and only the guard verdict is shown.
bool PassesFrequencyGuard(const FilterDesign& design) noexcept;

// Fits the rod into the box and writes every derived field, each operation in
// extended precision in a fixed order. Throws FloatingPointError at the first
// step that faults; fields computed before it keep their new values.
void ComputeDesign(FilterDesign& design);

// The window's rules that hold for any number of rods, each checked as above:
// the spacing in mm of two rods with coupling coefficient k, the rod's
// impedance in ohm and the tap's angle in degrees (box depth h and rod
// diameter d in mm).
Extended RodSpacing(Extended k, Extended d, Extended h);
Extended RodImpedance(Extended h, Extended d);
Extended TapAngle(Extended rodImpedance, Extended externalQ);

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
