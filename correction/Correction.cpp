// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Correction.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "asdrawn/DenseSolve.h"

namespace farrowick::correction {
namespace {

using Vector = std::vector<double>;

// Below about -33 dB the fit stops caring how deep a reflection goes.
constexpr double kReflectionFloor = 5.0e-4;
// The fit's grid: the prototype's -3 dB band widened by this much, this many
// points per pole.
constexpr long double kFitSpan = 1.7L;
constexpr int kFitPointsPerPole = 12;
constexpr double kDifferenceStepMm = 0.02;

std::size_t LengthCount(std::size_t rods) { return (rods + 1) / 2; }
std::size_t SpacingCount(std::size_t rods) { return rods / 2; }

// The symmetric unknowns: the first half of the rod lengths, of the
// spacings, and the tap height.
Vector Unknowns(const Dimensions& d)
{
    const std::size_t rods = d.rodLengths.size();
    Vector x;
    for (std::size_t i = 0; i < LengthCount(rods); ++i)
        x.push_back(static_cast<double>(d.rodLengths[i]));
    for (std::size_t i = 0; i < SpacingCount(rods); ++i)
        x.push_back(static_cast<double>(d.spacings[i]));
    x.push_back(static_cast<double>(d.tapHeight));
    return x;
}

// The same with every rod's length free: for the builder's grid, where the
// rods of a symmetric pair may round apart.
Vector FreeLengths(const Dimensions& d)
{
    Vector x(d.rodLengths.begin(), d.rodLengths.end());
    const Vector symmetric = Unknowns(d);
    x.insert(x.end(), symmetric.begin() + static_cast<std::ptrdiff_t>(LengthCount(d.rodLengths.size())),
             symmetric.end());
    return x;
}

class Problem {
public:
    Problem(const poles::PoleDesign& design, const Dimensions& start, const asdrawn::Calibration& calibration)
        : design_(design), start_(start), calibration_(calibration)
    {
        const long double edge = NormalisedFrequency(design, design.band.edges[0].highMHz);
        const int points = kFitPointsPerPole * design.Poles() + 31;
        for (int i = 0; i < points; ++i) {
            const long double w = kFitSpan * edge * (-1 + 2.0L * i / (points - 1));
            const long double f = FrequencyAt(design, w);
            grid_.push_back(f);
            target_.push_back(Level(static_cast<double>(PrototypeReflection(design, f))));
        }
    }

    // The buildable dimensions nearest to the unknowns.
    // The buildable dimensions nearest to the unknowns: the symmetric ones
    // (Unknowns), or with every rod's length its own (FreeLengths).
    Dimensions DimensionsOf(Vector& x) const
    {
        const std::size_t rods = start_.rodLengths.size();
        const bool free = x.size() == rods + SpacingCount(rods) + 1;
        const double longest = static_cast<double>(design_.quarterWave - kMinOpenGapMm);
        const double closest = static_cast<double>(design_.rodDiameter + kMinRodGapMm);
        Dimensions d = start_;
        std::size_t k = 0;
        for (std::size_t i = 0; i < (free ? rods : LengthCount(rods)); ++i, ++k) {
            x[k] = std::min(x[k], longest);
            d.rodLengths[i] = x[k];
            if (!free)
                d.rodLengths[rods - 1 - i] = x[k];
        }
        for (std::size_t i = 0; i < SpacingCount(rods); ++i, ++k) {
            x[k] = std::max(x[k], closest);
            d.spacings[i] = d.spacings[rods - 2 - i] = x[k];
        }
        const long double shorter = std::min(d.rodLengths.front(), d.rodLengths.back());
        x[k] = std::clamp(x[k], static_cast<double>(kMinTapMm), static_cast<double>(shorter - kMinTapMm));
        d.tapHeight = x[k];
        return d;
    }

    std::optional<asdrawn::AsDrawnModel> Model(const Dimensions& d)
    {
        ++builds_;
        try {
            return ModelOf(design_, d, calibration_);
        } catch (const std::exception&) {
            return std::nullopt;  // not a layout: the step goes elsewhere
        }
    }

    std::optional<Vector> Residuals(Vector& x)
    {
        const std::optional<asdrawn::AsDrawnModel> model = Model(DimensionsOf(x));
        if (!model)
            return std::nullopt;
        Vector r;
        r.reserve(grid_.size());
        for (std::size_t i = 0; i < grid_.size(); ++i)
            r.push_back(Level(static_cast<double>(std::norm(model->Evaluate(grid_[i]).s11))) - target_[i]);
        return r;
    }

    const poles::PoleDesign& Design() const noexcept { return design_; }
    int Builds() const noexcept { return builds_; }

private:
    static double Level(double reflection) { return 10 * std::log10(reflection + kReflectionFloor); }

    const poles::PoleDesign& design_;
    Dimensions start_;
    asdrawn::Calibration calibration_;
    std::vector<long double> grid_;
    Vector target_;
    int builds_ = 0;
};

double SumOfSquares(const Vector& r)
{
    double sum = 0;
    for (const double v : r)
        sum += v * v;
    return sum;
}

// The phase of S11 unwrapped across one small step.
double PhaseStep(response::Complex a, response::Complex b)
{
    return static_cast<double>(std::arg(b / a));
}

// Rod 1 with the tap, rod 2 (and its mirror) detuned far up: the frequency
// where S11's group delay peaks, and Qe = omega0 tau / 4 there.
std::optional<std::pair<double, double>> MeasureInput(Problem& problem, Dimensions d)
{
    const std::size_t rods = d.rodLengths.size();
    d.rodLengths[1] /= 2;
    d.rodLengths[rods - 2] /= 2;
    const std::optional<asdrawn::AsDrawnModel> model = problem.Model(d);
    if (!model)
        return std::nullopt;
    const double F = static_cast<double>(problem.Design().inputs.centreFrequency);
    const double w = static_cast<double>(problem.Design().fractionalBandwidth);
    // -f d(arg S11)/df / 4 = omega tau / 4 at the peak.
    const auto quality = [&model](double f) {
        const double h = f * 1e-6;
        return -f * PhaseStep(model->Evaluate(f - h).s11, model->Evaluate(f + h).s11) / (2 * h) / 4;
    };
    // Wide enough for a rod several per cent off, finely enough for its Qe.
    const double reach = std::max(4 * w, 0.12);
    const double step = F * std::min(0.0025, 0.5 / static_cast<double>(problem.Design().externalQ));
    const int scan = static_cast<int>(2 * reach * F / step) + 1;
    double best = 0;
    double bestF = F;
    for (int i = 0; i < scan; ++i) {
        const double f = F * (1 - reach) + step * i;
        const double q = quality(f);
        if (q > best) {
            best = q;
            bestF = f;
        }
    }
    double a = bestF - step;
    double b = bestF + step;
    for (int i = 0; i < 50 && b - a > 1e-9 * F; ++i) {
        const double m1 = a + (b - a) * 0.381966;
        const double m2 = b - (b - a) * 0.381966;
        (quality(m1) > quality(m2) ? b : a) = quality(m1) > quality(m2) ? m2 : m1;
    }
    const double f0 = (a + b) / 2;
    return std::pair{f0, quality(f0)};
}

// Every rod's length by one shift, until the input resonator lies on the
// design frequency: from there the band is near enough for the rest.
Dimensions TuneAll(Problem& problem, Dimensions d)
{
    const double F = static_cast<double>(problem.Design().inputs.centreFrequency);
    for (int step = 0; step < 6; ++step) {
        const auto m = MeasureInput(problem, d);
        if (!m)
            break;
        // f0 falls as 1 / (l + dl): the length that moves it to F.
        const long double shift = std::log(m->first / F) * problem.Design().quarterWave;
        if (!std::isfinite(shift))
            break;
        for (long double& length : d.rodLengths)
            length += shift;
        if (std::abs(shift) < 0.01L)
            break;
    }
    return d;
}

// Newton on the end rods' length and the tap height: the input resonator on
// the design frequency with the design's Qe.
Dimensions TuneEnds(Problem& problem, Dimensions d)
{
    const std::size_t rods = d.rodLengths.size();
    const double F = static_cast<double>(problem.Design().inputs.centreFrequency);
    const double Qe = static_cast<double>(problem.Design().externalQ);
    const auto misfit = [&](const Dimensions& at) -> std::optional<std::array<double, 2>> {
        const auto m = MeasureInput(problem, at);
        if (!m || !(m->first > 0) || !(m->second > 0))
            return std::nullopt;
        return std::array<double, 2>{std::log(m->first / F), std::log(m->second / Qe)};
    };
    const auto moved = [rods](Dimensions at, double length, double tap) {
        at.rodLengths[0] += length;
        at.rodLengths[rods - 1] += length;
        at.tapHeight += tap;
        return at;
    };
    // Chord Newton: the Jacobian of the first point serves every step, the
    // dimensions being nearly independent.
    double a = 0, b = 0, c = 0, e = 0;
    for (int step = 0; step < 8; ++step) {
        const auto r = misfit(d);
        if (!r)
            break;
        if (step == 0) {
            const auto rl = misfit(moved(d, kDifferenceStepMm, 0));
            const auto rt = misfit(moved(d, 0, kDifferenceStepMm));
            if (!rl || !rt)
                break;
            a = ((*rl)[0] - (*r)[0]) / kDifferenceStepMm;
            b = ((*rt)[0] - (*r)[0]) / kDifferenceStepMm;
            c = ((*rl)[1] - (*r)[1]) / kDifferenceStepMm;
            e = ((*rt)[1] - (*r)[1]) / kDifferenceStepMm;
        }
        const double det = a * e - b * c;
        if (!(std::abs(det) > 0))
            break;
        double dl = -(e * (*r)[0] - b * (*r)[1]) / det;
        double dt = -(a * (*r)[1] - c * (*r)[0]) / det;
        if (!std::isfinite(dl) || !std::isfinite(dt))
            break;
        // No step beyond what the first-order model can be trusted for.
        const double limit = 0.05 * static_cast<double>(d.rodLengths[0]);
        dl = std::clamp(dl, -limit, limit);
        dt = std::clamp(dt, -limit, limit);
        const double tap = std::clamp(static_cast<double>(d.tapHeight) + dt, static_cast<double>(kMinTapMm),
                                      static_cast<double>(d.rodLengths[0]) + dl - static_cast<double>(kMinTapMm));
        d = moved(d, dl, tap - static_cast<double>(d.tapHeight));
        if (std::abs(dl) < 0.005 && std::abs(dt) < 0.005)
            break;
    }
    return d;
}

// The inner rods' common length by the filter's centre (a secant on the
// centre against the length).
Dimensions TuneCentre(Problem& problem, Dimensions d)
{
    const std::size_t rods = d.rodLengths.size();
    if (rods < 3)
        return d;
    const long double F = problem.Design().inputs.centreFrequency;
    for (int step = 0; step < 4; ++step) {
        const std::optional<asdrawn::AsDrawnModel> model = problem.Model(d);
        if (!model)
            break;
        const Assessment now = Assess(*model, problem.Design());
        if (!now.centreMHz)
            break;
        const long double error = std::log(*now.centreMHz / F);
        const long double shift = error * problem.Design().quarterWave;
        if (!std::isfinite(shift))
            break;
        for (std::size_t i = 1; i + 1 < rods; ++i)
            d.rodLengths[i] += shift;
        if (std::abs(shift) < 1e-3L)
            break;
    }
    return d;
}

using Columns = std::vector<Vector>;  // the Jacobian, one column per unknown

// The Jacobian by forward differences (backward where forward leaves the
// buildable layouts). False when neither can be built.
bool Differences(Problem& problem, const Vector& x, const Vector& r, Columns& columns)
{
    columns.assign(x.size(), Vector(r.size(), 0.0));
    for (std::size_t j = 0; j < x.size(); ++j) {
        Vector probe = x;
        probe[j] += kDifferenceStepMm;
        std::optional<Vector> rj = problem.Residuals(probe);
        if (!rj) {
            probe = x;
            probe[j] -= kDifferenceStepMm;
            rj = problem.Residuals(probe);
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

// Broyden's rank-one update after a step dx that changed the residuals to rt.
void Update(Columns& columns, const Vector& dx, const Vector& r, const Vector& rt)
{
    double norm = 0;
    for (const double v : dx)
        norm += v * v;
    if (!(norm > 0))
        return;
    for (std::size_t k = 0; k < r.size(); ++k) {
        double predicted = 0;
        for (std::size_t j = 0; j < dx.size(); ++j)
            predicted += columns[j][k] * dx[j];
        const double miss = (rt[k] - r[k] - predicted) / norm;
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

// Levenberg-Marquardt on the return loss against the prototype's, the
// Jacobian kept up to date by Broyden's updates and taken afresh by
// differences only when a step fails on it.
Vector Polish(Problem& problem, Vector x, int maxIterations)
{
    std::optional<Vector> r = problem.Residuals(x);
    Columns columns;
    if (!r || !Differences(problem, x, *r, columns))
        return x;
    double cost = SumOfSquares(*r);
    double lambda = 1e-3;
    bool fresh = true;
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        const std::optional<Vector> step = DampedStep(columns, *r, lambda);
        std::optional<Vector> rt;
        Vector trial = x;
        if (step && std::all_of(step->begin(), step->end(), [](double v) { return std::isfinite(v); })) {
            for (std::size_t i = 0; i < x.size(); ++i)
                trial[i] += (*step)[i];
            rt = problem.Residuals(trial);
        }
        if (rt && SumOfSquares(*rt) < cost) {
            const double gain = cost - SumOfSquares(*rt);
            Vector dx(x.size());
            for (std::size_t i = 0; i < x.size(); ++i)
                dx[i] = trial[i] - x[i];
            Update(columns, dx, *r, *rt);
            x = trial;
            r = rt;
            cost = SumOfSquares(*rt);
            lambda = std::max(lambda / 3, 1e-7);
            if (gain < 1e-4 * cost) {
                // Stalled: on a fresh Jacobian that is the end, else take one.
                if (fresh || !Differences(problem, x, *r, columns))
                    break;
                lambda = 1e-3;
                continue;
            }
            fresh = false;
            continue;
        }
        if (rt && step) {
            Vector dx(x.size());
            for (std::size_t i = 0; i < x.size(); ++i)
                dx[i] = trial[i] - x[i];
            Update(columns, dx, *r, *rt);
        }
        lambda *= 4;
        if (!fresh && lambda > 1) {
            // The updated Jacobian has gone stale: take it afresh once.
            if (!Differences(problem, x, *r, columns))
                break;
            fresh = true;
            lambda = 1e-3;
        } else if (lambda > 1e6) {
            break;
        }
    }
    return x;
}

double Hundredths(double mm) { return std::round(mm * 100) / 100; }

// How far the worst figure is off, as a share of its limit (1 just meets it).
double Score(Problem& problem, Vector x, const Tolerances& tolerances)
{
    const Dimensions d = problem.DimensionsOf(x);
    const std::optional<asdrawn::AsDrawnModel> model = problem.Model(d);
    if (!model)
        return std::numeric_limits<double>::infinity();
    double worst = 0;
    for (const Figure& f : Assess(*model, problem.Design(), tolerances).figures)
        worst = std::max(worst, static_cast<double>(f.limit > 0 ? f.error / f.limit : (f.error > 0 ? 1e9 : 0)));
    return worst;
}

// The grid points near x that the linearised misfit |r + J dx|^2 ranks best,
// best first: two hundredths either side of each unknown where they are few
// enough, the grid cell's corners otherwise.
std::vector<Vector> NearestOnGrid(const Vector& x, const Vector& r, const Columns& columns, std::size_t keep)
{
    const std::size_t n = x.size();
    const unsigned choices = n <= 7 ? 4 : 2;
    unsigned combinations = 1;
    for (std::size_t j = 0; j < n; ++j)
        combinations *= choices;
    std::vector<std::pair<double, Vector>> ranked;
    for (unsigned corner = 0; corner < combinations; ++corner) {
        Vector dx(n);
        unsigned rest = corner;
        for (std::size_t j = 0; j < n; ++j, rest /= choices) {
            const double offset = static_cast<double>(rest % choices) - (choices == 4 ? 1.0 : 0.0);
            dx[j] = (std::floor(x[j] * 100) + offset) / 100 - x[j];
        }
        double misfit = 0;
        for (std::size_t k = 0; k < r.size(); ++k) {
            double v = r[k];
            for (std::size_t j = 0; j < n; ++j)
                v += columns[j][k] * dx[j];
            misfit += v * v;
        }
        if (ranked.size() == keep && misfit >= ranked.back().first)
            continue;
        Vector point(n);
        for (std::size_t j = 0; j < n; ++j)
            point[j] = Hundredths(x[j] + dx[j]);
        ranked.emplace_back(misfit, std::move(point));
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (ranked.size() > keep)
            ranked.pop_back();
    }
    std::vector<Vector> points;
    for (auto& [misfit, point] : ranked)
        points.push_back(std::move(point));
    return points;
}

// The builder's 0.01 mm grid. A hundredth of a millimetre on a rod is a
// tenth of a megahertz at 1.3 GHz, so rounding each dimension alone can spoil
// a narrow filter: of the grid points the linearised misfit ranks best, the
// one whose worst figure is least off, then single hundredths while they
// improve it.
Vector OnGrid(Problem& problem, Vector x, const Tolerances& tolerances)
{
    constexpr std::size_t kCandidates = 6;
    const std::optional<Vector> r = problem.Residuals(x);
    Columns columns;
    std::vector<Vector> candidates;
    if (r && x.size() <= 17 && Differences(problem, x, *r, columns))
        candidates = NearestOnGrid(x, *r, columns, kCandidates);
    Vector rounded = x;
    for (double& v : rounded)
        v = Hundredths(v);
    candidates.push_back(rounded);
    double best = std::numeric_limits<double>::infinity();
    for (const Vector& candidate : candidates) {
        const double score = Score(problem, candidate, tolerances);
        if (score < best) {
            best = score;
            x = candidate;
        }
    }
    for (int sweep = 0; sweep < 2 && best > 1; ++sweep) {
        bool moved = false;
        for (std::size_t j = 0; j < x.size(); ++j) {
            for (const double delta : {0.01, -0.01}) {
                Vector trial = x;
                trial[j] = Hundredths(trial[j] + delta);
                const double score = Score(problem, trial, tolerances);
                if (score < best) {
                    x = trial;
                    best = score;
                    moved = true;
                    break;
                }
            }
        }
        if (!moved)
            break;
    }
    return x;
}

}  // namespace

asdrawn::AsDrawnModel ModelOf(const poles::PoleDesign& design, const Dimensions& dimensions,
                              const asdrawn::Calibration& calibration)
{
    return asdrawn::AsDrawnModel(GeometryOf(design, dimensions), std::numeric_limits<long double>::infinity(),
                                 calibration);
}

Correction Correct(const poles::PoleDesign& design, const CorrectionOptions& options)
{
    Correction result;
    result.design = DimensionsOf(design);
    result.before = Assess(ModelOf(design, result.design, options.calibration), design, options.tolerances);
    // Nothing moves the end clearance: on the grid from the start.
    Dimensions start = result.design;
    start.endClearance = Rounded(start).endClearance;
    Problem problem(design, start, options.calibration);
    result.measured.targetExternalQ = design.externalQ;
    if (const auto input = MeasureInput(problem, result.design)) {
        result.measured.inputResonatorMHz = input->first;
        result.measured.externalQ = input->second;
    }
    Dimensions d = TuneAll(problem, start);
    d = TuneEnds(problem, d);
    d = TuneCentre(problem, d);
    Vector x = Polish(problem, Unknowns(d), options.maxIterations);
    x = OnGrid(problem, FreeLengths(problem.DimensionsOf(x)), options.tolerances);
    result.corrected = Rounded(problem.DimensionsOf(x));
    result.after = Assess(ModelOf(design, result.corrected, options.calibration), design, options.tolerances);
    result.modelBuilds = problem.Builds() + 2;
    return result;
}

}  // namespace farrowick::correction
