// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "geometry/FilterGeometry.h"

namespace farrowick::fieldsolver {

enum class MeshLevel { Draft, Normal, Fine };

// "draft", "normal", "fine"; false for any other text.
bool ParseMeshLevel(const std::string& text, MeshLevel& level);
std::string MeshLevelName(MeshLevel level);

struct MeshSettings {
    double rodCell = 1.0;    // mm: cell size across the rods, the taps and the open ends
    double maxCell = 3.0;    // mm: largest cell anywhere
    double growth = 1.4;     // largest ratio of neighbouring cells
    // mm of space behind every wall, for a lossy metal: the solver's boundary
    // is a perfect wall, and a sheet on it would be held perfect too, so the
    // lossy walls lie one cell inside it. 0: the walls are the boundary.
    double wallLayer = 0;
    // Only the lower half of the depth, for a model with a magnetic wall on
    // the mid-plane (SymmetricInDepth must hold).
    bool halfDepth = false;
};

constexpr double kWallLayer = 1.0;  // mm, the layer a lossy metal's walls need

MeshSettings SettingsFor(MeshLevel level);

// Lines of a rectilinear mesh in mm, each axis strictly increasing, from the
// inside faces of the box (the solver's perfect walls) on both ends, or from
// wallLayer behind them.
struct Mesh {
    std::vector<double> x, y, z;
    double wireWidth = 0;  // mm, the tap wire's side along the rods
    double wireDepth = 0;  // mm, its side through the depth, on the rods' cell lines
    double rodCell = 0;    // mm, the cell size actually used across the rods
    double wallLayer = 0;  // mm, as MeshSettings'
    // z ends one line past the mid-plane, which lies halfway between the
    // last two lines, where the solver puts a magnetic wall's field.
    bool halfDepth = false;
    long long Cells() const;
};

// How far every line keeps from a rod's round surface or end face: a line on
// such a face is snapped to either side, and the answer then jumps.
constexpr double kKeepOff = 0.001;

// The share of a rod cell by which the last mesh line through a rod lies
// inside its open end face: the rod as solved ends that much short.
constexpr double kEndInside = 0.1;

// A rectilinear line on which a tap's port and wire are built: the port is a
// short gap at the wall, the wire continues to the rod's centre.
struct TapLines {
    double wallX = 0, gapX = 0, midX = 0;  // wall face, port end, middle of the port
    double y0 = 0, y1 = 0, z0 = 0, z1 = 0;  // the wire's square cross-section
    double y = 0;                           // the wire's centre line along the rods, a mesh line
};

constexpr double kPortGap = 1.0;  // mm, the port's length from the end wall
// The tap wire is a strip twice the connector's pin (1.3 mm) wide along the
// rods and one cell of the rods' lattice thick through the depth. A thin
// strip acts as a round wire of half its width, so on every mesh it stands
// for the same pin, and its thickness shrinks with the cells as the rods'
// staircase does. (Whole lattice cells nearest the pin's width made the wire
// 0.95, 0.68 and 1.44 mm thick on the three levels.)
constexpr double kPinDiameter = 1.3;
constexpr double kWireWidth = 2 * kPinDiameter;

TapLines TapLinesOf(const geometry::FilterGeometry& g, int tap, double wireWidth, double wireDepth);

// A tuning screw as solved: coaxial with its rod on the rod's lattice, its
// radius the whole number of rod cells nearest the thread's electrical
// radius (at least one), so that no sample of the solver lies on its round
// surface, as none lies on the rod's. Its face is a mesh line (faceY), the
// solid reaching a tenth of a cell past it (solidY): the metal ends on the
// line, which rounding cannot move. Nothing for a screw flush with the wall.
struct ScrewSolid {
    int rod = 0;
    double x = 0, z = 0, radius = 0;
    double wallY = 0, faceY = 0, solidY = 0;
};

std::vector<ScrewSolid> ScrewSolids(const geometry::FilterGeometry& g, double rodCell);

// The cell size across a rod of this radius: at most cell, dividing the radius
// into whole cells.
double AlignedCell(double radius, double cell);

// Whether the filter is its own mirror image in its mid-plane through the
// depth: every rod, tap and tuning screw centred between the covers.
bool SymmetricInDepth(const geometry::FilterGeometry& g);

// A graded mesh: fine across the rods, at the open ends and at the taps,
// growing smoothly to the coarse cell elsewhere; through the depth the mirror
// image of itself in the mid-plane where the filter is (SymmetricInDepth),
// so that its half solves the same problem as its whole. Throws std::invalid_argument
// for settings that cannot make a mesh.
Mesh BuildMesh(const geometry::FilterGeometry& g, const MeshSettings& settings);

}  // namespace farrowick::fieldsolver
