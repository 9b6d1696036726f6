// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <concepts>

// The golden-section search of every model: the extreme of a function that is
// unimodal on a bracket, one new evaluation a step, without derivatives.
namespace farrowick::numbers {

// (3 - sqrt 5) / 2: each step keeps 1 - this of the bracket.
template <std::floating_point Real>
inline constexpr Real kGoldenSection = Real(0.38196601125010515180L);

// The maximum (or minimum) of f on [a, b], f unimodal there: the bracket is
// narrowed until it is narrower than `relativeWidth` of |b| or after `steps`
// steps, and its middle returned.
template <std::floating_point Real, class Function>
Real GoldenSectionSearch(Function&& f, Real a, Real b, bool maximum, Real relativeWidth = Real(1e-9),
                         int steps = 60)
{
    const auto better = [maximum](Real x, Real y) { return maximum ? x > y : x < y; };
    constexpr Real g = kGoldenSection<Real>;
    Real x1 = a + g * (b - a);
    Real x2 = b - g * (b - a);
    Real f1 = f(x1);
    Real f2 = f(x2);
    for (int i = 0; i < steps && b - a > relativeWidth * (b < 0 ? -b : b); ++i) {
        if (better(f1, f2)) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = a + g * (b - a);
            f1 = f(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = b - g * (b - a);
            f2 = f(x2);
        }
    }
    return (a + b) / 2;
}

}  // namespace farrowick::numbers
