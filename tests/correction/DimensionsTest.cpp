// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Dimensions.h"

#include <gtest/gtest.h>

namespace farrowick::correction {
namespace {

TEST(Dimensions, LaidOutRodByRodWithTheBoxFollowingTheSpacings)
{
    const poles::PoleDesign design = poles::Design(poles::DefaultInputs());
    Dimensions d = DimensionsOf(design);
    EXPECT_NEAR(static_cast<double>(d.BoxWidth()), static_cast<double>(design.boxWidth), 1e-9);
    d.rodLengths = {160, 161, 162, 163};
    d.spacings = {30, 31, 30};
    d.endClearance = 14;
    d.tapHeight = 21;
    const geometry::FilterGeometry g = GeometryOf(design, d);
    EXPECT_DOUBLE_EQ(static_cast<double>(g.insideLength), 14 + 30 + 31 + 30 + 14);
    EXPECT_DOUBLE_EQ(static_cast<double>(g.insideHeight), static_cast<double>(design.quarterWave));
    for (const geometry::Rod& rod : g.rods) {
        const long double length = d.rodLengths[static_cast<std::size_t>(rod.number - 1)];
        EXPECT_DOUBLE_EQ(static_cast<double>(rod.length), static_cast<double>(length));
        EXPECT_DOUBLE_EQ(static_cast<double>(std::abs(rod.openY - rod.groundY)), static_cast<double>(length));
    }
    EXPECT_DOUBLE_EQ(static_cast<double>(g.rods[2].x), 14 + 30 + 31);
    EXPECT_DOUBLE_EQ(static_cast<double>(g.taps[1].heightFromGround), 21);
}

TEST(Dimensions, RefusesWhatCannotBeBuilt)
{
    const poles::PoleDesign design = poles::Design(poles::DefaultInputs());
    Dimensions longRod = DimensionsOf(design);
    longRod.rodLengths[2] = design.quarterWave + 1;
    EXPECT_THROW(GeometryOf(design, longRod), geometry::GeometryError);
    Dimensions tapOff = DimensionsOf(design);
    tapOff.rodLengths.back() = tapOff.tapHeight - 1;
    EXPECT_THROW(GeometryOf(design, tapOff), geometry::GeometryError);
    Dimensions touching = DimensionsOf(design);
    touching.spacings[1] = design.rodDiameter;
    EXPECT_THROW(GeometryOf(design, touching), geometry::GeometryError);
}

TEST(Dimensions, RoundedToTheBuildersHundredth)
{
    Dimensions d{{163.6849L, 163.675L}, {26.6549L}, 13.3351L, 20.0249L, {}};
    const Dimensions r = Rounded(d);
    EXPECT_DOUBLE_EQ(static_cast<double>(r.rodLengths[0]), 163.68);
    EXPECT_DOUBLE_EQ(static_cast<double>(r.spacings[0]), 26.65);
    EXPECT_DOUBLE_EQ(static_cast<double>(r.endClearance), 13.34);
    EXPECT_DOUBLE_EQ(static_cast<double>(r.tapHeight), 20.02);
    EXPECT_EQ(Named(d).size(), 5u);
    EXPECT_EQ(Named(d)[2].name, "spacing 1-2");
}

// A CNC grid of 0.005 mm: halves of a hundredth kept, the screws' depths
// shallower onto it; and the grids a decimal length can hold, with the
// decimals each needs.
TEST(Dimensions, RoundedToAFinerGrid)
{
    const Grid fine = *GridOf(0.005L);
    Dimensions d{{163.6849L, 163.6776L}, {26.6524L}, 13.3351L, 20.0226L, geometry::ScrewSetting{"M6", {3.1789L}, 0.5L}};
    const Dimensions r = Rounded(d, fine);
    EXPECT_DOUBLE_EQ(static_cast<double>(r.rodLengths[0]), 163.685);
    EXPECT_DOUBLE_EQ(static_cast<double>(r.rodLengths[1]), 163.68);
    EXPECT_DOUBLE_EQ(static_cast<double>(r.spacings[0]), 26.65);
    EXPECT_DOUBLE_EQ(static_cast<double>(r.tapHeight), 20.025);
    EXPECT_DOUBLE_EQ(static_cast<double>(r.screws->depths[0]), 3.175);
    EXPECT_EQ(Rounded(d), Rounded(d, kBuildersGrid));

    const struct {
        long double step;
        int decimals;  // 0: refused
    } grids[] = {
        {0.01L, 2}, {0.005L, 3}, {0.001L, 3}, {0.025L, 3}, {0.02L, 2}, {0.1L, 1},
        {0.003L, 0},    // a third of a hundredth: no whole number of them in a millimetre
        {0.0005L, 0},   // finer than any drawing is cut to
        {0.2L, 0},      // coarser than the correction can mean anything on
        {0, 0}, {-0.01L, 0},
    };
    for (const auto& g : grids) {
        const std::optional<Grid> grid = GridOf(g.step);
        ASSERT_EQ(grid.has_value(), g.decimals > 0) << static_cast<double>(g.step);
        if (grid) {
            EXPECT_EQ(grid->Decimals(), g.decimals) << static_cast<double>(g.step);
            EXPECT_NEAR(static_cast<double>(grid->Step()), static_cast<double>(g.step), 1e-15);
        }
    }
}

}  // namespace
}  // namespace farrowick::correction
