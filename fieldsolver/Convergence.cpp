// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/Convergence.h"

#include <algorithm>
#include <cmath>

namespace farrowick::fieldsolver {

std::optional<Extrapolation> Extrapolate(std::vector<MeshSample> samples)
{
    std::sort(samples.begin(), samples.end(), [](const MeshSample& a, const MeshSample& b) { return a.cell < b.cell; });
    samples.erase(std::unique(samples.begin(), samples.end(),
                              [](const MeshSample& a, const MeshSample& b) { return a.cell == b.cell; }),
                  samples.end());
    if (samples.size() < 2 || !(samples[0].cell > 0)) return std::nullopt;
    const MeshSample& f = samples[0];  // finest
    const MeshSample& m = samples[1];
    double order = 1;
    if (samples.size() >= 3) {
        const MeshSample& c = samples[2];
        // Solve (c - m) / (m - f) = (hc^p - hm^p) / (hm^p - hf^p) for p by bisection.
        const double target = (c.value - m.value) / (m.value - f.value);
        auto ratio = [&](double p) {
            return (std::pow(c.cell, p) - std::pow(m.cell, p)) / (std::pow(m.cell, p) - std::pow(f.cell, p));
        };
        if (std::isfinite(target) && target > 0) {
            double lo = 1, hi = 4;
            if (ratio(lo) <= target && target <= ratio(hi)) {
                for (int k = 0; k < 60; ++k) {
                    const double mid = (lo + hi) / 2;
                    (ratio(mid) < target ? lo : hi) = mid;
                }
                order = (lo + hi) / 2;
            } else {
                order = target < ratio(lo) ? 1 : 4;
            }
        }
    }
    const double hf = std::pow(f.cell, order), hm = std::pow(m.cell, order);
    Extrapolation e;
    e.order = order;
    e.estimate = f.value + (f.value - m.value) * hf / (hm - hf);
    for (const MeshSample& s : samples) e.spread = std::max(e.spread, std::fabs(s.value - e.estimate));
    return e;
}

}  // namespace farrowick::fieldsolver
