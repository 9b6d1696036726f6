// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "asdrawn/AsDrawnModel.h"
#include "correction/Dimensions.h"
#include "poles/PoleDesign.h"

namespace farrowick::correction {

// How far a cut off by the builder's tolerance moves the filter as drawn:
// each dimension alone moved by +-step (the box's length following a
// spacing or the end clearance), the others kept.
struct Sensitivity {
    std::string dimension;  // as Named() calls it
    long double centreShiftPlusMHz = 0;   // centre moved, dimension + step
    long double centreShiftMinusMHz = 0;  // dimension - step
    long double worstReturnLossPlusDb = 0;   // worst return loss in F +- 0.8 B then
    long double worstReturnLossMinusDb = 0;
};

struct SensitivityTable {
    long double stepMm = 0;
    long double centreMHz = 0;             // of the dimensions as given
    long double worstReturnLossDb = 0;
    std::vector<Sensitivity> rows;         // in Named() order
};

inline constexpr long double kToleranceMm = 0.1L;

// From the lossless as-drawn model. Throws geometry::GeometryError where
// the dimensions (or one moved by the step) cannot be laid out, and
// std::runtime_error where the model shows no pass band.
SensitivityTable SensitivityOf(const poles::PoleDesign& design, const Dimensions& dimensions,
                               long double stepMm = kToleranceMm, const asdrawn::Calibration& calibration = {});

}  // namespace farrowick::correction
