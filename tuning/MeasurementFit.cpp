// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuning/MeasurementFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

#include "asdrawn/DenseSolve.h"
#include "correction/LeastSquares.h"
#include "numbers/FixedText.h"

namespace farrowick::tuning {
namespace {

using correction::Vector;
using response::Complex;
using response::SParameterCurve;

constexpr std::size_t kMaxFitSamples = 241;
constexpr double kSkirtsInB = 3;       // the fit reads F +- 3 B
constexpr double kFloorMarginDb = 10;  // S21 used this far above its floor
constexpr double kS11FloorDb = -30;    // deeper reflection reads as this in the misfit
constexpr double kGoodRmsDb = 0.3;     // a fit this close needs no other start
constexpr int kMaxStarts = 12;
constexpr double kLeastQuScale = 0.05;  // the fitted Qu within 1/20 and 20 times the drawn metal's
constexpr double kFarthestInB = 10;     // a resonator within 10 B of where it should be
// The couplings' fit leans towards the drawing: a residual of this per mm of
// each spacing's offset (against a few hundred of the waves' residuals, it
// decides only where the measurement cannot), and no offset beyond a bound.
constexpr double kSpacingPriorPerMm = 0.02;
constexpr double kMaxSpacingOffsetMm = 3;
constexpr double kHeldTapPerMm = 1;
// A fit of the couplings this close needs no other way; tighter than the
// screws' (a wrong pair fitted to 0.27 dB once).
constexpr double kCouplingsFitRmsDb = 0.15;
constexpr int kWaysBeforeCouplings = 3;  // the screws' ways from the drawing; then the spread starts

double OmegaNs(double frequencyMHz) { return 2 * std::numbers::pi * frequencyMHz * 1e-3; }

double Db(Complex s) { return static_cast<double>(response::MagnitudeDb(s)); }

std::string Mhz(double f) { return FixedText(f, 2, '.'); }

// The 5th percentile of |S21| in dB: where the analyser's noise lies, or
// the deepest skirt it saw.
std::optional<double> NoiseFloorDb(const response::TouchstoneData& measured)
{
    if (measured.ports == 1)
        return std::nullopt;
    std::vector<double> levels;
    for (const response::SParameterSample& s : measured.curve)
        levels.push_back(Db(s.s21));
    std::sort(levels.begin(), levels.end());
    return levels[levels.size() / 20];
}

bool S21Usable(const response::SParameterSample& s, std::optional<double> floorDb)
{
    return floorDb && Db(s.s21) > *floorDb + kFloorMarginDb;
}

// The common slope of phase against omega over runs of neighbouring
// samples, each run unwrapped on its own and given its own intercept.
double CommonSlope(const std::vector<std::size_t>& at, const std::vector<double>& omega, const std::vector<Complex>& ratio)
{
    double sxy = 0, sxx = 0;
    std::size_t start = 0;
    while (start < at.size()) {
        std::size_t end = start + 1;
        while (end < at.size() && at[end] == at[end - 1] + 1) ++end;
        std::vector<double> phase{static_cast<double>(std::arg(ratio[start]))};
        for (std::size_t k = start + 1; k < end; ++k)
            phase.push_back(phase.back() + static_cast<double>(std::arg(ratio[k] / ratio[k - 1])));
        double mx = 0, my = 0;
        for (std::size_t k = start; k < end; ++k) mx += omega[k], my += phase[k - start];
        mx /= static_cast<double>(end - start), my /= static_cast<double>(end - start);
        for (std::size_t k = start; k < end; ++k) {
            sxy += (omega[k] - mx) * (phase[k - start] - my);
            sxx += (omega[k] - mx) * (omega[k] - mx);
        }
        start = end;
    }
    return sxx > 0 ? sxy / sxx : 0;
}

// Unknowns: each resonator's offset (MHz), both taps (mm), ln of the Qu
// scale, the delays that are fitted (t1, and t2 with S21), and the spacings
// (mm) where the couplings are fitted.
struct Unknowns {
    std::size_t rods = 0;
    bool fitDelays = true;
    bool twoPort = true;
    std::array<double, 2> givenDelays{};
    bool spacings = false;

    std::size_t Size() const { return SpacingsAt() + (spacings ? rods - 1 : 0); }
    std::size_t SpacingsAt() const { return rods + 3 + (fitDelays ? (twoPort ? 2 : 1) : 0); }

    Deviations Unpack(const Vector& x) const
    {
        Deviations d = Deviations::None(rods);
        std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(rods), d.resonatorMHz.begin());
        d.tapMm = {x[rods], x[rods + 1]};
        d.unloadedQScale = std::exp(x[rods + 2]);
        d.portDelayNs = givenDelays;
        if (fitDelays) {
            d.portDelayNs[0] = x[rods + 3];
            d.portDelayNs[1] = twoPort ? x[rods + 4] : 0;
        }
        if (spacings)
            d.spacingMm.assign(x.begin() + static_cast<std::ptrdiff_t>(SpacingsAt()), x.end());
        return d;
    }

    Vector Pack(const Deviations& d) const
    {
        Vector x(d.resonatorMHz.begin(), d.resonatorMHz.end());
        x.insert(x.end(), {d.tapMm[0], d.tapMm[1], std::log(d.unloadedQScale)});
        if (fitDelays) {
            x.push_back(d.portDelayNs[0]);
            if (twoPort) x.push_back(d.portDelayNs[1]);
        }
        if (spacings) {
            const std::vector<double> drawn(rods - 1, 0.0);
            const std::vector<double>& s = d.spacingMm.empty() ? drawn : d.spacingMm;
            x.insert(x.end(), s.begin(), s.end());
        }
        return x;
    }
};

struct Problem {
    const BuiltFilter& built;
    const SParameterCurve& curve;
    std::vector<std::size_t> samples;
    std::vector<bool> useS21;
    Unknowns unknowns;
    bool magnitudes = false;  // |S11| and |S21| alone, which the cables do not change
    double farthestMHz = INFINITY;  // a resonator further off is no filter the screws made

    std::optional<Vector> Residuals(const Vector& x) const
    {
        try {
            return ResidualsOrThrow(x);
        } catch (const std::domain_error&) {  // a singular network: somewhere else
            return std::nullopt;
        }
    }

    // Where a fit that does not match wanders: the metal a hundred times
    // worse than drawn, a resonator whole bands away. Its steps are kept
    // out, so that it stays where the filter can be.
    bool Plausible(const Deviations& d) const
    {
        if (!(d.unloadedQScale >= kLeastQuScale && d.unloadedQScale <= 1 / kLeastQuScale))
            return false;
        for (const double o : d.resonatorMHz)
            if (!(std::abs(o) <= farthestMHz))
                return false;
        for (const double s : d.spacingMm)
            if (!(std::abs(s) <= kMaxSpacingOffsetMm))
                return false;
        return true;
    }

    std::optional<Vector> ResidualsOrThrow(const Vector& x) const
    {
        const Deviations d = unknowns.Unpack(x);
        if (!Plausible(d))
            return std::nullopt;
        const std::optional<asdrawn::CoupledLineNetwork> network = built.Network(d);
        if (!network)
            return std::nullopt;
        Vector r;
        r.reserve(4 * samples.size() + d.spacingMm.size() + 1);
        for (const double s : d.spacingMm)
            r.push_back(kSpacingPriorPerMm * s);
        // S11 alone hardly sees the output's tap: held at the drawing's.
        if (!unknowns.twoPort)
            r.push_back(kHeldTapPerMm * d.tapMm[1]);
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const response::SParameterSample& m = curve[samples[k]];
            const response::SParameterSample s = BuiltFilter::Measured(*network, d, static_cast<double>(m.frequencyMHz));
            if (magnitudes) {
                r.push_back(static_cast<double>(std::abs(s.s11) - std::abs(m.s11)));
                if (useS21[k]) r.push_back(static_cast<double>(std::abs(s.s21) - std::abs(m.s21)));
                continue;
            }
            const Complex e11 = s.s11 - m.s11;
            r.push_back(static_cast<double>(e11.real()));
            r.push_back(static_cast<double>(e11.imag()));
            if (useS21[k]) {
                const Complex e21 = s.s21 - m.s21;
                r.push_back(static_cast<double>(e21.real()));
                r.push_back(static_cast<double>(e21.imag()));
            }
        }
        return r;
    }
};

// |S11| and |S21| in dB over the pass band, the model's against the
// measurement's, each level floored where the measurement cannot see.
double RmsDb(const Problem& p, const Deviations& d, double low, double high, std::optional<double> floorDb)
{
    const std::optional<asdrawn::CoupledLineNetwork> network = p.built.Network(d);
    if (!network)
        return INFINITY;
    double sum = 0;
    int count = 0;
    for (std::size_t k = 0; k < p.samples.size(); ++k) {
        const response::SParameterSample& m = p.curve[p.samples[k]];
        const double f = static_cast<double>(m.frequencyMHz);
        if (f < low || f > high)
            continue;
        const response::SParameterSample s = network->Evaluate(f);
        const double e11 = std::max(Db(s.s11), kS11FloorDb) - std::max(Db(m.s11), kS11FloorDb);
        sum += e11 * e11, ++count;
        if (p.useS21[k]) {
            const double floor = *floorDb + kFloorMarginDb;
            const double e21 = std::max(Db(s.s21), floor) - std::max(Db(m.s21), floor);
            sum += e21 * e21, ++count;
        }
    }
    return count > 0 ? std::sqrt(sum / count) : INFINITY;
}

// A fixed sequence of starts about the drawing: each resonator off by up
// to 1.5 B either way, the same on every machine.
std::vector<double> SpreadStart(std::size_t rods, int index, double halfWidth)
{
    std::vector<double> offsets(rods);
    std::uint32_t state = 2463534242u + 7919u * static_cast<std::uint32_t>(index);
    for (double& o : offsets) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        o = halfWidth * 1.5 * (2.0 * (state % 10007) / 10006.0 - 1);
    }
    return offsets;
}

double Cost(const Problem& p, Vector x)
{
    const std::optional<Vector> r = p.Residuals(x);
    return r ? correction::SumOfSquares(*r) : INFINITY;
}

// The builder's way, by the model: each resonator alone swept over F +- 3 B
// in quarters of B, the others held, the best kept; twice over. It finds
// the basin of a filter whose every rod is well off, where a start at the
// drawing finds another minimum.
Vector CoordinateScan(const Problem& p, Vector x, double halfWidth)
{
    constexpr int kSteps = 12;  // each side, B / 4 apart
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (std::size_t i = 0; i < p.unknowns.rods; ++i) {
            double best = Cost(p, x), bestAt = x[i];
            for (int k = -kSteps; k <= kSteps; ++k) {
                Vector y = x;
                y[i] = halfWidth * k / 4.0;
                const double c = Cost(p, y);
                if (c < best) best = c, bestAt = y[i];
            }
            x[i] = bestAt;
        }
    }
    return x;
}

// One unknown over +-1.5 mm in quarters, the rest held, the best kept.
Vector ScanOne(const Problem& p, Vector x, std::size_t i)
{
    double best = Cost(p, x), bestAt = x[i];
    for (int k = -6; k <= 6; ++k) {
        Vector y = x;
        y[i] = k / 4.0;
        const double c = Cost(p, y);
        if (c < best) best = c, bestAt = y[i];
    }
    x[i] = bestAt;
    return x;
}

void CheckCoverage(const SParameterCurve& curve, const FitOptions& options)
{
    const double low = options.centreMHz - options.halfWidthMHz, high = options.centreMHz + options.halfWidthMHz;
    const double first = static_cast<double>(curve.front().frequencyMHz), last = static_cast<double>(curve.back().frequencyMHz);
    if (first > low || last < high)
        throw FitRefused("the measurement covers " + Mhz(first) + " to " + Mhz(last) + " MHz, not the pass band " +
                         Mhz(low) + " to " + Mhz(high) + " MHz");
}

void CheckReach(const MeasurementFit& fit, const FitOptions& options)
{
    const double reach = options.reachMHz > 0 ? options.reachMHz : kSkirtsInB * options.halfWidthMHz;
    for (std::size_t i = 0; i < fit.deviations.resonatorMHz.size(); ++i) {
        const double off = fit.deviations.resonatorMHz[i];
        if (std::abs(off) > reach)
            throw FitRefused("resonator " + std::to_string(i + 1) + " is " + Mhz(off) +
                             " MHz off, beyond what the screws reach (" + Mhz(reach) +
                             " MHz): the band lies elsewhere than the design's");
    }
}

// The ways to the fit, tried in turn until one fits: the magnitudes (which
// the cables do not change) from the drawing, the delays from the phase
// against that model, then the complex waves; the complex waves straight
// from the drawing, the delays read off the far skirts; the same after a
// scan of each resonator; then the magnitudes from starts spread about the
// drawing.
struct Fitter {
    Problem& problem;
    const BuiltFilter& built;
    const response::TouchstoneData& measured;
    const FitOptions& options;
    std::optional<double> floorDb;
    correction::FitOptions lm;

    bool couplings = false;  // the spacings among the unknowns

    Unknowns Full() const { return {built.Rods(), !options.portDelayNs, measured.ports == 2, Given(), couplings}; }
    std::array<double, 2> Given() const
    {
        const double t = options.portDelayNs.value_or(0);
        return {t, measured.ports == 1 ? 0 : t};
    }

    double Rms(const Deviations& d) const
    {
        return RmsDb(problem, d, options.centreMHz - options.halfWidthMHz, options.centreMHz + options.halfWidthMHz, floorDb);
    }

    Deviations Lm(const Deviations& from, bool magnitudes, bool scan)
    {
        problem.magnitudes = magnitudes;
        problem.unknowns = magnitudes ? Unknowns{built.Rods(), false, measured.ports == 2, {}, couplings} : Full();
        const correction::Residuals residuals = [this](Vector& x) { return problem.Residuals(x); };
        Vector x = problem.unknowns.Pack(from);
        if (scan) x = CoordinateScan(problem, x, options.halfWidthMHz);
        return problem.unknowns.Unpack(correction::LevenbergMarquardt(residuals, x, lm));
    }

    Deviations WithDelays(Deviations d, bool farSkirts) const
    {
        if (options.portDelayNs) {
            d.portDelayNs = Given();
            return d;
        }
        const double skip = farSkirts ? kSkirtsInB * options.halfWidthMHz : 0;
        d.portDelayNs = EstimatePortDelays(built, measured, floorDb, d, options.centreMHz, skip);
        return d;
    }

    // The couplings with the rest, the magnitudes first and the delays then
    // read again: from the best fit of the screws alone (way 0), or from the
    // drawing with spacing `way` - 1 first scanned alone. The screws' fit
    // has bent the resonators to mimic the wrong coupling, and may have
    // wound S21's delay a whole period on; a step from there alone can
    // settle on another pair.
    Deviations WithCouplings(const Deviations& screwsAlone, std::size_t way)
    {
        couplings = true;
        Deviations start = screwsAlone;
        if (way > 0) {
            problem.magnitudes = true;
            problem.unknowns = Unknowns{built.Rods(), false, measured.ports == 2, {}, true};
            const Vector x = problem.unknowns.Pack(Deviations::None(built.Rods()));
            start = problem.unknowns.Unpack(ScanOne(problem, x, problem.unknowns.SpacingsAt() + way - 1));
        }
        return Lm(WithDelays(Lm(start, true, false), false), false, false);
    }

    // Each spacing's standard deviation: the misfit per residual left times
    // the diagonal of (J^T J)^-1 at the fit; infinite where J cannot be had
    // or is singular (a spacing the waves do not see).
    std::vector<double> SpacingUncertainties(const Deviations& fitted) const
    {
        const Unknowns& u = problem.unknowns;
        const Vector x = u.Pack(fitted);
        const std::vector<double> none(u.rods - 1, INFINITY);
        const std::optional<Vector> r = problem.Residuals(x);
        correction::Columns j;
        const correction::Residuals residuals = [this](Vector& y) { return problem.Residuals(y); };
        if (!r || !correction::Differences(residuals, x, *r, 1e-5, j))
            return none;
        const std::size_t p = x.size(), prior = u.rods - 1 + (u.twoPort ? 0 : 1);  // the rows ahead of the waves'
        const std::size_t m = r->size() - prior;
        double misfit = 0;
        for (std::size_t k = prior; k < r->size(); ++k) misfit += (*r)[k] * (*r)[k];
        asdrawn::Matrix<double> normal(p);
        for (std::size_t a = 0; a < p; ++a)
            for (std::size_t b = 0; b < p; ++b)
                for (std::size_t k = 0; k < r->size(); ++k) normal(a, b) += j[a][k] * j[b][k];
        try {
            const asdrawn::Matrix<double> covariance = asdrawn::Inverse(normal);
            std::vector<double> sigma;
            for (std::size_t i = u.SpacingsAt(); i < p; ++i)
                sigma.push_back(std::sqrt(std::max(0.0, covariance(i, i)) * misfit / static_cast<double>(m - p)));
            return sigma;
        } catch (const std::domain_error&) {
            return none;
        }
    }

    // Way s of the screws alone (the couplings as drawn).
    Deviations Attempt(int s)
    {
        couplings = false;
        Deviations from = Deviations::None(built.Rods());
        switch (s) {
        case 0: return Lm(WithDelays(Lm(from, true, false), false), false, false);
        case 1: return Lm(WithDelays(from, true), false, false);
        case 2: return Lm(WithDelays(from, true), false, true);
        default:
            from.resonatorMHz = SpreadStart(built.Rods(), s - 2, options.halfWidthMHz);
            return Lm(WithDelays(Lm(from, true, false), false), false, false);
        }
    }
};

std::vector<SpacingFit> Spacings(const BuiltFilter& built, const Deviations& fitted, const std::vector<double>& sigma)
{
    const std::vector<double> k = built.Couplings(fitted), drawn = built.Couplings(Deviations::None(built.Rods()));
    std::vector<SpacingFit> spacings;
    for (std::size_t i = 0; i < fitted.spacingMm.size(); ++i) {
        SpacingFit s;
        s.offsetMm = fitted.spacingMm[i];
        s.uncertaintyMm = sigma[i];
        s.couplingChange = i < k.size() && i < drawn.size() ? k[i] / drawn[i] - 1 : 0;
        s.told = s.uncertaintyMm <= kToldSpacingMm;
        spacings.push_back(s);
    }
    return spacings;
}

// The best fit so far, and the best of the screws alone.
struct Best {
    double rms = INFINITY;
    Deviations deviations;
    std::vector<SpacingFit> spacings;
    double screwsAloneRms = INFINITY;
    Deviations screwsAlone;

    void Offer(double misfit, const Deviations& d, std::vector<SpacingFit> fitted)
    {
        if (!(misfit < rms))
            return;
        rms = misfit, deviations = d, spacings = std::move(fitted);
    }
};

}  // namespace

std::vector<std::size_t> FitSamples(const SParameterCurve& curve, const FitOptions& options)
{
    std::vector<std::size_t> inside;
    for (std::size_t i = 0; i < curve.size(); ++i)
        if (std::abs(static_cast<double>(curve[i].frequencyMHz) - options.centreMHz) <= kSkirtsInB * options.halfWidthMHz)
            inside.push_back(i);
    if (inside.size() <= kMaxFitSamples)
        return inside;
    std::vector<std::size_t> picked;
    for (std::size_t k = 0; k < kMaxFitSamples; ++k)
        picked.push_back(inside[k * (inside.size() - 1) / (kMaxFitSamples - 1)]);
    return picked;
}

std::array<double, 2> EstimatePortDelays(const BuiltFilter& built, const response::TouchstoneData& measured,
                                         std::optional<double> floorDb, const Deviations& about, double centreMHz,
                                         double skipMHz)
{
    Deviations bare = about;
    bare.portDelayNs = {};
    const std::optional<asdrawn::CoupledLineNetwork> network = built.Network(bare);
    if (!network)
        return {};
    std::vector<std::size_t> at11, at21;
    std::vector<double> w11, w21;
    std::vector<Complex> r11, r21;
    for (std::size_t i = 0; i < measured.curve.size(); ++i) {
        const response::SParameterSample& m = measured.curve[i];
        const response::SParameterSample s = network->Evaluate(m.frequencyMHz);
        const double w = OmegaNs(static_cast<double>(m.frequencyMHz));
        if (std::abs(static_cast<double>(m.frequencyMHz) - centreMHz) < skipMHz)
            continue;
        if (std::abs(m.s11) > 0.1L && std::abs(s.s11) > 0.1L)
            at11.push_back(i), w11.push_back(w), r11.push_back(m.s11 / s.s11);
        if (measured.ports == 2 && S21Usable(m, floorDb) && std::abs(s.s21) > 0)
            at21.push_back(i), w21.push_back(w), r21.push_back(m.s21 / s.s21);
    }
    const double t1 = at11.size() >= 3 ? -CommonSlope(at11, w11, r11) / 2 : 0;
    const double t12 = at21.size() >= 3 ? -CommonSlope(at21, w21, r21) : 2 * t1;
    return {t1, measured.ports == 2 ? t12 - t1 : 0};
}

MeasurementFit FitMeasurement(const BuiltFilter& built, const response::TouchstoneData& measured,
                              const FitOptions& options)
{
    const SParameterCurve& curve = measured.curve;
    CheckCoverage(curve, options);
    MeasurementFit fit;
    fit.onePort = measured.ports == 1;
    fit.noiseFloorDb = NoiseFloorDb(measured);
    Problem problem{built, curve, FitSamples(curve, options), {}, {}};
    problem.farthestMHz = kFarthestInB * options.halfWidthMHz;
    if (problem.samples.size() < 4 * built.Rods() + 8)
        throw FitRefused("only " + std::to_string(problem.samples.size()) + " measured frequencies within F \u00b1 3 B (" +
                         Mhz(options.centreMHz - kSkirtsInB * options.halfWidthMHz) + " to " +
                         Mhz(options.centreMHz + kSkirtsInB * options.halfWidthMHz) + " MHz): measure more points");
    for (const std::size_t i : problem.samples)
        problem.useS21.push_back(!fit.onePort && S21Usable(curve[i], fit.noiseFloorDb));
    Fitter fitter{problem, built, measured, options, fit.noiseFloorDb, {}, false};
    fitter.lm.maxIterations = 40;
    fitter.lm.broyden = false;
    Best best;
    const auto screws = [&](int s) {
        const Deviations d = fitter.Attempt(s);
        const double rms = fitter.Rms(d);
        best.Offer(rms, d, {});
        if (rms < best.screwsAloneRms) best.screwsAloneRms = rms, best.screwsAlone = d;
        ++fit.starts;
    };
    const auto couplings = [&](std::size_t way) {
        const Deviations d = fitter.WithCouplings(best.screwsAlone, way);
        const double rms = fitter.Rms(d);
        if (rms < best.rms) best.Offer(rms, d, Spacings(built, d, fitter.SpacingUncertainties(d)));
        ++fit.starts;
    };
    const auto misfits = [&] { return best.screwsAloneRms > options.couplingStageRmsDb && built.Rods() > 1; };
    std::size_t way = 0;
    for (int s = 0; s < kMaxStarts && best.rms > kGoodRmsDb; ++s) {
        screws(s);
        // A box with a spacing off misfits every way of the screws alone:
        // its couplings come before the spread starts.
        if (s + 1 == kWaysBeforeCouplings && misfits()) couplings(way++);
    }
    for (; misfits() && way < built.Rods() && (way == 0 || best.rms > kCouplingsFitRmsDb); ++way)
        couplings(way);
    fit.deviations = best.deviations;
    fit.spacings = best.spacings;
    fit.screwsAloneRmsDb = best.screwsAloneRms;
    problem.magnitudes = false;
    fitter.couplings = !fit.spacings.empty();
    problem.unknowns = fitter.Full();
    Vector x = problem.unknowns.Pack(fit.deviations);
    fit.misfit = correction::SumOfSquares(problem.Residuals(x).value_or(Vector{}));
    fit.fitRmsDb = best.rms;
    if (!(best.rms <= options.refuseRmsDb))
        throw FitRefused("the measurement does not look like this design: the best fit of its model misfits it by " +
                         FixedText(best.rms, 2, '.') + " dB rms over the pass band (the limit is " +
                         FixedText(options.refuseRmsDb, 2, '.') + " dB)");
    CheckReach(fit, options);
    fit.unloadedQ = built.UnloadedQ(fit.deviations, options.centreMHz);
    const Deviations drawn = Deviations::None(built.Rods());
    for (int port = 0; port < 2; ++port) {
        fit.externalQ[port] = built.ExternalQ(fit.deviations, port, options.centreMHz);
        fit.drawnExternalQ[port] = built.ExternalQ(drawn, port, options.centreMHz);
    }
    if (fit.onePort)
        fit.uncertain = {"the output's external Q and tap", "the unloaded Q", "the output end's resonators"};
    return fit;
}

}  // namespace farrowick::tuning
