// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Extraction.h"

#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "asdrawn/DenseSolve.h"
#include "correction/LeastSquares.h"
#include "correction/Targets.h"

namespace farrowick::correction {
namespace {

using Complex = std::complex<double>;

constexpr double kGridSpan = 1.5;  // the fit's reach, in prototype band edges
constexpr int kGridPointsPerPole = 10;
constexpr int kFitIterations = 300;
// An rms misfit far below anything the tolerances can see.
constexpr double kGoodFit = 1e-7;
constexpr std::size_t kMaxResonators = 16;

using Column = std::array<Complex, kMaxResonators>;

// A's inverse applied to the two ports: x = A^-1 e1, y = A^-1 eN. A is
// symmetric, so these are also its inverse's first and last rows, which is
// all the responses and their derivatives need.
struct Solution {
    Column x{}, y{};
};

void GeneralSolve(const CouplingMatrix& m, double w, Solution& s)
{
    const std::size_t n = m.Size();
    asdrawn::Matrix<Complex> A(n);
    for (std::size_t i = 0; i < n; ++i) {
        A(i, i) = w + m.offsets[i];
        if (i + 1 < n)
            A(i, i + 1) = A(i + 1, i) = m.couplings[i];
        if (i + 2 < n)
            A(i, i + 2) = A(i + 2, i) = m.crossings[i];
    }
    A(0, 0) -= Complex(0, m.load);
    A(n - 1, n - 1) -= Complex(0, m.load);
    std::vector<Complex> b(2 * n, 0.0);
    b[0] = 1;
    b[2 * (n - 1) + 1] = 1;
    asdrawn::SolveInPlace(A, b, 2);
    for (std::size_t i = 0; i < n; ++i) {
        s.x[i] = b[2 * i];
        s.y[i] = b[2 * i + 1];
    }
}

// A has two bands either side of its diagonal. Eliminated from the loaded
// first resonator on, every pivot keeps a negative imaginary part when the
// crossings are small, so no pivoting is needed; a pivot that vanishes all
// the same goes to the general solve. The fits spend their time here.
Solution Solve(const CouplingMatrix& m, double w)
{
    const std::size_t n = m.Size();
    if (n < 2 || n > kMaxResonators)
        throw std::invalid_argument("no coupling matrix of that size");
    std::array<std::array<Complex, 3>, kMaxResonators> band{};  // row i: A(i,i), A(i,i+1), A(i,i+2)
    for (std::size_t i = 0; i < n; ++i) {
        band[i][0] = w + m.offsets[i];
        band[i][1] = i + 1 < n ? m.couplings[i] : 0.0;
        band[i][2] = i + 2 < n ? m.crossings[i] : 0.0;
    }
    band[0][0] -= Complex(0, m.load);
    band[n - 1][0] -= Complex(0, m.load);
    Solution s;
    s.x[0] = 1;
    s.y[n - 1] = 1;
    for (std::size_t k = 0; k < n; ++k) {
        if (band[k][0] == 0.0) {
            GeneralSolve(m, w, s);
            return s;
        }
        for (std::size_t d = 1; d <= 2 && k + d < n; ++d) {
            const Complex below = band[k][d];  // A(k+d,k), by symmetry
            if (below == 0.0)
                continue;
            const Complex factor = below / band[k][0];
            for (std::size_t e = d; e <= 2 && k + e < n; ++e)
                band[k + d][e - d] -= factor * band[k][e];
            s.x[k + d] -= factor * s.x[k];
            s.y[k + d] -= factor * s.y[k];
        }
    }
    for (std::size_t k = n; k-- > 0;) {
        Complex sx = s.x[k], sy = s.y[k];
        for (std::size_t d = 1; d <= 2 && k + d < n; ++d) {
            sx -= band[k][d] * s.x[k + d];
            sy -= band[k][d] * s.y[k + d];
        }
        s.x[k] = sx / band[k][0];
        s.y[k] = sy / band[k][0];
    }
    return s;
}

MatrixSample SampleOf(const CouplingMatrix& m, const Solution& s)
{
    const std::size_t n = m.Size();
    return {1.0 + Complex(0, 2 * m.load) * s.x[0], Complex(0, -2 * m.load) * s.x[n - 1]};
}

std::size_t Half(std::size_t count) { return (count + 1) / 2; }

// One free value of the symmetric matrix: the entries of A it sets (an
// entry and its mirror end for end; both triangles are implied), or the
// load.
struct Parameter {
    std::array<std::pair<std::size_t, std::size_t>, 2> entries{};
    std::size_t count = 0;
    bool load = false;
};

// The first half of the offsets, couplings and (where free) crossings, then
// the load: the one description of the symmetric layout, which Packed and
// Unpacked and the Jacobian all follow.
std::vector<Parameter> Parameters(std::size_t n, bool crossingsFree)
{
    std::vector<Parameter> parameters;
    for (std::size_t band = 0; band <= (crossingsFree ? 2u : 1u); ++band) {
        if (band + 1 > n)
            break;
        const std::size_t size = n - band;
        for (std::size_t i = 0; i < Half(size); ++i) {
            Parameter p;
            p.entries[p.count++] = {i, i + band};
            const std::size_t mirror = size - 1 - i;
            if (mirror != i)
                p.entries[p.count++] = {mirror, mirror + band};
            parameters.push_back(p);
        }
    }
    Parameter load;
    load.load = true;
    parameters.push_back(load);
    return parameters;
}

// dS11 and dS21 by one parameter: dx = -A^-1 (dA) x, read at the ports.
MatrixSample Derivative(const Parameter& p, const CouplingMatrix& m, const Solution& s)
{
    const std::size_t last = m.Size() - 1;
    const Complex j(0, 1);
    if (p.load) {
        // dA/dR = -j (E11 + ENN).
        const Complex dx0 = j * (s.x[0] * s.x[0] + s.x[last] * s.x[last]);
        const Complex dxN = j * (s.y[0] * s.x[0] + s.y[last] * s.x[last]);
        return {2.0 * j * s.x[0] + 2.0 * j * m.load * dx0, -2.0 * j * s.x[last] - 2.0 * j * m.load * dxN};
    }
    Complex dx0 = 0, dxN = 0;
    for (std::size_t k = 0; k < p.count; ++k) {
        const auto [a, b] = p.entries[k];
        if (a == b) {
            dx0 -= s.x[a] * s.x[a];
            dxN -= s.y[a] * s.x[a];
        } else {
            dx0 -= 2.0 * s.x[a] * s.x[b];
            dxN -= s.y[a] * s.x[b] + s.y[b] * s.x[a];
        }
    }
    return {2.0 * j * m.load * dx0, -2.0 * j * m.load * dxN};
}

// The entry (a, b), a <= b <= a + 2, of the matrix's bands.
template <typename Matrix>
auto& Entry(Matrix& m, std::pair<std::size_t, std::size_t> at)
{
    const auto [a, b] = at;
    return b == a ? m.offsets[a] : b == a + 1 ? m.couplings[a] : m.crossings[a];
}

// The symmetric matrix's free values, in Parameters' order.
Vector Packed(const CouplingMatrix& m, const std::vector<Parameter>& parameters)
{
    Vector x;
    for (const Parameter& p : parameters)
        x.push_back(p.load ? m.load : Entry(m, p.entries[0]));
    return x;
}

// The inverse, with the size and any held values of `like`.
CouplingMatrix Unpacked(const Vector& x, const CouplingMatrix& like, const std::vector<Parameter>& parameters)
{
    CouplingMatrix m = like;
    for (std::size_t k = 0; k < parameters.size(); ++k) {
        if (parameters[k].load)
            m.load = x[k];
        for (std::size_t e = 0; e < parameters[k].count; ++e)
            Entry(m, parameters[k].entries[e]) = x[k];
    }
    return m;
}

// What a fit matches at each grid point: a model's |S11|^2 (one residual),
// or a matrix's complex S11 and S21 (four).
struct Target {
    std::vector<double> reflection;
    std::vector<MatrixSample> complex;

    std::size_t PerPoint() const { return reflection.empty() ? 4 : 1; }

    template <typename Push>
    void Residuals(const MatrixSample& s, std::size_t i, Push push) const
    {
        if (!reflection.empty()) {
            push(std::norm(s.s11) - reflection[i]);
            return;
        }
        for (const Complex d : {s.s11 - complex[i].s11, s.s21 - complex[i].s21}) {
            push(d.real());
            push(d.imag());
        }
    }

    template <typename Push>
    void Derivatives(const MatrixSample& s, const MatrixSample& ds, Push push) const
    {
        if (!reflection.empty()) {
            push(2 * (std::conj(s.s11) * ds.s11).real());
            return;
        }
        for (const Complex d : {ds.s11, ds.s21}) {
            push(d.real());
            push(d.imag());
        }
    }
};

// Least squares from `start` with the Jacobian in closed form: one solve
// per grid point gives every derivative.
Extraction Fit(const std::vector<double>& grid, const Target& target, const CouplingMatrix& start, bool crossingsFree)
{
    const std::vector<Parameter> parameters = Parameters(start.Size(), crossingsFree);
    const Residuals misfit = [&](Vector& x) -> std::optional<Vector> {
        const CouplingMatrix m = Unpacked(x, start, parameters);
        Vector r;
        r.reserve(target.PerPoint() * grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i)
            target.Residuals(SampleOf(m, Solve(m, grid[i])), i, [&r](double v) { r.push_back(v); });
        return r;
    };
    FitOptions options;
    options.maxIterations = kFitIterations;
    options.goal = kGoodFit * kGoodFit * static_cast<double>(target.PerPoint() * grid.size());
    options.broyden = false;
    options.jacobian = [&](const Vector& x, Columns& columns) {
        const CouplingMatrix m = Unpacked(x, start, parameters);
        columns.assign(parameters.size(), {});
        for (Vector& c : columns)
            c.reserve(target.PerPoint() * grid.size());
        for (const double w : grid) {
            const Solution s = Solve(m, w);
            const MatrixSample sample = SampleOf(m, s);
            for (std::size_t k = 0; k < parameters.size(); ++k)
                target.Derivatives(sample, Derivative(parameters[k], m, s),
                                   [&columns, k](double v) { columns[k].push_back(v); });
        }
        return true;
    };
    Vector x = LevenbergMarquardt(misfit, Packed(start, parameters), options);
    const std::optional<Vector> r = misfit(x);
    return {Unpacked(x, start, parameters), r ? std::sqrt(SumOfSquares(*r) / static_cast<double>(r->size())) : 0.0};
}

}  // namespace

CouplingMatrix PrototypeMatrix(const poles::PoleDesign& design)
{
    const std::size_t n = static_cast<std::size_t>(design.Poles());
    const std::vector<long double>& g = design.g;
    CouplingMatrix m{std::vector<double>(n, 0.0), {}, std::vector<double>(n - 2, 0.0),
                     static_cast<double>(1 / (g[0] * g[1]))};
    for (std::size_t i = 1; i < n; ++i)
        m.couplings.push_back(static_cast<double>(1 / std::sqrt(g[i] * g[i + 1])));
    return m;
}

MatrixSample MatrixResponse(const CouplingMatrix& m, double w) { return SampleOf(m, Solve(m, w)); }

std::vector<double> ExtractionGrid(const poles::PoleDesign& design)
{
    // The prototype's -3 dB edge in w', so that Butterworth and Chebyshev
    // alike are read over their skirts.
    const double edge = static_cast<double>(PrototypeEdge(design));
    const int points = kGridPointsPerPole * design.Poles() + 41;
    std::vector<double> grid;
    for (int i = 0; i < points; ++i)
        grid.push_back(kGridSpan * edge * (-1 + 2.0 * i / (points - 1)));
    return grid;
}

Extraction FitMatrix(const std::vector<double>& grid, const std::vector<MatrixSample>& measured,
                     const CouplingMatrix& start)
{
    if (start.Size() < 2 || grid.size() != measured.size())
        throw std::invalid_argument("no coupling matrix to fit");
    Target target;
    for (const MatrixSample& m : measured)
        target.reflection.push_back(std::norm(m.s11));
    return Fit(grid, target, start, true);
}

CouplingMatrix CompensatedMatrix(const poles::PoleDesign& design, const std::vector<double>& crossings)
{
    const CouplingMatrix prototype = PrototypeMatrix(design);
    if (crossings.size() != prototype.crossings.size())
        throw std::invalid_argument("the crossings do not match the design");
    const std::vector<double> grid = ExtractionGrid(design);
    Target target;
    for (const double w : grid)
        target.complex.push_back(MatrixResponse(prototype, w));
    CouplingMatrix start = prototype;
    start.crossings = crossings;
    return Fit(grid, target, start, false).matrix;
}

Extraction ExtractMatrix(const poles::PoleDesign& design, const asdrawn::AsDrawnModel& model,
                         const std::vector<CouplingMatrix>& starts, double enough)
{
    if (starts.empty())
        throw std::invalid_argument("no coupling matrix to start from");
    for (const CouplingMatrix& start : starts)
        if (static_cast<int>(start.Size()) != design.Poles())
            throw std::invalid_argument("the coupling matrix does not match the design");
    const std::vector<double> grid = ExtractionGrid(design);
    std::vector<MatrixSample> measured;
    for (const double w : grid) {
        const response::SParameterSample s = model.Evaluate(FrequencyAt(design, w));
        measured.push_back({Complex(s.s11), Complex(s.s21)});
    }
    std::optional<Extraction> best;
    for (const CouplingMatrix& start : starts) {
        if (best && best->rms < enough)
            break;
        Extraction e = FitMatrix(grid, measured, start);
        if (!best || e.rms < best->rms)
            best = std::move(e);
    }
    return *best;
}

}  // namespace farrowick::correction
