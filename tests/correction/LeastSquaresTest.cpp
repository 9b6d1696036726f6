// SPDX-License-Identifier: GPL-3.0-or-later
// The Levenberg-Marquardt finish on problems with known answers: a straight
// line (linear: one step from anywhere), Rosenbrock's curved valley (the
// damping must follow it) and an exponential decay (the correction's kind of
// problem: a few unknowns, many residuals), each with the Jacobian by
// differences and in closed form, fresh or by Broyden's updates.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "correction/LeastSquares.h"

namespace farrowick::correction {
namespace {

struct Problem {
    std::string name;
    Residuals residuals;
    std::function<bool(const Vector&, Columns&)> jacobian;
    Vector start;
    Vector answer;
    double tolerance;
};

// y = 2 x - 1 sampled exactly at x = 0..9.
Problem Line()
{
    Problem p{"Line", {}, {}, {10, 10}, {2, -1}, 1e-8};
    p.residuals = [](Vector& x) -> std::optional<Vector> {
        Vector r;
        for (int i = 0; i < 10; ++i)
            r.push_back(x[0] * i + x[1] - (2.0 * i - 1));
        return r;
    };
    p.jacobian = [](const Vector&, Columns& columns) {
        columns.assign(2, Vector(10));
        for (int i = 0; i < 10; ++i) {
            columns[0][static_cast<std::size_t>(i)] = i;
            columns[1][static_cast<std::size_t>(i)] = 1;
        }
        return true;
    };
    return p;
}

// (1 - x)^2 + 100 (y - x^2)^2 as two residuals, from the classic start.
Problem Rosenbrock()
{
    Problem p{"Rosenbrock", {}, {}, {-1.2, 1}, {1, 1}, 1e-6};
    p.residuals = [](Vector& x) -> std::optional<Vector> { return Vector{1 - x[0], 10 * (x[1] - x[0] * x[0])}; };
    p.jacobian = [](const Vector& x, Columns& columns) {
        columns = {{-1, -20 * x[0]}, {0, 10}};
        return true;
    };
    return p;
}

// 3 exp(-0.7 t) + 0.5 at 40 times, from a start a factor of two off.
Problem Decay()
{
    Problem p{"Decay", {}, {}, {1.5, 0.35, 0}, {3, 0.7, 0.5}, 1e-6};
    p.residuals = [](Vector& x) -> std::optional<Vector> {
        Vector r;
        for (int i = 0; i < 40; ++i) {
            const double t = 0.25 * i;
            r.push_back(x[0] * std::exp(-x[1] * t) + x[2] - (3 * std::exp(-0.7 * t) + 0.5));
        }
        return r;
    };
    p.jacobian = [](const Vector& x, Columns& columns) {
        columns.assign(3, Vector(40));
        for (std::size_t i = 0; i < 40; ++i) {
            const double t = 0.25 * static_cast<double>(i);
            columns[0][i] = std::exp(-x[1] * t);
            columns[1][i] = -x[0] * t * std::exp(-x[1] * t);
            columns[2][i] = 1;
        }
        return true;
    };
    return p;
}

struct Way {
    const char* name;
    bool closedForm;
    bool broyden;
};

class Finish : public ::testing::TestWithParam<std::tuple<Problem, Way>> {};

TEST_P(Finish, ReachesTheKnownAnswer)
{
    const auto& [problem, way] = GetParam();
    FitOptions options;
    options.maxIterations = 200;
    options.broyden = way.broyden;
    if (way.closedForm)
        options.jacobian = problem.jacobian;
    const Vector x = LevenbergMarquardt(problem.residuals, problem.start, options);
    ASSERT_EQ(x.size(), problem.answer.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(x[i], problem.answer[i], problem.tolerance) << "unknown " << i;
    Vector at = x;
    EXPECT_LT(SumOfSquares(*problem.residuals(at)), 1e-10);
}

INSTANTIATE_TEST_SUITE_P(
    Problems, Finish,
    ::testing::Combine(::testing::Values(Line(), Rosenbrock(), Decay()),
                       ::testing::Values(Way{"Differences", false, false}, Way{"ClosedForm", true, false},
                                         Way{"Broyden", false, true})),
    [](const ::testing::TestParamInfo<std::tuple<Problem, Way>>& info) {
        return std::get<0>(info.param).name + std::get<1>(info.param).name;
    });

// A step the residuals cannot evaluate is never taken: the fit stays where
// they answer (here a decay rate of 0.5 or more) and still lowers the misfit.
TEST(FinishRefused, StepsThatCannotBeEvaluatedAreNotTaken)
{
    Problem decay = Decay();
    const Residuals guarded = [&decay](Vector& x) -> std::optional<Vector> {
        if (x[1] < 0.5)
            return std::nullopt;
        return decay.residuals(x);
    };
    for (const bool broyden : {false, true}) {
        FitOptions options;
        options.maxIterations = 200;
        options.broyden = broyden;
        Vector start = {1.5, 0.9, 0};
        const double before = SumOfSquares(*guarded(start));
        Vector x = LevenbergMarquardt(guarded, start, options);
        EXPECT_GE(x[1], 0.5);
        EXPECT_LT(SumOfSquares(*guarded(x)), before / 2) << (broyden ? "Broyden" : "afresh");
    }
}

}  // namespace
}  // namespace farrowick::correction
