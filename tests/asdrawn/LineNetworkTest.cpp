// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/LineNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "asdrawn/OpenEnd.h"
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

LineNetworkLayout OneRod(double endCapacitance, double depth = 20)
{
    LineNetworkLayout layout;
    layout.width = 60;
    layout.depth = depth;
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

// Static, and dynamic in a box deep enough (60 mm, cut-off 2.5 GHz) for
// the end's growth with frequency to move the resonance by a thousandth.
TEST(LineNetworkTest, EndCapacitanceLowersTheResonanceAsTheLineEquationSays)
{
    const double c = 0.5e-12;
    for (const bool dynamic : {false, true}) {
        LineNetworkLayout layout = OneRod(c, dynamic ? 60 : 20);
        layout.dynamicEnds = dynamic;
        const CoupledLineNetwork network(layout);
        const double z = 1 / (kSpeedOfLight * network.Sections()[0].capacitance(0, 0));
        // Resonance: the open end's j omega C meets the line's j Yc tan(theta):
        // omega C Z tan(beta l) = 1, solved by bisection below the quarter wave.
        const auto mismatch = [&](double f) {
            const double omega = 2 * std::numbers::pi * f * 1e6;
            const double grown = dynamic ? DynamicEndFactor(f * 1e6, layout.depth) : 1;
            return omega * c * grown * z * std::tan(omega / kSpeedOfLight * kLength * 1e-3) - 1;
        };
        double low = 0.5 * kQuarterWaveMHz;
        double high = 0.999999 * kQuarterWaveMHz;
        for (int i = 0; i < 200; ++i)
            (mismatch((low + high) / 2) < 0 ? low : high) = (low + high) / 2;
        const std::vector<double> peaks = TransmissionPeaks(network, 0.7 * kQuarterWaveMHz, 1.1 * kQuarterWaveMHz);
        ASSERT_EQ(peaks.size(), 1u) << dynamic;
        EXPECT_NEAR(peaks[0], low, 1e-8 * low) << dynamic;
        EXPECT_LT(peaks[0], 0.99 * kQuarterWaveMHz) << dynamic;
    }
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

// Where the neighbour is grounded in the open end's plane, the fringe to it
// is fringe to the wall: the same network as the end capacitance raised.
TEST(LineNetworkTest, FringeToAGroundedNeighbourIsEndCapacitance)
{
    constexpr double kFringe = 0.3e-12;
    for (const bool top : {true, false}) {
        LineNetworkLayout withFringe = Pair(true, 16);
        const std::size_t rod = top ? 0 : 1;
        withFringe.endCouplings = {{rod, top, 1 - rod, kFringe}};
        LineNetworkLayout raised = Pair(true, 16);
        (top ? raised.rods[0].topCapacitance : raised.rods[1].bottomCapacitance) = kFringe;
        // The fringe grows with the end it is taken from.
        withFringe.dynamicEnds = raised.dynamicEnds = !top;
        const CoupledLineNetwork a(withFringe);
        const CoupledLineNetwork b(raised);
        for (const double f : {0.9 * kQuarterWaveMHz, kQuarterWaveMHz, 1.03 * kQuarterWaveMHz}) {
            EXPECT_NEAR(std::abs(a.Evaluate(f).s11 - b.Evaluate(f).s11), 0, 1e-12) << (top ? "top" : "bottom") << f;
            EXPECT_NEAR(std::abs(a.Evaluate(f).s21 - b.Evaluate(f).s21), 0, 1e-12) << (top ? "top" : "bottom") << f;
        }
    }
}

// Rods ending short of the walls, so that each passes the other's open
// end: fringe from an end to the rod beside it, where that rod's voltage is
// in phase, adds electric coupling to the interdigital pair's (which adds
// magnetic and electric alike): the split widens, and the added charge
// lowers both modes.
TEST(LineNetworkTest, FringeToAPassingNeighbourCouplesThePairMore)
{
    const auto split = [](double fringe) {
        LineNetworkLayout layout = Pair(true, 16);
        layout.rods[0].top = kLength - 10;
        layout.rods[1].bottom = 10;
        layout.endCouplings = {{0, true, 1, fringe}, {1, false, 0, fringe}};
        return TransmissionPeaks(CoupledLineNetwork(layout), 0.8 * kQuarterWaveMHz, 1.3 * kQuarterWaveMHz);
    };
    const std::vector<double> bare = split(0);
    const std::vector<double> fringed = split(0.1e-12);
    ASSERT_EQ(bare.size(), 2u);
    ASSERT_EQ(fringed.size(), 2u);
    EXPECT_GT(fringed[1] - fringed[0], 1.01 * (bare[1] - bare[0]));
    EXPECT_LT(fringed[0] + fringed[1], bare[0] + bare[1]);
}
// A series inductance (a conductor's shadow) at height y on a rod grounded
// at 0 and open at l: the open end's zero current,
//     cos(beta l) = (omega L / Z) sin(beta (l - y)) cos(beta y),
// puts the resonance above the quarter wave for a negative L.
TEST(LineNetworkTest, SeriesInductanceMovesTheResonanceAsTheLineEquationSays)
{
    for (const double henry : {-2e-9, 3e-9}) {
        LineNetworkLayout layout = OneRod(0);
        const double y = 12;
        layout.seriesInductances = {{y, {0}, Matrix<double>(1)}};
        layout.seriesInductances[0].henry(0, 0) = henry;
        const CoupledLineNetwork network(layout);
        const double z = 1 / (kSpeedOfLight * network.Sections()[0].capacitance(0, 0));
        const auto mismatch = [&](double f) {
            const double omega = 2 * std::numbers::pi * f * 1e6;
            const double beta = omega / kSpeedOfLight * 1e-3;
            return std::cos(beta * kLength) - omega * henry / z * std::sin(beta * (kLength - y)) * std::cos(beta * y);
        };
        double low = 0.8 * kQuarterWaveMHz;
        double high = 1.2 * kQuarterWaveMHz;
        for (int i = 0; i < 200; ++i)
            ((mismatch(low) > 0) == (mismatch((low + high) / 2) > 0) ? low : high) = (low + high) / 2;
        const std::vector<double> peaks = TransmissionPeaks(network, 0.8 * kQuarterWaveMHz, 1.2 * kQuarterWaveMHz);
        ASSERT_EQ(peaks.size(), 1u) << henry;
        EXPECT_NEAR(peaks[0], low, 1e-8 * low) << henry;
        EXPECT_EQ(peaks[0] > 1.001 * kQuarterWaveMHz, henry < 0) << henry;
    }
}

// Four interdigital rods with open ends, end capacitance and tap lines, as
// a filter has them.
LineNetworkLayout FourRods(double conductivity, double fringeToNeighbours = 0)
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
    for (std::size_t i = 0; fringeToNeighbours > 0 && i < 4; ++i) {
        for (const std::size_t j : {i - 1, i + 1}) {
            if (j < 4)
                layout.endCouplings.push_back({i, i % 2 == 0, j, fringeToNeighbours});
        }
    }
    return layout;
}

// Rods 1 and 2 at the input tap's height, with a shadow across both.
SeriesInductance ShadowAtTheInput()
{
    SeriesInductance l{20, {0, 1}, Matrix<double>(2)};
    l.henry(0, 0) = -2e-9;
    l.henry(0, 1) = l.henry(1, 0) = -0.3e-9;
    l.henry(1, 1) = -0.1e-9;
    return l;
}

TEST(LineNetworkTest, LosslessNetworkConservesPower)
{
    for (const double fringe : {0.0, 0.02e-12}) {
        LineNetworkLayout layout = FourRods(std::numeric_limits<double>::infinity(), fringe);
        if (fringe > 0)
            layout.seriesInductances = {ShadowAtTheInput()};
        const CoupledLineNetwork network(layout);
        for (double f = 300; f <= 600; f += 0.37) {
            const response::SParameterSample s = network.Evaluate(f);
            EXPECT_NEAR(std::norm(s.s11) + std::norm(s.s21), 1, 1e-9) << f << " MHz, fringe " << fringe;
        }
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
    const auto line = [&rod](double f) { return 1 / (1 / rod.UnloadedQ(f) - 1 / rod.ShortedWallQ(f)); };
    EXPECT_NEAR(line(2000) / line(500), 2, 1e-12);
    // The wall of a rod a quarter wave long, alone in its box, loses what
    // the closed form says, whatever the line's impedance.
    EXPECT_NEAR(rod.ShortedWallQ(kQuarterWaveMHz),
                static_cast<double>(response::ShortedWallQ(kQuarterWaveMHz, 5.8e7L)),
                1e-6 * rod.ShortedWallQ(kQuarterWaveMHz));
}

// The shorted walls' share of the loss of the filter as drawn, each of
// its rods beside its neighbours: as the single rod's, within a point.
TEST(LineNetworkTest, ShortedWallsShareOfAFiltersLoss)
{
    const CoupledLineNetwork network(FourRods(5.8e7));
    const double f = kQuarterWaveMHz;
    const double share = network.UnloadedQ(f) / network.ShortedWallQ(f);
    const LineNetworkLayout& layout = network.Layout();
    const double single = static_cast<double>(response::RodUnloadedQ(layout.depth, 2 * layout.rods[0].radius, f, 5.8e7L) /
                                              response::ShortedWallQ(f, 5.8e7L));
    EXPECT_NEAR(share, single, 0.01);
    EXPECT_TRUE(std::isinf(CoupledLineNetwork(FourRods(0)).ShortedWallQ(f)));
}

TEST(LineNetworkTest, RefusesALayoutItCannotSolve)
{
    const struct {
        const char* what;
        std::function<void(LineNetworkLayout&)> spoil;
    } cases[] = {
        {"a tap off its rod", [](LineNetworkLayout& l) { l.taps[0].y = 170; }},
        {"a tap on no rod", [](LineNetworkLayout& l) { l.taps[1].rod = 7; }},
        {"fringe to no rod", [](LineNetworkLayout& l) { l.endCouplings[0].neighbour = 9; }},
        {"fringe from a grounded end", [](LineNetworkLayout& l) { l.endCouplings[0].top = false; }},
        // Rod 3 ends in the same plane as rod 1, open: it is not beside that end.
        {"fringe to a rod that stops there", [](LineNetworkLayout& l) { l.endCouplings[0].neighbour = 2; }},
        {"negative fringe", [](LineNetworkLayout& l) { l.endCouplings[0].capacitance = -1e-15; }},
        // Rod 1 ends at 163.7.
        {"a series inductance off its rod", [](LineNetworkLayout& l) { l.seriesInductances[0].y = 170; }},
        {"a series inductance on no rod", [](LineNetworkLayout& l) { l.seriesInductances[0].rods = {0, 8}; }},
        {"a series inductance of the wrong size", [](LineNetworkLayout& l) { l.seriesInductances[0].rods = {0}; }},
        {"a series inductance naming a rod twice", [](LineNetworkLayout& l) { l.seriesInductances[0].rods = {1, 1}; }},
        {"an infinite series inductance",
         [](LineNetworkLayout& l) { l.seriesInductances[0].henry(1, 1) = std::numeric_limits<double>::infinity(); }},
    };
    for (const auto& c : cases) {
        LineNetworkLayout layout = FourRods(0, 0.02e-12);
        layout.seriesInductances = {ShadowAtTheInput()};
        ASSERT_NO_THROW(CoupledLineNetwork{layout});
        c.spoil(layout);
        EXPECT_THROW(CoupledLineNetwork{layout}, std::invalid_argument) << c.what;
    }
}

}  // namespace
}  // namespace farrowick::asdrawn
