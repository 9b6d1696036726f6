// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/AsDrawnModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/Designs.h"

namespace farrowick::asdrawn {
namespace {

TEST(AsDrawnModelTest, DefaultDesignIsSeenAsBuilt)
{
    const FilterDesign design = designs::Computed(435, 8, 19.05L, 9.52L);
    const geometry::FilterGeometry layout = geometry::BuildGeometry(design);
    const AsDrawnModel model(layout, 5.8e7L);

    ASSERT_EQ(model.Capacitance().n, layout.rods.size());
    ASSERT_EQ(model.RodImpedances().size(), layout.rods.size());
    // The end rods see one neighbour and a wall, the inner ones two
    // neighbours; all near the design's isolated-rod 54.95 ohm.
    EXPECT_NEAR(model.RodImpedances()[0], model.RodImpedances()[3], 1e-9);
    EXPECT_LT(model.RodImpedances()[0], model.RodImpedances()[1]);
    for (const double z : model.RodImpedances())
        EXPECT_NEAR(z, static_cast<double>(design.RodImpedance), 2.0);

    const response::SParameterCurve curve = SampleCurve(model, response::DefaultRange(design));
    const AsDrawnFigures figures = FiguresOf(model, design, curve);
    ASSERT_TRUE(figures.figures.centreMHz);
    // The open ends' fringe falls short of the 5 % the rod length allows
    // for, so the filter as drawn lies a couple of per cent high, with two
    // reflection zeros rather than four.
    EXPECT_GT(*figures.figures.centreMHz, 440);
    EXPECT_LT(*figures.figures.centreMHz, 452);
    EXPECT_EQ(figures.reflectionZeros.size(), 2u);
    for (const AsDrawnFigures::Zero& zero : figures.reflectionZeros) {
        EXPECT_GT(zero.frequencyMHz, *figures.figures.lower3dBMHz);
        EXPECT_LT(zero.frequencyMHz, *figures.figures.upper3dBMHz);
        EXPECT_GT(zero.returnLossDb, 20);
    }
    ASSERT_TRUE(figures.worstReturnLossCentralDb);
    EXPECT_GT(*figures.figures.insertionLossDb, 0.1);
    EXPECT_LT(*figures.figures.insertionLossDb, 1);
}

TEST(AsDrawnModelTest, PerfectMetalLosesNothing)
{
    const FilterDesign design = designs::Computed(1296, 20, 15, 8);
    const AsDrawnModel model(geometry::BuildGeometry(design), std::numeric_limits<long double>::infinity());
    EXPECT_TRUE(std::isinf(model.UnloadedQ(1296)));
    for (const response::SParameterSample& s : SampleCurve(model, response::DefaultRange(design)))
        EXPECT_NEAR(std::norm(s.s11) + std::norm(s.s21), 1, 1e-9) << s.frequencyMHz << " MHz";
}

}  // namespace
}  // namespace farrowick::asdrawn
