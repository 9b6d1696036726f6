// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "fieldsolver/Mesh.h"
#include "geometry/FilterGeometry.h"

namespace farrowick::fieldsolver {

struct ModelOptions {
    double centreMHz = 0;      // the excitation's centre
    double halfWidthMHz = 0;   // its half-width to -20 dB
    double endCriterion = 1e-3;  // energy fall that ends the run (1e-3 = -30 dB)
    long long maxTimesteps = 5'000'000;
    // The metal of box and rods, S/m; +infinity for the perfect conductor.
    double conductivity = std::numeric_limits<double>::infinity();
};

// A conducting sheet of this solver is a thin slab with the field on both
// faces, so its surface resistance at many skin depths is half that of the
// metal's surface, which has the field on one face only. Rs goes as
// 1/sqrt(sigma): a quarter of the conductivity doubles it back.
constexpr double kSheetConductivityScale = 0.25;

// The sheets' thickness in metres: twenty skin depths of the sheet's
// conductivity at the centre, thick to the field yet well inside the range
// of the solver's fitted sheet model up to its highest frequency.
double SheetThickness(double sheetConductivity, double centreMHz);

// Names the solver gives the probe files of port 1 and 2.
std::string VoltageProbeName(int port);
std::string CurrentProbeName(int port);

// The nodes of the mesh that lie outside a rod's cylinder but end an edge
// across the rod that the solver makes metal (its middle inside): the
// surface of the rod's staircase as its field across the rod sees it.
std::vector<std::pair<double, double>> SurfaceNodes(const geometry::Rod& rod, const Mesh& mesh);

// The filter as the solver's model file: perfect walls as the domain's
// boundary, the four rods, the two tap wires, a 50 ohm lumped port at each
// end wall (port 1 driven) with its voltage and current probes, and the mesh.
// Along each rod a wire of no width at every surface node (SurfaceNodes), so
// that the field along the rod meets the same metal as the field across it.
// The layout's tuning screws are metal of the rods' kind (ScrewSolids), with
// their own surface wires; perfect even for a lossy metal, as the taps are.
//
// For a finite conductivity the walls and rods lose as the metal does: the
// six walls are conducting sheets on the box's inside faces (the mesh must
// then have its wall layer), each rod's staircase and surface wires are
// covered by sheets in the mesh planes through it, and the tap wires stay
// perfect. Throws std::invalid_argument for a lossy metal on a mesh without
// the layer.
//
// On a mesh of half the depth (Mesh::halfDepth) the cover beyond the
// mid-plane is a magnetic wall on that plane, and the ports' probes read the
// whole ports' voltage and current. Only for the perfect conductor: throws
// std::invalid_argument for a lossy metal on such a mesh.
std::string WriteModel(const geometry::FilterGeometry& g, const Mesh& mesh, const ModelOptions& options);

}  // namespace farrowick::fieldsolver
