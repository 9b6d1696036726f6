// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numbers/Extended.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {

// The one design record: the four inputs and every quantity derived from them,
// all 80-bit extended reals (numbers/Extended.h). All zero until the default design is loaded.
struct FilterDesign {
    // Inputs.
    Extended CentreFrequency = 0;  // F, MHz
    Extended Bandwidth = 0;        // B, half-width of the -3 dB band, MHz
    Extended BoxDepth = 0;         // h, inside depth between the covers, mm
    Extended RodDiameter = 0;      // d, mm

    // Derived, written only by the computation.
    Extended FractionalBandwidth = 0;  // w = 2B / F
    Extended Bandwidth40dB = 0;        // half-width of the -40 dB band, MHz
    Extended Coupling12 = 0;           // rods 1-2 and 3-4
    Extended Coupling23 = 0;
    Extended ExternalQ = 0;
    Extended Spacing12 = 0;  // mm, centre to centre
    Extended Spacing23 = 0;  // mm
    Extended Spacing34 = 0;  // mm
    Extended EndClearance = 0;  // mm, end-rod centre to inside of end wall
    Extended BoxWidth = 0;      // mm, inside length across the rods
    Extended QuarterWave = 0;   // mm, free space
    Extended RodLength = 0;     // mm
    Extended RodImpedance = 0;  // ohm
    Extended TapAngle = 0;      // degrees from the grounded end
    Extended TapLine = 0;       // mm
    Extended TapHeight = 0;     // mm from the grounded end
};

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
