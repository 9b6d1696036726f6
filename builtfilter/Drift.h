// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "builtfilter/BandFigures.h"
#include "builtfilter/Metals.h"
#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"

// Where the built filter lies at another temperature: the drawing's
// dimensions taken as cut at the reference temperature, the box and the
// rods grown each by its own metal, the lossless as-drawn model solved at
// each temperature.
namespace farrowick::builtfilter {

struct DriftOptions {
    Metal box;
    Metal rods;
    Metal screws;  // their depth, where the drawing carries them
    long double fromC = -30;
    long double toC = 70;
    int temperatures = 101;  // from fromC to toC inclusive, 2 or more
    long double referenceC = 20;
    // How far each -3 dB edge may lie from the design's before the band
    // counts as left, % of the design's -3 dB width (the correction's).
    long double edgePercentOfWidth = 2;
    // Called with the temperatures done so far.
    std::function<void(std::size_t)> progress;
};

struct DriftRow {
    long double temperatureC = 0;
    BandFigures figures;
    bool onEdges = false;  // both -3 dB edges within edgePercentOfWidth of the design's
};

struct DriftResult {
    std::vector<DriftRow> rows;
    BandFigures reference;         // at referenceC
    long double ppmPerK = 0;       // the centre's, end to end over the range, of its reference value
    long double driftMHz = 0;      // the centre at toC less at fromC
    // The span around the reference temperature over which the band stays
    // on the design's edges; none where it is off them even there.
    std::optional<long double> onEdgesFromC, onEdgesToC;
};

// Throws std::invalid_argument for fewer than two temperatures or an empty
// range, std::runtime_error where the model shows no pass band at an end of
// the range.
DriftResult RunDrift(const poles::PoleDesign& design, const geometry::FilterGeometry& drawn, const DriftOptions& options);

}  // namespace farrowick::builtfilter
