// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/OpenEnd.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "asdrawn/CrossSection.h"

namespace farrowick::asdrawn {

double OpenEndCapacitance(double radiusMm, double gapMm, double rodImpedance)
{
    if (!(radiusMm > 0) || !(gapMm > 0) || !(rodImpedance > 0) || !std::isfinite(radiusMm) ||
        !std::isfinite(gapMm) || !std::isfinite(rodImpedance))
        throw std::invalid_argument("an open end needs a positive radius, gap and impedance");
    constexpr double kPi = std::numbers::pi;
    constexpr double kEta0Over2Pi = numbers::kFreeSpaceImpedance / (2 * kPi);  // ohm
    constexpr double kFirstBesselZero = 2.404825557695773;
    const double r = radiusMm;
    const double g = gapMm;
    const double logRatio = rodImpedance / kEta0Over2Pi;
    const double shell = r * std::exp(logRatio);
    const double near = (kPi * r / g + 2 * std::log1p((shell - r) / g)) * std::exp(-kFirstBesselZero * g / shell);
    const double far = 2 * kPi * (kOpenEndFarFringe + kOpenEndFarFringePerLog / logRatio);
    return kVacuumPermittivity * (r / 1000) * (near + far);
}

double NeighbourFringe(double endCapacitance, double gapMm, double depthMm)
{
    if (!(endCapacitance >= 0) || !(gapMm > 0) || !(depthMm > 0) || !std::isfinite(endCapacitance) ||
        !std::isfinite(gapMm) || !std::isfinite(depthMm))
        throw std::invalid_argument("the fringe to a neighbour needs a capacitance, a gap and a depth");
    return endCapacitance * std::exp(-std::numbers::pi * gapMm / depthMm);
}

double DynamicEndFactor(double frequencyHz, double depthMm)
{
    if (!(depthMm > 0) || !std::isfinite(depthMm) || !std::isfinite(frequencyHz))
        throw std::invalid_argument("the open ends' dynamic loading needs a depth and a frequency");
    // Even in frequency, as the end's reactance is odd.
    const double cutoffHz = kSpeedOfLight / (2 * depthMm / 1000);
    const double ratio = std::min(std::abs(frequencyHz) / cutoffHz, 0.9);
    return 1 / std::sqrt(1 - ratio * ratio);
}

}  // namespace farrowick::asdrawn
