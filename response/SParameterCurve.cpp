// SPDX-License-Identifier: GPL-3.0-or-later
#include "response/SParameterCurve.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace farrowick::response {

long double MagnitudeDb(Complex s) noexcept
{
    const long double magnitude = std::abs(s);
    if (!(magnitude >= 1e-20L))
        return kFloorDb;
    return 20 * std::log10(magnitude);
}

long double AngleDegrees(Complex s) noexcept
{
    long double degrees = std::arg(s) * (180 / std::numbers::pi_v<long double>);
    if (degrees <= -180)
        degrees += 360;
    return degrees;
}

void CheckCurve(const SParameterCurve& curve)
{
    if (curve.size() < 2)
        throw std::invalid_argument("a response needs at least two frequencies");
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const SParameterSample& sample = curve[i];
        if (!std::isfinite(sample.frequencyMHz) || !(sample.frequencyMHz > 0))
            throw std::invalid_argument("frequency " + std::to_string(i + 1) + " is not a positive number");
        if (i > 0 && !(sample.frequencyMHz > curve[i - 1].frequencyMHz))
            throw std::invalid_argument("frequencies must rise strictly, but sample " + std::to_string(i + 1) +
                                        " does not");
        if (!std::isfinite(sample.s11.real()) || !std::isfinite(sample.s11.imag()) ||
            !std::isfinite(sample.s21.real()) || !std::isfinite(sample.s21.imag()))
            throw std::invalid_argument("sample " + std::to_string(i + 1) + " is not a finite number");
    }
}

}  // namespace farrowick::response
