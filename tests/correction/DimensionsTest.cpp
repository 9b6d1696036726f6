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

}  // namespace
}  // namespace farrowick::correction
