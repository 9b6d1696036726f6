// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "asdrawn/CrossSection.h"

namespace farrowick::asdrawn {

// The tap conductor's magnetic shadow on the rods at its height.
//
// The tap wire runs from the end wall to its rod at mid-depth, across the
// rod's magnetic field, which lies through the depth there and so stands
// square to the wire. A conductor shuts the field out of its cross-section;
// to the rods that is a series inductance at the tap's height (the stored
// magnetic energy a small metal object removes, as in the perturbation of a
// cavity: D. M. Pozar, Microwave Engineering, 4th ed., 6.8). Per length of
// wire it removes mu0 alpha h^2 / 2 of energy per ampere squared, alpha the
// conductor's two-dimensional magnetic polarizability in a field square to
// its axis (potential theory: a round wire of radius a, 2 pi a^2; a flat
// strip of width w broadside to the field, pi w^2 / 4), so over the run
//     dL_ij = -mu0 alpha Int h_i(x) h_j(x) dx,
// h_i the field per ampere on rod i along the wire's line (MidDepthField of
// a unit charge on rod i, times eps0: H = E / eta0 for I = c0 Q). It raises
// an end rod against the others. No constant is fitted to it.
//
// From fromX to toX (mm, across the box at mid-depth, off the metal), the
// conductor's polarizability in mm^2; the matrix in henries over the
// section's rods.
Matrix<double> TapShadowInductance(const CrossSection& section, double fromX, double toX,
                                   double polarizabilityMm2);

}  // namespace farrowick::asdrawn
