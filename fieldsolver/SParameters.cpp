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

// One probe signal with its ring-down, if it is to be extended and one fits.
class Signal {
public:
    Signal(const ProbeSeries& series, Ringing ringing)
        : series_(series), ring_(ringing == Ringing::Extended ? FitRingDown(series) : std::nullopt)
    {
    }
    std::complex<double> At(double f) const
    {
        return ring_ ? Spectrum(series_, f) + TailSpectrum(*ring_, f) : Spectrum(series_, f);
    }

private:
    const ProbeSeries& series_;
    std::optional<RingDown> ring_;
};

}  // namespace

std::vector<SPoint> ComputeSParameters(const PortSignals& p1, const PortSignals& p2,
                                       const std::vector<double>& frequencies, Ringing ringing)
{
    const Signal su1(p1.voltage, ringing), si1(p1.current, ringing);
    const Signal su2(p2.voltage, ringing), si2(p2.current, ringing);
    std::vector<SPoint> curve;
    curve.reserve(frequencies.size());
    for (double f : frequencies) {
        const std::complex<double> u1 = su1.At(f), i1 = si1.At(f);
        const std::complex<double> u2 = su2.At(f), i2 = si2.At(f);
        const std::complex<double> a1 = (u1 + kReferenceOhms * i1) / 2.0;
        const std::complex<double> b1 = (u1 - kReferenceOhms * i1) / 2.0;
        const std::complex<double> a2 = (u2 + kReferenceOhms * i2) / 2.0;
        const std::complex<double> b2 = (u2 - kReferenceOhms * i2) / 2.0;
        SPoint point;
        point.frequencyHz = f;
        // The discrete port 2 is not a perfect 50 ohm load: with S22 = S11
        // and S12 = S21, b1 = S11 a1 + S21 a2 and b2 = S21 a1 + S11 a2.
        const std::complex<double> d = a1 * a1 - a2 * a2;
        point.s11 = (a1 * b1 - a2 * b2) / d;
        point.s21 = (a1 * b2 - a2 * b1) / d;
        curve.push_back(point);
    }
    return curve;
}

double Db(std::complex<double> s) { return 20 * std::log10(std::abs(s)); }

double WorstPowerSum(const std::vector<SPoint>& curve)
{
    double worst = 0;
    for (const SPoint& p : curve) worst = std::max(worst, std::norm(p.s11) + std::norm(p.s21));
    return worst;
}

namespace {

std::complex<double> Interpolate(const std::vector<SPoint>& c, double mhz, bool s11)
{
    const double f = mhz * 1e6;
    auto it = std::lower_bound(c.begin(), c.end(), f,
                               [](const SPoint& p, double v) { return p.frequencyHz < v; });
    if (it == c.begin()) return s11 ? it->s11 : it->s21;
    if (it == c.end()) return s11 ? c.back().s11 : c.back().s21;
    const SPoint& hi = *it;
    const SPoint& lo = *(it - 1);
    const double t = (f - lo.frequencyHz) / (hi.frequencyHz - lo.frequencyHz);
    const std::complex<double> a = s11 ? lo.s11 : lo.s21, b = s11 ? hi.s11 : hi.s21;
    return a + t * (b - a);
}

}  // namespace

response::SParameterCurve ToResponseCurve(const std::vector<SPoint>& curve)
{
    response::SParameterCurve out;
    out.reserve(curve.size());
    for (const SPoint& p : curve)
        out.push_back({static_cast<long double>(p.frequencyHz) / 1e6L,
                       response::Complex(p.s11.real(), p.s11.imag()), response::Complex(p.s21.real(), p.s21.imag())});
    return out;
}

std::optional<BandFigures> FindBand(const std::vector<SPoint>& c)
{
    if (c.size() < 2) return std::nullopt;
    response::ResponseFigures f;
    try {
        f = response::FiguresOf(ToResponseCurve(c));
    } catch (const std::invalid_argument&) {
        return std::nullopt;  // a curve with a value that is not finite
    }
    if (!f.centreMHz || !f.lower3dBMHz || !f.upper3dBMHz) return std::nullopt;
    BandFigures b;
    b.lowerMHz = static_cast<double>(*f.lower3dBMHz);
    b.upperMHz = static_cast<double>(*f.upper3dBMHz);
    b.centreMHz = static_cast<double>(*f.centreMHz);
    b.widthMHz = b.upperMHz - b.lowerMHz;
    b.insertionLossDb = f.insertionLossDb ? static_cast<double>(*f.insertionLossDb) : -Db(Interpolate(c, b.centreMHz, false));
    b.returnLossDb = -Db(Interpolate(c, b.centreMHz, true));
    b.worstReturnLossDb = f.worstReturnLossDb ? static_cast<double>(*f.worstReturnLossDb) : b.returnLossDb;
    return b;
}

}  // namespace farrowick::fieldsolver
