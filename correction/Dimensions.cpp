// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Dimensions.h"

#include <cmath>
#include <cstdio>
#include <numeric>
#include <stdexcept>

namespace farrowick::correction {
namespace {

std::string Mm(long double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3Lf mm", value);
    return text;
}

long double ToHundredth(long double mm) { return std::round(mm * 100) / 100; }

}  // namespace

long double Dimensions::BoxWidth() const noexcept
{
    return 2 * endClearance + std::accumulate(spacings.begin(), spacings.end(), 0.0L);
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

Dimensions Rounded(const Dimensions& dimensions)
{
    Dimensions d = dimensions;
    for (long double& length : d.rodLengths)
        length = ToHundredth(length);
    for (long double& spacing : d.spacings)
        spacing = ToHundredth(spacing);
    d.endClearance = ToHundredth(d.endClearance);
    d.tapHeight = ToHundredth(d.tapHeight);
    return d;
}

geometry::FilterGeometry GeometryOf(const poles::PoleDesign& design, const Dimensions& dimensions,
                                    const geometry::GeometryOptions& options)
{
    if (dimensions.rodLengths.size() != design.rods.size() || dimensions.spacings.size() + 1 != design.rods.size())
        throw std::invalid_argument("the dimensions do not belong to the design");
    poles::PoleDesign moved = design;
    moved.spacings = dimensions.spacings;
    moved.endClearance = dimensions.endClearance;
    moved.boxWidth = dimensions.BoxWidth();
    moved.tapHeight = dimensions.tapHeight;
    moved.rodLength = dimensions.rodLengths.front();
    geometry::GeometryOptions layout = options;
    layout.rodLength.reset();
    geometry::FilterGeometry g = geometry::BuildGeometry(moved, layout);
    // Only the open ends move with a rod's length: no hole depends on it.
    for (geometry::Rod& rod : g.rods) {
        const long double length = dimensions.rodLengths[static_cast<std::size_t>(rod.number - 1)];
        if (!std::isfinite(length) || !(length > 0) || !(length < g.insideHeight))
            throw geometry::GeometryError("Rod " + std::to_string(rod.number) + " (" + Mm(length) +
                                          ") does not fit the box's inside height (" + Mm(g.insideHeight) + ")");
        rod.length = length;
        rod.openY = rod.groundY == 0 ? length : g.insideHeight - length;
    }
    if (!(dimensions.tapHeight < g.rods.back().length))
        throw geometry::GeometryError("The tap height (" + Mm(dimensions.tapHeight) +
                                      ") lies beyond the open end of the output rod (" +
                                      Mm(g.rods.back().length) + ")");
    return g;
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
