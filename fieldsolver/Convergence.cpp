// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/Convergence.h"

#include <algorithm>
#include <cmath>

namespace farrowick::fieldsolver {
namespace {

// Finest first, one sample per cell size.
std::vector<MeshSample> Sorted(std::vector<MeshSample> samples)
{
    std::sort(samples.begin(), samples.end(), [](const MeshSample& a, const MeshSample& b) { return a.cell < b.cell; });
    samples.erase(std::unique(samples.begin(), samples.end(),
                              [](const MeshSample& a, const MeshSample& b) { return a.cell == b.cell; }),
                  samples.end());
    return samples;
}

constexpr double kLowestOrder = 1, kHighestOrder = 4;

// The order p of the three finest samples, where one in [1, 4] fits them:
// (c - m) / (m - f) = (hc^p - hm^p) / (hm^p - hf^p), solved by bisection.
// Otherwise the end of the range nearer the fit, or nothing where the
// values do not move steadily one way.
struct OrderFit {
    double order = kLowestOrder;
    bool fits = false;
};

OrderFit FitOrder(const std::vector<MeshSample>& s)
{
    const MeshSample &f = s[0], &m = s[1], &c = s[2];
    const double target = (c.value - m.value) / (m.value - f.value);
    auto ratio = [&](double p) {
        return (std::pow(c.cell, p) - std::pow(m.cell, p)) / (std::pow(m.cell, p) - std::pow(f.cell, p));
    };
    if (!std::isfinite(target) || !(target > 0)) return {};
    if (target < ratio(kLowestOrder)) return {kLowestOrder, false};
    if (target > ratio(kHighestOrder)) return {kHighestOrder, false};
    double lo = kLowestOrder, hi = kHighestOrder;
    for (int k = 0; k < 60; ++k) {
        const double mid = (lo + hi) / 2;
        (ratio(mid) < target ? lo : hi) = mid;
    }
    return {(lo + hi) / 2, true};
}

double SpreadAbout(double estimate, const std::vector<MeshSample>& samples)
{
    double spread = 0;
    for (const MeshSample& s : samples) spread = std::max(spread, std::fabs(s.value - estimate));
    return spread;
}

}  // namespace

std::optional<Extrapolation> EstimateWithoutOrder(std::vector<MeshSample> samples)
{
    samples = Sorted(std::move(samples));
    if (samples.size() < 2 || !(samples[0].cell > 0)) return std::nullopt;
    if (samples.size() >= 3 && FitOrder(samples).fits) return Extrapolate(samples);
    Extrapolation e;
    e.estimate = samples[0].value;
    e.order = 0;
    e.extrapolated = false;
    e.spread = SpreadAbout(e.estimate, samples);
    return e;
}

std::optional<Extrapolation> Extrapolate(std::vector<MeshSample> samples)
{
    samples = Sorted(std::move(samples));
    if (samples.size() < 2 || !(samples[0].cell > 0)) return std::nullopt;
    const MeshSample& f = samples[0];  // finest
    const MeshSample& m = samples[1];
    const double order = samples.size() >= 3 ? FitOrder(samples).order : kLowestOrder;
    const double hf = std::pow(f.cell, order), hm = std::pow(m.cell, order);
    Extrapolation e;
    e.order = order;
    e.estimate = f.value + (f.value - m.value) * hf / (hm - hf);
    e.spread = SpreadAbout(e.estimate, samples);
    return e;
}

}  // namespace farrowick::fieldsolver
