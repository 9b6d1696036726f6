// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Correction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "asdrawn/CrossSection.h"
#include "correction/Extraction.h"
#include "correction/LeastSquares.h"
#include "numbers/GoldenSection.h"

namespace farrowick::correction {
namespace {

// Below about -33 dB the fit stops caring how deep a reflection goes.
constexpr double kReflectionFloor = 5.0e-4;
// The fit's grid: the prototype's -3 dB band widened by this much, this many
// points per pole.
constexpr long double kFitSpan = 1.7L;
constexpr int kFitPointsPerPole = 12;
constexpr double kDifferenceStepMm = 0.02;
// A matrix that fits the model's magnitudes worse than this on average
// describes another filter: the step goes elsewhere.
constexpr double kTrustedExtraction = 2e-3;
constexpr double kExactExtraction = 2e-4;
constexpr int kExtractionSteps = 20;
// Roundings of the unknowns from which the builder's grid is searched.
constexpr int kGridStarts = 8;
// A worst figure at a fifth of its limit leaves room for the builder's grid.
constexpr double kGoodScore = 0.2;
// Where every figure of the matrix is this near its target, the response
// is within a small part of the tolerances.
constexpr double kMatrixGoal = 2e-4;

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

// The same with every rod's length and spacing its own: for the builder's
// grid, where the two of a symmetric pair may round apart.
Vector FreeLayout(const Dimensions& d)
{
    Vector x(d.rodLengths.begin(), d.rodLengths.end());
    x.insert(x.end(), d.spacings.begin(), d.spacings.end());
    x.push_back(static_cast<double>(d.tapHeight));
    return x;
}

// Each rod's screw gap (to its rod's end) that leaves the asked rise to the
// screw flush, on these dimensions' own rods.
std::vector<long double> NominalGaps(const poles::PoleDesign& design, const Dimensions& dimensions,
                                     const asdrawn::Calibration& calibration, const ScrewOptions& o)
{
    Dimensions flush = dimensions;
    flush.screws = geometry::ScrewSetting{o.thread, {0}, o.minimumGap};
    const geometry::FilterGeometry layout = GeometryOf(design, flush);
    // A hair over the asked rise, so that the depth's rounding to the
    // builder's grid keeps it.
    const double rise = 1.02 * o.tuningRangePct / 100 * static_cast<double>(design.inputs.centreFrequency);
    const std::vector<double> depths =
        asdrawn::DepthsForShift(layout, asdrawn::BareRodsOf(layout, calibration), rise, static_cast<double>(o.minimumGap));
    std::vector<long double> gaps;
    for (std::size_t i = 0; i < layout.rods.size(); ++i) {
        const long double gap = geometry::OpenGapOf(layout, layout.rods[i]) - depths[i];
        gaps.push_back(std::max(gap, o.minimumGap));
    }
    return gaps;
}

class Problem {
public:
    Problem(const poles::PoleDesign& design, const Dimensions& start, const asdrawn::Calibration& calibration)
        : design_(design), start_(start), calibration_(calibration)
    {
        const long double edge = PrototypeEdge(design);
        const int points = kFitPointsPerPole * design.Poles() + 31;
        for (int i = 0; i < points; ++i) {
            const long double w = kFitSpan * edge * (-1 + 2.0L * i / (points - 1));
            const long double f = FrequencyAt(design, w);
            grid_.push_back(f);
            target_.push_back(Level(static_cast<double>(PrototypeReflection(design, f))));
        }
    }

    // The buildable dimensions nearest to the unknowns: the symmetric ones
    // (Unknowns), or with every length and spacing its own (FreeLayout).
    Dimensions DimensionsOf(Vector& x) const
    {
        const std::size_t rods = start_.rodLengths.size();
        const bool free = x.size() == 2 * rods;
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
        for (std::size_t i = 0; i < (free ? rods - 1 : SpacingCount(rods)); ++i, ++k) {
            x[k] = std::max(x[k], closest);
            d.spacings[i] = x[k];
            if (!free)
                d.spacings[rods - 2 - i] = x[k];
        }
        const long double shorter = std::min(d.rodLengths.front(), d.rodLengths.back());
        x[k] = std::clamp(x[k], static_cast<double>(kMinTapMm), static_cast<double>(shorter - kMinTapMm));
        d.tapHeight = x[k];
        return d;
    }

    // Each screw at its nominal depth on whatever rods the search reaches,
    // rather than held where it is: the rods and screws settle together.
    void FollowNominalDepths(const ScrewOptions& o) { nominal_ = o; }
    // From here on the depths too on the builder's grid, as they will be
    // cut: a hundredth on a screw matters as much as on its rod.
    void ScrewsOnGrid(Grid grid) { screwsGrid_ = grid; }

    // The dimensions with their screws where they stand.
    Dimensions Screwed(Dimensions d) const
    {
        if (!d.screws || !nominal_)
            return d;
        const std::vector<long double> gaps = NominalGaps(design_, d, calibration_, *nominal_);
        d.screws->depths.resize(d.rodLengths.size());
        for (std::size_t i = 0; i < d.rodLengths.size(); ++i) {
            const long double open = design_.quarterWave - d.rodLengths[i];
            const long double depth = std::max(0.0L, open - gaps[i]);
            if (!screwsGrid_) {
                d.screws->depths[i] = depth;
                continue;
            }
            // Rounded to the nearest step, but never past the minimum gap.
            const int steps = screwsGrid_->stepsPerMm;
            const long double deepest = std::floor((open - nominal_->minimumGap) * steps + 1e-6L) / steps;
            d.screws->depths[i] = std::max(0.0L, std::min(RoundToGrid(depth, *screwsGrid_), deepest));
        }
        return d;
    }

    std::optional<asdrawn::AsDrawnModel> Model(const Dimensions& d)
    {
        ++builds_;
        try {
            return ModelOf(design_, Screwed(d), calibration_);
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

    // Residuals as the least-squares fit takes them.
    correction::Residuals Fit()
    {
        return [this](Vector& x) { return Residuals(x); };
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
    std::optional<ScrewOptions> nominal_;
    std::optional<Grid> screwsGrid_;
    int builds_ = 0;
};

// The phase of S11 unwrapped across one small step.
double PhaseStep(response::Complex a, response::Complex b)
{
    return static_cast<double>(std::arg(b / a));
}

// Rod 1 with the tap, every other rod but the output's detuned far up (of a
// pair, the far rod): the frequency where S11's group delay peaks, and
// Qe = omega0 tau / 4 there. Detuning only rod 2 is not enough: a resonance
// of the rods beyond it then crosses the input's and S11's phase leaps.
std::optional<std::pair<double, double>> MeasureInput(Problem& problem, Dimensions d)
{
    const std::size_t rods = d.rodLengths.size();
    for (std::size_t i = 1; i < std::max<std::size_t>(rods - 1, 2); ++i)
        d.rodLengths[i] /= 2;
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
    const double f0 = numbers::GoldenSectionSearch(quality, bestF - step, bestF + step, true, 1e-9, 50);
    return std::pair{f0, quality(f0)};
}

// Every rod's length by one shift, until the input resonator lies on the
// design frequency: from there the band is near enough for the rest.
Dimensions TuneAll(Problem& problem, Dimensions d)
{
    const double F = static_cast<double>(problem.Design().inputs.centreFrequency);
    // Secant on log(f0 / F) against the total shift. The first slope takes
    // f0 as 1 / l; the end capacitance makes the true one steeper, so a low
    // filter (long rods, short box) would overshoot into the lid without the
    // measured slope and the clamps.
    const double quarterWave = static_cast<double>(problem.Design().quarterWave);
    double slope = -1 / quarterWave;
    double previousMisfit = 0;
    double previousShift = 0;
    double total = 0;
    for (int step = 0; step < 8; ++step) {
        const auto m = MeasureInput(problem, d);
        if (!m)
            break;
        const double misfit = std::log(m->first / F);
        if (step > 0 && total != previousShift) {
            const double measured = (misfit - previousMisfit) / (total - previousShift);
            if (measured < 0 && std::isfinite(measured))
                slope = measured;
        }
        // Never more than half the way to the lid: the end capacitance
        // grows without bound as the gap closes.
        const double room = static_cast<double>(problem.Design().quarterWave - kMinOpenGapMm -
                                                *std::max_element(d.rodLengths.begin(), d.rodLengths.end()));
        const double shift = std::clamp(-misfit / slope, -quarterWave / 20, std::min(quarterWave / 20, room / 2));
        if (!std::isfinite(shift))
            break;
        previousMisfit = misfit;
        previousShift = total;
        total += shift;
        for (long double& length : d.rodLengths)
            length += shift;
        if (std::abs(shift) < 0.01)
            break;
    }
    return d;
}

// Each rod alone on F, its neighbours grounded: a shorted line of the rod's
// own impedance Z, loaded at its open end by its capacitance C to the
// facing wall, resonates where omega C Z tan(omega l / c) = 1. The end
// capacitance follows the gap, so a few rounds. The taps' pull on the end
// rods is TuneEnds' to mend.
Dimensions TuneRods(Problem& problem, Dimensions d)
{
    const double omega = 2 * std::numbers::pi * static_cast<double>(problem.Design().inputs.centreFrequency) * 1e6;
    for (int round = 0; round < 3; ++round) {
        const std::optional<asdrawn::AsDrawnModel> model = problem.Model(d);
        if (!model)
            break;
        const std::vector<double>& z = model->RodImpedances();
        const std::vector<double>& c = model->EndCapacitances();
        for (std::size_t i = 0; i < d.rodLengths.size() && i < z.size() && i < c.size(); ++i) {
            const double length = asdrawn::kSpeedOfLight / omega * std::atan(1 / (omega * c[i] * z[i])) * 1e3;  // mm
            if (std::isfinite(length) && length > 0)
                d.rodLengths[i] = length;
        }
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

// The worst figure of the unknowns' model (Assessment::Worst).
double Score(Problem& problem, Vector x, const Tolerances& tolerances)
{
    const Dimensions d = problem.DimensionsOf(x);
    const std::optional<asdrawn::AsDrawnModel> model = problem.Model(d);
    if (!model)
        return std::numeric_limits<double>::infinity();
    return Assess(*model, problem.Design(), tolerances).Worst();
}

// The prototype's matrix moved and scaled onto the band the model shows:
// every offset by its centre, the couplings and load by its width, which
// scales the response in w'. Where the model's band is several widths off,
// the fit needs that start to find it.
CouplingMatrix Aligned(CouplingMatrix m, const poles::PoleDesign& design, const Assessment& band)
{
    if (!band.centreMHz || !band.lower3dBMHz || !band.upper3dBMHz)
        return m;
    const double edge = static_cast<double>(PrototypeEdge(design));
    const double scale = static_cast<double>(NormalisedFrequency(design, *band.upper3dBMHz) -
                                             NormalisedFrequency(design, *band.lower3dBMHz)) / (2 * edge);
    const double centre = static_cast<double>(NormalisedFrequency(design, *band.centreMHz));
    if (!(scale > 0.1 && scale < 10) || !std::isfinite(centre))
        return m;
    for (double& v : m.offsets)
        v = -centre;
    for (double& v : m.couplings)
        v *= scale;
    m.load *= scale;
    return m;
}

// The first fit, far from the prototype, has many false minima: after the
// rods are tuned alike the end rods, loaded by the taps, lie away from the
// inner ones. So from the aligned start, the prototype's, then the aligned
// with the ends and the inner rods moved apart by steps, until one fits.
Extraction FirstFit(const poles::PoleDesign& design, const asdrawn::AsDrawnModel& model, const CouplingMatrix& prototype,
                    const CouplingMatrix& aligned)
{
    std::vector<CouplingMatrix> starts{aligned, prototype};
    for (const double apart : {0.5, -0.5, 1.0, -1.0, 1.5, -1.5, 2.0, -2.0, 3.0, -3.0}) {
        CouplingMatrix start = aligned;
        start.offsets.front() += apart / 2;
        start.offsets.back() += apart / 2;
        for (std::size_t i = 1; i + 1 < start.Size(); ++i)
            start.offsets[i] -= apart / 2;
        starts.push_back(std::move(start));
    }
    return ExtractMatrix(design, model, starts, kExactExtraction);
}

// Space mapping on the coupling matrix: the symmetric unknowns moved until
// the matrix extracted from the model has the prototype's offsets (none),
// couplings and load. Lengths, spacings and the tap each mostly set one of
// those, so the square system is nearly diagonal and damped Newton on it
// (least squares with as many residuals as unknowns) converges in a few
// steps. The crossings no dimension here sets: the second target takes them
// in, the matrix that gives the prototype's response with the crossings of
// each fit, for they move with the spacings (with eight rods a target held
// at the first crossings is off by 0.05 of them by the time it is reached).
// Nothing where the first fit finds no matrix near the model.
struct Mapped {
    Vector x;      // the symmetric unknowns
    double score;  // Score of them
};

std::optional<Mapped> TuneByExtraction(Problem& problem, const Dimensions& start, const Tolerances& tolerances)
{
    const poles::PoleDesign& design = problem.Design();
    const CouplingMatrix prototype = PrototypeMatrix(design);
    const auto figures = [](const CouplingMatrix& m) {
        Vector f(m.offsets.begin(), m.offsets.begin() + static_cast<std::ptrdiff_t>(LengthCount(m.Size())));
        f.insert(f.end(), m.couplings.begin(), m.couplings.begin() + static_cast<std::ptrdiff_t>(SpacingCount(m.Size())));
        f.push_back(m.load);
        return f;
    };
    CouplingMatrix goal = prototype;
    Vector target = figures(goal);
    const std::optional<asdrawn::AsDrawnModel> first = problem.Model(start);
    if (!first)
        return std::nullopt;
    const Extraction found = FirstFit(design, *first, prototype, Aligned(prototype, design, Assess(*first, design)));
    if (!(found.rms < kTrustedExtraction))
        return std::nullopt;
    CouplingMatrix near = found.matrix;  // each fit starts from the last good one
    bool compensating = false;  // the target follows each fit's crossings
    const Residuals misfit = [&](Vector& x) -> std::optional<Vector> {
        const std::optional<asdrawn::AsDrawnModel> model = problem.Model(problem.DimensionsOf(x));
        if (!model)
            return std::nullopt;
        // From the last good fit, and from the matrix the steps approach: a
        // long step can leave the last fit's basin.
        const Extraction e = ExtractMatrix(design, *model, {near, goal}, kExactExtraction);
        if (!(e.rms < kTrustedExtraction))
            return std::nullopt;
        near = e.matrix;
        if (compensating) {
            goal = CompensatedMatrix(design, e.matrix.crossings);
            target = figures(goal);
        }
        Vector r = figures(e.matrix);
        for (std::size_t i = 0; i < r.size(); ++i)
            r[i] -= target[i];
        return r;
    };
    // To the prototype's matrix, then to the one that gives its response
    // with the crossings.
    FitOptions space;
    space.maxIterations = kExtractionSteps;
    space.difference = kDifferenceStepMm;
    space.goal = kMatrixGoal * kMatrixGoal;
    Mapped mapped{LevenbergMarquardt(misfit, Unknowns(start), space), 0};
    mapped.score = Score(problem, mapped.x, tolerances);
    // The crossings of a symmetric matrix are not always unique in its
    // magnitudes: kept where better.
    if (!near.crossings.empty() && mapped.score > kGoodScore) {
        compensating = true;
        Vector compensated = LevenbergMarquardt(misfit, mapped.x, space);
        if (const double score = Score(problem, compensated, tolerances); score < mapped.score)
            mapped = {std::move(compensated), score};
    }
    return mapped;
}

// |S11| near x, linear in the moves: at the check's frequencies where the
// prototype's return loss is under the floor, exact at x, with a forward
// difference of a hundredth for each unknown. Complex S11 is smooth where
// its level in dB is not (5 um on a rod can move a reflection zero's flank
// by decibels), so the grid is searched by the |S11| figure without a model
// built for each point.
class LinearReflection {
public:
    using Complex = std::complex<double>;

    static std::optional<LinearReflection> Around(Problem& problem, const Vector& x)
    {
        const poles::PoleDesign& design = problem.Design();
        LinearReflection linear;
        for (const long double f : CheckFrequencies(design)) {
            const double prototype = static_cast<double>(PrototypeReflection(design, f));
            if (prototype > linear.floor_) {
                linear.frequencies_.push_back(f);
                linear.prototype_.push_back(prototype);
            }
        }
        const std::optional<std::vector<Complex>> base = linear.Sampled(problem, x);
        if (!base || base->empty())
            return std::nullopt;
        linear.base_ = *base;
        for (std::size_t j = 0; j < x.size(); ++j) {
            Vector moved = x;
            moved[j] += kDifferenceStepMm / 2;
            const std::optional<std::vector<Complex>> column = linear.Sampled(problem, moved);
            if (!column)
                return std::nullopt;
            const double step = moved[j] - x[j];  // as the problem took it: a clamp may hold it
            std::vector<Complex> slope(column->size());
            for (std::size_t k = 0; k < slope.size() && step != 0; ++k)
                slope[k] = ((*column)[k] - linear.base_[k]) / step;
            linear.slopes_.push_back(std::move(slope));
        }
        return linear;
    }

    // S11 of x + dx at each frequency.
    std::vector<Complex> At(const Vector& dx) const
    {
        std::vector<Complex> s = base_;
        for (std::size_t j = 0; j < dx.size(); ++j)
            Move(s, j, dx[j]);
        return s;
    }

    void Move(std::vector<Complex>& s, std::size_t j, double step) const
    {
        for (std::size_t k = 0; k < s.size(); ++k)
            s[k] += slopes_[j][k] * step;
    }

    // Assess's |S11| figure, dB, of s with unknowns i and j moved too (one
    // unknown: j = i, dj = 0).
    double OffDb(const std::vector<Complex>& s, std::size_t i, double di, std::size_t j, double dj) const
    {
        double high = 0;
        double low = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < s.size(); ++k) {
            const Complex moved = s[k] + slopes_[i][k] * di + slopes_[j][k] * dj;
            const double ratio = std::max(std::norm(moved), floor_) / prototype_[k];
            high = std::max(high, ratio);
            low = std::min(low, ratio);
        }
        return 10 * std::log10(std::max(high, 1 / low));
    }

private:
    std::optional<std::vector<Complex>> Sampled(Problem& problem, Vector x) const
    {
        const std::optional<asdrawn::AsDrawnModel> model = problem.Model(problem.DimensionsOf(x));
        if (!model)
            return std::nullopt;
        std::vector<Complex> samples;
        samples.reserve(frequencies_.size());
        for (const long double f : frequencies_)
            samples.emplace_back(model->Evaluate(f).s11);
        return samples;
    }

    double floor_ = std::pow(10.0, -static_cast<double>(kReflectionFloorDb) / 10);
    std::vector<long double> frequencies_;
    std::vector<double> prototype_;  // |S11|^2
    std::vector<Complex> base_;
    std::vector<std::vector<Complex>> slopes_;  // per unknown, per frequency, per mm
};

// From a rounding of x (each unknown up or down), single and paired flips
// to the other rounding while the predicted figure falls: rounding errors
// that cancel between two rods. Both of a symmetric pair stay roundings of
// one value, so within a hundredth of each other.
Vector Descend(const LinearReflection& linear, const Vector& x, Vector at, Grid grid)
{
    const std::size_t n = x.size();
    Vector flip(n);
    Vector dx(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double other = GridStepBy(x[j], !(at[j] > x[j]), grid);
        flip[j] = other - at[j];
        dx[j] = at[j] - x[j];
    }
    std::vector<LinearReflection::Complex> s = linear.At(dx);
    double best = linear.OffDb(s, 0, 0, 0, 0);
    for (int sweep = 0; sweep < 8; ++sweep) {
        bool moved = false;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i; j < n; ++j) {
                const double dj = j == i ? 0 : flip[j];
                const double p = linear.OffDb(s, i, flip[i], j, dj);
                if (!(p < best))
                    continue;
                best = p;
                linear.Move(s, i, flip[i]);
                at[i] += flip[i];
                flip[i] = -flip[i];
                if (j != i) {
                    linear.Move(s, j, dj);
                    at[j] += dj;
                    flip[j] = -dj;
                }
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    for (double& v : at)
        v = RoundToGrid(v, grid);
    return at;
}

// Descend's search widened: every unknown up to `reach` steps of the grid
// from its unrounded value, single and paired moves while the linear
// |S11| falls; the two of a symmetric pair may then part by more than a step.
Vector WideDescend(const LinearReflection& linear, const Vector& x, Vector at, Grid grid, int reach)
{
    const std::size_t n = x.size();
    const double step = static_cast<double>(grid.Step());
    const double limit = (reach + 0.5) * step;
    Vector dx(n);
    for (std::size_t j = 0; j < n; ++j)
        dx[j] = at[j] - x[j];
    std::vector<LinearReflection::Complex> s = linear.At(dx);
    double best = linear.OffDb(s, 0, 0, 0, 0);
    const auto within = [&](std::size_t j, double d) { return std::abs(at[j] + d - x[j]) <= limit; };
    for (int sweep = 0; sweep < 10; ++sweep) {
        bool moved = false;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i; j < n; ++j) {
                for (int si = -reach; si <= reach; ++si) {
                    for (int sj = j == i ? 0 : -reach; sj <= (j == i ? 0 : reach); ++sj) {
                        const double di = si * step, dj = sj * step;
                        if (si == 0 || (j != i && sj == 0) || !within(i, di) || !within(j, dj))
                            continue;
                        const double p = linear.OffDb(s, i, di, j, dj);
                        if (!(p < best))
                            continue;
                        best = p;
                        linear.Move(s, i, di);
                        at[i] += di;
                        if (j != i) {
                            linear.Move(s, j, dj);
                            at[j] += dj;
                        }
                        moved = true;
                    }
                }
            }
        }
        if (!moved)
            break;
    }
    for (double& v : at)
        v = RoundToGrid(v, grid);

    return at;
}

// The unknowns of FreeLayout in the order the grid's neighbourhood is
// searched: the tap height and the end rods, which set the match that a
// hundredth spoils first, then the spacings and the inner rods, from the
// ends inwards.
std::vector<std::size_t> SearchOrder(std::size_t rods)
{
    std::vector<std::size_t> order{2 * rods - 1, 0, rods - 1};
    for (std::size_t k = 0; k < rods - 1; ++k) {
        const std::size_t fromEnd = k % 2 == 0 ? k / 2 : rods - 2 - k / 2;
        order.push_back(rods + fromEnd);
    }
    for (std::size_t k = 2; k < rods; ++k)
        order.push_back(k % 2 == 0 ? k / 2 : rods - 1 - k / 2);
    std::vector<std::size_t> unique;
    for (const std::size_t j : order) {
        if (std::find(unique.begin(), unique.end(), j) == unique.end())
            unique.push_back(j);
    }
    return unique;
}

// FreeLayout's unknown j by the tables' name.
std::string NameOfUnknown(const Dimensions& d, std::size_t j)
{
    const std::vector<NamedDimension> named = Named(d);
    return j + 1 < 2 * d.rodLengths.size() ? named[j].name : named.back().name;
}

// Where every rounding misses: the grid around the best, while it does
// better, until a layout meets the targets. First the linear |S11|'s
// widened descents (WideDescend), each scored on the model; then on the
// model alone the tap height and the end rods together a step each way,
// then each unknown alone, in SearchOrder; then the same two steps out.
class Neighbourhood {
public:
    Neighbourhood(Problem& problem, const Tolerances& tolerances, Grid grid, GridSearch& report)
        : problem_(problem), tolerances_(tolerances), grid_(grid), report_(report)
    {
    }

    // `starts`: the roundings the descents began from.
    Vector Search(const LinearReflection* linear, const Vector& unrounded, const std::vector<Vector>& starts,
                  Vector x, double& best)
    {
        report_.searched = true;
        const Vector start = x;
        for (int reach = 1; linear && reach <= 2 && best > 1; ++reach) {
            for (std::size_t k = 0; k <= starts.size() && best > 1; ++k)
                Better(WideDescend(*linear, unrounded, k == 0 ? start : starts[k - 1], grid_, reach), x, best);
        }
        const std::vector<std::size_t> order = SearchOrder(x.size() / 2);
        for (int reach = 1; reach <= 2 && best > 1; ++reach) {
            MatchCube(x, best, order, reach);
            for (int sweep = 0; sweep < 3 && best > 1 && Alone(x, best, order, reach); ++sweep) {
            }
        }
        if (best <= 1)
            report_.decider = Decider(start, x);
        return x;
    }

private:
    Vector Moved(Vector v, std::size_t j, int steps) const
    {
        v[j] = RoundToGrid(v[j] + steps * static_cast<double>(grid_.Step()), grid_);
        return v;
    }

    bool Better(const Vector& trial, Vector& x, double& best)
    {
        ++report_.points;
        const double score = Score(problem_, trial, tolerances_);

        if (!(score < best))
            return false;
        best = score;
        x = trial;
        return true;
    }

    void MatchCube(Vector& x, double& best, const std::vector<std::size_t>& order, int reach)
    {
        const Vector centre = x;
        for (int a = -reach; a <= reach && best > 1; ++a) {
            for (int b = -reach; b <= reach && best > 1; ++b) {
                for (int c = -reach; c <= reach && best > 1; ++c) {
                    if (a != 0 || b != 0 || c != 0)
                        Better(Moved(Moved(Moved(centre, order[0], a), order[1], b), order[2], c), x, best);
                }
            }
        }
    }

    bool Alone(Vector& x, double& best, const std::vector<std::size_t>& order, int reach)
    {
        bool improved = false;
        for (const std::size_t j : order) {
            for (int steps = 1; steps <= reach && best > 1; ++steps) {
                if (Better(Moved(x, j, steps), x, best) || Better(Moved(x, j, -steps), x, best)) {
                    improved = true;
                    break;
                }
            }
        }
        return improved;
    }

    // Of the unknowns the search moved, the one that alone set back misses
    // by most.
    std::optional<GridSearch::Decider> Decider(const Vector& start, const Vector& met)
    {
        std::optional<GridSearch::Decider> decider;
        for (std::size_t j = 0; j < met.size(); ++j) {
            if (met[j] == start[j])
                continue;
            Vector back = met;
            back[j] = start[j];
            ++report_.points;
            const double score = Score(problem_, back, tolerances_);
            if (!decider || score > decider->missedScore) {
                Vector at = met;
                decider = GridSearch::Decider{NameOfUnknown(problem_.DimensionsOf(at), j), met[j], start[j], score};
            }
        }
        return decider;
    }

    Problem& problem_;
    const Tolerances& tolerances_;
    Grid grid_;
    GridSearch& report_;
};

// The builder's grid. A hundredth of a millimetre on a rod is a
// tenth of a megahertz at 1.3 GHz, so rounding each dimension alone can spoil
// a narrow filter: from several roundings of the unknowns up or down, each
// moved while the linear |S11| improves, the one whose worst figure is least
// off, then single steps while they improve it; where that still misses,
// the Neighbourhood.
Vector OnGrid(Problem& problem, Vector x, const Tolerances& tolerances, Grid grid, GridSearch& report)
{
    const Vector unrounded = x;
    const double step = static_cast<double>(grid.Step());
    Vector rounded = x;
    for (double& v : rounded)
        v = RoundToGrid(v, grid);
    std::vector<Vector> candidates{rounded};
    std::vector<Vector> starts{rounded};
    const std::optional<LinearReflection> linear = LinearReflection::Around(problem, x);
    if (linear) {
        // The worst |S11| has many local minima on the grid: several
        // roundings up or down (the same ones every run), each descended.
        std::uint32_t state = 1;
        for (int start = 0; start < kGridStarts; ++start) {
            Vector point = x;
            for (double& v : point) {
                state = state * 1664525u + 1013904223u;
                v = GridStepBy(v, (state >> 31) != 0, grid);
            }
            starts.push_back(std::move(point));
        }
        candidates.clear();
        for (const Vector& start : starts) {
            Vector point = Descend(*linear, x, start, grid);
            if (std::find(candidates.begin(), candidates.end(), point) == candidates.end())
                candidates.push_back(std::move(point));
        }
    }
    // The linear |S11| was smooth in the screws; the candidates are scored
    // as they will be cut.
    problem.ScrewsOnGrid(grid);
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
            for (const double delta : {step, -step}) {
                Vector trial = x;
                trial[j] = RoundToGrid(trial[j] + delta, grid);
                if (std::abs(trial[j] - unrounded[j]) >= step)
                    continue;  // a rounding still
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
    if (best > 1)
        x = Neighbourhood(problem, tolerances, grid, report).Search(linear ? &*linear : nullptr, unrounded, starts, x, best);
    return x;
}

}  // namespace

asdrawn::AsDrawnModel ModelOf(const poles::PoleDesign& design, const Dimensions& dimensions,
                              const asdrawn::Calibration& calibration)
{
    return asdrawn::AsDrawnModel(GeometryOf(design, dimensions), std::numeric_limits<long double>::infinity(),
                                 calibration);
}

namespace {

// With nominal, each screw at its nominal depth for its rod as the rods
// move (the depths of `screws` follow); without, at its depth.
Correction CorrectWith(const poles::PoleDesign& design, const CorrectionOptions& options,
                       const std::optional<geometry::ScrewSetting>& screws, bool nominal = false)
{
    Correction result;
    result.calibration = options.calibration;
    result.design = DimensionsOf(design);
    result.before = Assess(ModelOf(design, result.design, options.calibration), design, options.tolerances);
    // Nothing moves the end clearance: on the grid from the start.
    Dimensions start = result.design;
    start.screws = screws;
    start.endClearance = Rounded(start, options.grid).endClearance;
    Problem problem(design, start, options.calibration);
    if (nominal)
        problem.FollowNominalDepths(options.screws);
    result.measured.targetExternalQ = design.externalQ;
    if (const auto input = MeasureInput(problem, result.design)) {
        result.measured.inputResonatorMHz = input->first;
        result.measured.externalQ = input->second;
    }
    // Two starts for the space mapping: every rod tuned as the input rod is,
    // and each rod on F by its own line and end, the end rods then by the
    // input rod. The first fit of a matrix finds one or the other, seldom
    // neither; the better is kept.
    const Dimensions tuned = TuneAll(problem, start);
    Vector x = Unknowns(tuned);
    double score = Score(problem, x, options.tolerances);
    for (const bool eachRod : {false, true}) {
        if (score <= kGoodScore)
            break;
        const std::optional<Mapped> mapped =
            TuneByExtraction(problem, eachRod ? TuneEnds(problem, TuneRods(problem, tuned)) : tuned, options.tolerances);
        if (mapped && mapped->score < score) {
            score = mapped->score;
            x = mapped->x;
        }
    }
    // Levenberg-Marquardt on the return loss against the prototype's, kept
    // only where it does better on the figures themselves.
    FitOptions polish;
    polish.maxIterations = options.maxIterations;
    polish.difference = kDifferenceStepMm;
    const Vector polished = LevenbergMarquardt(problem.Fit(), x, polish);
    if (Score(problem, polished, options.tolerances) < score)
        x = polished;
    result.grid = options.grid;
    x = OnGrid(problem, FreeLayout(problem.DimensionsOf(x)), options.tolerances, options.grid, result.gridSearch);
    result.corrected = Rounded(problem.Screwed(problem.DimensionsOf(x)), options.grid);
    result.after = Assess(ModelOf(design, result.corrected, options.calibration), design, options.tolerances);
    result.modelBuilds = problem.Builds() + 2;
    // Where the search ends further off than it began (a band far wider
    // than the rods can couple), the builder is better served by the
    // design's own dimensions.
    if (!result.Met()) {
        Dimensions own = result.design;
        own.screws = screws;
        own = Rounded(problem.Screwed(own), options.grid);
        Assessment kept = Assess(ModelOf(design, own, options.calibration), design, options.tolerances);
        ++result.modelBuilds;
        if (kept.Worst() < result.after.Worst()) {
            result.corrected = own;
            result.after = std::move(kept);
        }
    }
    return result;
}

ScrewReport ReportScrews(const poles::PoleDesign& design, const Dimensions& corrected, const CorrectionOptions& options)
{
    const geometry::FilterGeometry layout = GeometryOf(design, corrected);
    const asdrawn::AsDrawnModel model(layout, std::numeric_limits<long double>::infinity(), options.calibration);
    ScrewReport report;
    report.mode = options.screws.mode;
    report.rods = asdrawn::TuningOf(model, layout, static_cast<double>(options.screws.minimumGap));
    report.askedPct = options.screws.mode == ScrewMode::Nominal ? options.screws.tuningRangePct : 0;
    report.centreMHz = static_cast<double>(design.inputs.centreFrequency);
    return report;
}

}  // namespace

bool ScrewReport::Met() const noexcept
{
    const double needed = askedPct / 100 * centreMHz * (1 - 1e-9);
    for (std::size_t i = 0; i < rods.size(); ++i) {
        if (UpMHz(i) < needed || DownMHz(i) < needed)
            return false;
    }
    return true;
}

Correction Correct(const poles::PoleDesign& design, const CorrectionOptions& options)
{
    const ScrewOptions& o = options.screws;
    if (o.mode == ScrewMode::Out)
        return CorrectWith(design, options, std::nullopt);
    std::optional<geometry::ScrewSetting> screws = geometry::ScrewSetting{o.thread, o.depths, o.minimumGap};
    const bool nominal = o.mode == ScrewMode::Nominal;
    if (nominal)
        screws->depths.assign(design.Poles(), 0);  // each found on its rod as the rods move
    Correction result = CorrectWith(design, options, screws, nominal);
    result.screws = ReportScrews(design, result.corrected, options);
    return result;
}

}  // namespace farrowick::correction
