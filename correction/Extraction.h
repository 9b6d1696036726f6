// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <vector>

#include "asdrawn/AsDrawnModel.h"
#include "poles/PoleDesign.h"

// What the filter as drawn is, in the prototype's terms: the coupling matrix
// of N synchronously coupled resonators (R. J. Cameron, "General coupling
// matrix synthesis methods for Chebyshev filtering functions", IEEE Trans.
// MTT-47, 1999) whose |S11| best fits the model's over the band and its
// skirts (both lossless, so |S21| follows). Normalised to the design's band: w' = (f/F - F/f) / FBW, and
//   A = w' I + M - j R,  S11 = 1 + 2 j R [A^-1](1,1),  S21 = -2 j R [A^-1](N,1)
// with R on the two end resonators. The prototype's own matrix has no
// offsets, couplings 1 / sqrt(g_i g_(i+1)) and R = 1 / (g0 g1).
namespace farrowick::correction {

// Symmetric end for end, as the layout is. The interdigital array couples
// each rod to its next-but-one too: the crossings, which the prototype lacks.
struct CouplingMatrix {
    std::vector<double> offsets;    // M(i,i), i = 1..N: each resonator's tuning
    std::vector<double> couplings;  // M(i,i+1)
    std::vector<double> crossings;  // M(i,i+2)
    double load = 0;                // R

    std::size_t Size() const noexcept { return offsets.size(); }
};

CouplingMatrix PrototypeMatrix(const poles::PoleDesign& design);

struct MatrixSample {
    std::complex<double> s11;
    std::complex<double> s21;
};

MatrixSample MatrixResponse(const CouplingMatrix& matrix, double normalised);

struct Extraction {
    CouplingMatrix matrix;
    double rms = 0;  // of the misfit in |S11|^2
};

// The normalised frequencies the fit reads: the prototype's band and
// skirts, where the matrix holds.
std::vector<double> ExtractionGrid(const poles::PoleDesign& design);

// The symmetric matrix whose |S11| fits the measured one best at the grid's
// normalised frequencies (the phases, which the taps' lines shift, unused),
// by least squares from `start`. Throws std::invalid_argument for fewer than
// two resonators or unmatched samples.
Extraction FitMatrix(const std::vector<double>& grid, const std::vector<MatrixSample>& measured,
                     const CouplingMatrix& start);

// The matrix nearest the prototype's response when the array adds these
// crossings, which no dimension removes: its offsets, couplings and load
// fitted to the prototype's S11 and S21, the crossings held. Fitted as
// complex numbers, whose misfit is smooth where a magnitude's is not, so
// the fit keeps every reflection zero.
CouplingMatrix CompensatedMatrix(const poles::PoleDesign& design, const std::vector<double>& crossings);

// The symmetric matrix that fits the model best, by least squares from
// each start in turn (nearby extractions, the prototype's): the best of
// them, stopping at the first whose rms is under `enough`. The model is
// sampled once for them all.
Extraction ExtractMatrix(const poles::PoleDesign& design, const asdrawn::AsDrawnModel& model,
                         const std::vector<CouplingMatrix>& starts, double enough = 0);

}  // namespace farrowick::correction
