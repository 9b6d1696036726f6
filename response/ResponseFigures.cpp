// SPDX-License-Identifier: GPL-3.0-or-later
#include "response/ResponseFigures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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
    ModelProbe(const ResponseModel& model, const SParameterCurve& curve) : Probe(curve), model_(model) {}

    long double Crossing(std::size_t a, long double level) const override
    {
        long double low = Curve()[a].frequencyMHz;
        long double high = Curve()[a + 1].frequencyMHz;
        const bool lowAbove = Transmission()[a] >= level;
        for (int i = 0; i < 200 && high - low > 0; ++i) {
            const long double middle = low + (high - low) / 2;
            if (middle <= low || middle >= high)
                break;
            if ((MagnitudeDb(model_.Evaluate(middle).s21) >= level) == lowAbove)
                low = middle;
            else
                high = middle;
        }
        return low + (high - low) / 2;
    }

    Levels At(long double frequencyMHz) const override
    {
        const SParameterSample sample = model_.Evaluate(frequencyMHz);
        return {MagnitudeDb(sample.s21), MagnitudeDb(sample.s11)};
    }

    long double DelayNs(long double frequencyMHz) const override { return model_.GroupDelayNs(frequencyMHz); }

private:
    const ResponseModel& model_;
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
    const long double peakDb = t[peak];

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

ResponseFigures FiguresOf(const ResponseModel& model, const SParameterCurve& curve)
{
    CheckCurve(curve);
    // The design centre joins the samples: the edges are searched outwards
    // from the highest sample, which a coarse sweep could place in a skirt.
    SParameterCurve withCentre;
    withCentre.reserve(curve.size() + 1);  // room for the centre: no second copy
    withCentre.assign(curve.begin(), curve.end());
    const long double centre = model.CentreFrequencyMHz();
    const auto at = std::lower_bound(withCentre.begin(), withCentre.end(), centre,
                                     [](const SParameterSample& s, long double f) { return s.frequencyMHz < f; });
    if (at != withCentre.begin() && at != withCentre.end() && at->frequencyMHz != centre)
        withCentre.insert(at, model.Evaluate(centre));
    ResponseFigures figures = Figures(ModelProbe(model, withCentre));
    figures.unloadedQ = model.UnloadedQ();
    return figures;
}

}  // namespace farrowick::response
