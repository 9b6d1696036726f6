// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/CrossSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

namespace farrowick::asdrawn {
namespace {

constexpr double kEta0Over2Pi = 59.95849160;  // ohm

// One rod midway between the covers, the end walls 20 depths away.
double LoneRodImpedance(double diameterOverDepth, const MomentOptions& options = {})
{
    const double depth = 10;
    const CrossSection section{400, depth, {{200, diameterOverDepth * depth / 2}}};
    return ImpedanceOf(CapacitanceMatrix(section, options)(0, 0));
}

TEST(CrossSectionTest, ThinRodApproachesTheLineChargeLimit)
{
    for (const double ratio : {0.005, 0.01, 0.02, 0.05}) {
        const double limit = kEta0Over2Pi * std::log(4 / (std::numbers::pi * ratio));
        EXPECT_NEAR(LoneRodImpedance(ratio), limit, 1e-4 * limit) << "d/b " << ratio;
    }
}

TEST(CrossSectionTest, FiftyOhmRodMatchesTheReferences)
{
    // Wheeler's 50.02 ohm in vacuum at d/b = 0.5485; the finite-difference
    // solve of scripts/asdrawn-cross-section.py (50 x 10 mm box) gave
    // 66.6905 pF/m, 50.0166 ohm.
    const double z = LoneRodImpedance(0.5485);
    EXPECT_NEAR(z, 50.02, 0.0001 * 50.02);
    EXPECT_NEAR(z, 50.0166, 1e-5 * 50.0166);
}

// Finite differences over the whole box with the rods' surfaces met exactly
// (scripts/asdrawn-cross-section.py 45 19.05 15,4.76 29,4.76: grids of
// depth/100, /200 and /400 extrapolated in h^2; the last two extrapolations
// agree to 3e-7), pF/m.
TEST(CrossSectionTest, TwoRodsMatchAnIndependentSolve)
{
    const double reference[2][2] = {{66.125716, -14.102881}, {-14.102881, 65.873662}};
    const Matrix<double> c = CapacitanceMatrix({45, 19.05, {{15, 4.76}, {29, 4.76}}});
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 2; ++j)
            EXPECT_NEAR(c(i, j) * 1e12, reference[i][j], 1e-5 * reference[i][i]) << i << ", " << j;
    }
}

// The default design's four rods (scripts/asdrawn-cross-section.py 109.278
// 19.05 13.335,4.76 39.989,4.76 69.289,4.76 95.943,4.76; the last two
// extrapolations agree to 2e-7), pF/m. The couplings are small beside the
// self terms, so each is held to 0.1 % of itself, not of the diagonal.
TEST(CrossSectionTest, FourRodsMatchAnIndependentSolve)
{
    const double reference[4][4] = {{61.45633, -1.489597, -2.493645e-5, -6.529068e-10},
                                    {-1.489597, 59.93021, -0.9616214, -2.493645e-5},
                                    {-2.493645e-5, -0.9616214, 59.93021, -1.489597},
                                    {-6.529068e-10, -2.493645e-5, -1.489597, 61.45633}};
    const Matrix<double> c = CapacitanceMatrix(
        {109.278, 19.05, {{13.335, 4.76}, {39.989, 4.76}, {69.289, 4.76}, {95.943, 4.76}}});
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            const double tolerance = i == j ? 1e-5 * reference[i][i] : std::max(1e-3 * std::abs(reference[i][j]), 1e-7);
            EXPECT_NEAR(c(i, j) * 1e12, reference[i][j], tolerance) << i << ", " << j;
        }
    }
}

// The automatic number of points against many more, where rods crowd each
// other, a wall or the covers.
TEST(CrossSectionTest, ConvergedToATenThousandth)
{
    const CrossSection cases[] = {
        {100, 19.05, {{40, 4.76}, {40 + 1.1 * 9.52, 4.76}}},         // gap a tenth of the diameter
        {100, 19.05, {{40, 4.76}, {40 + 1.02 * 9.52, 4.76}}},        // gap a fiftieth
        {60, 10, {{4.5, 4}, {30, 4}, {55.5, 4}}},                    // d/b 0.8, close to the walls
        {200, 19.05, {{13.3, 4.76}, {40, 4.76}, {60, 4.76}, {90, 4.76}, {150, 4.76}}},
    };
    for (const CrossSection& section : cases) {
        const Matrix<double> automatic = CapacitanceMatrix(section);
        const Matrix<double> fine = CapacitanceMatrix(section, {160, 0.5});
        for (std::size_t i = 0; i < fine.n; ++i) {
            for (std::size_t j = 0; j < fine.n; ++j)
                EXPECT_NEAR(automatic(i, j), fine(i, j), 1e-4 * fine(i, i)) << i << ", " << j;
        }
    }
}

TEST(CrossSectionTest, MatrixIsSymmetricWithTheRightSignsAndMirrors)
{
    const CrossSection section{70, 19.05, {{10, 4.76}, {25, 4.76}, {42, 4.76}, {58, 3}}};
    CrossSection mirrored{section.width, section.depth, {}};
    for (auto rod = section.rods.rbegin(); rod != section.rods.rend(); ++rod)
        mirrored.rods.push_back({section.width - rod->x, rod->radius});
    const Matrix<double> c = CapacitanceMatrix(section);
    const Matrix<double> m = CapacitanceMatrix(mirrored);
    const std::size_t n = c.n;
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_GT(c(i, i), 0);
        double sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
            EXPECT_EQ(c(i, j), c(j, i));
            if (j != i) {
                EXPECT_LT(c(i, j), 0);
            }
            EXPECT_NEAR(c(i, j), m(n - 1 - i, n - 1 - j), 1e-9 * c(i, i));
            sum += c(i, j);
        }
        EXPECT_GT(sum, 0) << "rod " << i << " also sees the walls and covers";
    }
}

TEST(CrossSectionTest, CouplingFallsAsTheGapGrows)
{
    double previous = 0;
    for (const double spacing : {10.0, 12.0, 15.0, 20.0, 30.0}) {
        const CrossSection section{100, 19.05, {{30, 4.76}, {30 + spacing, 4.76}}};
        const Matrix<double> c = CapacitanceMatrix(section);
        const double coupling = -c(0, 1) / c(0, 0);
        if (previous > 0) {
            EXPECT_LT(coupling, previous) << "spacing " << spacing;
        }
        previous = coupling;
    }
}

// A search asks for the same sections again and again, and for ones a
// micrometre apart: each answer is the one a first solve gives, bit for bit.
TEST(CrossSectionTest, SameSectionSameMatrixAndNoOther)
{
    const CrossSection a{70, 19.05, {{10, 4.76}, {25, 4.76}, {42, 4.76}}};
    CrossSection b = a;
    b.rods[1].x += 1e-3;
    const MomentOptions finer{48, 0.5};
    const auto solvedAfresh = [](const CrossSection& section, const MomentOptions& options) {
        Matrix<double> c;
        std::thread([&] { c = CapacitanceMatrix(section, options); }).join();  // a thread remembers nothing yet
        return c.a;
    };
    const std::vector<double> aAlone = solvedAfresh(a, {});
    const std::vector<double> bAlone = solvedAfresh(b, {});
    const std::vector<double> aFiner = solvedAfresh(a, finer);
    ASSERT_NE(aAlone, bAlone);
    ASSERT_NE(aAlone, aFiner);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(CapacitanceMatrix(a).a, aAlone);
        EXPECT_EQ(CapacitanceMatrix(b).a, bAlone);
        EXPECT_EQ(CapacitanceMatrix(a, finer).a, aFiner);
        // More sections than are kept in between.
        for (int i = 0; i < 40; ++i)
            CapacitanceMatrix({70, 19.05, {{10 + 0.1 * i, 4.76}}});
    }
}

TEST(CrossSectionTest, RefusesWhatCannotBeBuilt)
{
    const CrossSection refused[] = {
        {100, 19.05, {}},                                  // no rod
        {100, 19.05, {{30, 4.76}, {39, 4.76}}},            // overlapping
        {100, 19.05, {{4, 4.76}}},                         // through the end wall
        {100, 9, {{50, 4.76}}},                            // thicker than the box is deep
        {0, 19.05, {{50, 4.76}}},                          // no box
    };
    for (const CrossSection& section : refused)
        EXPECT_THROW(CapacitanceMatrix(section), std::invalid_argument);
}

}  // namespace
}  // namespace farrowick::asdrawn
