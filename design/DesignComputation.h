// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "design/FilterDesign.h"
#include "numbers/CheckedSteps.h"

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

// The rest of the window's rules, in the window's order of operations, each
// a checked step: the rod fitted into the box (1 mm thinner than the box is
// deep where it does not fit, 1 mm for none), the end clearance, the box's
// inside length (the end terms and the spacings left to right), the
// free-space wavelength in m for F in MHz, the rod length (95 % of the
// quarter wave), the quarter wave, the tap line and the tap height, in mm.
Extended FitRod(Extended d, Extended h);
Extended EndClearance(Extended h);
template <class Spacings>
Extended BoxWidth(Extended h, const Spacings& spacings)
{
    Extended width = 0.7L * h;
    for (const Extended s : spacings)
        width = width + s;
    return Checked(width + 0.7L * h);
}
Extended Wavelength(Extended F);
Extended RodLength(Extended lambda);
Extended QuarterWave(Extended lambda);
Extended TapLine(Extended lambda);
Extended TapHeight(Extended tapLine, Extended tapAngle);

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
