// SPDX-License-Identifier: GPL-3.0-or-later
// The physical constants and the golden-section search every model shares.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numbers/GoldenSection.h"
#include "numbers/PhysicalConstants.h"

namespace farrowick::numbers {
namespace {

// mu0 c0^2 eps0 = 1, and mu0 within its measured 5e-10 of 4 pi 1e-7.
TEST(PhysicalConstants, AgreeWithEachOtherAndWithTheOldDefinition)
{
    EXPECT_NEAR(kVacuumPermeability * kSpeedOfLight * kSpeedOfLight * kVacuumPermittivity, 1, 1e-10);
    EXPECT_NEAR(kVacuumPermeability / (4e-7 * std::numbers::pi), 1, 1e-9);
    EXPECT_NEAR(kFreeSpaceImpedance, 376.730313668, 1e-8);
}

// Copper (5.8e7 S/m) at 1 GHz: a skin of 2.09 um and 8.25 milliohm a square,
// Rs delta sigma = 1, in either precision.
TEST(PhysicalConstants, SkinDepthAndSurfaceResistanceOfCopper)
{
    EXPECT_NEAR(SkinDepth(1e9, 5.8e7) * 1e6, 2.0898, 1e-4);
    EXPECT_NEAR(SurfaceResistance(1e9, 5.8e7) * 1e3, 8.2502, 1e-4);
    const long double delta = SkinDepth(1e9L, 5.8e7L);
    EXPECT_NEAR(static_cast<double>(SurfaceResistance(1e9L, 5.8e7L) * delta * 5.8e7L), 1, 1e-15);
}

TEST(GoldenSectionSearch, FindsTheExtremeOfAUnimodalFunction)
{
    const auto hill = [](double x) { return -(x - 1.3) * (x - 1.3); };
    EXPECT_NEAR(GoldenSectionSearch(hill, 0.0, 4.0, true), 1.3, 1e-8);
    const auto valley = [](long double x) { return std::cosh(x - 0.25L); };
    EXPECT_NEAR(static_cast<double>(GoldenSectionSearch(valley, -1.0L, 2.0L, false)), 0.25, 1e-8);
    // At an end of the bracket when the function only rises (or falls) across it.
    EXPECT_NEAR(GoldenSectionSearch([](double x) { return x; }, 2.0, 3.0, true), 3, 1e-8);
    // A fixed number of steps: the bracket shrinks by 0.618 each, whatever the width asked for.
    int calls = 0;
    GoldenSectionSearch([&calls](double x) { ++calls; return x; }, 0.0, 1.0, true, 0.0, 10);
    EXPECT_EQ(calls, 12);
}

}  // namespace
}  // namespace farrowick::numbers
