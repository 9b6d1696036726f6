// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

namespace farrowick::fieldsolver {

// One figure solved on meshes of different cell sizes.
struct MeshSample {
    double cell = 0;   // mm, the cell size across the rods
    double value = 0;
};

struct Extrapolation {
    double estimate = 0;  // the value at zero cell size
    double order = 0;     // the fitted (or, from two meshes, assumed) order
    double spread = 0;    // largest distance of a solved value from the estimate
    // false: no order fits the meshes, and the estimate is the finest mesh's
    // value (EstimateWithoutOrder).
    bool extrapolated = true;
};

// Richardson extrapolation value(h) = estimate + C h^order: from the two
// finest meshes with order 1 (staircased round surfaces converge to first
// order), from three with the order fitted and kept within [1, 4]: an
// apparent order below 1 means the meshes are not yet fine enough for the
// error to shrink steadily, and the spread then shows it. Empty with fewer
// than two distinct cell sizes.
std::optional<Extrapolation> Extrapolate(std::vector<MeshSample> samples);

// For a figure whose order is not known beforehand, as the -3 dB width,
// whose edge may lie on a slow shoulder of the response and wander from mesh
// to mesh: extrapolated only where three or more meshes converge steadily
// with an order within [1, 4]; otherwise, and always from two meshes, the
// finest mesh's value with the meshes' spread about it. Empty as Extrapolate.
std::optional<Extrapolation> EstimateWithoutOrder(std::vector<MeshSample> samples);

}  // namespace farrowick::fieldsolver
