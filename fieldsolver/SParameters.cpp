// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/SParameters.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "fieldsolver/RingDown.h"
#include "response/ResponseFigures.h"

namespace farrowick::fieldsolver {

std::complex<double> Spectrum(const ProbeSeries& series, double frequencyHz)
{
    const double w = -2 * std::numbers::pi * frequencyHz;
    std::complex<double> sum = 0;
    const std::size_t n = series.time.size();
    for (std::size_t k = 0; k < n; ++k) {
        const double step = k + 1 < n ? series.time[k + 1] - series.time[k] : series.time[k] - series.time[k - 1];
        sum += series.value[k] * step * std::polar(1.0, w * series.time[k]);
    }
    return sum;
}

namespace {

// One probe signal with its ring-down, if it has one.
struct Signal {
    const ProbeSeries& series;
    std::optional<RingDown> ring;
    std::complex<double> At(double f) const
    {
        return ring ? Spectrum(series, f) + TailSpectrum(*ring, f) : Spectrum(series, f);
    }
};

// The four probes' ring-downs, fitted together (they share the filter's
// poles); where no joint model fits, each signal's own.
std::vector<Signal> Signals(const PortSignals& p1, const PortSignals& p2, Ringing ringing)
{
    const std::vector<const ProbeSeries*> all{&p1.voltage, &p1.current, &p2.voltage, &p2.current};
    std::vector<Signal> signals;
    for (const ProbeSeries* s : all) signals.push_back({*s, std::nullopt});
    if (ringing == Ringing::Cut) return signals;
    if (std::optional<std::vector<RingDown>> joint = FitRingDowns(all)) {
        for (std::size_t k = 0; k < all.size(); ++k) signals[k].ring = std::move((*joint)[k]);
    } else {
        for (Signal& s : signals) s.ring = FitRingDown(s.series);
    }
    return signals;
}

}  // namespace

response::SParameterCurve ComputeSParameters(const PortSignals& p1, const PortSignals& p2,
                                             const std::vector<double>& frequencies, Ringing ringing)
{
    const std::vector<Signal> signals = Signals(p1, p2, ringing);
    const Signal &su1 = signals[0], &si1 = signals[1], &su2 = signals[2], &si2 = signals[3];
    response::SParameterCurve curve;
    curve.reserve(frequencies.size());
    for (double f : frequencies) {
        const std::complex<double> u1 = su1.At(f), i1 = si1.At(f);
        const std::complex<double> u2 = su2.At(f), i2 = si2.At(f);
        const std::complex<double> a1 = (u1 + kReferenceOhms * i1) / 2.0;
        const std::complex<double> b1 = (u1 - kReferenceOhms * i1) / 2.0;
        const std::complex<double> a2 = (u2 + kReferenceOhms * i2) / 2.0;
        const std::complex<double> b2 = (u2 - kReferenceOhms * i2) / 2.0;
        response::SParameterSample point;
        point.frequencyMHz = static_cast<long double>(f) / 1e6L;
        // The discrete port 2 is not a perfect 50 ohm load: with S22 = S11
        // and S12 = S21, b1 = S11 a1 + S21 a2 and b2 = S21 a1 + S11 a2.
        const std::complex<double> d = a1 * a1 - a2 * a2;
        const std::complex<double> s11 = (a1 * b1 - a2 * b2) / d, s21 = (a1 * b2 - a2 * b1) / d;
        point.s11 = {s11.real(), s11.imag()};
        point.s21 = {s21.real(), s21.imag()};
        curve.push_back(point);
    }
    return curve;
}

double WorstPowerSum(const response::SParameterCurve& curve)
{
    long double worst = 0;
    for (const response::SParameterSample& p : curve) worst = std::max(worst, std::norm(p.s11) + std::norm(p.s21));
    return static_cast<double>(worst);
}

namespace {

// S11 at a frequency between samples, linearly.
response::Complex S11At(const response::SParameterCurve& c, long double mhz)
{
    auto it = std::lower_bound(c.begin(), c.end(), mhz,
                               [](const response::SParameterSample& p, long double v) { return p.frequencyMHz < v; });
    if (it == c.begin()) return it->s11;
    if (it == c.end()) return c.back().s11;
    const long double t = (mhz - (it - 1)->frequencyMHz) / (it->frequencyMHz - (it - 1)->frequencyMHz);
    return (it - 1)->s11 + t * (it->s11 - (it - 1)->s11);
}

}  // namespace

std::optional<BandFigures> FindBand(const response::SParameterCurve& c)
{
    if (c.size() < 2) return std::nullopt;
    response::ResponseFigures f;
    try {
        f = response::FiguresOf(c);
    } catch (const std::invalid_argument&) {
        return std::nullopt;  // a curve with a value that is not finite
    }
    if (!f.centreMHz || !f.lower3dBMHz || !f.upper3dBMHz || !f.insertionLossDb) return std::nullopt;
    BandFigures b;
    b.lowerMHz = static_cast<double>(*f.lower3dBMHz);
    b.upperMHz = static_cast<double>(*f.upper3dBMHz);
    b.centreMHz = static_cast<double>(*f.centreMHz);
    b.widthMHz = b.upperMHz - b.lowerMHz;
    b.insertionLossDb = static_cast<double>(*f.insertionLossDb);
    b.returnLossDb = -static_cast<double>(response::MagnitudeDb(S11At(c, *f.centreMHz)));
    b.worstReturnLossDb = f.worstReturnLossDb ? static_cast<double>(*f.worstReturnLossDb) : b.returnLossDb;
    return b;
}

}  // namespace farrowick::fieldsolver
