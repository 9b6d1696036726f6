// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace farrowick::asdrawn {

// The two quantities the cross-section cannot give, as formulas.

// Fringing capacitance (F) of a rod's open end, radius r, a gap g short of
// the wall it faces, the rod's own impedance in the array being Z (ohm).
// The rod is taken as the inner conductor of the coaxial line of the same
// impedance, outer radius R = r exp(Z / 59.9585):
//     C = eps0 r [ (pi r / g + 2 ln(1 + (R - r) / g)) exp(-j01 g / R)
//                  + 2 pi (a + b / ln(R / r)) ],
// the end face and its edge (parallel plate and Kirchhoff's edge term) seen
// through the lowest evanescent mode of the shell beyond the end (j01 =
// 2.405), and the fringe that remains when the wall is far. a and b are
// fitted to a body-of-revolution finite-difference solve of that coaxial
// end (scripts/asdrawn-end-capacitance.py, 0.25 <= g/r <= 4, 1.5 <= R/r <=
// 5; within 3.5 % for 1.5 <= R/r <= 3.5 and g/r >= 0.5, 7.3 % at worst).
double OpenEndCapacitance(double radiusMm, double gapMm, double rodImpedance);

inline constexpr double kOpenEndFarFringe = 0.7970;       // a
inline constexpr double kOpenEndFarFringePerLog = 0.1207;  // b

// The part of an open end's fringe (endCapacitance, F) that ends on a rod
// beside it, which passes the end on its way to the wall the end faces,
// rather than on that wall: between the covers a field spreading sideways
// falls as the lowest evanescent mode, exp(-pi x / b), so over the gap
// between the two rods' surfaces
//     C = C_end exp(-pi gap / depth).
// No constant is fitted to it: fitted alone, the coupling matrices of six
// field-solver runs want 0.66 to 1.43 times it, and as it is their
// couplings come within 2.3 % on all eight runs (docs/performance.md, "The
// open ends' fringe to their neighbours").
double NeighbourFringe(double endCapacitance, double gapMm, double depthMm);

// How much more an open end's fringe holds at frequency f than its static
// value: it spreads from the end between the covers as their lowest
// evanescent mode (the neighbours' exp(-pi x / b) above), which decays as
// sqrt((pi / b)^2 - k^2) rather than pi / b, so the field reaches further
// and its capacitance grows as
//     1 / sqrt(1 - (f / fc)^2),  fc = c0 / (2 b),
// 2.4 % at 1296 MHz in a 25 mm box, 0.15 % at 435 MHz in 19.05 mm. Near fc
// the mode propagates and the end radiates into the box, which this does
// not hold: beyond 0.9 fc it is held at its value there.
double DynamicEndFactor(double frequencyHz, double depthMm);

// The tap conductor: a round wire of this diameter (the field-solver model's
// 1.3 mm) from the connector's pin at the end wall to the rod's surface,
// taken as a line between the covers over that length; the connector's
// launch adds nothing.
inline constexpr double kTapWireDiameterMm = 1.3;

// The field-solver model's port: a lumped 50 ohm across this gap between the
// end wall and its tap strip, mm.
inline constexpr double kSolverPortGapMm = 1.0;

}  // namespace farrowick::asdrawn
