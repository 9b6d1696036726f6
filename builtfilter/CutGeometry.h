// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <vector>

#include "geometry/FilterGeometry.h"

// The filter as the builder cuts it: each dimension on the drawing moved by
// its own error, and the whole grown by the metals' expansion. Only what the
// as-drawn model reads is moved (the box's inside, the rods, the taps); the
// wall parts and their holes stay as drawn.
namespace farrowick::builtfilter {

// The tolerance classes of the command line.
enum class DimensionKind {
    Length,   // a rod's length from its grounded wall
    Spacing,  // a spacing centre to centre, or an end clearance
    Tap,      // a tap's height from the grounded wall
    Other,    // the box's depth, the rod stock's diameter, a tuning screw's depth
};

struct CutDimension {
    std::string name;  // "rod 1 length", "spacing 1-2", "left end clearance", ...
    DimensionKind kind = DimensionKind::Other;
};

// Every dimension the builder cuts, in this order: each rod's length, each
// spacing, the left and right end clearances, the input and output taps'
// heights, the box's depth, the rod diameter (one stock for every rod), and
// where the drawing carries tuning screws each one's depth.
std::vector<CutDimension> CutDimensionsOf(const geometry::FilterGeometry& drawn);

// The drawing with each dimension off by its deviation (mm, in
// CutDimensionsOf's order): a spacing or the left end clearance moves every
// rod beyond it and the right end wall with them; a tap moves along its rod.
// Throws std::invalid_argument for a wrong number of deviations.
geometry::FilterGeometry Cut(const geometry::FilterGeometry& drawn, std::span<const long double> deviationsMm);

// The strains the metals take from the temperature at which the drawing's
// dimensions hold: alpha (T - T0) each.
struct Strains {
    long double box = 0;
    long double rods = 0;
    long double screws = 0;  // their depth into the box
};

// The filter grown by the strains: the box's inside and every place fixed in
// its walls (the rods' bases, the connectors) by the box's, the rods' length,
// diameter and the taps' heights along them by the rods'. Which metal grows
// more sets the open ends' gaps; a tuning screw's depth and thread by the
// screws'. The
// tap wire's own diameter is the model's constant and does not grow.
geometry::FilterGeometry Expanded(const geometry::FilterGeometry& drawn, const Strains& strains);

}  // namespace farrowick::builtfilter
