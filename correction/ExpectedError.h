// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "correction/Correction.h"

// How far to trust a corrected design: the as-drawn model's error against
// the field solver on corrected designs, read off at the design's frequency.
namespace farrowick::correction {

// One corrected design solved in openEMS (its converged estimate, else its
// finest mesh; perfect metal) against the default model's figures for the
// same dimensions: model less solver, % of the solver's.
struct CalibrationRow {
    const char* design;  // "F B DEPTH ROD", with its prototype where not the 4-pole Butterworth
    double frequencyMHz;
    double centreErrorPct;
    double widthErrorPct;
    bool heldOut;  // not among the designs the solver fit (asdrawn::kSolverFit) was made on
};

// The calibration table. Source: the runs in docs/studies/as-drawn-model.md
// ("The fit: corrected designs" and after); their solver figures are stored
// in tests/correction/CalibrationTest.cpp, and ExpectedErrorTest checks these
// rows against the default model. A better model replaces the numbers here.
inline constexpr CalibrationRow kCalibrationTable[] = {
    {"144 4 19.05 9.52", 144, 0.017, -2.83, true},
    {"435 8 19.05 9.52", 435, 0.030, -1.41, true},
    {"902 18 25.4 9.52", 902, 0.117, 0.03, true},
    {"1296 20 12.7 6.35", 1296, 0.109, -4.59, false},
    {"1296 30 19.05 6.35", 1296, 0.231, -2.04, false},
    {"1296 20 25 8, 5 poles Chebyshev 0.1 dB", 1296, 0.281, -3.98, true},
    {"1296 40 19.05 6.35, 6 poles Chebyshev 0.1 dB", 1296, 0.215, -4.85, true},
    {"2304 40 12.7 6.35", 2304, 0.394, -6.86, true},
    {"2400 60 12.7 4.23", 2400, 0.320, -0.94, false},
    {"3400 100 10 5, 5 poles Chebyshev 0.04 dB", 3400, 0.363, -7.78, true},
};

// The model's expected error at a frequency, either sign: at each of the
// table's frequencies the largest of its designs', linear in log f between
// them; below the lowest the lowest's. Above the highest the highest's,
// and `beyondTable`: no design there says what it is.
struct ExpectedError {
    double centrePct = 0;
    double widthPct = 0;
    bool beyondTable = false;
};

ExpectedError ExpectedErrorAt(double frequencyMHz, std::span<const CalibrationRow> table = kCalibrationTable);

// The lowest frequency from which the expected centre error reaches
// rangePct (the screws' range): none where it never does within the table.
std::optional<double> ErrorReachesRangeAtMHz(double rangePct,
                                             std::span<const CalibrationRow> table = kCalibrationTable);

// The least a rod's screw can move it either way, % of the centre; 0 with
// the screws out (flush, they tune only lower).
double ScrewRangePct(const Correction& correction);

// What to tell the builder: confirm where the expected centre error reaches
// the screws' range or the frequency lies beyond the table.
struct Trust {
    ExpectedError expected;
    double screwRangePct = 0;
    std::optional<double> reachesRangeAtMHz;
    bool confirm = false;
};

Trust TrustOf(const poles::PoleDesign& design, const Correction& correction,
              std::span<const CalibrationRow> table = kCalibrationTable);

// The sentence for the outputs; `confirm` names how to confirm there
// ("--confirm", "Confirm in Field Solver…").
std::string TrustText(const poles::PoleDesign& design, const Trust& trust, std::string_view confirm, char separator,
                      std::span<const CalibrationRow> table = kCalibrationTable);

}  // namespace farrowick::correction
