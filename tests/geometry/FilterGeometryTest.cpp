// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/FilterGeometry.h"
#include "support/DrawnDesigns.h"

namespace farrowick::geometry {
namespace {

using designs::Computed;
using designs::ComputedDesign;

GeometryOptions Walls(long double thickness)
{
    GeometryOptions options;
    options.wallThickness = thickness;
    return options;
}

GeometryOptions Rods(long double length)
{
    GeometryOptions options;
    options.rodLength = length;
    return options;
}

// What a wall carries, read left to right from outside: "M1" is the mounting
// screw of rod 1, "T2" the tuning screw of rod 2, "C4" the connector of rod 4.
std::vector<std::string> Layout(const Part& part)
{
    std::vector<std::string> layout;
    for (const Hole& hole : part.holes) {
        const char kind = hole.kind == HoleKind::Mounting ? 'M' : hole.kind == HoleKind::Tuning ? 'T' : 'C';
        layout.push_back(std::string(1, kind) + std::to_string(hole.rod));
    }
    return layout;
}

// The window's record, handed over as the one design, is drawn to its last bit.
TEST(FilterGeometry, BoxAndRodsFollowTheDesignRecord)
{
    const FilterDesign r = Computed(435, 8, 19.05L, 9.52L);
    const FilterGeometry g = BuildGeometry(poles::FromRecord(r));

    EXPECT_EQ(g.insideLength, r.BoxWidth);
    EXPECT_EQ(g.insideHeight, r.QuarterWave);
    EXPECT_EQ(g.depth, r.BoxDepth);
    EXPECT_EQ(g.openEndGap, r.QuarterWave - r.RodLength);

    const long double x1 = r.EndClearance;
    const long double centres[4] = {x1, x1 + r.Spacing12, x1 + r.Spacing12 + r.Spacing23,
                                    x1 + r.Spacing12 + r.Spacing23 + r.Spacing34};
    for (int i = 0; i < 4; ++i) {
        const Rod& rod = g.rods[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(rod.x, centres[i]);
        EXPECT_EQ(rod.z, r.BoxDepth / 2);
        EXPECT_EQ(rod.length, r.RodLength);
        EXPECT_EQ(rod.diameter, r.RodDiameter);
        // Neighbours are grounded in opposite walls; each ends the gap short of the other wall.
        EXPECT_EQ(rod.groundedIn, i % 2 == 0 ? Wall::Bottom : Wall::Top);
        EXPECT_NEAR(static_cast<double>(std::abs(rod.openY - rod.groundY)), static_cast<double>(r.RodLength), 1e-12);
    }
    // The right-hand clearance closes the box to within rounding.
    EXPECT_NEAR(static_cast<double>(g.insideLength - g.rods[3].x), static_cast<double>(r.EndClearance), 1e-12);
}

TEST(FilterGeometry, TapsSitAtTheTapHeightFromTheGroundedWall)
{
    const FilterDesign r = Computed(144, 1, 25, 6);
    const FilterGeometry g = BuildGeometry(poles::FromRecord(r));

    EXPECT_EQ(g.taps[0].through, Wall::Left);
    EXPECT_EQ(g.taps[0].y, r.TapHeight);  // rod 1 is grounded at y = 0
    EXPECT_EQ(g.taps[0].toX, g.rods[0].x - r.RodDiameter / 2);
    EXPECT_EQ(g.taps[1].through, Wall::Right);
    EXPECT_EQ(g.taps[1].y, r.QuarterWave - r.TapHeight);  // rod 4 is grounded at the top
    EXPECT_EQ(g.taps[1].toX, g.rods[3].x + r.RodDiameter / 2);
    for (const Tap& tap : g.taps)
        EXPECT_EQ(tap.heightFromGround, r.TapHeight);
}

// Each wall seen from outside: which holes, in which order, at which u, and
// which wall its left end meets. A mirrored wall would read its row backwards.
TEST(FilterGeometry, WallsSeenFromOutside)
{
    const FilterDesign r = Computed(435, 8, 19.05L, 9.52L);
    const FilterGeometry g = BuildGeometry(poles::FromRecord(r));
    const auto& rod = g.rods;

    const Part& bottom = g.PartOf(Wall::Bottom);
    EXPECT_EQ(Layout(bottom), (std::vector<std::string>{"M1", "T2", "M3", "T4"}));
    EXPECT_EQ(bottom.leftMeets, Wall::Left);
    EXPECT_EQ(bottom.holes[0].u, rod[0].x);
    EXPECT_EQ(bottom.holes[3].u, rod[3].x);

    const Part& top = g.PartOf(Wall::Top);
    EXPECT_EQ(Layout(top), (std::vector<std::string>{"M4", "T3", "M2", "T1"}));
    EXPECT_EQ(top.leftMeets, Wall::Right);
    EXPECT_EQ(top.holes[0].u, r.BoxWidth - rod[3].x);
    EXPECT_EQ(top.holes[3].u, r.BoxWidth - rod[0].x);

    // Both end walls read the same from outside: the connector is the tap
    // height from the grounded wall, which is at the right-hand end.
    const Part& left = g.PartOf(Wall::Left);
    EXPECT_EQ(Layout(left), (std::vector<std::string>{"C1"}));
    EXPECT_EQ(left.leftMeets, Wall::Top);
    EXPECT_EQ(left.rightMeets, Wall::Bottom);
    EXPECT_EQ(left.holes[0].u, r.QuarterWave - r.TapHeight);

    const Part& right = g.PartOf(Wall::Right);
    EXPECT_EQ(Layout(right), (std::vector<std::string>{"C4"}));
    EXPECT_EQ(right.leftMeets, Wall::Bottom);
    EXPECT_EQ(right.rightMeets, Wall::Top);
    EXPECT_EQ(right.holes[0].u, r.QuarterWave - r.TapHeight);

    for (const Part& part : g.parts) {
        EXPECT_EQ(part.height, r.BoxDepth);
        for (const Hole& hole : part.holes)
            EXPECT_EQ(hole.v, r.BoxDepth / 2) << WallName(part.wall);
    }
}

TEST(FilterGeometry, WallThicknessLengthensOnlyTheLongWalls)
{
    const FilterDesign r = Computed(435, 8, 19.05L, 9.52L);
    const FilterGeometry plain = BuildGeometry(poles::FromRecord(r));
    const FilterGeometry thick = BuildGeometry(poles::FromRecord(r), Walls(3));

    for (const Wall wall : {Wall::Bottom, Wall::Top}) {
        const Part& a = plain.PartOf(wall);
        const Part& b = thick.PartOf(wall);
        EXPECT_EQ(b.length, r.BoxWidth + 6);
        EXPECT_EQ(b.insideLength, r.BoxWidth);
        for (std::size_t i = 0; i < a.holes.size(); ++i) {
            EXPECT_EQ(b.holes[i].u, a.holes[i].u + 3);
            EXPECT_EQ(b.holes[i].fromInsideLeft, a.holes[i].u);
        }
    }
    for (const Wall wall : {Wall::Left, Wall::Right}) {
        EXPECT_EQ(thick.PartOf(wall).length, r.QuarterWave);  // fits between the long walls
        EXPECT_EQ(thick.PartOf(wall).holes[0].u, plain.PartOf(wall).holes[0].u);
    }
}

TEST(FilterGeometry, RodLengthOverrideMovesOnlyTheOpenEnds)
{
    const FilterDesign r = Computed(435, 8, 19.05L, 9.52L);
    const FilterGeometry g = BuildGeometry(poles::FromRecord(r), Rods(160));
    EXPECT_EQ(g.rodLength, 160);
    EXPECT_EQ(g.openEndGap, r.QuarterWave - 160);
    EXPECT_EQ(g.rods[0].openY, 160);
    EXPECT_EQ(g.rods[1].openY, r.QuarterWave - 160);
    EXPECT_EQ(g.PartOf(Wall::Left).holes[0].u, r.QuarterWave - r.TapHeight);
}

// A design whose rods were cut each to its own length (a corrected one) is
// laid out rod by rod; a length given by hand still sets them all.
TEST(FilterGeometry, EachRodKeepsItsOwnLength)
{
    poles::PoleDesign design = poles::Design(poles::DefaultInputs());
    const long double lengths[] = {165, 164, 163.5L, 165.25L};
    for (std::size_t i = 0; i < design.rods.size(); ++i)
        design.rods[i].length = lengths[i];
    const FilterGeometry g = BuildGeometry(design);
    for (const Rod& rod : g.rods) {
        const long double length = lengths[rod.number - 1];
        EXPECT_EQ(rod.length, length);
        EXPECT_EQ(rod.openY, rod.groundY == 0 ? length : design.quarterWave - length);
    }
    EXPECT_EQ(g.rodLength, 165);

    const FilterGeometry tuned = BuildGeometry(design, Rods(160));
    for (const Rod& rod : tuned.rods)
        EXPECT_EQ(rod.length, 160);

    design.rods[3].length = design.tapHeight;
    try {
        BuildGeometry(design);
        FAIL() << "a tap at the open end of rod 4";
    } catch (const GeometryError& error) {
        EXPECT_NE(std::string(error.what()).find("beyond the open end of rod 4"), std::string::npos) << error.what();
    }
}

struct Refusal {
    const char* name;
    poles::PoleDesign design;
    GeometryOptions options;
    const char* says;  // a part of the message
};

class GeometryRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(GeometryRefusalTest, SaysWhatCannotBeMade)
{
    const Refusal& c = GetParam();
    try {
        BuildGeometry(c.design, c.options);
        FAIL() << "built a layout";
    } catch (const GeometryError& error) {
        EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, GeometryRefusalTest,
    testing::Values(
        // Spacing 1-2 comes out negative: rod 2 would stand left of rod 1.
        Refusal{"NegativeSpacing", ComputedDesign(435, 300, 100, 1), {}, "Rods 1 and 2 touch or cross"},
        // A wide band with thick rods: centres 15.4 mm apart, rods 16 mm thick.
        Refusal{"RodsTouch", ComputedDesign(435, 110, 20, 16), {}, "Rods 1 and 2 touch or cross"},
        // A rod as thick as the box just below the tap fault: the tap angle is
        // above 87.2 degrees, past the rod's 0.95 of the quarter wave.
        Refusal{"TapBeyondRod", ComputedDesign(435, 56.7L, 19.05L, 19.05L), {}, "lies beyond the open end"},
        Refusal{"TunedRodShorterThanTap", ComputedDesign(435, 8, 19.05L, 9.52L), Rods(20), "lies beyond"},
        Refusal{"RodAsLongAsTheBox", ComputedDesign(435, 8, 19.05L, 9.52L), Rods(172.3L), "does not fit"},
        Refusal{"RodLengthZero", ComputedDesign(435, 8, 19.05L, 9.52L), Rods(0), "rod length"},
        Refusal{"NegativeWall", ComputedDesign(435, 8, 19.05L, 9.52L), Walls(-1), "wall thickness"},
        Refusal{"NeverComputed", poles::FromRecord(designs::WithInputs(435, 8, 19.05L, 9.52L)), {}, "no dimensions"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace farrowick::geometry
