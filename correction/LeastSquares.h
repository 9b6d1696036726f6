// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <vector>

// Levenberg-Marquardt for the correction's small problems (a dozen unknowns,
// a few hundred residuals): the Jacobian in closed form or by differences,
// taken afresh at every step or kept up to date by Broyden's rank-one
// updates between fresh ones (FitOptions).
namespace farrowick::correction {

using Vector = std::vector<double>;

// The residuals at x, or nothing where x cannot be evaluated (the step then
// goes elsewhere). It may move x onto what it accepts (a bound, a grid).
using Residuals = std::function<std::optional<Vector>(Vector& x)>;

double SumOfSquares(const Vector& r);

using Columns = std::vector<Vector>;  // a Jacobian, one column per unknown

// Forward differences of `step` (backward where forward cannot be
// evaluated). False when neither can.
bool Differences(const Residuals& residuals, const Vector& x, const Vector& r, double step, Columns& columns);

struct FitOptions {
    int maxIterations = 60;
    double difference = 1e-5;  // the Jacobian's step in each unknown
    double goal = 0;           // a sum of squares good enough to stop at
    // Broyden's updates between fresh Jacobians, for residuals that cost a
    // model each; a fresh Jacobian at every step where they are cheap and
    // the fit must go to the end.
    bool broyden = true;
    // The Jacobian in closed form, where the residuals have one; by
    // differences otherwise.
    std::function<bool(const Vector& x, Columns& columns)> jacobian;
};

// From x; the best x found.
Vector LevenbergMarquardt(const Residuals& residuals, Vector x, const FitOptions& options);

}  // namespace farrowick::correction
