// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/OpenEnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "asdrawn/CrossSection.h"

namespace farrowick::asdrawn {
namespace {

// C_end / (eps0 r) of a rod ending a gap g short of a wall inside a coaxial
// shell of radius R: scripts/asdrawn-end-capacitance.py, grids of 16, 32 and
// 64 cells per radius extrapolated (order 1.35 to 1.37, the rod's edge).
struct Reference {
    double shell;  // R / r
    double gap;    // g / r
    double value;
};

constexpr Reference kReferences[] = {
    {1.50, 0.25, 16.80625},
    {1.50, 0.50, 10.11709},
    {1.50, 1.00, 7.59546},
    {1.50, 2.00, 7.10926},
    {1.50, 4.00, 7.08961},
    {2.00, 0.25, 18.30057},
    {2.00, 0.50, 10.70923},
    {2.00, 1.00, 7.24315},
    {2.00, 2.00, 6.24558},
    {2.00, 4.00, 6.15521},
    {2.50, 0.25, 19.51773},
    {2.50, 0.50, 11.52159},
    {2.50, 1.00, 7.50165},
    {2.50, 2.00, 6.04508},
    {2.50, 4.00, 5.83022},
    {3.50, 0.25, 21.35556},
    {3.50, 0.50, 12.97912},
    {3.50, 1.00, 8.35696},
    {3.50, 2.00, 6.22097},
    {3.50, 4.00, 5.67208},
    {5.00, 0.25, 23.34546},
    {5.00, 0.50, 14.72078},
    {5.00, 1.00, 9.66464},
    {5.00, 2.00, 6.90846},
    {5.00, 4.00, 5.84662},
};

TEST(OpenEndTest, FormulaFollowsTheBodyOfRevolutionSolve)
{
    const double r = 5;
    for (const Reference& row : kReferences) {
        const double z = 59.95849160 * std::log(row.shell);
        const double formula = OpenEndCapacitance(r, row.gap * r, z) / (kVacuumPermittivity * r * 1e-3);
        // Within 3.5 % where filters are built (R/r 1.5 to 3.5, g/r 0.5 to 4), 7.5 % beyond.
        const bool usual = row.shell <= 3.5 && row.gap >= 0.5;
        EXPECT_NEAR(formula, row.value, (usual ? 0.035 : 0.075) * row.value)
            << "R/r " << row.shell << ", g/r " << row.gap;
    }
}

TEST(OpenEndTest, GrowsAsTheGapCloses)
{
    double previous = 0;
    for (const double gap : {20.0, 10.0, 5.0, 2.0, 1.0, 0.5}) {
        const double c = OpenEndCapacitance(4.76, gap, 55);
        EXPECT_GT(c, previous) << "gap " << gap;
        previous = c;
    }
}

// Nothing at rest; the lowest mode between the covers at its cut-off
// c0 / 2b: 2.4 % at 1296 MHz in a 25 mm box; held near the cut-off, where
// the mode would carry power away instead.
TEST(OpenEndTest, DynamicLoadingGrowsTowardsTheCoversCutOff)
{
    const double cutoff25 = kSpeedOfLight / 0.050;
    EXPECT_EQ(DynamicEndFactor(0, 25), 1);
    EXPECT_NEAR(DynamicEndFactor(1296e6, 25), 1.0242, 1e-4);
    EXPECT_NEAR(DynamicEndFactor(435e6, 19.05), 1.0015, 1e-4);
    EXPECT_LT(DynamicEndFactor(1296e6, 12.7), DynamicEndFactor(1296e6, 25));
    EXPECT_EQ(DynamicEndFactor(0.95 * cutoff25, 25), DynamicEndFactor(2 * cutoff25, 25));
    EXPECT_TRUE(std::isfinite(DynamicEndFactor(2 * cutoff25, 25)));
    EXPECT_THROW(DynamicEndFactor(1e9, 0), std::invalid_argument);
    EXPECT_EQ(DynamicEndFactor(-1296e6, 25), DynamicEndFactor(1296e6, 25));
    EXPECT_THROW(DynamicEndFactor(std::numeric_limits<double>::quiet_NaN(), 25), std::invalid_argument);
}

}  // namespace
}  // namespace farrowick::asdrawn
