// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace farrowick {

// The plain number texts of files, reports and figures, as opposed to the
// window's FormatFixed. None reads the C locale: a Qt application sets
// LC_NUMERIC from the environment, and a model file or a Touchstone row
// written under it must still read back.

// Fixed notation with `decimals` places (0 to 18), rounded to nearest, the
// decimal separator given; no "-0" ("-0.0004" with three decimals is
// "0.000"); "inf", "-inf" and "nan" for the values that have no digits.
std::string FixedText(long double value, int decimals, char decimalSeparator = '.');

// `digits` significant digits (1 to 18) in the shortest of fixed and
// exponent form, trailing zeros dropped, "." always: printf's "%.*g" in the
// C locale ("0.7", "1.5e-05", "109.28").
std::string SignificantText(long double value, int digits);

}  // namespace farrowick
