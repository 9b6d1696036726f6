// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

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

// The default design's five meshes (docs/performance.md, the mended mesh):
// the width's upper edge lies on the design's slow shoulder and wanders by
// tenths of a megahertz from mesh to mesh. A first-order extrapolation of the
// two coarsest gave 18.75 MHz; the finest two meshes lie at 16.83 and 17.08.
TEST(WidthEstimate, StaysWithinTheFinestMeshesWhereNoOrderFits)
{
    const MeshSample draft{0.952, 16.63}, normal{0.680, 17.23}, eight{0.595, 16.85}, fine{0.476, 16.83},
        finest{0.340, 17.08};
    const double reference = (fine.value + finest.value) / 2;
    const struct {
        const char* name;
        std::vector<MeshSample> samples;
        double estimate;
    } rows[] = {
        {"normal level", {draft, normal}, normal.value},
        {"fine level", {draft, normal, fine}, fine.value},
        {"all five", {draft, normal, eight, fine, finest}, finest.value},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Extrapolation> e = EstimateWithoutOrder(row.samples);
        ASSERT_TRUE(e);
        EXPECT_FALSE(e->extrapolated);
        EXPECT_DOUBLE_EQ(e->estimate, row.estimate);
        EXPECT_LT(std::fabs(e->estimate / reference - 1), 0.03);
        for (const MeshSample& s : {fine, finest}) EXPECT_LE(std::fabs(s.value - e->estimate), e->spread + 1e-12);
        for (const MeshSample& s : row.samples) EXPECT_LE(std::fabs(s.value - e->estimate), e->spread + 1e-12);
    }
    // Where three meshes do converge steadily, it extrapolates as the centre does.
    auto second = [](double h) { return 17 - 2 * h * h; };
    const std::optional<Extrapolation> steady =
        EstimateWithoutOrder({{1.0, second(1.0)}, {0.7, second(0.7)}, {0.5, second(0.5)}});
    ASSERT_TRUE(steady);
    EXPECT_TRUE(steady->extrapolated);
    EXPECT_NEAR(steady->estimate, 17, 1e-6);
    EXPECT_NEAR(steady->order, 2, 1e-6);
    EXPECT_FALSE(EstimateWithoutOrder({{1.0, 17}}));
}

}  // namespace
}  // namespace farrowick::fieldsolver
