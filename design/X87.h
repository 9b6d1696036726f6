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

// Rounds to an integer in the current rounding mode: to nearest, ties to even.
inline long double RoundToInteger(long double x) noexcept
{
    long double r;
    asm volatile("frndint" : "=t"(r) : "0"(x));
    return r;
}

}  // namespace farrowick::x87
