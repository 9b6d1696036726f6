// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "calc/CalcSolverRun.h"
#include "correction/Calibration.h"
#include "correction/Correction.h"
#include "fieldsolver/FieldCheck.h"
#include "fieldsolver/Mesh.h"

// correct --confirm: the corrected dimensions through the field solver, and
// where the solver and the as-drawn model part by more than the
// correction's targets, the model fitted to that run corrects them again
// for a second and last run.
namespace farrowick::calc {

// What a curve shows: the -3 dB centre and width, and the worst return
// loss in the central 80 % of the design's band (F +- 0.8 B).
struct BandFiguresMHz {
    long double centreMHz = 0;
    long double widthMHz = 0;
    long double lowerMHz = 0;
    long double upperMHz = 0;
    long double worstReturnLossDb = 0;
};

struct ConfirmRun {
    std::string name;  // "corrected", "corrected again"
    correction::Dimensions dimensions;
    asdrawn::Calibration calibration;  // of the model that corrected them
    BandFiguresMHz model, solver;
    fieldsolver::CheckResult check;
    bool agrees = false;  // the solver within the targets of the model
};

struct Confirmation {
    fieldsolver::MeshLevel level = fieldsolver::MeshLevel::Normal;
    std::vector<ConfirmRun> runs;
    std::optional<correction::CalibrationFit> fit;   // to the first run, where it disagreed
    std::optional<correction::Correction> again;     // with the fitted model
    std::string stopped;                             // why no second run, where one was due
    // A second run that failed or was stopped (its exit code), 0 for none:
    // the first stands, and is reported and written as partial.
    int secondRunFailed = 0;

    const ConfirmRun& Last() const { return runs.back(); }
};

// The solver on the corrected dimensions, and again if need be; progress and
// faults on err. The exit code where the first run fails; where the second
// does, the first with the second's code in secondRunFailed. The second
// correction keeps the screws as the first had them (`screws`).
std::variant<int, Confirmation> Confirm(const poles::PoleDesign& design, const correction::Correction& correction,
                                        fieldsolver::MeshLevel level, const SolverChoices& solver,
                                        const correction::Tolerances& tolerances, const correction::ScrewOptions& screws,
                                        std::ostream& err);

// The confirmation's part of the table, and of the JSON.
std::string ConfirmationText(const poles::PoleDesign& design, const Confirmation& c, char separator);
nlohmann::ordered_json ConfirmationJson(const Confirmation& c, long double perMm);

// The curve of the model of the last run's dimensions, with its calibration.
response::SParameterCurve ConfirmedModelCurve(const poles::PoleDesign& design, const Confirmation& c);

}  // namespace farrowick::calc
