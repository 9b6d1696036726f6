// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The few x87 instructions the design arithmetic is defined by. Using the
// instructions themselves, not libm, fixes every result bit: glibc's logl, for
// one, switches to FYL2XP1 near 1 and would round differently.

namespace farrowick::x87 {

// ln x = ln 2 * log2 x (FLDLN2, FYL2X).
inline long double Ln(long double x) noexcept
{
    long double r;
    asm volatile("fldln2\n\tfxch %%st(1)\n\tfyl2x" : "=t"(r) : "0"(x));
    return r;
}

inline long double Sqrt(long double x) noexcept
{
    long double r;
    asm volatile("fsqrt" : "=t"(r) : "0"(x));
    return r;
}

// arctan x in radians (FPATAN of x over 1).
inline long double ArcTan(long double x) noexcept
{
    long double r;
    asm volatile("fld1\n\tfpatan" : "=t"(r) : "0"(x));
    return r;
}

// The value rounded to a 64-bit integer by FISTP in the current rounding
// mode (to nearest, ties to even): no switch of the control word, which a C++
// conversion (towards zero) would need. The value must lie below 2^63.
inline long long ToInt64(long double integral) noexcept
{
    long long r;
    asm volatile("fistpll %0" : "=m"(r) : "t"(integral) : "st");
    return r;
}

// The exception flags of the x87 status word (invalid, denormal, zero divide,
// overflow, underflow, precision), and their reset. The design arithmetic is
// all x87, so these are the only flags it can raise.
inline unsigned StatusFlags() noexcept
{
    unsigned short status;
    asm volatile("fnstsw %0" : "=m"(status));
    return status & 0x3Fu;
}

inline void ClearFlags() noexcept
{
    asm volatile("fnclex");
}

inline constexpr unsigned kInvalid = 0x01;
inline constexpr unsigned kZeroDivide = 0x04;
inline constexpr unsigned kOverflow = 0x08;

}  // namespace farrowick::x87
