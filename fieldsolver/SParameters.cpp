#include "fieldsolver/SParameters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

std::vector<SPoint> ComputeSParameters(const PortSignals& p1, const PortSignals& p2,
                                       const std::vector<double>& frequencies)
{
    std::vector<SPoint> curve;
    curve.reserve(frequencies.size());
    for (double f : frequencies) {
        const std::complex<double> u1 = Spectrum(p1.voltage, f), i1 = Spectrum(p1.current, f);
        const std::complex<double> u2 = Spectrum(p2.voltage, f), i2 = Spectrum(p2.current, f);
        const std::complex<double> a1 = (u1 + kReferenceOhms * i1) / 2.0;
        const std::complex<double> b1 = (u1 - kReferenceOhms * i1) / 2.0;
        const std::complex<double> b2 = (u2 - kReferenceOhms * i2) / 2.0;
        SPoint point;
        point.frequencyHz = f;
        point.s11 = b1 / a1;
        point.s21 = b2 / a1;
        curve.push_back(point);
    }
    return curve;
}

double Db(std::complex<double> s) { return 20 * std::log10(std::abs(s)); }

namespace {

// Frequency where the curve crosses level between samples a and b.
double Crossing(const std::vector<SPoint>& c, std::size_t a, std::size_t b, double level)
{
    const double da = Db(c[a].s21), db = Db(c[b].s21);
    const double t = da == db ? 0.5 : (level - da) / (db - da);
    return (c[a].frequencyHz + t * (c[b].frequencyHz - c[a].frequencyHz)) / 1e6;
}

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

std::optional<BandFigures> FindBand(const std::vector<SPoint>& c)
{
    if (c.size() < 3) return std::nullopt;
    std::size_t peak = 0;
    for (std::size_t k = 1; k < c.size(); ++k)
        if (Db(c[k].s21) > Db(c[peak].s21)) peak = k;
    const double level = Db(c[peak].s21) - 3;
    if (!std::isfinite(level)) return std::nullopt;
    std::size_t lo = peak, hi = peak;
    while (lo > 0 && Db(c[lo - 1].s21) >= level) --lo;
    while (hi + 1 < c.size() && Db(c[hi + 1].s21) >= level) ++hi;
    if (lo == 0 || hi + 1 == c.size()) return std::nullopt;  // an edge lies outside the curve
    BandFigures b;
    b.lowerMHz = Crossing(c, lo - 1, lo, level);
    b.upperMHz = Crossing(c, hi, hi + 1, level);
    b.centreMHz = (b.lowerMHz + b.upperMHz) / 2;
    b.widthMHz = b.upperMHz - b.lowerMHz;
    b.insertionLossDb = -Db(Interpolate(c, b.centreMHz, false));
    b.returnLossDb = -Db(Interpolate(c, b.centreMHz, true));
    b.worstReturnLossDb = std::min({b.returnLossDb, -Db(Interpolate(c, b.lowerMHz, true)),
                                    -Db(Interpolate(c, b.upperMHz, true))});
    for (std::size_t k = lo; k <= hi; ++k) b.worstReturnLossDb = std::min(b.worstReturnLossDb, -Db(c[k].s11));
    return b;
}

}  // namespace farrowick::fieldsolver
