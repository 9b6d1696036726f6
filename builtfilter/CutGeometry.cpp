// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/CutGeometry.h"

#include <algorithm>
#include <stdexcept>

namespace farrowick::builtfilter {
namespace {

using geometry::FilterGeometry;
using geometry::Rod;
using geometry::Tap;

// Makes a changed copy of a drawn filter, either with a cutting error on each dimension (Cut) or
// grown by thermal strains (Expanded). Both change only the independent dimensions and then call
// Relayout, which works out the rod ends, taps, screws and gaps that follow from them.
// CutDimensionsOf sets the order in which Cut reads its deviations, so the two must change
// together. A rod's grounded wall is not stored but read from its two ends, which must therefore
// still be in their old order when Relayout starts.
bool GroundedAtBottom(const Rod& rod)
{
    return rod.openY > rod.groundY;
}

// A rod's ends from its grounded wall and length.
void PlaceRod(Rod& rod, long double insideHeight, bool bottom)
{
    rod.groundY = bottom ? 0 : insideHeight;
    rod.openY = bottom ? rod.length : insideHeight - rod.length;
}

const Rod& RodNumbered(const FilterGeometry& g, int number)
{
    // Looks for the rod's own number, not its index; the reference returned points into g and
    // lasts only as long as its rods do.
    for (const Rod& rod : g.rods) {
        if (rod.number == number)
            return rod;
    }
    throw std::invalid_argument("a tap names a rod that is not there");
}

// A tap's ends from its rod, its height and the end wall it comes through.
void PlaceTap(Tap& tap, const FilterGeometry& g)
{
    const Rod& rod = RodNumbered(g, tap.rod);
    // Heights count from the rod's grounded wall: 10 in a box 40 high is y = 10 on a rod grounded
    // at the bottom and y = 30 on one grounded at the top.
    tap.y = GroundedAtBottom(rod) ? tap.heightFromGround : g.insideHeight - tap.heightFromGround;
    tap.z = g.depth / 2;
    const bool left = tap.through == geometry::Wall::Left;
    tap.fromX = left ? 0 : g.insideLength;
    // The tap stops at the rod's surface, not its axis: a rod at x = 20 of diameter 6 is met at 17
    // from the left and at 23 from the right.
    tap.toX = rod.x + (left ? -1 : 1) * rod.diameter / 2;
}

// A screw stays on its rod's axis in the wall its open end faces.
void PlaceScrew(geometry::TuningScrew& screw, const FilterGeometry& g)
{
    const Rod& rod = RodNumbered(g, screw.rod);
    const bool up = GroundedAtBottom(rod);
    screw.x = rod.x;
    screw.y = up ? g.insideHeight : 0;
    screw.z = rod.z;
    screw.tipY = up ? screw.y - screw.depth : screw.depth;
    screw.gap = geometry::OpenGapOf(g, rod) - screw.depth;
}

void Relayout(FilterGeometry& g)
{
    for (Rod& rod : g.rods) {
        // The grounded wall is read before PlaceRod overwrites the ends it is read from. Rods go
        // first because taps and screws are placed from them.
        PlaceRod(rod, g.insideHeight, GroundedAtBottom(rod));
        rod.z = g.depth / 2;
    }
    for (Tap& tap : g.taps)
        PlaceTap(tap, g);
    for (geometry::TuningScrew& screw : g.screws)
        PlaceScrew(screw, g);
    if (!g.rods.empty()) {
        // These two figures follow the first rod alone, even where the rods' lengths differ.
        g.rodLength = g.rods.front().length;
        g.openEndGap = g.insideHeight - g.rodLength;
    }
}

}  // namespace

std::vector<CutDimension> CutDimensionsOf(const FilterGeometry& drawn)
{
    std::vector<CutDimension> dimensions;
    const std::size_t n = drawn.rods.size();
    for (std::size_t i = 0; i < n; ++i)
        dimensions.push_back({"rod " + std::to_string(i + 1) + " length", DimensionKind::Length});
    // Written as i + 1 < n because n - 1 would wrap round for a drawing without rods.
    for (std::size_t i = 0; i + 1 < n; ++i)
        dimensions.push_back({"spacing " + std::to_string(i + 1) + "-" + std::to_string(i + 2), DimensionKind::Spacing});
    dimensions.push_back({"left end clearance", DimensionKind::Spacing});
    dimensions.push_back({"right end clearance", DimensionKind::Spacing});
    dimensions.push_back({"input tap height", DimensionKind::Tap});
    dimensions.push_back({"output tap height", DimensionKind::Tap});
    dimensions.push_back({"box depth", DimensionKind::Other});
    dimensions.push_back({"rod diameter", DimensionKind::Other});
    for (const geometry::TuningScrew& screw : drawn.screws)
        dimensions.push_back({"rod " + std::to_string(screw.rod) + " screw depth", DimensionKind::Other});
    return dimensions;
}

FilterGeometry Cut(const FilterGeometry& drawn, std::span<const long double> deviationsMm)
{
    const std::size_t n = drawn.rods.size();
    if (deviationsMm.size() != CutDimensionsOf(drawn).size())
        throw std::invalid_argument("one deviation per cut dimension is needed");
    FilterGeometry g = drawn;
    const long double* spacing = &deviationsMm[n];
    // After n lengths and n - 1 spacings. With three rods, the spacings start at 3, the left
    // clearance is 5, the diameter 10 and the first screw 11.
    const long double* rest = &deviationsMm[2 * n - 1];
    long double shift = rest[0];  // the left end clearance moves every rod
    for (std::size_t i = 0; i < n; ++i) {
        // The errors add up along the box: a left clearance off by 0.1 and spacings off by 0.05
        // and -0.02 move three rods by 0.1, 0.15 and 0.13.
        if (i > 0)
            shift += spacing[i - 1];
        g.rods[i].x += shift;
        g.rods[i].length += deviationsMm[i];
        g.rods[i].diameter += rest[5];
    }
    g.insideLength += shift + rest[1];
    g.taps[0].heightFromGround += rest[2];
    g.taps[1].heightFromGround += rest[3];
    g.depth += rest[4];
    // A screw cannot reach less than nothing into the box, so a large negative error stops at zero
    // depth.
    for (std::size_t k = 0; k < g.screws.size(); ++k)
        g.screws[k].depth = std::max(0.0L, g.screws[k].depth + rest[6 + k]);
    Relayout(g);
    return g;
}

FilterGeometry Expanded(const FilterGeometry& drawn, const Strains& strains)
{
    const long double box = 1 + strains.box;
    const long double rods = 1 + strains.rods;
    FilterGeometry g = drawn;
    g.insideLength *= box;
    g.insideHeight *= box;
    g.depth *= box;
    g.wallThickness *= box;
    for (Rod& rod : g.rods) {
        // Rods stand in the box's wall, so their places grow with the box and their lengths with
        // their own metal. Height 40 at strain 0.002 and a rod of 35 at 0.001 open a gap of 5 to
        // 5.045.
        rod.x *= box;
        rod.length *= rods;
        rod.diameter *= rods;
    }
    for (Tap& tap : g.taps)
        tap.heightFromGround *= rods;
    for (geometry::TuningScrew& screw : g.screws) {
        screw.depth *= 1 + strains.screws;
        screw.thread.majorDiameter *= 1 + strains.screws;
        screw.thread.pitch *= 1 + strains.screws;
    }
    Relayout(g);
    return g;
}

}  // namespace farrowick::builtfilter
