// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "asdrawn/DenseSolve.h"
#include "numbers/PhysicalConstants.h"

namespace farrowick::asdrawn {

using numbers::kSpeedOfLight;
using numbers::kVacuumPermeability;
using numbers::kVacuumPermittivity;

// One round rod across the box's cross-section, centred between the covers.
struct SectionRod {
    double x = 0;       // centre, from the inside face of the left end wall, mm
    double radius = 0;  // mm
};

// The box's cross-section at one height along the rods: the covers at depth 0
// and `depth`, the end walls at 0 and `width`, every metal grounded and the
// rods between them in air. All rods sit at mid-depth, as the filter has them.
struct CrossSection {
    double width = 0;  // mm
    double depth = 0;  // mm
    std::vector<SectionRod> rods;
};

// How finely the charge on each rod is described: line charges on a circle
// of `chargeRadius` x the rod's radius, as many as the rod has match points
// on its surface (0: 24, or 32, 64 and 96 where a gap to a neighbour, wall
// or cover is under 0.15, 0.05 or 0.02 radius, which keeps 1e-4 down to
// gaps of 0.02 radius). Pairs
// mirrored about mid-depth share one unknown.
struct MomentOptions {
    int pointsPerRod = 0;
    double chargeRadius = 0.5;
};

// The per-unit-length capacitance matrix of the rods, F/m: C(i, j) is the
// charge on rod i per volt on rod j, the others grounded. Symmetric, C(i, i)
// > 0, C(i, j) < 0 off the diagonal.
//
// Method of moments, point matching: the exact potential of a line charge
// between two grounded plates spaced b,
//     G = (1 / 4 pi eps0) ln[(cosh(pi dx / b) - cos(pi (y + y') / b)) /
//                            (cosh(pi dx / b) - cos(pi (y - y') / b))],
// with the end walls by images (x' -> 2mW + x' same sign, 2mW - x' opposite),
// kept while they reach 1e-14 of a near charge. The error falls
// exponentially with the points per rod (R. F. Harrington, Field
// Computation by Moment Methods, 1968, ch. 2; the plate Green's function by
// conformal map, e.g. W. R. Smythe, Static and Dynamic Electricity, 4.21).
// Throws std::invalid_argument for rods that overlap, touch a wall or do not
// fit between the covers.
Matrix<double> CapacitanceMatrix(const CrossSection& section, const MomentOptions& options = {});

// The field across the section at mid-depth, E_x (V/m) at each x off the
// metal, with the rods carrying `charges` (C/m, one per rod) and every wall
// grounded: from the same line charges as the capacitance matrix. By
// duality it is also the magnetic field of currents I = c0 Q along the
// rods, H = E / eta0, which lies through the depth there.
std::vector<double> MidDepthField(const CrossSection& section, std::span<const double> charges,
                                  std::span<const double> xs, const MomentOptions& options = {});
// The same for 1 C/m on each rod in turn, the others uncharged: one field
// per rod, from one solve.
std::vector<std::vector<double>> MidDepthFieldsPerRod(const CrossSection& section, std::span<const double> xs,
                                                     const MomentOptions& options = {});

// The capacitance matrix as it is, and with every metal surface receded by
// `recession` mm (rods thinner, covers and walls further out), for Wheeler's
// incremental-inductance rule.
Matrix<double> RecededCapacitanceMatrix(const CrossSection& section, double recession,
                                        const MomentOptions& options = {});

// How a caller has each cross-section of a model solved, where not by
// CapacitanceMatrix: from solves it already has of sections near it.
using SectionSolver = std::function<Matrix<double>(const CrossSection&)>;

// Z = 1 / (c0 C), the impedance of a lone rod of capacitance C per metre, ohm.
double ImpedanceOf(double capacitancePerMetre);

}  // namespace farrowick::asdrawn
