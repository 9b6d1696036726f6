// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "numbers/Extended.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {

// x * 10^n, each of the (up to three) table factors rounded to extended:
// 10^(n mod 32), 10^(32 * ((n div 32) mod 16)), 10^(512 * (n div 512)).
// A negative n divides by the same factors of |n|. n >= 5120 gives +infinity
// and n <= -5120 gives 0, whatever x is.
Extended ScaleByPowerOfTen(Extended x, int n) noexcept;

// Fixed notation with `precision` significant digits (clamped to 2..18) and
// exactly `decimals` decimals (0..18), zero-filled; the exponent form when the
// integer part needs more digits than the precision allows. Rounds half away
// from zero on the 18-digit decimal string, not on the binary value. At most
// 38 characters; never fails.
std::string FormatFixed(Extended value, int precision, int decimals, char decimalSeparator);

inline constexpr std::size_t kFormatFixedMaxLength = 38;

// FormatFixed into a buffer of at least kFormatFixedMaxLength characters,
// without allocating; returns the length (no terminating zero).
std::size_t FormatFixedInto(char* out, Extended value, int precision, int decimals, char decimalSeparator);

struct ParsedNumber {
    Extended value = 0;
    bool complete = false;  // the whole text is a number
};

// Reads blanks, a sign, digits, the separator and digits, then an optional
// exponent. A text that is not complete yields the mantissa digits read so far
// as an integer, with no sign, scaling or exponent. Throws FloatingPointError
// (overflow) for a number beyond the extended range.
ParsedNumber ParseNumber(std::string_view text, char decimalSeparator);

// A complete number's text without the zeros that end its fraction
// ("435.000E3" gives "435.E3"); any other text as it is. The same number,
// which ParseNumber reads without overflow however long the padding (its
// integer of all the digits overflows beyond 4932 of them).
std::string WithoutFractionPadding(std::string_view text, char decimalSeparator);

// ParseNumber of WithoutFractionPadding: for texts from command lines and
// files, which must read "435.000...0" as 435. The window's entry keeps
// ParseNumber, whose accumulation is its own.
ParsedNumber ParseNumberText(std::string_view text, char decimalSeparator);

// The shortest text with "." that reads back (std::from_chars) as exactly
// this 80-bit value: "0.1", "435", "1e-05". For files and command lines that
// carry a value on, never for display.
std::string ShortestText(long double value);

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
