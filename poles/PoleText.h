// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "poles/PoleDesign.h"

// The dimension texts of a design, by the window's number rules: millimetres
// to four significant digits with two decimals and " mm", the fractional
// bandwidth to four decimals. A four-pole Butterworth design reads exactly as
// the window's fields.
namespace farrowick::poles {

struct DimensionTexts {
    std::string quarterWave;
    std::string rodLength;
    std::string endClearance;
    std::vector<std::string> spacings;   // rods 1-2, 2-3, ...
    std::vector<std::string> positions;  // each rod's centre from the left inside wall
    std::string tapHeight;
    std::string boxWidth;
    std::string boxDepth;
    std::string rodDiameter;             // as fitted
    std::string fractionalBandwidth;
};

// How millimetres are written: by the window's rule, or every digit to the
// hundredth, for dimensions a correction has cut to the builder's 0.01 mm
// (the window's rule would write 168.32 as "168.30 mm").
enum class Millimetres { WindowRule, Hundredths };

// Empty texts when the design has no dimensions. With Hundredths every
// length reads to the hundredth, as the templates print it.
DimensionTexts TextsOf(const PoleDesign& design, char decimalSeparator,
                       Millimetres rule = Millimetres::WindowRule);

// "26.65 mm".
std::string MillimetreText(long double mm, char decimalSeparator, Millimetres rule = Millimetres::WindowRule);

// The unit of the lengths a table or a sheet prints, and its one reader:
// "mm" or "in", nothing for any other name.
enum class LengthUnit { Millimetres, Inches };
std::optional<LengthUnit> ParseLengthUnit(std::string_view name);

// A length in inches to three decimals, without the unit: "1.049".
std::string InchText(long double mm, char decimalSeparator);
// A length in its unit, with it: millimetres by `rule` ("26.65 mm"), inches
// to three decimals ("1.049 in").
std::string LengthWithUnit(long double mm, LengthUnit unit, char decimalSeparator,
                           Millimetres rule = Millimetres::WindowRule);

// What a builder must hear before cutting to a design's numbers, each
// without the program's name or a full stop:
// "the design is NOT VALID ("REASON"); check it before drilling";
std::string NotValidWarning(std::string_view reason);
// "the rod diameter of 30.00 mm does not fit the box 19.05 mm deep: drawn as
// 18.05 mm" where the rod asked for was fitted, nothing where it was not.
std::optional<std::string> FittedRodWarning(std::optional<long double> givenMm, long double drawnMm,
                                            long double boxDepthMm, char decimalSeparator);

// "Butterworth", "Chebyshev 0.10 dB", "Chebyshev 0.014 dB".
std::string ResponseText(const PoleInputs& inputs, char decimalSeparator);

// The band the bandwidth B is the half-width of, as the tables name it:
// "-3 dB" for a Butterworth, "0.10 dB ripple" for a Chebyshev.
std::string BandwidthBandName(const PoleInputs& inputs, char decimalSeparator);

// A ripple in dB with at least two decimals and every digit it has: "0.10",
// "0.014", "1.00" (the ripple is 0.01 to 1 dB, never in exponent form).
std::string RippleText(long double db, char decimalSeparator);

// "valid", "critical", "not valid", "refused".
std::string StandingName(Standing standing);

// "bottom", "top".
std::string WallName(Wall wall);

}  // namespace farrowick::poles
