// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/Drift.h"

#include <cmath>

#include <gtest/gtest.h>

#include "CorrectedDesign.h"

namespace farrowick::builtfilter {
namespace {

DriftOptions Of(const char* box, const char* rods)
{
    DriftOptions options;
    options.box = *FindMetal(box);
    options.rods = *FindMetal(rods);
    options.screws = options.rods;
    options.temperatures = 11;
    return options;
}

// One metal grows every dimension alike, and the frequency falls by the
// same factor: -alpha per kelvin, to 1 % of the drift (the tap wire, the
// model's constant, does not grow).
TEST(Drift, OneMetalFollowsItsExpansion)
{
    const CorrectedDesign& c = FivePoles();
    geometry::FilterGeometry screwed = c.geometry;
    geometry::FitScrews(screwed, {std::string(geometry::kDefaultScrewThread), {2.0L}, geometry::kDefaultMinimumScrewGapMm});
    for (const char* metal : {"aluminium", "brass", "invar"}) {
        const double alpha = static_cast<double>(FindMetal(metal)->expansionPerK);
        EXPECT_NEAR(static_cast<double>(RunDrift(c.design, screwed, Of(metal, metal)).ppmPerK), -alpha * 1e6,
                    0.01 * alpha * 1e6)
            << metal << ", screws in";
        const DriftResult drift = RunDrift(c.design, c.geometry, Of(metal, metal));
        EXPECT_NEAR(static_cast<double>(drift.ppmPerK), -alpha * 1e6, 0.01 * alpha * 1e6) << metal;
        ASSERT_EQ(drift.rows.size(), 11U);
        EXPECT_EQ(drift.rows.front().temperatureC, -30);
        EXPECT_EQ(drift.rows.back().temperatureC, 70);
        EXPECT_EQ(drift.rows[5].figures.centreMHz, drift.reference.centreMHz);  // 20 C is the reference
    }
}

// An aluminium box around brass rods: the rods set the frequency by their
// length, and the box, growing more, opens the gaps at their open ends,
// which raises it: the drift lies above the brass's own.
TEST(Drift, BoxGrowingMoreThanRodsOpensTheGaps)
{
    const CorrectedDesign& c = FivePoles();
    const long double mixed = RunDrift(c.design, c.geometry, Of("aluminium", "brass")).ppmPerK;
    const long double brass = RunDrift(c.design, c.geometry, Of("brass", "brass")).ppmPerK;
    const long double aluminium = RunDrift(c.design, c.geometry, Of("aluminium", "aluminium")).ppmPerK;
    EXPECT_GT(mixed, brass + 0.5L);
    EXPECT_GT(mixed, aluminium + 0.5L);
    // And the other way round, brass around aluminium rods, below both.
    EXPECT_LT(RunDrift(c.design, c.geometry, Of("brass", "aluminium")).ppmPerK, aluminium - 0.5L);
}

// Invar barely moves; the band stays on its edges over the whole range,
// which aluminium's 2.3 ppm per kelvin a hundred kelvin wide does not.
TEST(Drift, ReportsWhereTheBandLeavesItsEdges)
{
    const CorrectedDesign& c = FivePoles();
    const DriftResult invar = RunDrift(c.design, c.geometry, Of("invar", "invar"));
    ASSERT_TRUE(invar.onEdgesFromC && invar.onEdgesToC);
    EXPECT_EQ(*invar.onEdgesFromC, -30);
    EXPECT_EQ(*invar.onEdgesToC, 70);
    DriftOptions narrow = Of("aluminium", "aluminium");
    narrow.edgePercentOfWidth = 0.5L;
    const DriftResult aluminium = RunDrift(c.design, c.geometry, narrow);
    ASSERT_TRUE(aluminium.onEdgesFromC && aluminium.onEdgesToC);
    EXPECT_GT(*aluminium.onEdgesFromC, -30);
    EXPECT_LT(*aluminium.onEdgesToC, 70);
    EXPECT_LE(*aluminium.onEdgesFromC, 20);
    EXPECT_GE(*aluminium.onEdgesToC, 20);
    DriftOptions empty = narrow;
    empty.temperatures = 1;
    EXPECT_THROW(RunDrift(c.design, c.geometry, empty), std::invalid_argument);
}

}  // namespace
}  // namespace farrowick::builtfilter
