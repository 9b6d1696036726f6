// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstring>

// The type of the design's numbers: the 80-bit extended real, round to
// nearest with ties to even, with the x87's fault flags. The build chooses
// how it is computed: by the x87 instructions themselves (x86-64's default,
// Extended is long double) or by MPFR emulating them bit for bit
// (FARROWICK_EXTENDED_MPFR, every other machine). Code above this layer names
// only Extended and the functions below, never the implementation.
//
// Each implementation lives in its own inline namespace, so the numbers and
// the design core can be built once with each into one program and compared.

#if FARROWICK_EXTENDED_MPFR
#include "numbers/Mpfr80.h"
#define FARROWICK_ARITHMETIC arithmetic_mpfr
#else
#include "numbers/X87.h"
#define FARROWICK_ARITHMETIC arithmetic_x87
#endif

namespace farrowick::inline FARROWICK_ARITHMETIC {

#if FARROWICK_EXTENDED_MPFR
namespace arithmetic = mpfr80;
using Extended = mpfr80::Real;
inline constexpr const char* kArithmeticName = "MPFR";

inline bool IsNaN(Extended x) noexcept { return x.IsNaN(); }
inline bool IsInf(Extended x) noexcept { return x.IsInf(); }
inline bool SignBit(Extended x) noexcept { return x.SignBit(); }
inline Extended Infinity() noexcept { return Extended::Infinity(); }
// Each operation has set its flags by the time it returns.
inline void Settle(Extended&) noexcept {}
#else
namespace arithmetic = x87;
using Extended = long double;
inline constexpr const char* kArithmeticName = "x87";

inline bool IsNaN(Extended x) noexcept { return __builtin_isnan(x); }
inline bool IsInf(Extended x) noexcept { return __builtin_isinf(x); }
inline bool SignBit(Extended x) noexcept { return __builtin_signbit(x); }
inline Extended Infinity() noexcept { return __builtin_huge_vall(); }
// Forces the value out to memory here, so that its operations have run (and
// raised their flags) before a fault check that follows.
inline void Settle(Extended& x) noexcept { asm volatile("" : "+m"(x)); }
#endif

// ln x (through log2 x and ln 2, as FYL2X), the square root and the arctangent.
// (Named here, not wrapped: the emulation's are also found by argument lookup.)
using arithmetic::Ln;
using arithmetic::Sqrt;
using arithmetic::ArcTan;
// Rounded to an integer, ties to even; the value must lie below 2^63.
inline long long RoundToInt64(Extended integral) noexcept { return arithmetic::ToInt64(integral); }
inline Extended Abs(Extended x) noexcept { return SignBit(x) ? -x : x; }

// The pending fault flags (kInvalid, kZeroDivide, kOverflow) and their reset.
inline unsigned ArithmeticFlags() noexcept
{
    return arithmetic::StatusFlags() & (arithmetic::kInvalid | arithmetic::kZeroDivide | arithmetic::kOverflow);
}
inline void ClearArithmeticFlags() noexcept { arithmetic::ClearFlags(); }
inline constexpr unsigned kInvalidFlag = arithmetic::kInvalid;
inline constexpr unsigned kZeroDivideFlag = arithmetic::kZeroDivide;
inline constexpr unsigned kOverflowFlag = arithmetic::kOverflow;

// The value as the x87 stores it: the significand with its integer bit, the
// biased exponent (0 for zeros and subnormals, 0x7FFF for infinities and NaNs).
struct ExtendedBits {
    std::uint64_t significand;
    int biasedExponent;
    bool negative;
};

// The value of a stored bit pattern: the significand and the sign with the
// biased exponent, as the x87 keeps them in memory.
inline Extended ExtendedFromBits(std::uint64_t significand, std::uint16_t signExponent) noexcept
{
#if FARROWICK_EXTENDED_MPFR
    return Extended::FromBits(significand, signExponent);
#else
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &significand, 8);
    std::memcpy(raw + 8, &signExponent, 2);
    long double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
#endif
}

inline ExtendedBits BitsOf(Extended value) noexcept
{
#if FARROWICK_EXTENDED_MPFR
    return {value.Significand(), value.SignExponent() & 0x7FFF, value.SignBit()};
#else
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &value, sizeof raw);
    ExtendedBits bits{};
    std::memcpy(&bits.significand, raw, 8);
    std::uint16_t top;
    std::memcpy(&top, raw + 8, 2);
    bits.biasedExponent = top & 0x7FFF;
    bits.negative = (top & 0x8000) != 0;
    return bits;
#endif
}

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
