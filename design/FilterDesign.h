// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cfloat>

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "Farrowick needs long double to be the x87 80-bit extended format");

namespace farrowick {

// The one design record: the four inputs and every quantity derived from them,
// all 80-bit extended reals. All zero until the default design is loaded.
struct FilterDesign {
    // Inputs.
    long double CentreFrequency = 0;  // F, MHz
    long double Bandwidth = 0;        // B, half-width of the -3 dB band, MHz
    long double BoxDepth = 0;         // h, inside depth between the covers, mm
    long double RodDiameter = 0;      // d, mm

    // Derived, written only by the computation.
    long double FractionalBandwidth = 0;  // w = 2B / F
    long double Bandwidth40dB = 0;        // half-width of the -40 dB band, MHz
    long double Coupling12 = 0;           // rods 1-2 and 3-4
    long double Coupling23 = 0;
    long double ExternalQ = 0;
    long double Spacing12 = 0;  // mm, centre to centre
    long double Spacing23 = 0;  // mm
    long double Spacing34 = 0;  // mm
    long double EndClearance = 0;  // mm, end-rod centre to inside of end wall
    long double BoxWidth = 0;      // mm, inside length across the rods
    long double QuarterWave = 0;   // mm, free space
    long double RodLength = 0;     // mm
    long double RodImpedance = 0;  // ohm
    long double TapAngle = 0;      // degrees from the grounded end
    long double TapLine = 0;       // mm
    long double TapHeight = 0;     // mm from the grounded end
};

}  // namespace farrowick
