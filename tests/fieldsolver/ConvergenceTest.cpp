// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "fieldsolver/Convergence.h"

namespace farrowick::fieldsolver {
namespace {

TEST(Richardson, ExtrapolatesToZeroCellSize)
{
    auto first = [](double h) { return 430 - 6 * h; };
    auto second = [](double h) { return 430 - 6 * h * h; };
    const struct {
        const char* name;
        std::vector<MeshSample> samples;
        double estimate, order, spread;
    } rows[] = {
        // Two meshes: first order assumed, exact for a first-order error.
        {"two meshes, first order", {{1.0, first(1.0)}, {0.7, first(0.7)}}, 430, 1, 6},
        // Order unknown: three meshes find it.
        {"three meshes, second order", {{1.0, second(1.0)}, {0.7, second(0.7)}, {0.5, second(0.5)}}, 430, 2, 6},
        // Given in any order, coarsest first or not.
        {"unsorted", {{0.5, second(0.5)}, {1.0, second(1.0)}, {0.7, second(0.7)}}, 430, 2, 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto e = Extrapolate(row.samples);
        ASSERT_TRUE(e);
        EXPECT_NEAR(e->estimate, row.estimate, 1e-6);
        EXPECT_NEAR(e->order, row.order, 1e-6);
        EXPECT_NEAR(e->spread, row.spread, 1e-6);
    }
}

TEST(Richardson, RefusesTooFewMeshesAndKeepsOrderInRange)
{
    EXPECT_FALSE(Extrapolate({{1.0, 430}}));
    EXPECT_FALSE(Extrapolate({{1.0, 430}, {1.0, 431}}));  // one cell size twice
    // Solved on this filter: the change grows as the cells shrink, so no
    // order fits; first order is assumed and the spread shows the doubt.
    const auto e = Extrapolate({{0.952, 432.86}, {0.680, 433.79}, {0.476, 438.96}});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->order, 1);
    EXPECT_NEAR(e->estimate, 438.96 + (438.96 - 433.79) * 0.476 / (0.680 - 0.476), 1e-9);
    EXPECT_GT(e->spread, 10);
}

}  // namespace
}  // namespace farrowick::fieldsolver
