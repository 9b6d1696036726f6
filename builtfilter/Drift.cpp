// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/Drift.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "asdrawn/AsDrawnModel.h"
#include "builtfilter/CutGeometry.h"

namespace farrowick::builtfilter {
namespace {

// Follows the filter's pass band over a range of temperatures. For each one FiguresAt grows the
// drawing by its metals' strains, builds a model of the result and measures it. RunDrift does this
// at the reference and then at evenly spaced temperatures, marking the rows whose edges hold to
// the design's. The drift comes from the first and last rows, and FindOnEdges needs the rows in
// rising order and at least one of them, which the check on the options ensures.
BandFigures FiguresAt(const poles::PoleDesign& design, const geometry::FilterGeometry& drawn, const DriftOptions& options,
                      long double temperatureC)
{
    const long double dT = temperatureC - options.referenceC;
    const Strains strains{options.box.expansionPerK * dT, options.rods.expansionPerK * dT, options.screws.expansionPerK * dT};
    const asdrawn::AsDrawnModel model(Expanded(drawn, strains), std::numeric_limits<long double>::infinity());
    return MeasureBand(model.Network(), design);
}

bool OnEdges(const poles::PoleDesign& design, const BandFigures& f, long double percent)
{
    const poles::BandEdge& edges = design.band.edges[0];
    // For a design 20 MHz wide, 2 percent lets each edge move 0.4 MHz either way. An edge that was
    // not found counts as off.
    const long double limit = percent / 100 * (edges.highMHz - edges.lowMHz);
    return f.lower3dBMHz && f.upper3dBMHz && std::abs(*f.lower3dBMHz - edges.lowMHz) <= limit &&
           std::abs(*f.upper3dBMHz - edges.highMHz) <= limit;
}

// The rows on the edges without a break around the reference temperature.
void FindOnEdges(DriftResult& result, long double referenceC)
{
    std::size_t nearest = 0;
    // The reference need not be one of the rows; on a tie the lower temperature is kept.
    for (std::size_t i = 1; i < result.rows.size(); ++i)
        if (std::abs(result.rows[i].temperatureC - referenceC) < std::abs(result.rows[nearest].temperatureC - referenceC))
            nearest = i;
    // Leaves both limits empty, even if rows further away are on the edges.
    if (!result.rows[nearest].onEdges)
        return;
    std::size_t low = nearest, high = nearest;
    while (low > 0 && result.rows[low - 1].onEdges)
        --low;
    while (high + 1 < result.rows.size() && result.rows[high + 1].onEdges)
        ++high;
    result.onEdgesFromC = result.rows[low].temperatureC;
    result.onEdgesToC = result.rows[high].temperatureC;
}

}  // namespace

DriftResult RunDrift(const poles::PoleDesign& design, const geometry::FilterGeometry& drawn, const DriftOptions& options)
{
    if (options.temperatures < 2 || !(options.fromC < options.toC))
        throw std::invalid_argument("a drift needs two temperatures or more over a range from low to high");
    DriftResult result;
    result.reference = FiguresAt(design, drawn, options, options.referenceC);
    for (int i = 0; i < options.temperatures; ++i) {
        // Computed from i rather than summed, so rounding does not build up; -30 to 70 in 101 rows
        // steps by 1.
        const long double t =
            options.fromC + (options.toC - options.fromC) * static_cast<long double>(i) / (options.temperatures - 1);
        DriftRow row{t, FiguresAt(design, drawn, options, t), false};
        row.onEdges = OnEdges(design, row.figures, options.edgePercentOfWidth);
        result.rows.push_back(row);
        if (options.progress)
            options.progress(result.rows.size());
    }
    const BandFigures& first = result.rows.front().figures;
    const BandFigures& last = result.rows.back().figures;
    // Only the two ends and the reference need a centre; a row between them may lack one.
    if (!first.centreMHz || !last.centreMHz || !result.reference.centreMHz)
        throw std::runtime_error("the filter as drawn shows no pass band at an end of the range");
    result.driftMHz = *last.centreMHz - *first.centreMHz;
    // A drift of -2 MHz over 100 K on a centre of 1000 MHz is -20 ppm/K.
    result.ppmPerK = 1e6L * result.driftMHz / (*result.reference.centreMHz * (options.toC - options.fromC));
    FindOnEdges(result, options.referenceC);
    return result;
}

}  // namespace farrowick::builtfilter
