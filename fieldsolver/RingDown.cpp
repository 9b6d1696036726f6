// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/RingDown.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace farrowick::fieldsolver {
namespace {

using Real = long double;
using Cx = std::complex<long double>;

constexpr std::size_t kMaxWindow = 1200;  // samples: ample for a few modes, cheap
constexpr int kMaxModes = 24;

// Least squares of a tall real system, row-major (rows x cols), by Householder
// QR; empty when a column is (numerically) dependent on the others.
std::optional<std::vector<Real>> LeastSquares(std::vector<Real> a, std::vector<Real> b, std::size_t rows,
                                              std::size_t cols)
{
    auto at = [&](std::size_t r, std::size_t c) -> Real& { return a[r * cols + c]; };
    Real largest = 0;
    for (Real v : a) largest = std::max(largest, std::fabs(v));
    for (std::size_t k = 0; k < cols; ++k) {
        Real norm = 0;
        for (std::size_t r = k; r < rows; ++r) norm += at(r, k) * at(r, k);
        norm = std::sqrt(norm);
        if (!(norm > largest * 1e-15L)) return std::nullopt;
        const Real alpha = at(k, k) > 0 ? -norm : norm;
        std::vector<Real> v(rows - k);
        for (std::size_t r = k; r < rows; ++r) v[r - k] = at(r, k);
        v[0] -= alpha;
        Real vv = 0;
        for (Real x : v) vv += x * x;
        auto reflect = [&](auto&& element) {
            Real dot = 0;
            for (std::size_t r = k; r < rows; ++r) dot += v[r - k] * element(r);
            const Real scale = 2 * dot / vv;
            for (std::size_t r = k; r < rows; ++r) element(r) -= scale * v[r - k];
        };
        for (std::size_t c = k; c < cols; ++c) reflect([&](std::size_t r) -> Real& { return at(r, c); });
        reflect([&](std::size_t r) -> Real& { return b[r]; });
    }
    std::vector<Real> x(cols);
    for (std::size_t k = cols; k-- > 0;) {
        Real sum = b[k];
        for (std::size_t c = k + 1; c < cols; ++c) sum -= at(k, c) * x[c];
        x[k] = sum / at(k, k);
    }
    return x;
}

// The roots of the monic polynomial z^n + c[1] z^(n-1) + ... + c[n], by
// Durand-Kerner iteration.
std::vector<Cx> Roots(const std::vector<Real>& c)
{
    const std::size_t n = c.size() - 1;
    auto value = [&](Cx z) {
        Cx sum = 1;
        for (std::size_t k = 1; k <= n; ++k) sum = sum * z + c[k];
        return sum;
    };
    std::vector<Cx> z(n);
    const Cx seed(0.4L, 0.9L);
    Cx power = 1;
    for (Cx& root : z) root = power *= seed;
    for (int iteration = 0; iteration < 2000; ++iteration) {
        Real moved = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Cx denominator = 1;
            for (std::size_t j = 0; j < n; ++j)
                if (j != i) denominator *= z[i] - z[j];
            const Cx step = value(z[i]) / denominator;
            z[i] -= step;
            moved = std::max(moved, std::abs(step));
        }
        if (moved < 1e-16L) break;
    }
    return z;
}

// Gaussian elimination with partial pivoting of a small complex system.
std::optional<std::vector<Cx>> Solve(std::vector<std::vector<Cx>> m, std::vector<Cx> rhs)
{
    const std::size_t n = rhs.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pivot = k;
        for (std::size_t r = k + 1; r < n; ++r)
            if (std::abs(m[r][k]) > std::abs(m[pivot][k])) pivot = r;
        if (!(std::abs(m[pivot][k]) > 0)) return std::nullopt;
        std::swap(m[k], m[pivot]);
        std::swap(rhs[k], rhs[pivot]);
        for (std::size_t r = k + 1; r < n; ++r) {
            const Cx f = m[r][k] / m[k][k];
            for (std::size_t c = k; c < n; ++c) m[r][c] -= f * m[k][c];
            rhs[r] -= f * rhs[k];
        }
    }
    std::vector<Cx> x(n);
    for (std::size_t k = n; k-- > 0;) {
        Cx sum = rhs[k];
        for (std::size_t c = k + 1; c < n; ++c) sum -= m[k][c] * x[c];
        x[k] = sum / m[k][k];
    }
    return x;
}

struct Fit {
    std::vector<Cx> poles;
    std::vector<std::vector<Cx>> amplitudes;  // per channel, at the window's first sample
    Real residual = 0;                        // the worst channel's
};

// The amplitudes of x[k] = sum_i c_i pole_i^k by least squares (normal
// equations), with the misfit relative to the window's rms.
std::optional<std::vector<Cx>> Amplitudes(const std::vector<Real>& x, const std::vector<Cx>& poles, Real& residual)
{
    const std::size_t modes = poles.size();
    std::vector<std::vector<Cx>> gram(modes, std::vector<Cx>(modes));
    std::vector<Cx> rhs(modes);
    std::vector<Cx> power(modes, Cx(1));
    for (Real value : x) {
        for (std::size_t i = 0; i < modes; ++i) {
            rhs[i] += std::conj(power[i]) * value;
            for (std::size_t j = 0; j < modes; ++j) gram[i][j] += std::conj(power[i]) * power[j];
        }
        for (std::size_t i = 0; i < modes; ++i) power[i] *= poles[i];
    }
    std::optional<std::vector<Cx>> amplitudes = Solve(std::move(gram), std::move(rhs));
    if (!amplitudes) return std::nullopt;
    Real error = 0, total = 0;
    std::fill(power.begin(), power.end(), Cx(1));
    for (Real value : x) {
        Cx model = 0;
        for (std::size_t i = 0; i < modes; ++i) {
            model += (*amplitudes)[i] * power[i];
            power[i] *= poles[i];
        }
        error += std::norm(model - value);
        total += value * value;
    }
    residual = total > 0 ? std::sqrt(error / total) : 0;
    return amplitudes;
}

// Prony's method with `modes` terms over windows of equal length, one per
// channel: one linear prediction for all of them (their rows stacked, each
// channel scaled to unit rms so that none dominates), so they share poles.
std::optional<Fit> FitModes(const std::vector<std::vector<Real>>& channels, std::size_t modes)
{
    const std::size_t n = channels.front().size();
    const std::size_t perChannel = n - modes;
    const std::size_t rows = perChannel * channels.size();
    std::vector<Real> a(rows * modes), b(rows);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::vector<Real>& x = channels[c];
        Real power = 0;
        for (Real v : x) power += v * v;
        const Real scale = power > 0 ? 1 / std::sqrt(power / static_cast<Real>(n)) : 1;
        for (std::size_t r = 0; r < perChannel; ++r) {
            const std::size_t row = c * perChannel + r;
            for (std::size_t j = 0; j < modes; ++j) a[row * modes + j] = scale * x[r + modes - 1 - j];
            b[row] = scale * x[r + modes];
        }
    }
    const std::optional<std::vector<Real>> predict = LeastSquares(std::move(a), std::move(b), rows, modes);
    if (!predict) return std::nullopt;
    std::vector<Real> polynomial{1};
    for (Real v : *predict) polynomial.push_back(-v);
    Fit fit;
    fit.poles = Roots(polynomial);
    for (const std::vector<Real>& x : channels) {
        Real residual = 0;
        std::optional<std::vector<Cx>> amplitudes = Amplitudes(x, fit.poles, residual);
        if (!amplitudes) return std::nullopt;
        fit.amplitudes.push_back(std::move(*amplitudes));
        fit.residual = std::max(fit.residual, residual);
    }
    return fit;
}

bool EvenlySampled(const std::vector<double>& t, std::size_t from)
{
    const double step = (t.back() - t[from]) / static_cast<double>(t.size() - 1 - from);
    for (std::size_t k = from + 1; k < t.size(); ++k)
        if (std::fabs(t[k] - t[k - 1] - step) > 1e-3 * step) return false;
    return step > 0;
}

double Step(const std::vector<double>& t, std::size_t length)
{
    return (t.back() - t[t.size() - length]) / static_cast<double>(length - 1);
}

}  // namespace

std::optional<RingDown> FitRingDown(const ProbeSeries& series)
{
    std::optional<std::vector<RingDown>> rings = FitRingDowns({&series});
    if (!rings) return std::nullopt;
    return std::move(rings->front());
}

std::optional<std::vector<RingDown>> FitRingDowns(const std::vector<const ProbeSeries*>& series)
{
    if (series.empty()) return std::nullopt;
    std::size_t shortest = std::numeric_limits<std::size_t>::max();
    for (const ProbeSeries* s : series) shortest = std::min(shortest, s->time.size());
    // The last third: well after the excitation, the ringing alone.
    const std::size_t length = std::min(shortest / 3, kMaxWindow);
    if (length < 8) return std::nullopt;
    const double step = Step(series.front()->time, length);
    std::vector<std::vector<Real>> windows;
    for (const ProbeSeries* s : series) {
        const std::size_t from = s->time.size() - length;
        if (!EvenlySampled(s->time, from) || std::fabs(Step(s->time, length) - step) > 1e-3 * step)
            return std::nullopt;
        windows.emplace_back(s->value.begin() + static_cast<std::ptrdiff_t>(from), s->value.end());
    }

    // The fewest modes that match closely: more would make the prediction
    // singular. Failing that, the closest, for the rest is often content far
    // above the band (higher modes of the box) that no few modes follow.
    // The best residual is kept apart from the optional: GCC's sanitizer
    // builds otherwise take it for uninitialised.
    std::optional<Fit> chosen;
    Real chosenResidual = std::numeric_limits<Real>::infinity();
    for (std::size_t modes = 2; modes <= kMaxModes && 3 * modes < length; modes += 2) {
        std::optional<Fit> fit = FitModes(windows, modes);
        if (!fit || std::any_of(fit->poles.begin(), fit->poles.end(), [](Cx z) { return !(std::abs(z) < 1); }))
            continue;
        if (fit->residual < chosenResidual) {
            chosenResidual = fit->residual;
            chosen = std::move(fit);
        }
        if (chosenResidual <= kRingDownCloseResidual) break;
    }
    if (!chosen || !(chosenResidual <= kRingDownMaxResidual)) return std::nullopt;
    std::vector<RingDown> rings;
    for (std::size_t c = 0; c < series.size(); ++c) {
        RingDown ring;
        ring.lastTime = series[c]->time.back();
        ring.step = step;
        ring.residual = static_cast<double>(chosen->residual);
        for (std::size_t i = 0; i < chosen->poles.size(); ++i) {
            ring.poles.emplace_back(chosen->poles[i]);
            ring.amplitudes.emplace_back(chosen->amplitudes[c][i] *
                                         std::pow(chosen->poles[i], static_cast<Real>(length - 1)));
        }
        rings.push_back(std::move(ring));
    }
    return rings;
}

std::complex<double> TailSpectrum(const RingDown& ring, double frequencyHz)
{
    // sum over m >= 1 of c z^m step e^{-i w (t_last + m step)}
    //   = step e^{-i w t_last} c q / (1 - q), q = z e^{-i w step}
    const double w = -2 * std::numbers::pi * frequencyHz;
    const std::complex<double> turn = std::polar(1.0, w * ring.step);
    std::complex<double> sum = 0;
    for (std::size_t i = 0; i < ring.poles.size(); ++i) {
        const std::complex<double> q = ring.poles[i] * turn;
        sum += ring.amplitudes[i] * q / (1.0 - q);
    }
    return ring.step * std::polar(1.0, w * ring.lastTime) * sum;
}

}  // namespace farrowick::fieldsolver
