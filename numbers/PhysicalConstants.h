// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <concepts>
#include <numbers>

// The physical constants every model uses, SI units, CODATA 2018 (c0 exact by
// the metre's definition; mu0 measured since the 2019 SI, 4 pi 1e-7 to 5e-10).
// Every model takes them from here, so that the ideal model's loss, the
// filter as drawn and the field solver's sheets agree to the last digit.
namespace farrowick::numbers {

inline constexpr double kSpeedOfLight = 299792458.0;              // c0, m/s
inline constexpr double kVacuumPermeability = 1.25663706212e-6;   // mu0, H/m
inline constexpr double kVacuumPermittivity = 8.8541878128e-12;   // eps0, F/m
inline constexpr double kFreeSpaceImpedance = kVacuumPermeability * kSpeedOfLight;  // eta0, ohm

// The skin depth in m of a conductor of `conductivity` S/m at `frequencyHz`:
// 1 / sqrt(pi f mu0 sigma), in the caller's precision.
template <std::floating_point Real>
Real SkinDepth(Real frequencyHz, Real conductivity)
{
    return 1 / std::sqrt(std::numbers::pi_v<Real> * frequencyHz * Real(kVacuumPermeability) * conductivity);
}

// The surface resistance in ohm of the same conductor: sqrt(pi f mu0 / sigma)
// = 1 / (sigma delta).
template <std::floating_point Real>
Real SurfaceResistance(Real frequencyHz, Real conductivity)
{
    return std::sqrt(std::numbers::pi_v<Real> * frequencyHz * Real(kVacuumPermeability) / conductivity);
}

}  // namespace farrowick::numbers
