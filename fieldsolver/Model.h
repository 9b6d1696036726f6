// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "fieldsolver/Mesh.h"
#include "geometry/FilterGeometry.h"

namespace farrowick::fieldsolver {

struct ModelOptions {
    double centreMHz = 0;      // the excitation's centre
    double halfWidthMHz = 0;   // its half-width to -20 dB
    double endCriterion = 1e-3;  // energy fall that ends the run (1e-3 = -30 dB)
    long long maxTimesteps = 5'000'000;
};

// Names the solver gives the probe files of port 1 and 2.
std::string VoltageProbeName(int port);
std::string CurrentProbeName(int port);

// The filter as the solver's model file: perfect walls as the domain's
// boundary, the four rods, the two tap wires, a 50 ohm lumped port at each
// end wall (port 1 driven) with its voltage and current probes, and the mesh.
std::string WriteModel(const geometry::FilterGeometry& g, const Mesh& mesh, const ModelOptions& options);

}  // namespace farrowick::fieldsolver
