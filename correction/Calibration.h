// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "asdrawn/AsDrawnModel.h"
#include "correction/Dimensions.h"
#include "poles/PoleDesign.h"

// The as-drawn model fitted to a field-solver run of the same dimensions
// (space mapping): the open ends' capacitance scale moves the model's centre
// and the tap's launch its width, each nearly alone, so a few Newton steps
// on the two make the model give the solver's centre and -3 dB width. The
// model so fitted then corrects the dimensions again.
namespace farrowick::correction {

// What the solver found: the geometric-mean centre and the -3 dB width.
struct SolvedBand {
    long double centreMHz = 0;
    long double widthMHz = 0;
};

struct CalibrationFit {
    asdrawn::Calibration calibration;
    SolvedBand model;        // the fitted model's own figures
    bool converged = false;  // centre within 0.01 % and width within 1 % of the solver's
};

// The constants are kept where the formulas can still mean something.
inline constexpr double kMinOpenEndScale = 0.25;
inline constexpr double kMaxOpenEndScale = 4;
inline constexpr double kMinTapLaunchMm = -10;  // the wire never shorter than nothing, in the model
inline constexpr double kMaxTapLaunchMm = 40;

// The model's centre and width for these dimensions; std::runtime_error
// where it shows no pass band.
SolvedBand ModelBand(const poles::PoleDesign& design, const Dimensions& dimensions,
                     const asdrawn::Calibration& calibration);

// From the calibration the model had when it corrected the dimensions.
// Throws geometry::GeometryError where the dimensions cannot be laid out
// and std::runtime_error where the model shows no pass band.
CalibrationFit FitCalibration(const poles::PoleDesign& design, const Dimensions& dimensions, const SolvedBand& solved,
                              const asdrawn::Calibration& start = {});

}  // namespace farrowick::correction
