// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/CutGeometry.h"

#include <vector>

#include <gtest/gtest.h>

#include "CorrectedDesign.h"

namespace farrowick::builtfilter {
namespace {

// Compares with exact equality, not a tolerance: a zero deviation or a default expansion must give
// back the drawing's own coordinates, without even a rounding error.
TEST(CutGeometry, NoDeviationIsTheDrawing)
{
    const geometry::FilterGeometry& drawn = FivePoles().geometry;
    // Sized from the dimension list because deviations are matched to dimensions by index.
    const std::vector<long double> none(CutDimensionsOf(drawn).size(), 0.0L);
    for (const geometry::FilterGeometry& g : {Cut(drawn, none), Expanded(drawn, {})}) {
        EXPECT_EQ(g.insideLength, drawn.insideLength);
        EXPECT_EQ(g.depth, drawn.depth);
        for (std::size_t i = 0; i < drawn.rods.size(); ++i) {
            EXPECT_EQ(g.rods[i].x, drawn.rods[i].x);
            EXPECT_EQ(g.rods[i].openY, drawn.rods[i].openY);
            EXPECT_EQ(g.rods[i].groundY, drawn.rods[i].groundY);
        }
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(g.taps[k].y, drawn.taps[k].y);
            EXPECT_EQ(g.taps[k].fromX, drawn.taps[k].fromX);
            EXPECT_EQ(g.taps[k].toX, drawn.taps[k].toX);
        }
    }
}

// Each dimension moves what the builder's cut moves, and nothing else.
TEST(CutGeometry, EachDeviationMovesItsOwnDimension)
{
    const geometry::FilterGeometry& drawn = FivePoles().geometry;
    const std::vector<CutDimension> dimensions = CutDimensionsOf(drawn);
    const std::size_t n = drawn.rods.size();
    // For n = 5 this is 2 * 5 - 1 + 6 = 15 dimensions.
    ASSERT_EQ(dimensions.size(), 2 * n - 1 + 6);
    // Cuts with 0.1 on the named dimension and zero on the rest. A name that matches nothing
    // leaves every deviation zero, so the 0.1 checks below would fail.
    const auto moved = [&](const std::string& name) {
        std::vector<long double> d(dimensions.size(), 0.0L);
        for (std::size_t k = 0; k < dimensions.size(); ++k)
            if (dimensions[k].name == name)
                d[k] = 0.1L;
        return Cut(drawn, d);
    };
    const geometry::FilterGeometry rod2 = moved("rod 2 length");
    // Subtracted as long double before the cast, so rounding the coordinates to double stays out
    // of the difference.
    EXPECT_NEAR(static_cast<double>(rod2.rods[1].length - drawn.rods[1].length), 0.1, 1e-12);
    EXPECT_NEAR(static_cast<double>(std::abs(rod2.rods[1].openY - drawn.rods[1].openY)), 0.1, 1e-12);
    EXPECT_EQ(rod2.rods[0].openY, drawn.rods[0].openY);

    const geometry::FilterGeometry spacing = moved("spacing 2-3");
    EXPECT_EQ(spacing.rods[1].x, drawn.rods[1].x);
    // Spacings add up along the box: rod 2 stays, while every rod after it, the far wall and the
    // output tap shift by the full 0.1.
    for (std::size_t i = 2; i < n; ++i)
        EXPECT_NEAR(static_cast<double>(spacing.rods[i].x - drawn.rods[i].x), 0.1, 1e-12);
    EXPECT_NEAR(static_cast<double>(spacing.insideLength - drawn.insideLength), 0.1, 1e-12);
    EXPECT_NEAR(static_cast<double>(spacing.taps[1].fromX - drawn.taps[1].fromX), 0.1, 1e-12);

    const geometry::FilterGeometry tap = moved("output tap height");
    EXPECT_EQ(tap.taps[0].y, drawn.taps[0].y);
    EXPECT_NEAR(static_cast<double>(std::abs(tap.taps[1].y - drawn.taps[1].y)), 0.1, 1e-12);

    const geometry::FilterGeometry rod = moved("rod diameter");
    // A diameter 0.1 larger brings the rod's surface out by half of that, so the input tap's end
    // falls back by 0.05.
    EXPECT_NEAR(static_cast<double>(drawn.taps[0].toX - rod.taps[0].toX), 0.05, 1e-12);
    // Three deviations don't match the dimension count, which is refused.
    EXPECT_THROW(Cut(drawn, std::vector<long double>(3, 0.0L)), std::invalid_argument);
}

// The box's metal sets where the rods stand and the walls lie, the rods'
// their length: a box that grows more opens the gaps at the open ends.
TEST(CutGeometry, ExpansionGrowsBoxAndRodsApart)
{
    const geometry::FilterGeometry& drawn = FivePoles().geometry;
    // The first coefficient scales the box and the rod positions, the second the rods' own length
    // and diameter.
    const geometry::FilterGeometry g = Expanded(drawn, {1e-3L, 2e-4L});
    EXPECT_NEAR(static_cast<double>(g.insideHeight / drawn.insideHeight), 1.001, 1e-12);
    EXPECT_NEAR(static_cast<double>(g.rods[2].x / drawn.rods[2].x), 1.001, 1e-12);
    EXPECT_NEAR(static_cast<double>(g.rods[2].length / drawn.rods[2].length), 1.0002, 1e-12);
    EXPECT_NEAR(static_cast<double>(g.rods[2].diameter / drawn.rods[2].diameter), 1.0002, 1e-12);
    // Rod 1's open end faces the wall at insideHeight, so this difference is its gap.
    const long double gap = drawn.insideHeight - drawn.rods[0].openY;
    EXPECT_GT(g.insideHeight - g.rods[0].openY, gap);
    // The tap height follows the rod's 1.0002, not the box's 1.001.
    EXPECT_NEAR(static_cast<double>(g.taps[0].heightFromGround / drawn.taps[0].heightFromGround), 1.0002, 1e-12);
}

}  // namespace
}  // namespace farrowick::builtfilter
