// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "fieldsolver/SParameters.h"

namespace farrowick::fieldsolver {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// A made-up two-port: S21 is two delayed echoes (so its magnitude ripples
// with frequency), S11 one delayed echo, port 2 matched. Driven by a
// Gaussian pulse, its port voltages and currents follow in closed form.
struct EchoTwoPort {
    double a1 = 0.8, t1 = 3e-9, a2 = 0.15, t2 = 5.5e-9;  // S21 = a1 e^-jwt1 + a2 e^-jwt2
    double r = 0.5, tr = 1e-9;                          // S11 = r e^-jwtr

    static double Pulse(double t)
    {
        const double u = (t - 20e-9) / 5e-9;
        return std::exp(-u * u) * std::cos(2 * kPi * 435e6 * (t - 20e-9));
    }
    double A1(double t) const { return Pulse(t); }
    double B1(double t) const { return r * Pulse(t - tr); }
    double B2(double t) const { return a1 * Pulse(t - t1) + a2 * Pulse(t - t2); }
    Complex S21(double f) const
    {
        return a1 * std::polar(1.0, -2 * kPi * f * t1) + a2 * std::polar(1.0, -2 * kPi * f * t2);
    }
    Complex S11(double f) const { return r * std::polar(1.0, -2 * kPi * f * tr); }
};

// Voltages sampled on one time axis, currents half a step later, as the
// solver writes them.
PortSignals Sample(double (*u)(const EchoTwoPort&, double), double (*i)(const EchoTwoPort&, double),
                   const EchoTwoPort& net)
{
    PortSignals port;
    constexpr double kStep = 0.1e-9;
    for (int k = 0; k < 1000; ++k) {
        const double t = k * kStep;
        port.voltage.time.push_back(t);
        port.voltage.value.push_back(u(net, t));
        port.current.time.push_back(t + kStep / 2);
        port.current.value.push_back(i(net, t + kStep / 2));
    }
    return port;
}

TEST(SParameters, KnownTwoPortComesBackTo0Point01Db)
{
    const EchoTwoPort net;
    const PortSignals p1 = Sample([](const EchoTwoPort& n, double t) { return n.A1(t) + n.B1(t); },
                                  [](const EchoTwoPort& n, double t) { return (n.A1(t) - n.B1(t)) / 50; }, net);
    // Port 2 only sends: a2 = 0, so U2 = b2 and I2 = -b2 / 50.
    const PortSignals p2 = Sample([](const EchoTwoPort& n, double t) { return n.B2(t); },
                                  [](const EchoTwoPort& n, double t) { return -n.B2(t) / 50; }, net);
    std::vector<double> f;
    for (double mhz = 400; mhz <= 470; mhz += 5) f.push_back(mhz * 1e6);
    const response::SParameterCurve curve = ComputeSParameters(p1, p2, f);
    ASSERT_EQ(curve.size(), f.size());
    auto db = [](Complex s) { return 20 * std::log10(std::abs(s)); };
    for (const response::SParameterSample& p : curve) {
        const double hz = static_cast<double>(p.frequencyMHz) * 1e6;
        const Complex s21(static_cast<double>(p.s21.real()), static_cast<double>(p.s21.imag()));
        const Complex s11(static_cast<double>(p.s11.real()), static_cast<double>(p.s11.imag()));
        SCOPED_TRACE(hz / 1e6);
        EXPECT_NEAR(db(s21), db(net.S21(hz)), 0.01);
        EXPECT_NEAR(db(s11), db(net.S11(hz)), 0.01);
        EXPECT_LT(std::abs(s21 - net.S21(hz)), 1e-3);  // the phase too
        EXPECT_LT(std::abs(s11 - net.S11(hz)), 1e-3);
    }
}

// |S21|^2 = 1 / (1 + x^8), x = (f - centre) / half-width: its -3 dB edges lie
// exactly at centre +/- half-width.
response::SParameterCurve FlatBand(double centre, double half, double from, double to)
{
    response::SParameterCurve curve;
    for (double mhz = from; mhz <= to + 1e-9; mhz += 0.25) {
        const double x = (mhz - centre) / half;
        const double t2 = 1 / (1 + std::pow(x, 8));
        curve.push_back({mhz, response::Complex(std::sqrt(1 - t2), 0), response::Complex(std::sqrt(t2), 0)});
    }
    return curve;
}

TEST(BandFigures, EdgesCentreWidthAndLossesOfAKnownCurve)
{
    const auto band = FindBand(FlatBand(423, 8, 380, 480));
    ASSERT_TRUE(band);
    EXPECT_NEAR(band->lowerMHz, 415, 0.02);
    EXPECT_NEAR(band->upperMHz, 431, 0.02);
    EXPECT_NEAR(band->centreMHz, std::sqrt(415.0 * 431.0), 0.02);  // geometric mean of the edges
    EXPECT_NEAR(band->widthMHz, 16, 0.04);
    EXPECT_NEAR(band->insertionLossDb, 0, 0.01);
    EXPECT_GT(band->returnLossDb, 40);
    // One reflection zero only, so read over the central 80 % of the band:
    // at x = 0.8, |S11|^2 = x^8 / (1 + x^8).
    const double x8 = std::pow(0.8, 8);
    EXPECT_NEAR(band->worstReturnLossDb, -10 * std::log10(x8 / (1 + x8)), 0.05);
}

TEST(BandFigures, NoBandWhenAnEdgeLiesOutsideTheCurve)
{
    EXPECT_FALSE(FindBand(FlatBand(423, 8, 420, 480)));
    EXPECT_FALSE(FindBand(FlatBand(423, 8, 380, 425)));
    EXPECT_FALSE(FindBand({}));
}

}  // namespace
}  // namespace farrowick::fieldsolver
