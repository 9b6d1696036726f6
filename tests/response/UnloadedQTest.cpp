// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>

#include "response/UnloadedQ.h"

namespace farrowick::response {
namespace {

TEST(RodUnloadedQ, DefaultCopperRodAgreesWithAHandCalculation)
{
    // 435 MHz, b 19.05 mm, d 9.52 mm, 5.8e7 S/m: Rs = 5.442 mohm,
    // Z0 = 59.96 ln(4b / pi d) = 56.07 ohm, lambda = 0.6892 m,
    // 1/b + 1/d = 157.54 /m, so the line's Q = 2 pi^2 Z0 / (lambda Rs (1/b + 1/d)) = 1874;
    // the shorted wall's pi eta0 / (4 Rs) = 54 370, together 1811.
    EXPECT_NEAR(ShortedWallQ(435, 5.8e7L), 54370, 10);
    EXPECT_NEAR(RodUnloadedQ(19.05L, 9.52L, 435, 5.8e7L), 1811, 2);
}

// The line's part, the wall's taken off.
long double LineQ(long double b, long double d, long double f, long double sigma)
{
    return 1 / (1 / RodUnloadedQ(b, d, f, sigma) - 1 / ShortedWallQ(f, sigma));
}

TEST(RodUnloadedQ, ScalesWithTheRootOfFrequencyAndConductivityAndWithSize)
{
    const long double q = LineQ(19.05L, 9.52L, 435, 5.8e7L);
    EXPECT_NEAR(LineQ(19.05L, 9.52L, 4 * 435, 5.8e7L) / q, 2, 1e-12L);
    // Every length doubled: the same impedance, half the surface resistance per volume.
    EXPECT_NEAR(LineQ(2 * 19.05L, 2 * 9.52L, 435, 5.8e7L) / q, 2, 1e-12L);
    // The wall loses more as the frequency rises: its Q falls as 1 / sqrt(f).
    EXPECT_NEAR(ShortedWallQ(4 * 435, 5.8e7L) / ShortedWallQ(435, 5.8e7L), 0.5L, 1e-15L);
    // Both lose as Rs, so the whole follows the conductivity's root.
    const long double whole = RodUnloadedQ(19.05L, 9.52L, 435, 5.8e7L);
    EXPECT_NEAR(RodUnloadedQ(19.05L, 9.52L, 435, 5.8e7L / 4) / whole, 0.5L, 1e-15L);
}

// The shorted wall's share of a copper filter's loss (1 - Qu / Q_wall)
// grows with frequency, as the line's Q rises and the wall's falls.
TEST(RodUnloadedQ, ShortedWallsShareOfTheLoss)
{
    const struct {
        long double f, b, d;
        double share;
    } designs[] = {
        {435, 19.05L, 9.52L, 0.033},  // the default design
        {1296, 25, 8, 0.126},
        {2400, 12.7L, 8, 0.100},
    };
    for (const auto& c : designs) {
        const long double share = RodUnloadedQ(c.b, c.d, c.f, 5.8e7L) / ShortedWallQ(c.f, 5.8e7L);
        EXPECT_NEAR(static_cast<double>(share), c.share, 0.001) << c.f << " MHz";
    }
}

TEST(RodUnloadedQ, PerfectConductorHasNoLossAndBadGeometryIsRefused)
{
    EXPECT_TRUE(std::isinf(RodUnloadedQ(19.05L, 9.52L, 435, FindConductor("pec")->conductivity)));
    // Z0 vanishes where the rod reaches 4/pi of the depth.
    EXPECT_THROW(RodUnloadedQ(10, 12.74L, 435, 5.8e7L), std::domain_error);
    EXPECT_THROW(RodUnloadedQ(10, 0, 435, 5.8e7L), std::domain_error);
    EXPECT_THROW(RodUnloadedQ(10, 5, 0, 5.8e7L), std::domain_error);
    EXPECT_THROW(RodUnloadedQ(10, 5, 435, 0), std::domain_error);
    EXPECT_THROW(ShortedWallQ(0, 5.8e7L), std::domain_error);
    EXPECT_THROW(ShortedWallQ(435, -1), std::domain_error);
    EXPECT_TRUE(std::isinf(ShortedWallQ(435, FindConductor("pec")->conductivity)));
    // A rod as thick as the box is deep, which the design allows, still has a Q.
    EXPECT_GT(RodUnloadedQ(10, 10, 435, 5.8e7L), 0);
}

TEST(FindConductor, NamesAndConductivities)
{
    struct Row {
        const char* text;
        std::optional<long double> conductivity;
    };
    const Row rows[] = {
        {"copper", 5.8e7L},
        {"brass", 1.59e7L},
        {"aluminium", 3.77e7L},
        {"aluminum", 3.77e7L},  // the American spelling
        {"silver", 6.3e7L},
        {"3.5e7", 3.5e7L},
        // The range the loss models take, both ends included.
        {"1e5", 1e5L},
        {"1e9", 1e9L},
        {"99999", std::nullopt},
        {"1.1e9", std::nullopt},
        {"1e-10", std::nullopt},  // once a singular as-drawn network
        {"Copper", std::nullopt},  // names are lower case, as the help lists them
        {"0", std::nullopt},
        {"-5.8e7", std::nullopt},
        {"1e400", std::nullopt},  // beyond range
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"5.8e7x", std::nullopt},
        {"", std::nullopt},
        {" 5.8e7", std::nullopt},
    };
    for (const Row& row : rows) {
        const std::optional<Conductor> found = FindConductor(row.text);
        ASSERT_EQ(found.has_value(), row.conductivity.has_value()) << '"' << row.text << '"';
        if (found) {
            EXPECT_NEAR(found->conductivity, *row.conductivity, *row.conductivity * 1e-12L) << row.text;
        }
    }
    EXPECT_EQ(FindConductor("3.5e7")->name, "3.5e7");
    EXPECT_TRUE(std::isinf(FindConductor("pec")->conductivity));
}

}  // namespace
}  // namespace farrowick::response
