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
    std::vector<Cx> poles, amplitudes;  // amplitudes at the window's first sample
    Real residual = 0;
};

// Prony's method with `modes` terms over the window x.
std::optional<Fit> FitModes(const std::vector<Real>& x, std::size_t modes)
{
    const std::size_t n = x.size();
    // Linear prediction x[k] = sum_j a_j x[k - j], j = 1..modes.
    const std::size_t rows = n - modes;
    std::vector<Real> a(rows * modes), b(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t j = 0; j < modes; ++j) a[r * modes + j] = x[r + modes - 1 - j];
        b[r] = x[r + modes];
    }
    const std::optional<std::vector<Real>> predict = LeastSquares(std::move(a), std::move(b), rows, modes);
    if (!predict) return std::nullopt;
    std::vector<Real> polynomial{1};
    for (Real v : *predict) polynomial.push_back(-v);
    Fit fit;
    fit.poles = Roots(polynomial);

    // Amplitudes: the normal equations of x[k] = sum_i c_i pole_i^k.
    std::vector<std::vector<Cx>> gram(modes, std::vector<Cx>(modes));
    std::vector<Cx> rhs(modes);
    std::vector<Cx> power(modes, Cx(1));
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t i = 0; i < modes; ++i) {
            rhs[i] += std::conj(power[i]) * x[k];
            for (std::size_t j = 0; j < modes; ++j) gram[i][j] += std::conj(power[i]) * power[j];
        }
        for (std::size_t i = 0; i < modes; ++i) power[i] *= fit.poles[i];
    }
    const std::optional<std::vector<Cx>> amplitudes = Solve(std::move(gram), std::move(rhs));
    if (!amplitudes) return std::nullopt;
    fit.amplitudes = *amplitudes;

    Real error = 0, total = 0;
    std::fill(power.begin(), power.end(), Cx(1));
    for (std::size_t k = 0; k < n; ++k) {
        Cx model = 0;
        for (std::size_t i = 0; i < modes; ++i) {
            model += fit.amplitudes[i] * power[i];
            power[i] *= fit.poles[i];
        }
        error += std::norm(model - x[k]);
        total += x[k] * x[k];
    }
    fit.residual = total > 0 ? std::sqrt(error / total) : 0;
    return fit;
}

bool EvenlySampled(const std::vector<double>& t, std::size_t from)
{
    const double step = (t.back() - t[from]) / static_cast<double>(t.size() - 1 - from);
    for (std::size_t k = from + 1; k < t.size(); ++k)
        if (std::fabs(t[k] - t[k - 1] - step) > 1e-3 * step) return false;
    return step > 0;
}

}  // namespace

std::optional<RingDown> FitRingDown(const ProbeSeries& series)
{
    const std::size_t n = series.time.size();
    // The last third: well after the excitation, the ringing alone.
    const std::size_t length = std::min(n / 3, kMaxWindow);
    if (length < 8) return std::nullopt;
    const std::size_t from = n - length;
    if (!EvenlySampled(series.time, from)) return std::nullopt;
    const std::vector<Real> window(series.value.begin() + static_cast<std::ptrdiff_t>(from), series.value.end());

    // The fewest modes that match closely: more would make the prediction
    // singular. Failing that, the closest, for the rest is often content far
    // above the band (higher modes of the box) that no few modes follow.
    // The best residual is kept apart from the optional: GCC's sanitizer
    // builds otherwise take it for uninitialised.
    std::optional<Fit> chosen;
    std::size_t chosenModes = 0;
    Real chosenResidual = std::numeric_limits<Real>::infinity();
    for (std::size_t modes = 2; modes <= kMaxModes && 3 * modes < length; modes += 2) {
        std::optional<Fit> fit = FitModes(window, modes);
        if (!fit || std::any_of(fit->poles.begin(), fit->poles.end(), [](Cx z) { return !(std::abs(z) < 1); }))
            continue;
        if (fit->residual < chosenResidual) {
            chosenResidual = fit->residual;
            chosen = std::move(fit);
            chosenModes = modes;
        }
        if (chosenResidual <= kRingDownCloseResidual) break;
    }
    if (!chosen || !(chosenResidual <= kRingDownMaxResidual)) return std::nullopt;
    RingDown ring;
    ring.lastTime = series.time.back();
    ring.step = (series.time.back() - series.time[from]) / static_cast<double>(length - 1);
    ring.residual = static_cast<double>(chosen->residual);
    for (std::size_t i = 0; i < chosenModes; ++i) {
        ring.poles.emplace_back(chosen->poles[i]);
        ring.amplitudes.emplace_back(chosen->amplitudes[i] * std::pow(chosen->poles[i], static_cast<Real>(length - 1)));
    }
    return ring;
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
