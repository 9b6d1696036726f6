// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "response/ResponseModel.h"
#include "response/SParameterCurve.h"

namespace farrowick::response {

// What a builder reads off a response curve. The band edges are where
// |S21| falls to half power (3.01 dB) and 40 dB below its highest sample,
// searched outwards from that sample; an edge beyond the curve is absent.
struct ResponseFigures {
    std::optional<long double> centreMHz;  // geometric mean of the -3 dB edges
    std::optional<long double> lower3dBMHz;
    std::optional<long double> upper3dBMHz;
    std::optional<long double> lower40dBMHz;
    std::optional<long double> upper40dBMHz;
    std::optional<long double> insertionLossDb;    // -20 log10 |S21| at the centre
    std::optional<long double> worstReturnLossDb;  // lowest -20 log10 |S11| from edge to edge
    std::optional<long double> groupDelayNs;       // at the centre
    std::optional<long double> unloadedQ;          // the model's; +infinity without loss
};

inline constexpr long double kHalfPowerDb = 3.0102999566398119521L;  // 10 log10 2

// From the samples alone (a simulated or measured curve): edges and values
// interpolated linearly in dB between neighbouring samples, the delay from
// the phase step across the centre. The centre needs both -3 dB edges; the
// values at the centre need it. Throws std::invalid_argument for a curve
// that CheckCurve refuses.
ResponseFigures FiguresOf(const SParameterCurve& curve);

// The samples (taken from this model) locate each edge, which the model then
// pins down by bisection; the values at the centre and the delay come from
// the model itself.
ResponseFigures FiguresOf(const ResponseModel& model, const SParameterCurve& curve);

}  // namespace farrowick::response
