// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "asdrawn/LineNetwork.h"
#include "poles/PoleDesign.h"

namespace farrowick::builtfilter {

// What the built filter's figures are measured by, read quickly enough for
// thousands of samples: the -3 dB edges and the centre (their geometric
// mean), and the worst return loss over the central 80 % of the design's
// band (correction::kCentralBand, as the correction reads it).
struct BandFigures {
    std::optional<long double> lower3dBMHz;
    std::optional<long double> upper3dBMHz;
    std::optional<long double> centreMHz;
    long double worstReturnLossDb = 0;

    std::optional<long double> WidthMHz() const;
};

// A grid of kBandGridPoints in the prototype's w' over +-3 (the correction's
// span, a fifteenth of its points), each -3 dB edge found between two of them
// to 1e-10 of the frequency, each peak of |S11| in the central band by
// parabolas.
inline constexpr int kBandGridPoints = 81;
BandFigures MeasureBand(const asdrawn::CoupledLineNetwork& network, const poles::PoleDesign& design);

// The prototype's own worst return loss over the central band, dB.
long double PrototypeWorstReturnLossDb(const poles::PoleDesign& design);

// The worst return loss alone, from the same grid over the central band.
long double MeasureReturnLoss(const asdrawn::CoupledLineNetwork& network, const poles::PoleDesign& design);

}  // namespace farrowick::builtfilter
