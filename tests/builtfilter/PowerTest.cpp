// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/Power.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "CorrectedDesign.h"
#include "asdrawn/AsDrawnModel.h"
#include "asdrawn/OpenEnd.h"

namespace farrowick::builtfilter {
namespace {

constexpr double kPi = std::numbers::pi;
const Metal kPerfect{"pec", 0, std::numeric_limits<long double>::infinity(), 398};

// One quarter-wave rod between the covers, both ports tapped low on it:
// a single resonator of loaded Q in the hundreds.
asdrawn::LineNetworkLayout OneResonator()
{
    asdrawn::LineNetworkLayout layout;
    layout.width = 40;
    layout.depth = 19.05;
    asdrawn::LineRod rod;
    rod.x = 20;
    rod.radius = 4.76;
    rod.bottom = 0;
    rod.top = 160;
    rod.topCapacitance = asdrawn::OpenEndCapacitance(4.76, 8, 60);
    layout.rods.push_back(rod);
    layout.taps = {asdrawn::LineTap{0, 5, 50, 0}, asdrawn::LineTap{0, 5, 50, 0}};
    return layout;
}

double PeakOfS21(const asdrawn::CoupledLineNetwork& network, double a, double b)
{
    for (int i = 0; i < 200; ++i) {
        const double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
        if (std::norm(network.Evaluate(m1).s21) < std::norm(network.Evaluate(m2).s21))
            a = m1;
        else
            b = m2;
    }
    return (a + b) / 2;
}

double HalfPower(const asdrawn::CoupledLineNetwork& network, double inside, double outside)
{
    for (int i = 0; i < 100; ++i) {
        const double m = (inside + outside) / 2;
        (std::norm(network.Evaluate(m).s21) > 0.5 ? inside : outside) = m;
    }
    return (inside + outside) / 2;
}

// At resonance the ports see the rod's stored energy W = P tau, with the
// delay of a single resonator tau = 2 Q_L / omega0 and Q_L = f0 / (its -3 dB
// width); the rod holds its standing wave V0 sin(beta y) / sin(beta l), so
// W = V0^2 / 2 (C' (l / 2 - sin(2 beta l) / (4 beta)) / sin^2(beta l) + C_end).
TEST(Power, OneResonatorsVoltageFollowsItsLoadedQ)
{
    const asdrawn::CoupledLineNetwork network(OneResonator());
    const double f0 = PeakOfS21(network, 400, 500);
    const double width = HalfPower(network, f0, f0 + 20) - HalfPower(network, f0, f0 - 20);
    const double loadedQ = f0 / width;
    ASSERT_GT(loadedQ, 100);
    const double omega = 2 * kPi * f0 * 1e6;
    const double incident = 0.5;  // W, the solution's wave
    const double energy = incident * 2 * loadedQ / omega;
    const asdrawn::LineRod& rod = network.Layout().rods[0];
    const double perMetre = network.Sections()[0].capacitance(0, 0);
    const double beta = omega / asdrawn::kSpeedOfLight;
    const double l = rod.top / 1000;
    const double shape = (l / 2 - std::sin(2 * beta * l) / (4 * beta)) / std::pow(std::sin(beta * l), 2);
    const double closedForm = std::sqrt(2 * energy / (perMetre * shape + rod.topCapacitance));
    const double modelled = std::abs(network.Solve(f0).RodVoltage(0, rod.top));
    EXPECT_NEAR(modelled / closedForm, 1, 0.01) << modelled << " V against " << closedForm << " V";
    EXPECT_NEAR(StoredEnergy(network, network.Solve(f0)) / energy, 1, 0.01);
}

// A lossless network stores |S11|^2 tau11 + |S21|^2 tau21 times the incident
// power, in the band and on its skirt.
TEST(Power, StoredEnergyMatchesTheGroupDelay)
{
    const CorrectedDesign& c = FivePoles();
    const asdrawn::AsDrawnModel model(c.geometry, std::numeric_limits<long double>::infinity());
    const poles::BandEdge& band = c.design.band.edges[0];
    for (const long double f : {c.design.inputs.centreFrequency, band.lowMHz + 1, band.highMHz, band.highMHz + 5}) {
        const EnergyDelay check = EnergyDelayAt(model.Network(), static_cast<double>(f));
        EXPECT_NEAR(check.storedEnergyJ / check.delayEnergyJ, 1, 1e-6) << static_cast<double>(f);
    }
    const EnergyDelay centre = EnergyDelayAt(model.Network(), static_cast<double>(c.design.inputs.centreFrequency));
    EXPECT_NEAR(centre.storedEnergyJ / centre.groupDelayS, 1, 0.05);  // 1 W: where the match is good, tau21 alone
}

// Each conductor's loss from its own Wheeler recession adds up to what the
// lossy network loses as a whole; a perfect conductor loses nothing.
TEST(Power, DissipationAddsUpToTheNetworksLoss)
{
    const CorrectedDesign& c = FivePoles();
    const Metal copper = *FindMetal("copper");
    const asdrawn::AsDrawnModel model(c.geometry, copper.conductivity);
    const double f = static_cast<double>(c.design.inputs.centreFrequency);
    const asdrawn::LineSolution solution = model.Network().Solve(f);
    double total = 0;
    for (const ConductorLoss& loss : Dissipation(model.Network(), solution, f, copper, copper)) {
        EXPECT_GT(loss.watts, 0);
        total += loss.watts;
    }
    const response::SParameterSample& s = solution.Sample();
    const double lost = 0.5 * static_cast<double>(1 - std::norm(s.s11) - std::norm(s.s21));
    EXPECT_NEAR(total / lost, 1, 0.05);

    PowerOptions options;
    options.box = kPerfect;
    options.rods = kPerfect;
    const PowerResult lossless = RunPower(c.design, c.geometry, options);
    EXPECT_EQ(lossless.boxDissipatedW, 0);
    for (const RodPower& rod : lossless.rods)
        EXPECT_EQ(rod.dissipatedW, 0);
}

TEST(Power, LimitsScaleWithFieldPressureAndSafety)
{
    const CorrectedDesign& c = FivePoles();
    PowerOptions options;
    options.box = *FindMetal("aluminium");
    options.rods = *FindMetal("copper");
    const PowerResult sea = RunPower(c.design, c.geometry, options);
    EXPECT_DOUBLE_EQ(sea.MarginAt(200), sea.MarginAt(100) / 2);
    ASSERT_EQ(sea.rods.size(), 5U);
    // The field grows as the root of the power: at the limit times the
    // safety factor, the worst gap holds exactly the breakdown field.
    double worst = 0;
    for (const RodPower& rod : sea.rods)
        worst = std::max(worst, rod.peakFieldVPerM);
    EXPECT_NEAR(worst * std::sqrt(sea.maxPeakPowerW * options.safetyFactor), sea.breakdownFieldVPerM, 1e-6 * sea.breakdownFieldVPerM);
    // The stored energy peaks at the band's edges, and the worst field with it.
    const poles::BandEdge& band = c.design.band.edges[0];
    const double half = static_cast<double>(band.highMHz - band.lowMHz) / 2;
    EXPECT_GT(std::abs(sea.worstFrequencyMHz - static_cast<double>(c.design.inputs.centreFrequency)), 0.7 * half);

    options.altitudeM = 5000;
    options.safetyFactor = 4;
    const PowerResult high = RunPower(c.design, c.geometry, options);
    EXPECT_NEAR(high.maxPeakPowerW / sea.maxPeakPowerW, std::pow(PressureRatio(5000), 2) / 2, 1e-9);
    EXPECT_NEAR(PressureRatio(5000), 0.533, 0.005);
    EXPECT_EQ(PressureRatio(0), 1);
}

// A rod's current goes as cos(beta y) from its short, so its loss as
// cos^2: the heat's moment about the short over the loss is the mean
// distance the heat travels, int y cos^2 / int cos^2 over the rod.
TEST(Power, OneRodsHeatTravelsFromWhereItsCurrentIs)
{
    const asdrawn::CoupledLineNetwork network(OneResonator());
    const double f0 = PeakOfS21(network, 400, 500);
    const Metal copper = *FindMetal("copper");
    const ConductorLoss rod = Dissipation(network, network.Solve(f0), f0, copper, copper).front();
    const double beta = 2 * kPi * f0 * 1e6 / asdrawn::kSpeedOfLight;
    const double l = network.Layout().rods[0].top / 1000;
    const double weight = l / 2 + std::sin(2 * beta * l) / (4 * beta);
    const double moment = l * l / 4 + l * std::sin(2 * beta * l) / (4 * beta) + (std::cos(2 * beta * l) - 1) / (8 * beta * beta);
    // The taps, 5 mm up, add their current below them: a part in a hundred.
    EXPECT_NEAR(rod.momentWm / rod.watts / (moment / weight), 1, 0.01);
    // Uniform heating would put the mean at half the rod, and the rise at P l / (2 k pi r^2).
    EXPECT_NEAR(RiseOverTheWall(2 * 0.1, 5, 400), 2 * 0.2 / (2 * 400 * kPi * 25e-6), 1e-12);
}

// The continuous limit is the lower of breakdown's and the heat's; the peak
// envelope limit is breakdown's alone.
TEST(Power, TheLowerLimitBindsTheContinuousPower)
{
    const CorrectedDesign& c = FivePoles();
    const struct {
        const char* rods;
        double allowedRiseK;
        PowerLimit binds;
    } rows[] = {
        {"copper", 10, PowerLimit::Heating},
        {"copper", 500, PowerLimit::Breakdown},
        {"brass", 40, PowerLimit::Heating},
        {"pec", 40, PowerLimit::Breakdown},  // nothing dissipates: no heating limit
    };
    double copperHeating = 0;
    for (const auto& row : rows) {
        PowerOptions options;
        options.box = *FindMetal("aluminium");
        options.rods = std::string(row.rods) == "pec" ? kPerfect : *FindMetal(row.rods);
        options.allowedRiseK = row.allowedRiseK;
        const PowerResult r = RunPower(c.design, c.geometry, options);
        EXPECT_EQ(r.continuousLimit, row.binds) << row.rods << " " << row.allowedRiseK;
        EXPECT_EQ(r.maxPowerW, std::min(r.breakdownPowerW, r.heatingPowerW));
        EXPECT_EQ(r.maxPeakPowerW, r.breakdownPowerW);
        if (std::string(row.rods) == "copper" && row.allowedRiseK == 10)
            copperHeating = r.heatingPowerW * 4;  // at 40 K
        if (std::string(row.rods) == "brass") {
            // More loss and a third of copper's conductivity of heat.
            EXPECT_LT(r.heatingPowerW, copperHeating / 3);
        }
        if (std::string(row.rods) == "pec") {
            EXPECT_TRUE(std::isinf(r.heatingPowerW));
        }
    }
}

// The body-of-revolution solve: across a gap far under the radius the end
// is a parallel plate; beyond half the radius the rod's side and its shell
// draw the field to the edge, more than the cylinder-facing-a-plane estimate
// says, the more the nearer the shell (the lower the impedance).
TEST(Power, EndFieldFollowsTheBodyOfRevolutionSolve)
{
    const double r = 4.76;
    const double z = 60 * std::log(2.5);  // R = 2.5 r, a row of the solve's
    EXPECT_NEAR(EndFieldEnhancement(0.01 * r, r, z), 1, 0.03);
    EXPECT_NEAR(EndFieldEnhancement(0.25 * r, r, z) / EdgeEnhancement(0.25 * r, r / 4), 0.9704, 1e-9);
    EXPECT_NEAR(EndFieldEnhancement(2 * r, r, z) / EdgeEnhancement(2 * r, r / 4), 1.4097, 1e-9);
    EXPECT_GT(EndFieldEnhancement(2 * r, r, 60 * std::log(2.0)), EndFieldEnhancement(2 * r, r, 60 * std::log(3.5)));
    // A screw close to the end: a parallel plate again; far off, the rod's
    // edge holds the peak, not the screw's face.
    EXPECT_NEAR(ScrewGapEnhancement(0.01 * r, r, r / 2), 1, 0.05);
    EXPECT_NEAR(ScrewGapEnhancement(2 * r, r, r / 2), 1.4204 * EdgeEnhancement(2 * r, r / 4), 1e-9);
}

TEST(Power, RoundedEdgeRaisesTheField)
{
    EXPECT_NEAR(EdgeEnhancement(1e-4, 1), 1, 1e-3);  // a gap far under the radius is a parallel plate
    EXPECT_NEAR(EdgeEnhancement(1, 1), std::sqrt(3.0) / std::acosh(2.0), 1e-12);
    EXPECT_GT(EdgeEnhancement(4, 1), EdgeEnhancement(1, 1));
}

}  // namespace
}  // namespace farrowick::builtfilter
