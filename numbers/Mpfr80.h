// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <type_traits>

// The 80-bit extended format in software, for machines without the x87: the
// value is held as the x87 holds it in memory (64-bit significand with its
// integer bit, sign and 15-bit biased exponent), and every operation is one
// MPFR operation at 64 bits, the x87's exponent range and subnormals, rounded
// to nearest with ties to even. The x87's invalid, zero-divide and overflow
// flags are MPFR's NaN, divide-by-zero and overflow flags.

namespace farrowick::mpfr80 {

template <typename T>
concept Arithmetic = std::is_arithmetic_v<T>;

class Real {
public:
    Real() = default;
    // Exact for every integer and for float and double; a long double is
    // exact on x86-64 and rounded once where it is wider.
    template <Arithmetic T>
    Real(T value) noexcept  // NOLINT: implicit, as the built-in types convert
    {
        if constexpr (std::is_integral_v<T>) {
            if constexpr (std::is_signed_v<T>)
                *this = FromInteger(value < 0, value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                                         : static_cast<std::uint64_t>(value));
            else
                *this = FromInteger(false, static_cast<std::uint64_t>(value));
        } else {
            *this = FromLongDouble(static_cast<long double>(value));
        }
    }

    static Real FromBits(std::uint64_t significand, std::uint16_t signExponent) noexcept
    {
        Real r;
        r.significand_ = significand;
        r.signExponent_ = signExponent;
        return r;
    }
    static Real Infinity() noexcept { return FromBits(0x8000000000000000u, 0x7FFF); }

    std::uint64_t Significand() const noexcept { return significand_; }
    std::uint16_t SignExponent() const noexcept { return signExponent_; }
    bool IsNaN() const noexcept { return (signExponent_ & 0x7FFF) == 0x7FFF && (significand_ << 1) != 0; }
    bool IsInf() const noexcept { return (signExponent_ & 0x7FFF) == 0x7FFF && (significand_ << 1) == 0; }
    bool SignBit() const noexcept { return (signExponent_ & 0x8000) != 0; }

    // Exact: long double holds every extended value on every machine we build for.
    operator long double() const noexcept;

    Real operator-() const noexcept { return FromBits(significand_, signExponent_ ^ 0x8000); }

    friend Real operator+(Real a, Real b) noexcept;
    friend Real operator-(Real a, Real b) noexcept;
    friend Real operator*(Real a, Real b) noexcept;
    friend Real operator/(Real a, Real b) noexcept;
    // Mixed with a built-in number, the number converts: never the other way.
    template <Arithmetic T> friend Real operator+(Real a, T b) noexcept { return a + Real(b); }
    template <Arithmetic T> friend Real operator+(T a, Real b) noexcept { return Real(a) + b; }
    template <Arithmetic T> friend Real operator-(Real a, T b) noexcept { return a - Real(b); }
    template <Arithmetic T> friend Real operator-(T a, Real b) noexcept { return Real(a) - b; }
    template <Arithmetic T> friend Real operator*(Real a, T b) noexcept { return a * Real(b); }
    template <Arithmetic T> friend Real operator*(T a, Real b) noexcept { return Real(a) * b; }
    template <Arithmetic T> friend Real operator/(Real a, T b) noexcept { return a / Real(b); }
    template <Arithmetic T> friend Real operator/(T a, Real b) noexcept { return Real(a) / b; }
    Real& operator+=(Real b) noexcept { return *this = *this + b; }
    Real& operator-=(Real b) noexcept { return *this = *this - b; }
    Real& operator*=(Real b) noexcept { return *this = *this * b; }
    Real& operator/=(Real b) noexcept { return *this = *this / b; }

    // Quiet comparisons: any NaN is unordered.
    friend bool operator==(Real a, Real b) noexcept { return Compare(a, b) == 0; }
    friend bool operator<(Real a, Real b) noexcept { return Compare(a, b) == -1; }
    friend bool operator>(Real a, Real b) noexcept { return Compare(b, a) == -1; }
    friend bool operator<=(Real a, Real b) noexcept { return Compare(a, b) == -1 || Compare(a, b) == 0; }
    friend bool operator>=(Real a, Real b) noexcept { return b <= a; }
    template <Arithmetic T> friend bool operator==(Real a, T b) noexcept { return a == Real(b); }
    template <Arithmetic T> friend bool operator<(Real a, T b) noexcept { return a < Real(b); }
    template <Arithmetic T> friend bool operator<(T a, Real b) noexcept { return Real(a) < b; }
    template <Arithmetic T> friend bool operator>(Real a, T b) noexcept { return a > Real(b); }
    template <Arithmetic T> friend bool operator>(T a, Real b) noexcept { return Real(a) > b; }
    template <Arithmetic T> friend bool operator<=(Real a, T b) noexcept { return a <= Real(b); }
    template <Arithmetic T> friend bool operator<=(T a, Real b) noexcept { return Real(a) <= b; }
    template <Arithmetic T> friend bool operator>=(Real a, T b) noexcept { return a >= Real(b); }
    template <Arithmetic T> friend bool operator>=(T a, Real b) noexcept { return Real(a) >= b; }

private:
    static Real FromInteger(bool negative, std::uint64_t magnitude) noexcept;
    static Real FromLongDouble(long double value) noexcept;
    // -1, 0 or 1 for less, equal or greater; 2 when unordered.
    static int Compare(Real a, Real b) noexcept;

    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;
};

// ln x as FLDLN2, FYL2X define it: log2 x times ln 2 rounded to 64 bits,
// the product correctly rounded (log 0 divides by zero, log of x < 0 is invalid).
Real Ln(Real x) noexcept;
Real Sqrt(Real x) noexcept;  // correctly rounded, as FSQRT
Real ArcTan(Real x) noexcept;  // correctly rounded arctangent
// Rounded to an integer, ties to even, as FISTP does; the value must lie below 2^63.
long long ToInt64(Real integral) noexcept;

// The fault flags the design looks at, set by the operations since the last clear.
inline constexpr unsigned kInvalid = 0x01;
inline constexpr unsigned kZeroDivide = 0x04;
inline constexpr unsigned kOverflow = 0x08;
unsigned StatusFlags() noexcept;
void ClearFlags() noexcept;

}  // namespace farrowick::mpfr80
