// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/LineNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "response/UnloadedQ.h"

namespace farrowick::asdrawn {
namespace {

constexpr double kLength = 150;  // mm: a quarter wave at 499.654 MHz
const double kQuarterWaveMHz = kSpeedOfLight / (4 * kLength * 1e-3) / 1e6;

LineRod Rod(double x, bool groundedBelow, double capacitance = 0)
{
    LineRod rod;
    rod.x = x;
    rod.radius = 4;
    rod.bottom = 0;
    rod.top = kLength;
    rod.bottomEnd = groundedBelow ? RodEnd::Grounded : RodEnd::Open;
    rod.topEnd = groundedBelow ? RodEnd::Open : RodEnd::Grounded;
    (groundedBelow ? rod.topCapacitance : rod.bottomCapacitance) = capacitance;
    return rod;
}

// A tap this far from the rod's grounded end, straight onto it.
LineTap TapNear(std::size_t rod, const LineRod& line, double fromGround)
{
    return {rod, line.bottomEnd == RodEnd::Grounded ? fromGround : kLength - fromGround, 50, 0};
}

double S21(const CoupledLineNetwork& network, double f)
{
    return std::abs(network.Evaluate(f).s21);
}

// The local maxima of |S21| over [from, to], each pinned down by golden
// section.
std::vector<double> TransmissionPeaks(const CoupledLineNetwork& network, double from, double to)
{
    const int points = 4001;
    std::vector<double> level(points);
    const auto at = [&](int i) { return from + (to - from) * i / (points - 1); };
    for (int i = 0; i < points; ++i)
        level[i] = S21(network, at(i));
    std::vector<double> peaks;
    for (int i = 1; i + 1 < points; ++i) {
        if (!(level[i] > level[i - 1] && level[i] >= level[i + 1]))
            continue;
        double a = at(i - 1);
        double b = at(i + 1);
        const double r = (3 - std::sqrt(5.0)) / 2;
        for (int k = 0; k < 200 && b - a > 1e-12 * b; ++k) {
            const double x1 = a + r * (b - a);
            const double x2 = b - r * (b - a);
            if (S21(network, x1) > S21(network, x2))
                b = x2;
            else
                a = x1;
        }
        peaks.push_back((a + b) / 2);
    }
    return peaks;
}

LineNetworkLayout OneRod(double endCapacitance)
{
    LineNetworkLayout layout;
    layout.width = 60;
    layout.depth = 20;
    layout.rods = {Rod(30, true, endCapacitance)};
    // Both ports at one node: a resistive load there leaves the rod's
    // resonance where it is.
    layout.taps = {TapNear(0, layout.rods[0], 5), TapNear(0, layout.rods[0], 5)};
    return layout;
}

TEST(LineNetworkTest, QuarterWaveRodResonatesWhereItsLengthSays)
{
    const CoupledLineNetwork network(OneRod(0));
    const std::vector<double> peaks = TransmissionPeaks(network, 0.8 * kQuarterWaveMHz, 1.2 * kQuarterWaveMHz);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_NEAR(peaks[0], kQuarterWaveMHz, 1e-8 * kQuarterWaveMHz);
    EXPECT_NEAR(S21(network, peaks[0]), 1, 1e-9);
}

TEST(LineNetworkTest, EndCapacitanceLowersTheResonanceAsTheLineEquationSays)
{
    const double c = 0.5e-12;
    const CoupledLineNetwork network(OneRod(c));
    const double z = 1 / (kSpeedOfLight * network.Sections()[0].capacitance(0, 0));
    // Resonance: the open end's j omega C meets the line's j Yc tan(theta):
    // omega C Z tan(beta l) = 1, solved by bisection below the quarter wave.
    const auto mismatch = [&](double f) {
        const double omega = 2 * std::numbers::pi * f * 1e6;
        return omega * c * z * std::tan(omega / kSpeedOfLight * kLength * 1e-3) - 1;
    };
    double low = 0.5 * kQuarterWaveMHz;
    double high = 0.999999 * kQuarterWaveMHz;
    for (int i = 0; i < 200; ++i)
        (mismatch((low + high) / 2) < 0 ? low : high) = (low + high) / 2;
    const std::vector<double> peaks = TransmissionPeaks(network, 0.7 * kQuarterWaveMHz, 1.1 * kQuarterWaveMHz);
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_NEAR(peaks[0], low, 1e-8 * low);
    EXPECT_LT(peaks[0], 0.99 * kQuarterWaveMHz);
}

LineNetworkLayout Pair(bool interdigital, double spacing)
{
    LineNetworkLayout layout;
    layout.width = 60 + spacing;
    layout.depth = 20;
    layout.rods = {Rod(30, true), Rod(30 + spacing, !interdigital)};
    // Taps close to the grounded ends: a loose external coupling.
    layout.taps = {TapNear(0, layout.rods[0], 3), TapNear(1, layout.rods[1], 3)};
    return layout;
}

TEST(LineNetworkTest, InterdigitalPairSplitsSymmetricallyAboutTheQuarterWave)
{
    for (const double spacing : {12.0, 16.0, 24.0}) {
        const CoupledLineNetwork network(Pair(true, spacing));
        const std::vector<double> peaks = TransmissionPeaks(network, 0.8 * kQuarterWaveMHz, 1.2 * kQuarterWaveMHz);
        ASSERT_EQ(peaks.size(), 2u) << "spacing " << spacing;
        const double split = peaks[1] - peaks[0];
        EXPECT_GT(split, 0.005 * kQuarterWaveMHz);
        EXPECT_NEAR((peaks[0] + peaks[1]) / 2, kQuarterWaveMHz, 0.002 * split) << "spacing " << spacing;
    }
}

TEST(LineNetworkTest, ComblinePairDoesNotCoupleAtTheQuarterWave)
{
    // Without loading capacitors both modes of a combline pair resonate at
    // the quarter wave: the pair stays where the taps' own loading puts it
    // (a few hundredths of a per cent), while the same rods interdigital
    // split by per cents, the more the closer.
    for (const double spacing : {12.0, 16.0, 24.0}) {
        const std::vector<double> split =
            TransmissionPeaks(CoupledLineNetwork(Pair(true, spacing)), 0.8 * kQuarterWaveMHz, 1.2 * kQuarterWaveMHz);
        ASSERT_EQ(split.size(), 2u);
        const std::vector<double> peaks =
            TransmissionPeaks(CoupledLineNetwork(Pair(false, spacing)), 0.8 * kQuarterWaveMHz, 1.2 * kQuarterWaveMHz);
        ASSERT_FALSE(peaks.empty());
        for (const double peak : peaks) {
            EXPECT_NEAR(peak, kQuarterWaveMHz, 0.001 * kQuarterWaveMHz) << "spacing " << spacing;
            EXPECT_LT(std::abs(peak - kQuarterWaveMHz), 0.1 * (split[1] - split[0])) << "spacing " << spacing;
        }
    }
}

// Four interdigital rods with open ends, end capacitance and tap lines, as
// a filter has them.
LineNetworkLayout FourRods(double conductivity)
{
    LineNetworkLayout layout;
    layout.width = 110;
    layout.depth = 19.05;
    layout.conductivity = conductivity;
    const double xs[] = {13.3, 39.9, 70.2, 96.8};
    for (int i = 0; i < 4; ++i) {
        LineRod rod = Rod(xs[i], i % 2 == 0, 0.27e-12);
        (i % 2 == 0 ? rod.top : rod.bottom) = i % 2 == 0 ? 163.7 : 172.3 - 163.7;
        if (i % 2 == 1)
            rod.top = 172.3;
        rod.radius = 4.76;
        layout.rods.push_back(rod);
    }
    layout.taps = {LineTap{0, 20, 175, 8.6}, LineTap{3, 172.3 - 20, 175, 8.6}};
    return layout;
}

TEST(LineNetworkTest, LosslessNetworkConservesPower)
{
    const CoupledLineNetwork network(FourRods(std::numeric_limits<double>::infinity()));
    for (double f = 300; f <= 600; f += 0.37) {
        const response::SParameterSample s = network.Evaluate(f);
        EXPECT_NEAR(std::norm(s.s11) + std::norm(s.s21), 1, 1e-9) << f << " MHz";
    }
}

TEST(LineNetworkTest, MetalLosesPowerAndGivesTheRodItsQ)
{
    const CoupledLineNetwork network(FourRods(5.8e7));
    for (double f = 400; f <= 500; f += 1.3) {
        const response::SParameterSample s = network.Evaluate(f);
        EXPECT_LT(std::norm(s.s11) + std::norm(s.s21), 1) << f << " MHz";
    }
    // A thin rod alone: Wheeler's rule on the same solver gives the textbook
    // round-rod Q (within the 1 % of its impedance formula at d/b = 0.2).
    LineNetworkLayout lone = OneRod(0);
    lone.width = 200;
    lone.rods[0].x = 100;
    lone.rods[0].radius = 2;
    lone.conductivity = 5.8e7;
    const CoupledLineNetwork rod(lone);
    const double expected = static_cast<double>(response::RodUnloadedQ(20, 4, 500, 5.8e7L));
    EXPECT_NEAR(rod.UnloadedQ(500), expected, 0.01 * expected);
    EXPECT_NEAR(rod.UnloadedQ(2000) / rod.UnloadedQ(500), 2, 1e-12);
}

TEST(LineNetworkTest, RefusesATapOffItsRod)
{
    LineNetworkLayout layout = FourRods(0);
    layout.taps[0].y = 170;
    EXPECT_THROW(CoupledLineNetwork{layout}, std::invalid_argument);
    layout = FourRods(0);
    layout.taps[1].rod = 7;
    EXPECT_THROW(CoupledLineNetwork{layout}, std::invalid_argument);
}

}  // namespace
}  // namespace farrowick::asdrawn
