// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/AsDrawnModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <optional>
#include <string>

#include "asdrawn/OpenEnd.h"
#include "poles/PoleDesign.h"
#include "response/ResponseFigures.h"
#include "response/UnloadedQ.h"

#include "response/DesignResponse.h"
#include "support/DrawnDesigns.h"

namespace farrowick::asdrawn {
namespace {

TEST(AsDrawnModelTest, DefaultDesignIsSeenAsBuilt)
{
    const poles::PoleDesign design = designs::ComputedDesign(435, 8, 19.05L, 9.52L);
    const geometry::FilterGeometry layout = geometry::BuildGeometry(design);
    const AsDrawnModel model(layout, 5.8e7L);

    ASSERT_EQ(model.Capacitance().n, layout.rods.size());
    ASSERT_EQ(model.RodImpedances().size(), layout.rods.size());
    // The end rods see one neighbour and a wall, the inner ones two
    // neighbours; all near the design's isolated-rod 54.95 ohm.
    EXPECT_NEAR(model.RodImpedances()[0], model.RodImpedances()[3], 1e-9);
    EXPECT_LT(model.RodImpedances()[0], model.RodImpedances()[1]);
    for (const double z : model.RodImpedances())
        EXPECT_NEAR(z, static_cast<double>(design.rodImpedance), 2.0);

    const response::SParameterCurve curve = SampleCurve(model, response::DefaultRange(design));
    const AsDrawnFigures figures = FiguresOf(model, design, curve);
    ASSERT_TRUE(figures.figures.centreMHz);
    // The open ends' fringe falls short of the 5 % the rod length allows
    // for, so the filter as drawn lies a couple of per cent high, with two
    // reflection zeros rather than four.
    EXPECT_GT(*figures.figures.centreMHz, 440);
    EXPECT_LT(*figures.figures.centreMHz, 452);
    EXPECT_EQ(figures.reflectionZeros.size(), 2u);
    for (const AsDrawnFigures::Zero& zero : figures.reflectionZeros) {
        EXPECT_GT(zero.frequencyMHz, *figures.figures.lower3dBMHz);
        EXPECT_LT(zero.frequencyMHz, *figures.figures.upper3dBMHz);
        EXPECT_GT(zero.returnLossDb, 20);
    }
    ASSERT_TRUE(figures.worstReturnLossCentralDb);
    EXPECT_GT(*figures.figures.insertionLossDb, 0.1);
    EXPECT_LT(*figures.figures.insertionLossDb, 1);
}

// The wall each rod is shorted to takes a share of a copper filter's loss
// that grows with frequency (1 - Qu / Q_wall): 3 % at 435 MHz, an eighth at
// 1296 MHz; the 1296 MHz design's Qu falls from about 4500 to 3950.
TEST(AsDrawnModelTest, ShortedWallsShareOfTheLoss)
{
    const struct {
        poles::PoleInputs inputs;
        double share;
        double unloadedQ;
    } designs[] = {
        {poles::DefaultInputs(), 0.032, 1754},
        {{1296, 20, 25, 8, 5, poles::Response::Chebyshev, 0.1L}, 0.126, 3950},
        {{2400, 60, 12.7L, 8}, 0.093, 2140},
    };
    for (const auto& c : designs) {
        const poles::PoleDesign design = poles::Design(c.inputs);
        const AsDrawnModel model(geometry::BuildGeometry(design), 5.8e7L);
        const long double f = c.inputs.centreFrequency;
        EXPECT_NEAR(model.UnloadedQ(f) / model.ShortedWallQ(f), c.share, 0.003) << f << " MHz";
        EXPECT_NEAR(model.UnloadedQ(f), c.unloadedQ, 0.01 * c.unloadedQ) << f << " MHz";
    }
}

// The wall beside the tap wire, by image theory against the wire's own
// cross-section: the thin wire's line charge and its image between the
// covers, with the wire's finite radius as over the wall alone (acosh(h/a)
// in place of ln(2h/a)); alone between the covers, and at heights from a
// fifth of the depth to a whole one, where the image's share falls from a
// fifth to almost nothing.
TEST(AsDrawnModelTest, TapWireBesideTheGroundedWall)
{
    constexpr double kPi = std::numbers::pi;
    const double a = kTapWireDiameterMm / 2;
    const auto lnCoth = [](double x) { return std::log(1 / std::tanh(x)); };
    const auto imageTheory = [&](double b, double h) {
        const double self = lnCoth(kPi * a / (2 * b));
        const double beside = std::isfinite(h) ? lnCoth(kPi * h / b) - std::acosh(h / a) + std::log(2 * h / a) : 0;
        return numbers::kFreeSpaceImpedance / (2 * kPi) * (self - beside);
    };
    const double alone = std::numeric_limits<double>::infinity();
    const struct {
        double depth, height;
    } cases[] = {{25, alone}, {25, 8}, {12.7, 5}, {19.05, 4}, {19.05, 19.05}};
    for (const auto& c : cases)
        EXPECT_NEAR(TapWireImpedance(c.depth, c.height) / imageTheory(c.depth, c.height), 1, 1e-3)
            << c.depth << " mm box, " << c.height << " mm";
    EXPECT_NEAR(TapWireImpedance(25, 8) / TapWireImpedance(25, alone), 0.92, 0.01);
    EXPECT_LT(TapWireImpedance(19.05, 19.05), TapWireImpedance(19.05, alone));
    EXPECT_THROW(TapWireImpedance(25, a), std::invalid_argument);
}

// The wall's image lowers only the tap wire's impedance, so only the load
// moves: the end rods' tune and the band's centre hardly at all.
TEST(AsDrawnModelTest, WallBesideTheTapLightensTheLoad)
{
    const poles::PoleDesign design = designs::ComputedDesign(1296, 20, 25, 8);
    const geometry::FilterGeometry layout = geometry::BuildGeometry(design);
    const double infinite = std::numeric_limits<double>::infinity();
    Calibration beside;
    beside.tapWireBesideWall = true;
    const AsDrawnModel alone(layout, infinite), withWall(layout, infinite, beside);
    EXPECT_NEAR(withWall.TapLineImpedance(),
                TapWireImpedance(25, static_cast<double>(layout.taps[0].heightFromGround)), 1e-12);
    EXPECT_LT(withWall.TapLineImpedance(), 0.95 * alone.TapLineImpedance());
}

TEST(AsDrawnModelTest, PerfectMetalLosesNothing)
{
    const poles::PoleDesign design = designs::ComputedDesign(1296, 20, 15, 8);
    const AsDrawnModel model(geometry::BuildGeometry(design), std::numeric_limits<long double>::infinity());
    EXPECT_TRUE(std::isinf(model.UnloadedQ(1296)));
    for (const response::SParameterSample& s : SampleCurve(model, response::DefaultRange(design)))
        EXPECT_NEAR(std::norm(s.s11) + std::norm(s.s21), 1, 1e-9) << s.frequencyMHz << " MHz";
}

// The figures of one model over one range, swept at `points`.
struct SweptFigures {
    response::ResponseFigures figures;
    std::optional<long double> worstCentralDb;  // the as-drawn model's
};

SweptFigures FiguresAt(const poles::PoleDesign& design, bool asDrawn, response::FrequencyRange range, int points)
{
    range.points = points;
    if (!asDrawn) {
        const response::ResponseModel model(response::ResonatorsOf(design), response::RodUnloadedQ(design.inputs.boxDepth, design.rodDiameter,
                                                                            design.inputs.centreFrequency, 5.8e7L));
        return {response::FiguresOf(model, response::SampleCurve(model, range)), std::nullopt};
    }
    const AsDrawnModel model(geometry::BuildGeometry(design), 5.8e7L);
    const AsDrawnFigures figures = FiguresOf(model, design, SampleCurve(model, range));
    return {figures.figures, figures.worstReturnLossCentralDb};
}

// Every figure a builder reads is solved on the model, so neither a coarse
// sweep (whose highest sample lies in a skirt, with no sample near the
// centre) nor a wide one (with a harmonic band in it) moves it.
TEST(AsDrawnModelTest, FiguresDoNotDependOnTheSweep)
{
    const poles::PoleDesign design = designs::ComputedDesign(435, 8, 19.05L, 9.52L);
    const response::FrequencyRange wide{1, 100000, 1001};
    struct Case {
        bool asDrawn;
        response::FrequencyRange range;
    };
    for (const Case& c : {Case{false, response::DefaultRange(design)}, Case{true, response::DefaultRange(design)},
                          Case{false, wide}, Case{true, wide}}) {
        SCOPED_TRACE(std::string(c.asDrawn ? "as drawn" : "ideal") + " to " + std::to_string(double(c.range.toMHz)));
        // The usual sweep; a wider one samples the model's grid over more of it.
        const SweptFigures fine = FiguresAt(design, c.asDrawn, response::DefaultRange(design), 1001);
        ASSERT_TRUE(fine.figures.centreMHz && fine.figures.insertionLossDb && fine.figures.groupDelayNs);
        for (const int points : {11, 101, 1001}) {
            SCOPED_TRACE(std::to_string(points) + " points");
            const SweptFigures swept = FiguresAt(design, c.asDrawn, c.range, points);
            const response::ResponseFigures& f = swept.figures;
            ASSERT_TRUE(f.centreMHz && f.lower3dBMHz && f.upper3dBMHz && f.lower40dBMHz && f.upper40dBMHz);
            EXPECT_NEAR(*f.centreMHz, *fine.figures.centreMHz, 1e-4L);
            EXPECT_NEAR(*f.lower3dBMHz, *fine.figures.lower3dBMHz, 1e-4L);
            EXPECT_NEAR(*f.upper3dBMHz, *fine.figures.upper3dBMHz, 1e-4L);
            EXPECT_NEAR(*f.lower40dBMHz, *fine.figures.lower40dBMHz, 1e-4L);
            EXPECT_NEAR(*f.upper40dBMHz, *fine.figures.upper40dBMHz, 1e-4L);
            EXPECT_NEAR(*f.insertionLossDb, *fine.figures.insertionLossDb, 1e-4L);
            EXPECT_NEAR(*f.groupDelayNs, *fine.figures.groupDelayNs, 1e-3L);
            ASSERT_TRUE(f.worstReturnLossDb);
            EXPECT_NEAR(*f.worstReturnLossDb, *fine.figures.worstReturnLossDb, 1e-3L);
            if (c.asDrawn) {
                ASSERT_TRUE(swept.worstCentralDb);
                EXPECT_NEAR(*swept.worstCentralDb, *fine.worstCentralDb, 1e-3L);
            }
        }
    }
}

// A sweep that misses the band has no figures rather than a skirt's.
TEST(AsDrawnModelTest, SweepBesideTheBandHasNoFigures)
{
    const poles::PoleDesign design = designs::ComputedDesign(435, 8, 19.05L, 9.52L);
    const AsDrawnModel model(geometry::BuildGeometry(design), 5.8e7L);
    const AsDrawnFigures figures = FiguresOf(model, design, SampleCurve(model, {5000, 10000, 101}));
    EXPECT_FALSE(figures.figures.centreMHz);
    EXPECT_FALSE(figures.figures.lower3dBMHz);
    EXPECT_FALSE(figures.worstReturnLossCentralDb);
}

// Rods far from their quarter wave pass beside the design's span: the
// search finds the band where the figures, read over a sweep around it, put
// it; within the span it finds the band there.
TEST(AsDrawnModelTest, PassBandPeakFindsTheBandWhereverItLies)
{
    for (const long double f : {435.0L, 1296.0L}) {
        const poles::PoleDesign design = designs::ComputedDesign(f, 8, 19.05L, 9.52L);
        const AsDrawnModel model(geometry::BuildGeometry(design), 5.8e7L);
        const std::optional<long double> peak = PassBandPeak(model, design.inputs);
        ASSERT_TRUE(peak) << static_cast<double>(f);
        poles::PoleDesign there = design;
        there.inputs.centreFrequency = *peak;
        const AsDrawnFigures figures = FiguresOf(model, there, SampleCurve(model, {*peak - 60, *peak + 60, 1001}));
        ASSERT_TRUE(figures.figures.centreMHz) << static_cast<double>(f);
        EXPECT_GT(*peak, *figures.figures.lower3dBMHz) << static_cast<double>(f);
        EXPECT_LT(*peak, *figures.figures.upper3dBMHz) << static_cast<double>(f);
    }
    // The 1296 MHz rods as drawn pass below the design's own span.
    const poles::PoleDesign high = designs::ComputedDesign(1296, 8, 19.05L, 9.52L);
    const AsDrawnModel model(geometry::BuildGeometry(high), 5.8e7L);
    EXPECT_LT(*PassBandPeak(model, high.inputs), response::DefaultRange(high).fromMHz);
}

}  // namespace
}  // namespace farrowick::asdrawn
