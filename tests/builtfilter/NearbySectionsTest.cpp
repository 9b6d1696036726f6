// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/NearbySections.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorrectedDesign.h"

namespace farrowick::builtfilter {
namespace {

using asdrawn::CrossSection;

CrossSection DrawnSection(const geometry::FilterGeometry& g, const std::vector<std::size_t>& rods)
{
    CrossSection section{static_cast<double>(g.insideLength), static_cast<double>(g.depth), {}};
    for (const std::size_t i : rods)
        section.rods.push_back({static_cast<double>(g.rods[i].x), static_cast<double>(g.rods[i].diameter) / 2});
    return section;
}

// The largest difference of two matrices over the largest entry.
double Apart(const asdrawn::Matrix<double>& a, const asdrawn::Matrix<double>& b)
{
    double largest = 0, apart = 0;
    for (std::size_t k = 0; k < a.a.size(); ++k) {
        largest = std::max(largest, std::abs(b.a[k]));
        apart = std::max(apart, std::abs(a.a[k] - b.a[k]));
    }
    return apart / largest;
}

// A section of the drawing's rods moved: each rod by its own shift (one
// per rod of the section), the walls, the depth and the radius.
struct Moved {
    std::string name;
    std::vector<std::size_t> rods;
    std::vector<double> shifts;
    double width = 0, depth = 0, radius = 0;
    double within;  // of the solve, relative; 0: the solve itself
};

TEST(NearbySections, EstimateMeetsTheSolveNearTheDrawingAndSolvesBeyond)
{
    const geometry::FilterGeometry& drawn = FivePoles().geometry;
    const NearbySections sections(drawn);
    const Moved cases[] = {
        {"as drawn", {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, 0, 0, 0, 0},
        // The matrix moves by 0.7 %, 2.0 % and 0.9 % (of its largest entry).
        {"gaps within 0.05 mm", {0, 1, 2, 3, 4}, {0.03, -0.02, 0.05, 0.01, -0.04}, 0.05, -0.04, 0.02, 3e-6},
        {"gaps within 0.2 mm", {0, 1, 2, 3, 4}, {0.1, 0, 0.1, 0.2, 0.1}, 0.2, 0.15, -0.05, 1e-5},
        // Where the rods of one wall have ended: a section of the others.
        {"some rods", {0, 2, 4}, {0.04, -0.05, 0.02}, 0.03, 0.05, -0.025, 3e-6},
        {"one rod past the reach", {0, 1, 2, 3, 4}, {0, 0, 0.4, 0, 0}, 0, 0, 0, 0},
        {"the depth past the reach", {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, 0, 0.6, 0, 0},
        // Two rods nearest one drawn rod are no section of the drawing.
        {"not the drawing's rods", {1, 1}, {-6, 6}, 0, 0, 0, 0},
    };
    for (const Moved& c : cases) {
        CrossSection section = DrawnSection(drawn, c.rods);
        for (std::size_t i = 0; i < c.rods.size(); ++i) {
            section.rods[i].x += c.shifts[i];
            section.rods[i].radius += c.radius;
        }
        section.width += c.width;
        section.depth += c.depth;
        const asdrawn::Matrix<double> solved = asdrawn::CapacitanceMatrix(section);
        const asdrawn::Matrix<double> estimated = sections(section);
        ASSERT_EQ(estimated.n, solved.n) << c.name;
        if (c.within == 0) {
            EXPECT_EQ(estimated.a, solved.a) << c.name;
        } else {
            EXPECT_LT(Apart(estimated, solved), c.within) << c.name;
            EXPECT_GT(Apart(solved, asdrawn::CapacitanceMatrix(DrawnSection(drawn, c.rods))), 100 * c.within)
                << c.name << ": the cut must move the matrix";
        }
    }
}

}  // namespace
}  // namespace farrowick::builtfilter
