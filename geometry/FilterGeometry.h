// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/TuningScrew.h"
#include "poles/PoleDesign.h"

// The physical layout of the filter in millimetres, taken from the extended
// values of a computed design record (never from the rounded texts).
//
// Box coordinates (right-handed, every value in mm, all long double):
//
//   x  along the box's inside length, across the rods: 0 at the inside face
//      of the left end wall (the input end), insideLength at the inside face
//      of the right end wall (the output end). Rods 1..N lie at increasing x.
//   y  along the rods: 0 at the inside face of the bottom long wall (the odd
//      rods are grounded in it), insideHeight at the inside face of the top
//      long wall (the even rods are grounded in it).
//   z  through the depth: 0 at the inside face of the lower cover, depth at
//      the inside face of the cover that the top view looks through.
//
// This is the window's top view: x to the right, y up the page, z towards
// the viewer. Walls and covers lie outside the inside box [0, insideLength] x
// [0, insideHeight] x [0, depth]; wallThickness (0 unless asked for) says how
// far. The long walls span the whole outside length and the end walls sit
// between them, so only the long walls grow when a thickness is given.
//
// Part coordinates (one plate, seen from OUTSIDE the box, with the viewing
// cover at z = depth upwards):
//
//   u  along the plate from its left edge as seen from outside; fromInsideLeft
//      is the same position measured from the inside face of the wall that
//      meets the plate's left end (equal to u for the end walls, u minus the
//      wall thickness for the long walls).
//   v  across the plate from its lower edge (the z = 0 cover), so v = z.
//
// Looking from outside turns left and right around: seen from outside, the
// bottom wall's left end meets the left end wall, the top wall's left end the
// right end wall, the left end wall's left end the top wall and the right end
// wall's left end the bottom wall.
namespace farrowick::geometry {

enum class Wall {
    Bottom,  // long wall at y = 0; the odd rods are grounded in it
    Top,     // long wall at y = insideHeight; the even rods are grounded in it
    Left,    // end wall at x = 0; input connector
    Right,   // end wall at x = insideLength; output connector
};

struct Rod {
    int number = 0;           // 1..N from left to right
    long double x = 0;        // centre, mm
    long double z = 0;        // centre: mid-depth
    long double diameter = 0;
    long double length = 0;   // from the grounded wall's inside face to the open end
    Wall groundedIn = Wall::Bottom;
    long double groundY = 0;  // y of the grounded end (0 or insideHeight)
    long double openY = 0;    // y of the open end
};

// A 50 ohm tap: a wire from the connector in the end wall to the end rod.
struct Tap {
    int rod = 0;                    // 1 (input) or N (output)
    Wall through = Wall::Left;      // the end wall that holds the connector
    long double heightFromGround = 0;  // from the grounded wall's inside face, mm
    long double y = 0;              // the same height in box coordinates
    long double z = 0;              // mid-depth
    long double fromX = 0;          // inside face of the end wall
    long double toX = 0;            // surface of the rod facing that wall
};

enum class HoleKind {
    Mounting,   // the screw holding a rod grounded in this wall
    Tuning,     // the screw facing the open end of a rod grounded opposite
    Connector,  // the 50 ohm connector of a tap
};

struct Hole {
    HoleKind kind = HoleKind::Mounting;
    int rod = 0;                  // the rod it serves
    long double u = 0;            // from the part's left edge, seen from outside
    long double fromInsideLeft = 0;  // from the inside face that meets the left end
    long double v = 0;            // from the part's lower edge (= z)
    long double x = 0, y = 0, z = 0;  // the hole's centre on the wall's inside face
};

struct Part {
    Wall wall = Wall::Bottom;
    long double insideLength = 0;  // the inside span of the wall, mm
    long double length = 0;        // the cut length: insideLength plus any overlaps
    long double height = 0;        // = depth: the covers lie on the walls' edges
    long double insideLeft = 0;    // u of the inside face meeting the left end
    Wall leftMeets = Wall::Left;   // the wall met by the left end, seen from outside
    Wall rightMeets = Wall::Right;
    std::vector<Hole> holes;       // in increasing u
};

struct GeometryOptions {
    long double wallThickness = 0;          // mm, >= 0: the long walls' outlines become the cut size
    std::optional<long double> rodLength;   // mm; replaces every rod's length (e.g. after tuning)
    std::optional<ScrewSetting> screws;     // the tuning screws in (FitScrews); none: out, as drawn
};

struct FilterGeometry {
    long double insideLength = 0;  // x extent: the design's box width
    long double insideHeight = 0;  // y extent: the quarter wave, rod length plus the open-end gap
    long double depth = 0;         // z extent: the box depth
    long double wallThickness = 0;
    long double rodLength = 0;     // the input rod's; each rod has its own in rods (a corrected design's differ)
    long double openEndGap = 0;    // insideHeight - rodLength
    std::vector<Rod> rods;         // 1..N, N from 2 to 10
    std::array<Tap, 2> taps{};     // input (rod 1), output (rod N)
    std::array<Part, 4> parts{};   // indexed by Wall
    std::vector<TuningScrew> screws;  // one per rod in rod order, or none (the screws out)

    const Part& PartOf(Wall wall) const { return parts[static_cast<std::size_t>(wall)]; }
};

// A design whose layout cannot be built: rods that touch or cross, a tap off
// its rod, a rod longer than the box, a value that is not finite. The text
// says what and by how much, without a full stop.
class GeometryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The layout of a design. Each rod takes its own length from design.rods, so a
// design whose dimensions were corrected rod by rod is laid out as corrected.
// Throws GeometryError for a design without dimensions or whose parts cannot be made.
FilterGeometry BuildGeometry(const poles::PoleDesign& design, const GeometryOptions& options = {});

// Sets the layout's tuning screws, one facing each open end. Throws
// GeometryError for a thread not in ScrewThreads, a count of depths neither 1
// nor the rods', a negative depth, or one leaving less than the minimum gap.
void FitScrews(FilterGeometry& geometry, const ScrewSetting& setting);

// The screw's gap to its rod's end: the rod's open-end gap less its depth.
long double OpenGapOf(const FilterGeometry& geometry, const Rod& rod);

// "bottom wall", "top wall", "left end wall", "right end wall".
std::string WallName(Wall wall);

}  // namespace farrowick::geometry
