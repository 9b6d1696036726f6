// SPDX-License-Identifier: GPL-3.0-or-later
#include "response/ResponseFigures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "numbers/GoldenSection.h"

namespace farrowick::response {
namespace {

struct Levels {
    long double s21Db;
    long double s11Db;
};

// How values between the samples are read: from the samples, or from the model.
class Probe {
public:
    explicit Probe(const SParameterCurve& curve) : curve_(curve)
    {
        transmission_.reserve(curve.size());
        for (const SParameterSample& sample : curve)
            transmission_.push_back(MagnitudeDb(sample.s21));
    }
    virtual ~Probe() = default;

    const SParameterCurve& Curve() const { return curve_; }
    const std::vector<long double>& Transmission() const { return transmission_; }

    // The frequency between samples a and a + 1 where |S21| is `level` dB;
    // the two samples lie on either side of it.
    virtual long double Crossing(std::size_t a, long double level) const = 0;
    virtual Levels At(long double frequencyMHz) const = 0;
    virtual long double DelayNs(long double frequencyMHz) const = 0;
    // The highest |S21| around sample i, in dB.
    virtual long double PeakDb(std::size_t i) const { return transmission_[i]; }

protected:
    // The sample at or below f, so that f lies in [a, a + 1].
    std::size_t Bracket(long double frequencyMHz) const
    {
        const auto above = std::upper_bound(curve_.begin(), curve_.end(), frequencyMHz,
                                            [](long double f, const SParameterSample& s) { return f < s.frequencyMHz; });
        const std::size_t index = static_cast<std::size_t>(above - curve_.begin());
        return std::clamp<std::size_t>(index, 1, curve_.size() - 1) - 1;
    }

private:
    const SParameterCurve& curve_;
    std::vector<long double> transmission_;
};

class SampledProbe final : public Probe {
public:
    using Probe::Probe;

    long double Crossing(std::size_t a, long double level) const override
    {
        const long double t0 = Transmission()[a];
        const long double t1 = Transmission()[a + 1];
        const long double f0 = Curve()[a].frequencyMHz;
        const long double f1 = Curve()[a + 1].frequencyMHz;
        return f0 + (level - t0) / (t1 - t0) * (f1 - f0);
    }

    Levels At(long double frequencyMHz) const override
    {
        const std::size_t a = Bracket(frequencyMHz);
        const SParameterSample& s0 = Curve()[a];
        const SParameterSample& s1 = Curve()[a + 1];
        const long double t = (frequencyMHz - s0.frequencyMHz) / (s1.frequencyMHz - s0.frequencyMHz);
        auto mix = [t](long double v0, long double v1) { return v0 + (v1 - v0) * t; };
        return {mix(MagnitudeDb(s0.s21), MagnitudeDb(s1.s21)), mix(MagnitudeDb(s0.s11), MagnitudeDb(s1.s11))};
    }

    // The phase step between the two samples around f, taken as less than
    // half a turn: the delay across that step.
    long double DelayNs(long double frequencyMHz) const override
    {
        const std::size_t a = Bracket(frequencyMHz);
        const SParameterSample& s0 = Curve()[a];
        const SParameterSample& s1 = Curve()[a + 1];
        const long double step = std::arg(s1.s21 * std::conj(s0.s21));
        return -step / (2 * std::numbers::pi_v<long double> * (s1.frequencyMHz - s0.frequencyMHz)) * 1000;
    }
};

class ModelProbe final : public Probe {
public:
    ModelProbe(const FigureModel& model, const SParameterCurve& curve) : Probe(curve), model_(model) {}

    long double Crossing(std::size_t a, long double level) const override
    {
        long double low = Curve()[a].frequencyMHz;
        long double high = Curve()[a + 1].frequencyMHz;
        const bool lowAbove = Transmission()[a] >= level;
        for (int i = 0; i < 200 && high - low > 0; ++i) {
            const long double middle = low + (high - low) / 2;
            if (middle <= low || middle >= high)
                break;
            if ((MagnitudeDb(model_.evaluate(middle).s21) >= level) == lowAbove)
                low = middle;
            else
                high = middle;
        }
        return low + (high - low) / 2;
    }

    Levels At(long double frequencyMHz) const override
    {
        const SParameterSample sample = model_.evaluate(frequencyMHz);
        return {MagnitudeDb(sample.s21), MagnitudeDb(sample.s11)};
    }

    long double DelayNs(long double frequencyMHz) const override { return model_.delayNs(frequencyMHz); }

    // Between the neighbouring samples: the edges are measured from the
    // response's own peak, not from where a sweep happened to fall.
    long double PeakDb(std::size_t i) const override
    {
        const SParameterCurve& c = Curve();
        const auto s21Db = [this](long double f) { return MagnitudeDb(model_.evaluate(f).s21); };
        const long double a = c[i == 0 ? 0 : i - 1].frequencyMHz;
        const long double b = c[std::min(i + 1, c.size() - 1)].frequencyMHz;
        return std::max(Transmission()[i], s21Db(numbers::GoldenSectionSearch(s21Db, a, b, true)));
    }

private:
    const FigureModel& model_;
};

struct Edges {
    std::optional<long double> lower;
    std::optional<long double> upper;
};

// The first crossing below `level` on each side of the peak sample.
Edges FindEdges(const Probe& probe, std::size_t peak, long double level)
{
    const std::vector<long double>& t = probe.Transmission();
    Edges edges;
    for (std::size_t i = peak; i > 0; --i) {
        if (t[i - 1] < level) {
            edges.lower = probe.Crossing(i - 1, level);
            break;
        }
    }
    for (std::size_t i = peak; i + 1 < t.size(); ++i) {
        if (t[i + 1] < level) {
            edges.upper = probe.Crossing(i, level);
            break;
        }
    }
    return edges;
}

// The worst return loss between the outermost reflection zeros, or over the
// central part of the band when they are fewer than two or gathered near the centre.
void ReadWorstReturnLoss(const Probe& probe, long double lower, long double upper, ResponseFigures& figures)
{
    const SParameterCurve& curve = probe.Curve();
    std::vector<std::size_t> zeros;
    for (std::size_t i = 1; i + 1 < curve.size(); ++i) {
        const long double f = curve[i].frequencyMHz;
        const long double here = MagnitudeDb(curve[i].s11);
        if (f > lower && f < upper && here < kReflectionZeroDb && here < MagnitudeDb(curve[i - 1].s11) &&
            here <= MagnitudeDb(curve[i + 1].s11))
            zeros.push_back(i);
    }
    long double from = 0;
    long double to = 0;
    if (zeros.size() >= 2 && curve[zeros.back()].frequencyMHz - curve[zeros.front()].frequencyMHz >=
                                 kZeroSpreadShare * (upper - lower)) {
        figures.returnLossSpan = ReturnLossSpan::ReflectionZeros;
        from = curve[zeros.front()].frequencyMHz;
        to = curve[zeros.back()].frequencyMHz;
    } else {
        figures.returnLossSpan = ReturnLossSpan::CentralBand;
        const long double margin = (upper - lower) * (1 - kCentralBandShare) / 2;
        from = lower + margin;
        to = upper - margin;
    }
    long double worstS11 = std::max(probe.At(from).s11Db, probe.At(to).s11Db);
    for (const SParameterSample& sample : curve) {
        if (sample.frequencyMHz > from && sample.frequencyMHz < to)
            worstS11 = std::max(worstS11, MagnitudeDb(sample.s11));
    }
    figures.worstReturnLossDb = -worstS11;
    figures.returnLossFromMHz = from;
    figures.returnLossToMHz = to;
}

ResponseFigures Figures(const Probe& probe)
{
    const std::vector<long double>& t = probe.Transmission();
    const std::size_t peak = static_cast<std::size_t>(std::max_element(t.begin(), t.end()) - t.begin());
    const long double peakDb = probe.PeakDb(peak);

    ResponseFigures figures;
    const Edges halfPower = FindEdges(probe, peak, peakDb - kHalfPowerDb);
    const Edges stop = FindEdges(probe, peak, peakDb - 40);
    figures.lower3dBMHz = halfPower.lower;
    figures.upper3dBMHz = halfPower.upper;
    figures.lower40dBMHz = stop.lower;
    figures.upper40dBMHz = stop.upper;
    if (!halfPower.lower || !halfPower.upper)
        return figures;

    const long double lower = *halfPower.lower;
    const long double upper = *halfPower.upper;
    const long double centre = std::sqrt(lower * upper);
    figures.centreMHz = centre;
    figures.insertionLossDb = -probe.At(centre).s21Db;
    figures.groupDelayNs = probe.DelayNs(centre);

    ReadWorstReturnLoss(probe, lower, upper, figures);
    return figures;
}

}  // namespace

const char* ReturnLossSpanName(ReturnLossSpan span)
{
    return span == ReturnLossSpan::ReflectionZeros ? "between the outermost reflection zeros"
                                                   : "over the central 80 % of the -3 dB band";
}

ResponseFigures FiguresOf(const SParameterCurve& curve)
{
    CheckCurve(curve);
    return Figures(SampledProbe(curve));
}

std::optional<FrequencyRange> FigureSpan(long double centreMHz, long double fractionalBandwidth,
                                        const SParameterCurve& curve)
{
    CheckCurve(curve);
    // f/F - F/f = +-reach w.
    const long double offset = kFigureReach * fractionalBandwidth;
    const long double root = std::sqrt(offset * offset + 4);
    FrequencyRange span;
    span.fromMHz = std::max(centreMHz * (root - offset) / 2, curve.front().frequencyMHz);
    span.toMHz = std::min(centreMHz * (root + offset) / 2, curve.back().frequencyMHz);
    span.points = kFigureGridPoints;
    if (!(span.fromMHz < span.toMHz))
        return std::nullopt;
    return span;
}

long double DelayOfPhaseNs(const std::function<SParameterSample(long double)>& evaluate, long double frequencyMHz)
{
    const long double step = frequencyMHz * 1e-6L;
    const long double turn =
        std::arg(evaluate(frequencyMHz + step).s21 * std::conj(evaluate(frequencyMHz - step).s21));
    return -turn / (2 * std::numbers::pi_v<long double> * 2 * step) * 1000;
}

SParameterCurve FigureGrid(const FigureModel& model, long double centreMHz, long double fractionalBandwidth,
                           const SParameterCurve& curve)
{
    const std::optional<FrequencyRange> span = FigureSpan(centreMHz, fractionalBandwidth, curve);
    if (!span)
        return {};
    SParameterCurve grid;
    grid.reserve(kFigureGridPoints + 1);  // room for the centre
    grid = SampleCurveOf(model, *span);
    const auto at = std::lower_bound(grid.begin(), grid.end(), centreMHz,
                                     [](const SParameterSample& s, long double f) { return s.frequencyMHz < f; });
    if (at != grid.begin() && at != grid.end() && at->frequencyMHz != centreMHz)
        grid.insert(at, model.evaluate(centreMHz));
    return grid;
}

ResponseFigures FiguresOnGrid(const FigureModel& model, const SParameterCurve& grid)
{
    if (grid.size() < 2)
        return {};
    return Figures(ModelProbe(model, grid));
}

ResponseFigures FiguresOf(const FigureModel& model, long double centreMHz, long double fractionalBandwidth,
                          const SParameterCurve& curve)
{
    return FiguresOnGrid(model, FigureGrid(model, centreMHz, fractionalBandwidth, curve));
}

ResponseFigures FiguresOf(const ResponseModel& model, const SParameterCurve& curve)
{
    const FigureModel solved{[&model](long double f) { return model.Evaluate(f); },
                             [&model](long double f) { return model.GroupDelayNs(f); }};
    ResponseFigures figures = FiguresOf(solved, model.CentreFrequencyMHz(), model.FractionalBandwidth(), curve);
    figures.unloadedQ = model.UnloadedQ();
    return figures;
}

std::optional<LevelsDb> LevelsAt(const SParameterCurve& curve, long double frequencyMHz)
{
    if (curve.empty() || !(frequencyMHz >= curve.front().frequencyMHz && frequencyMHz <= curve.back().frequencyMHz))
        return std::nullopt;
    const auto above = std::lower_bound(curve.begin(), curve.end(), frequencyMHz,
                                        [](const SParameterSample& s, long double f) { return s.frequencyMHz < f; });
    if (above == curve.begin() || above->frequencyMHz == frequencyMHz)
        return LevelsDb{MagnitudeDb(above->s21), MagnitudeDb(above->s11)};
    const SParameterSample& low = *(above - 1);
    const long double t = (frequencyMHz - low.frequencyMHz) / (above->frequencyMHz - low.frequencyMHz);
    const auto between = [t](long double a, long double b) { return a + (b - a) * t; };
    return LevelsDb{between(MagnitudeDb(low.s21), MagnitudeDb(above->s21)),
                    between(MagnitudeDb(low.s11), MagnitudeDb(above->s11))};
}

}  // namespace farrowick::response
