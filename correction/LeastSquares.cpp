// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/LeastSquares.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "asdrawn/DenseSolve.h"

namespace farrowick::correction {
namespace {

// r + J dx: the residuals the linear model predicts after a step.
Vector Predicted(const Columns& columns, const Vector& r, const Vector& dx)
{
    Vector p = r;
    for (std::size_t j = 0; j < dx.size(); ++j)
        for (std::size_t k = 0; k < r.size(); ++k)
            p[k] += columns[j][k] * dx[j];
    return p;
}

// Broyden's rank-one update after a step dx that changed the residuals to rt.
void Update(Columns& columns, const Vector& dx, const Vector& r, const Vector& rt)
{
    double norm = 0;
    for (const double v : dx)
        norm += v * v;
    if (!(norm > 0))
        return;
    const Vector predicted = Predicted(columns, r, dx);
    for (std::size_t k = 0; k < r.size(); ++k) {
        const double miss = (rt[k] - predicted[k]) / norm;
        for (std::size_t j = 0; j < dx.size(); ++j)
            columns[j][k] += miss * dx[j];
    }
}

// The damped Gauss-Newton step: (J'J + lambda diag J'J) dx = -J'r.
std::optional<Vector> DampedStep(const Columns& columns, const Vector& r, double lambda)
{
    const std::size_t n = columns.size();
    asdrawn::Matrix<double> normal(n);
    Vector step(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k = 0; k < r.size(); ++k)
                normal(i, j) += columns[i][k] * columns[j][k];
        for (std::size_t k = 0; k < r.size(); ++k)
            step[i] -= columns[i][k] * r[k];
    }
    for (std::size_t i = 0; i < n; ++i)
        normal(i, i) += lambda * normal(i, i) + 1e-12;
    try {
        asdrawn::SolveInPlace(normal, step, 1);
    } catch (const std::domain_error&) {
        return std::nullopt;
    }
    return step;
}

}  // namespace

double SumOfSquares(const Vector& r)
{
    double sum = 0;
    for (const double v : r)
        sum += v * v;
    return sum;
}

bool Differences(const Residuals& residuals, const Vector& x, const Vector& r, double step, Columns& columns)
{
    columns.assign(x.size(), Vector(r.size(), 0.0));
    for (std::size_t j = 0; j < x.size(); ++j) {
        Vector probe = x;
        probe[j] += step;
        std::optional<Vector> rj = residuals(probe);
        if (!rj) {
            probe = x;
            probe[j] -= step;
            rj = residuals(probe);
            if (!rj)
                return false;
        }
        const double h = probe[j] - x[j];
        if (h == 0)
            continue;  // held at a limit: no say in the step
        for (std::size_t k = 0; k < r.size(); ++k)
            columns[j][k] = ((*rj)[k] - r[k]) / h;
    }
    return true;
}

namespace {

// A fresh Jacobian: in closed form where the options give one.
bool Jacobian(const Residuals& residuals, const Vector& x, const Vector& r, const FitOptions& options,
              Columns& columns)
{
    return options.jacobian ? options.jacobian(x, columns) : Differences(residuals, x, r, options.difference, columns);
}

// With Broyden's updates: the Jacobian afresh only when a step fails on it.
Vector WithUpdates(const Residuals& residuals, Vector x, const FitOptions& options)
{
    std::optional<Vector> r = residuals(x);
    Columns columns;
    if (!r || !Jacobian(residuals, x, *r, options, columns))
        return x;
    double cost = SumOfSquares(*r);
    double lambda = 1e-3;
    bool fresh = true;
    for (int iteration = 0; iteration < options.maxIterations && cost > options.goal; ++iteration) {
        const std::optional<Vector> move = DampedStep(columns, *r, lambda);
        std::optional<Vector> rt;
        Vector trial = x;
        if (move && std::all_of(move->begin(), move->end(), [](double v) { return std::isfinite(v); })) {
            for (std::size_t i = 0; i < x.size(); ++i)
                trial[i] += (*move)[i];
            rt = residuals(trial);
        }
        // What the step moved, as the residuals took it (they may move it).
        Vector dx(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            dx[i] = trial[i] - x[i];
        if (rt && SumOfSquares(*rt) < cost) {
            const double gain = cost - SumOfSquares(*rt);
            Update(columns, dx, *r, *rt);
            x = trial;
            r = rt;
            cost = SumOfSquares(*rt);
            lambda = std::max(lambda / 3, 1e-7);
            if (gain < 1e-4 * cost) {
                // Stalled: on a fresh Jacobian that is the end, else take one.
                if (fresh || !Jacobian(residuals, x, *r, options, columns))
                    break;
                lambda = 1e-3;
                continue;
            }
            fresh = false;
            continue;
        }
        if (rt)
            Update(columns, dx, *r, *rt);
        lambda *= 4;
        if (!fresh && lambda > 1) {
            // The updated Jacobian has gone stale: take it afresh once.
            if (!Jacobian(residuals, x, *r, options, columns))
                break;
            fresh = true;
            lambda = 1e-3;
        } else if (lambda > 1e6) {
            break;
        }
    }
    return x;
}

// The Jacobian afresh at every step taken.
Vector Afresh(const Residuals& residuals, Vector x, const FitOptions& options)
{
    std::optional<Vector> r = residuals(x);
    Columns columns;
    if (!r)
        return x;
    double cost = SumOfSquares(*r);
    // The damping follows how well the linear model predicted each step
    // (H. B. Nielsen, "Damping parameter in Marquardt's method", IMM-REP-1999-05).
    double lambda = 1e-3, growth = 2;
    bool stale = true;
    for (int iteration = 0; iteration < options.maxIterations && cost > options.goal; ++iteration) {
        if (stale && !Jacobian(residuals, x, *r, options, columns))
            break;
        stale = false;
        const std::optional<Vector> move = DampedStep(columns, *r, lambda);
        if (!move || !std::all_of(move->begin(), move->end(), [](double v) { return std::isfinite(v); }))
            break;
        Vector trial = x;
        for (std::size_t i = 0; i < x.size(); ++i)
            trial[i] += (*move)[i];
        const std::optional<Vector> rt = residuals(trial);
        const double predicted = cost - SumOfSquares(Predicted(columns, *r, *move));
        const double actual = rt ? cost - SumOfSquares(*rt) : -1;
        if (actual > 0 && predicted > 0) {
            const double rho = actual / predicted;
            x = trial;
            r = rt;
            cost -= actual;
            lambda *= std::max(1.0 / 3, 1 - std::pow(2 * rho - 1, 3));
            growth = 2;
            stale = true;
            if (actual < 1e-3 * cost)
                break;  // what is left, the residuals' model cannot fit
        } else {
            lambda *= growth;
            growth *= 2;
            if (lambda > 1e10)
                break;
        }
    }
    return x;
}

}  // namespace

Vector LevenbergMarquardt(const Residuals& residuals, Vector x, const FitOptions& options)
{
    return options.broyden ? WithUpdates(residuals, std::move(x), options) : Afresh(residuals, std::move(x), options);
}

}  // namespace farrowick::correction
