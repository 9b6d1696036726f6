// SPDX-License-Identifier: GPL-3.0-or-later
#include "geometry/FilterGeometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "numbers/FixedText.h"

namespace farrowick::geometry {
namespace {

std::string Mm(long double value)
{
    return FixedText(value, 3) + " mm";
}

void RequirePositive(long double value, const char* what)
{
    if (!std::isfinite(value) || !(value > 0))
        throw GeometryError(std::string(what) + " is not a positive finite length");
}

Part MakePart(Wall wall, long double insideLength, long double depth, long double overlap, Wall leftMeets,
              Wall rightMeets)
{
    Part part;
    part.wall = wall;
    part.insideLength = insideLength;
    part.length = insideLength + 2 * overlap;
    part.height = depth;
    part.insideLeft = overlap;
    part.leftMeets = leftMeets;
    part.rightMeets = rightMeets;
    return part;
}

// u of a point on the wall, from its box coordinate along the wall.
long double AlongPart(const Part& part, const FilterGeometry& g, long double alongBox)
{
    switch (part.wall) {
    case Wall::Bottom:
        return part.insideLeft + alongBox;                     // seen from -y: x runs left to right
    case Wall::Top:
        return part.insideLeft + (g.insideLength - alongBox);  // seen from +y: x runs right to left
    case Wall::Left:
        return g.insideHeight - alongBox;                      // seen from -x: y runs right to left
    case Wall::Right:
        return alongBox;                                       // seen from +x: y runs left to right
    }
    return alongBox;
}

void AddHole(Part& part, const FilterGeometry& g, HoleKind kind, int rod, long double x, long double y,
             long double z)
{
    Hole hole;
    hole.kind = kind;
    hole.rod = rod;
    hole.x = x;
    hole.y = y;
    hole.z = z;
    const bool longWall = part.wall == Wall::Bottom || part.wall == Wall::Top;
    hole.u = AlongPart(part, g, longWall ? x : y);
    hole.fromInsideLeft = hole.u - part.insideLeft;
    hole.v = z;
    part.holes.push_back(hole);
}

// What the layout needs of a design.
struct Layout {
    long double boxWidth = 0;
    long double quarterWave = 0;
    long double depth = 0;
    long double rodDiameter = 0;
    long double endClearance = 0;
    long double tapHeight = 0;
    long double rodLength = 0;
    std::vector<long double> spacings;  // one fewer than the rods
    std::vector<long double> rodLengths;  // each rod's own, where they differ (a corrected design)
};

FilterGeometry Build(const Layout& design, const GeometryOptions& options);

}  // namespace

long double OpenGapOf(const FilterGeometry& geometry, const Rod& rod)
{
    return rod.openY > rod.groundY ? geometry.insideHeight - rod.openY : rod.openY;
}

void FitScrews(FilterGeometry& g, const ScrewSetting& setting)
{
    const std::optional<ScrewThread> thread = FindScrewThread(setting.thread);
    if (!thread)
        throw GeometryError("No screw thread is called \"" + setting.thread + "\"");
    const std::size_t n = g.rods.size();
    if (setting.depths.size() != 1 && setting.depths.size() != n) {
        throw GeometryError("The screws need one depth for all or one per rod (" + std::to_string(n) + "), not " +
                            std::to_string(setting.depths.size()));
    }
    if (!std::isfinite(setting.minimumGap) || !(setting.minimumGap > 0))
        throw GeometryError("The screws' minimum gap is not a positive finite length");
    std::vector<TuningScrew> screws;
    for (std::size_t i = 0; i < n; ++i) {
        const Rod& rod = g.rods[i];
        const long double depth = setting.depths.size() == 1 ? setting.depths.front() : setting.depths[i];
        const std::string whose = "Rod " + std::to_string(rod.number) + "'s screw";
        if (!std::isfinite(depth) || depth < 0)
            throw GeometryError(whose + " has a depth (" + Mm(depth) + ") that is not 0 or more");
        const long double gap = OpenGapOf(g, rod) - depth;
        if (gap < setting.minimumGap) {
            throw GeometryError(whose + " " + Mm(depth) + " in leaves " + Mm(gap) + " to the rod's end, less than the " +
                                Mm(setting.minimumGap) +
                                " minimum gap: a closer screw may arc over, and one that touches shorts the rod");
        }
        const bool up = rod.openY > rod.groundY;
        const long double wallY = up ? g.insideHeight : 0;
        screws.push_back({rod.number, *thread, depth, gap, rod.x, wallY, rod.z, up ? wallY - depth : depth});
    }
    g.screws = std::move(screws);
}

std::string WallName(Wall wall)
{
    switch (wall) {
    case Wall::Bottom: return "bottom wall";
    case Wall::Top: return "top wall";
    case Wall::Left: return "left end wall";
    case Wall::Right: return "right end wall";
    }
    return "wall";
}

FilterGeometry BuildGeometry(const poles::PoleDesign& design, const GeometryOptions& options)
{
    if (!design.validity.HasDimensions())
        throw GeometryError("The design has no dimensions");
    Layout layout{design.boxWidth,    design.quarterWave, design.inputs.boxDepth, design.rodDiameter,
                  design.endClearance, design.tapHeight,   design.rodLength,       design.spacings,
                  {}};
    if (design.rods.size() == design.spacings.size() + 1) {
        for (const poles::RodDimensions& rod : design.rods)
            layout.rodLengths.push_back(rod.length);
    }
    return Build(layout, options);
}

namespace {

// Each rod's length: one given by hand sets every rod, otherwise each keeps
// its own. Throws for a length or wall thickness that is not a length.
std::vector<long double> RodLengths(const Layout& design, const GeometryOptions& options, bool& common)
{
    RequirePositive(design.boxWidth, "The box's inside length");
    RequirePositive(design.quarterWave, "The box's inside height");
    RequirePositive(design.depth, "The box depth");
    RequirePositive(design.rodDiameter, "The rod diameter");
    RequirePositive(design.endClearance, "The end clearance");
    RequirePositive(design.tapHeight, "The tap height");
    const std::size_t rods = design.spacings.size() + 1;
    std::vector<long double> lengths(rods, options.rodLength.value_or(design.rodLength));
    if (!options.rodLength && design.rodLengths.size() == lengths.size())
        lengths = design.rodLengths;
    common = std::all_of(lengths.begin(), lengths.end(), [&](long double l) { return l == lengths[0]; });
    for (std::size_t i = 0; i < lengths.size(); ++i)
        RequirePositive(lengths[i], common ? "The rod length" : ("Rod " + std::to_string(i + 1) + "'s length").c_str());
    if (!std::isfinite(options.wallThickness) || options.wallThickness < 0)
        throw GeometryError("The wall thickness must be 0 or a positive finite length");
    return lengths;
}

void RequireRodsFitTheHeight(const FilterGeometry& g, const std::vector<long double>& lengths, bool common)
{
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (!(g.insideHeight - lengths[i] > 0)) {
            throw GeometryError((common ? std::string("The rod") : "Rod " + std::to_string(i + 1)) + " (" +
                                Mm(lengths[i]) + ") does not fit the box's inside height (" + Mm(g.insideHeight) +
                                ")");
        }
    }
}

// Centres from the left end wall, spacing by spacing as the window adds them;
// rod 1 grounded in the bottom wall, the walls alternating.
void PlaceRods(FilterGeometry& g, const Layout& design, const std::vector<long double>& lengths)
{
    const long double d = design.rodDiameter;
    g.rods.resize(lengths.size());
    long double x = design.endClearance;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (i > 0) {
            const long double s = design.spacings[i - 1];
            if (!std::isfinite(s) || !(s > d)) {
                throw GeometryError("Rods " + std::to_string(i) + " and " + std::to_string(i + 1) +
                                    " touch or cross: their centres are " + Mm(s) +
                                    " apart, not more than the rod diameter (" + Mm(d) + ")");
            }
            x += s;
        }
        const bool bottom = i % 2 == 0;
        Rod& rod = g.rods[i];
        rod.number = static_cast<int>(i) + 1;
        rod.x = x;
        rod.z = g.depth / 2;
        rod.diameter = d;
        rod.length = lengths[i];
        rod.groundedIn = bottom ? Wall::Bottom : Wall::Top;
        rod.groundY = bottom ? 0 : g.insideHeight;
        rod.openY = bottom ? rod.length : g.insideHeight - rod.length;
    }
}

void RequireEndsClear(const FilterGeometry& g, const Layout& design, bool common)
{
    const long double d = design.rodDiameter;
    const Rod& last = g.rods.back();
    if (!(design.endClearance > d / 2) || !(g.insideLength - last.x > d / 2)) {
        throw GeometryError("An end rod touches its end wall: the end clearance (" + Mm(design.endClearance) +
                            ") is not more than the rod's radius (" + Mm(d / 2) + ")");
    }
    for (const Rod* end : std::initializer_list<const Rod*>{&g.rods.front(), &last}) {
        if (!(design.tapHeight < end->length)) {
            throw GeometryError("The tap height (" + Mm(design.tapHeight) + ") lies beyond the open end of " +
                                (common ? std::string("the rod") : "rod " + std::to_string(end->number)) + " (" +
                                Mm(end->length) + ")");
        }
    }
}

// The taps on the end rods, the four walls and every hole through them,
// each wall's holes in increasing u.
void AddTapsAndWalls(FilterGeometry& g, long double tapHeight)
{
    const Rod& last = g.rods.back();
    const long double d = last.diameter;
    const long double t = tapHeight;
    const long double lastTapY = last.groundedIn == Wall::Bottom ? t : g.insideHeight - t;
    g.taps[0] = Tap{1, Wall::Left, t, t, g.depth / 2, 0, g.rods[0].x - d / 2};
    g.taps[1] = Tap{last.number, Wall::Right, t, lastTapY, g.depth / 2, g.insideLength, last.x + d / 2};

    const long double w = g.wallThickness;
    g.parts[0] = MakePart(Wall::Bottom, g.insideLength, g.depth, w, Wall::Left, Wall::Right);
    g.parts[1] = MakePart(Wall::Top, g.insideLength, g.depth, w, Wall::Right, Wall::Left);
    g.parts[2] = MakePart(Wall::Left, g.insideHeight, g.depth, 0, Wall::Top, Wall::Bottom);
    g.parts[3] = MakePart(Wall::Right, g.insideHeight, g.depth, 0, Wall::Bottom, Wall::Top);

    for (const Rod& rod : g.rods) {
        Part& grounded = g.parts[static_cast<std::size_t>(rod.groundedIn)];
        Part& opposite = g.parts[static_cast<std::size_t>(rod.groundedIn == Wall::Bottom ? Wall::Top : Wall::Bottom)];
        AddHole(grounded, g, HoleKind::Mounting, rod.number, rod.x, rod.groundY, rod.z);
        AddHole(opposite, g, HoleKind::Tuning, rod.number, rod.x, g.insideHeight - rod.groundY, rod.z);
    }
    for (const Tap& tap : g.taps)
        AddHole(g.parts[static_cast<std::size_t>(tap.through)], g, HoleKind::Connector, tap.rod, tap.fromX, tap.y,
                tap.z);
    for (Part& part : g.parts)
        std::sort(part.holes.begin(), part.holes.end(), [](const Hole& a, const Hole& b) { return a.u < b.u; });
}

FilterGeometry Build(const Layout& design, const GeometryOptions& options)
{
    bool common = true;
    const std::vector<long double> lengths = RodLengths(design, options, common);
    FilterGeometry g;
    g.insideLength = design.boxWidth;
    g.insideHeight = design.quarterWave;
    g.depth = design.depth;
    g.wallThickness = options.wallThickness;
    g.rodLength = lengths.front();
    g.openEndGap = g.insideHeight - g.rodLength;
    RequireRodsFitTheHeight(g, lengths, common);
    PlaceRods(g, design, lengths);
    RequireEndsClear(g, design, common);
    AddTapsAndWalls(g, design.tapHeight);
    if (options.screws)
        FitScrews(g, *options.screws);
    return g;
}

}  // namespace

}  // namespace farrowick::geometry
