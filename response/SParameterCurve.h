// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <vector>

namespace farrowick::response {

using Complex = std::complex<long double>;

// One frequency of a two-port that is reciprocal and symmetric, as the
// filter is: S12 = S21 and S22 = S11.
struct SParameterSample {
    long double frequencyMHz = 0;
    Complex s11;
    Complex s21;
};

// Samples in strictly ascending frequency, from the model or from a field
// solver; every figure, writer and chart takes this.
using SParameterCurve = std::vector<SParameterSample>;

// A perfect match or a perfect stop would be -infinity dB; files and charts
// need a number, so magnitudes below 1e-20 read as -400 dB.
inline constexpr long double kFloorDb = -400;

// 20 log10 |s|, never below kFloorDb.
long double MagnitudeDb(Complex s) noexcept;

// The angle in degrees, in (-180, 180].
long double AngleDegrees(Complex s) noexcept;

// Throws std::invalid_argument unless the curve has two samples or more, in
// strictly ascending positive finite frequency, with finite values.
void CheckCurve(const SParameterCurve& curve);

}  // namespace farrowick::response
