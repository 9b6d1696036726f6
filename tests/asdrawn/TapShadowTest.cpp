// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/TapShadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace farrowick::asdrawn {
namespace {

constexpr double kPi = std::numbers::pi;

// A thin rod alone, mid-box, far from the end walls: at mid-depth a unit
// line charge between grounded plates b apart has the field
//     E = Q / (2 eps0 b sinh(pi x / b))
// at x from it (the plates' Green's function on its symmetry plane).
CrossSection ThinRod()
{
    return {400, 20, {{200, 0.2}}};
}

double LineChargeField(double x, double depth)
{
    return 1 / (2 * kVacuumPermittivity * depth * 1e-3 * std::sinh(kPi * x / depth));
}

TEST(TapShadowTest, FieldAtMidDepthIsTheLineCharges)
{
    const CrossSection section = ThinRod();
    const std::vector<double> xs{190, 195, 197, 205, 210, 215};
    const std::vector<double> one{1.0};
    const std::vector<double> field = MidDepthField(section, one, xs);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double x = xs[i] - 200;
        // Away from the charge on either side.
        const double expected = (x > 0 ? 1 : -1) * LineChargeField(std::abs(x), section.depth);
        EXPECT_NEAR(field[i], expected, 2e-4 * std::abs(expected)) << xs[i];
    }
    const std::vector<double> two{2.0};
    EXPECT_NEAR(MidDepthField(section, two, xs)[1], 2 * field[1], 1e-12 * std::abs(field[1]));
}

// With h = eps0 E = 1 / (2 b sinh(pi x / b)) the run from r1 to r2 gives
//     dL = -mu0 alpha (coth(pi r1 / b) - coth(pi r2 / b)) / (4 pi b).
TEST(TapShadowTest, ShadowOfARunBesideAThinRodIsTheClosedForm)
{
    const CrossSection section = ThinRod();
    const double b = section.depth * 1e-3;
    const double alpha = 2.65;  // mm^2: a 1.3 mm round wire
    for (const auto& [r1, r2] : {std::pair{1.0, 8.0}, std::pair{3.0, 30.0}}) {
        const Matrix<double> l = TapShadowInductance(section, 200 - r2, 200 - r1, alpha);
        const auto coth = [](double v) { return 1 / std::tanh(v); };
        const double expected = -4e-7 * kPi * alpha * 1e-6 *
                                (coth(kPi * r1 * 1e-3 / b) - coth(kPi * r2 * 1e-3 / b)) / (4 * kPi * b);
        ASSERT_EQ(l.n, 1u);
        EXPECT_NEAR(l(0, 0), expected, 1e-3 * std::abs(expected)) << r1 << " to " << r2;
    }
}

// Two rods: the run beside rod 1 shadows rod 1 most; the matrix is symmetric
// and negative, and nothing without a conductor.
TEST(TapShadowTest, ShadowIsSymmetricNegativeAndStrongestOnTheRodItJoins)
{
    const CrossSection section{80, 19.05, {{13.3, 4.76}, {39.9, 4.76}}};
    const Matrix<double> l = TapShadowInductance(section, 1, 13.3 - 4.76, 5.31);
    EXPECT_LT(l(0, 0), 0);
    EXPECT_LT(l(1, 1), 0);
    EXPECT_GT(std::abs(l(0, 0)), 10 * std::abs(l(1, 1)));
    EXPECT_DOUBLE_EQ(l(0, 1), l(1, 0));
    EXPECT_LT(l(0, 1) * l(0, 1), l(0, 0) * l(1, 1) * (1 + 1e-12));
    EXPECT_EQ(TapShadowInductance(section, 1, 8, 0)(0, 0), 0);
    EXPECT_THROW(TapShadowInductance(section, -1, 8, 5.31), std::invalid_argument);
    EXPECT_THROW(TapShadowInductance(section, 1, 8, -1), std::invalid_argument);
    const std::vector<double> one{1.0};
    EXPECT_THROW(MidDepthField(section, one, std::vector<double>{5.0}), std::invalid_argument);
}

}  // namespace
}  // namespace farrowick::asdrawn
