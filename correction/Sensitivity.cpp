// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Sensitivity.h"

#include <stdexcept>

#include "correction/Correction.h"
#include "correction/Targets.h"

namespace farrowick::correction {
namespace {

// Evaluates the as-drawn filter at the given dimensions, then twice for each dimension, one step
// longer and one step shorter, and tabulates what moved. Centres are stored as shifts from the
// base, return losses as they stand. A row's name comes from Named() and its change from Moved(),
// matched by index alone, so the two must keep the same order.
struct Point {
    long double centreMHz = 0;
    long double worstReturnLossDb = 0;
};

Point PointOf(const poles::PoleDesign& design, const Dimensions& dimensions, const asdrawn::Calibration& calibration)
{
    const Assessment a = Assess(ModelOf(design, dimensions, calibration), design);
    if (!a.centreMHz)
        throw std::runtime_error("the filter as drawn shows no pass band");
    return {*a.centreMHz, a.worstCentralReturnLossDb};
}

// The index-th dimension in Named() order, moved by delta.
Dimensions Moved(Dimensions d, std::size_t index, long double delta)
{
    // N rods have N - 1 spacings: for N = 3, indices 0 to 2 are rods, 3 and 4 spacings, 5 the end
    // clearance and 6 the tap height. A rod moves alone, without its mirror at the other end.
    const std::size_t rods = d.rodLengths.size();
    if (index < rods)
        d.rodLengths[index] += delta;
    else if (index < 2 * rods - 1)
        d.spacings[index - rods] += delta;
    else if (index == 2 * rods - 1)
        d.endClearance += delta;
    else
        d.tapHeight += delta;
    return d;
}

}  // namespace

SensitivityTable SensitivityOf(const poles::PoleDesign& design, const Dimensions& dimensions, long double stepMm,
                               const asdrawn::Calibration& calibration)
{
    SensitivityTable table;
    table.stepMm = stepMm;
    const Point base = PointOf(design, dimensions, calibration);
    table.centreMHz = base.centreMHz;
    table.worstReturnLossDb = base.worstReturnLossDb;
    const std::vector<NamedDimension> named = Named(dimensions);
    for (std::size_t i = 0; i < named.size(); ++i) {
        const Point plus = PointOf(design, Moved(dimensions, i, stepMm), calibration);
        const Point minus = PointOf(design, Moved(dimensions, i, -stepMm), calibration);
        table.rows.push_back({named[i].name, plus.centreMHz - base.centreMHz, minus.centreMHz - base.centreMHz,
                              plus.worstReturnLossDb, minus.worstReturnLossDb});
    }
    return table;
}

}  // namespace farrowick::correction
