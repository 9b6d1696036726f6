// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/FilterGeometry.h"

namespace farrowick::asdrawn {

class AsDrawnModel;
struct BareRods;

// What a tuning screw adds to its rod's open end (F): a round post of
// diameter screwDiameterMm (the thread's electrical diameter) coaxial with
// the rod, standing depthMm out of the wall the end faces, the rod of
// radius radiusMm ending gapMm short of that wall, its impedance in the
// array rodImpedance (ohm). 0 at depth 0: a flush screw is the wall.
//
// From the body-of-revolution solve of the open end with a post in its wall
// (scripts/asdrawn-screw-capacitance.py, the open end's solve with the post
// added): the rod inside the coaxial shell of its impedance, R = r
// exp(Z / 59.96), the post's face s = g - d from the end. The added
// capacitance is a physical estimate times a tabulated ratio,
//     dC = rho(R/r, g/r, a/r, s/g) eps0 [F(s) - F(g)],
//     F(x) = m (pi m / x + 2 ln(1 + (R - m) / x)) exp(-j01 x / R), m = min(a, r),
// the post's face and edge as an end of its own radius seen through the
// shell's lowest evanescent mode, moved from g to s. rho, the solve over the
// estimate (0.2 to 2), is interpolated in ln R/r (2, 2.5, 3.5), ln g/r
// (0.5 to 4), ln a/r (0.25 to 1.25) and s/g (1/16 to 3/4), held
// at the table's edges beyond them but for s/g below 1/16, where it goes on
// along the last step in ln s/g down to 1/64; no constant is fitted. Off the
// table's points it meets the solve within 6.5 % of dC (docs/performance.md,
// "Tuning screws").
// Throws std::invalid_argument for a depth that reaches the rod or a
// value that is not positive (depth 0 or more).
double ScrewCapacitance(double radiusMm, double gapMm, double rodImpedance, double screwDiameterMm, double depthMm);

// The lowest resonance (MHz) of a line of impedance Z shorted at one end and
// loaded at the other by C to ground: cot(omega l / c0) = omega C Z.
double LoadedLineResonanceMHz(double lengthMm, double impedance, double capacitance);

// How far one rod's screw moves its resonator, each rod taken as its own
// line in the array (its impedance and its open end's capacitance with the
// screw), by LoadedLineResonanceMHz: its couplings and the taps move every
// resonator alike and leave the shifts.
struct ScrewTuning {
    int rod = 0;
    double depthMm = 0;            // as set (0 without a screw)
    double deepestMm = 0;          // the deepest the minimum gap allows
    double capacitancePf = 0;      // the screw's own, at its depth
    double frequencyMHz = 0;       // the rod's resonance at its depth
    double flushMHz = 0;           // with the screw flush: the top of its range
    double deepestMHz = 0;         // at the deepest: the bottom
    double mhzPerMm = 0;           // d f / d depth at its depth (negative: in lowers)
    double mhzPerTurn = 0;         // the same times the pitch
};

// The tuning of every rod of the model's layout with the screws it carries
// (the default thread, flush, where it carries none), the deepest being
// minimumGapMm short of the rod.
std::vector<ScrewTuning> TuningOf(const AsDrawnModel& model, const geometry::FilterGeometry& geometry,
                                  double minimumGapMm = static_cast<double>(geometry::kDefaultMinimumScrewGapMm));

// The depth of each rod's screw (the layout's thread, or the default's)
// that lowers its resonator by shiftMHz from the screw flush; the deepest
// the minimum gap allows where even that falls short, 0 for no shift. From
// the layout's bare rods (BareRodsOf) alone, as cheap as a closed form once
// the cross-section is known: for a search in which each screw follows its
// rod.
std::vector<double> DepthsForShift(const geometry::FilterGeometry& geometry, const BareRods& bare, double shiftMHz,
                                   double minimumGapMm = static_cast<double>(geometry::kDefaultMinimumScrewGapMm));

}  // namespace farrowick::asdrawn
