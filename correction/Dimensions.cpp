// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Dimensions.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace farrowick::correction {

// Takes the dimensions a builder cuts out of a filter design, rounds them to a grid and puts them
// back for a layout. DimensionsOf takes them out, Rounded works on a copy, and CorrectedDesign
// writes them into a copy of the design, which GeometryOf hands to BuildGeometry. The box width
// and the rod positions are not stored but summed from the spacings and end clearance: 28.1 at
// each end and spacings of 26.75, 30.42 and 26.75 give a width of 140.12.
long double Dimensions::BoxWidth() const noexcept
{
    return 2 * endClearance + std::accumulate(spacings.begin(), spacings.end(), 0.0L);
}

long double Dimensions::Position(std::size_t index) const noexcept
{
    const auto end = spacings.begin() + static_cast<std::ptrdiff_t>(std::min(index, spacings.size()));
    return std::accumulate(spacings.begin(), end, endClearance);
}

Dimensions DimensionsOf(const poles::PoleDesign& design)
{
    if (!design.validity.HasDimensions())
        throw std::invalid_argument("the design has no dimensions");
    Dimensions d;
    d.rodLengths.assign(design.rods.size(), design.rodLength);
    d.spacings = design.spacings;
    d.endClearance = design.endClearance;
    d.tapHeight = design.tapHeight;
    return d;
}

int Grid::Decimals() const noexcept
{
    int decimals = 0;
    // Looks for the smallest power of ten the steps divide: 200 steps fail at 1, 10 and 100 and
    // pass at 1000, so 3 decimals. The limit of 6 ends the loop for a count such as 3, which
    // divides none.
    for (long long power = 1; power % stepsPerMm != 0 && decimals < 6; power *= 10)
        ++decimals;
    return decimals;
}

std::optional<Grid> GridOf(long double stepMm)
{
    // Written as a negated range so that a NaN is refused too.
    if (!(stepMm >= kFinestGridMm * (1 - 1e-9L) && stepMm <= kCoarsestGridMm * (1 + 1e-9L)))
        return std::nullopt;
    const long double steps = std::round(1 / stepMm);
    // 0.003 mm rounds to 333 steps, which make only 0.999 mm, so it is refused.
    if (std::abs(steps * stepMm - 1) > 1e-9L)
        return std::nullopt;
    const Grid grid{static_cast<int>(steps)};
    // 1/3 mm is a whole fraction that no decimal length can hold.
    if (1000 % grid.stepsPerMm != 0)
        return std::nullopt;
    return grid;
}

Dimensions Rounded(const Dimensions& dimensions, Grid grid)
{
    Dimensions d = dimensions;
    for (long double& length : d.rodLengths)
        length = RoundToGrid(length, grid);
    for (long double& spacing : d.spacings)
        spacing = RoundToGrid(spacing, grid);
    d.endClearance = RoundToGrid(d.endClearance, grid);
    d.tapHeight = RoundToGrid(d.tapHeight, grid);
    // The 1e-9 keeps a depth already on the grid from losing a step when its product falls just
    // under a whole number; on the 0.01 mm grid 3.178 goes down to 3.17.
    if (d.screws) {
        // Shallower, never past the minimum gap.
        for (long double& depth : d.screws->depths)
            depth = std::floor(depth * grid.stepsPerMm + 1e-9L) / grid.stepsPerMm;
    }
    return d;
}

poles::PoleDesign CorrectedDesign(const poles::PoleDesign& design, const Dimensions& dimensions)
{
    // Also rules out an empty set, as spacings.size() + 1 is at least 1, so front() below has a
    // rod to give.
    if (dimensions.rodLengths.size() != design.rods.size() || dimensions.spacings.size() + 1 != design.rods.size())
        throw std::invalid_argument("the dimensions do not belong to the design");
    poles::PoleDesign moved = design;
    moved.spacings = dimensions.spacings;
    moved.endClearance = dimensions.endClearance;
    moved.boxWidth = dimensions.BoxWidth();
    moved.tapHeight = dimensions.tapHeight;
    moved.rodLength = dimensions.rodLengths.front();
    for (std::size_t i = 0; i < moved.rods.size(); ++i) {
        moved.rods[i].position = dimensions.Position(i);
        moved.rods[i].length = dimensions.rodLengths[i];
    }
    return moved;
}

geometry::FilterGeometry GeometryOf(const poles::PoleDesign& design, const Dimensions& dimensions,
                                    const geometry::GeometryOptions& options)
{
    geometry::GeometryOptions layout = options;
    // The lengths go in rod by rod through CorrectedDesign, so a single one from the options is
    // dropped.
    layout.rodLength.reset();
    if (!layout.screws)
        layout.screws = dimensions.screws;
    return geometry::BuildGeometry(CorrectedDesign(design, dimensions), layout);
}

std::vector<NamedDimension> Named(const Dimensions& dimensions)
{
    std::vector<NamedDimension> named;
    for (std::size_t i = 0; i < dimensions.rodLengths.size(); ++i)
        named.push_back({"rod " + std::to_string(i + 1) + " length", dimensions.rodLengths[i]});
    for (std::size_t i = 0; i < dimensions.spacings.size(); ++i)
        named.push_back({"spacing " + std::to_string(i + 1) + "-" + std::to_string(i + 2), dimensions.spacings[i]});
    named.push_back({"end clearance", dimensions.endClearance});
    named.push_back({"tap height", dimensions.tapHeight});
    return named;
}

}  // namespace farrowick::correction
