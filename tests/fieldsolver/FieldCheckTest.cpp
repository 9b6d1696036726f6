// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "fieldsolver/FieldCheck.h"
#include "fieldsolver/Model.h"
#include "fieldsolver/ProbeFile.h"
#include "poles/PoleDesign.h"
#include "response/DesignResponse.h"
#include "support/Designs.h"

namespace farrowick::fieldsolver {
namespace {

// A simulated curve whose centre loses what the classic estimate gives for
// this Qu, |S21|^2 = exp(-sum(g) / (FBW Qu)), with a mismatch that is no
// loss and must not be read as one.
response::SParameterCurve ClassicCurve(const poles::PoleDesign& design, double qu, double reflected)
{
    const double sumG = 4 * (std::sin(std::numbers::pi / 8) + std::sin(3 * std::numbers::pi / 8));
    const double fbw = static_cast<double>(design.fractionalBandwidth);
    const double through = std::exp(-sumG / (fbw * qu)) - reflected;
    response::SParameterCurve curve;
    for (double mhz : {434.0, 434.9, 435.8}) {
        const double off = mhz == 434.9 ? 1 : 0.5;  // elsewhere something else: the centre's sample is read
        curve.push_back({mhz, std::sqrt(reflected), std::sqrt(through * off)});
    }
    return curve;
}

TEST(MetalLoss, QuImpliedByTheSimulatedLossMeetsTheClassicEstimate)
{
    const poles::PoleDesign design = poles::FromRecord(designs::DefaultComputed());
    const response::Conductor copper = *response::FindConductor("copper");
    for (double reflected : {0.0, 0.01}) {
        SCOPED_TRACE(reflected);
        const MetalLoss loss = LossOf(design, copper, ClassicCurve(design, 3000, reflected), 434.95);
        ASSERT_TRUE(loss.unloadedQ);
        EXPECT_NEAR(*loss.unloadedQ / 3000, 1, 0.01);
        EXPECT_NEAR(loss.modelUnloadedQ, static_cast<double>(response::UnloadedQOf(design, copper)), 1e-6);
        EXPECT_NEAR(loss.modelInsertionLossDb, static_cast<double>(response::InsertionLossDb(design, copper)), 1e-9);
    }
}

// Within the solver's energy balance a loss is its error, not the metal's:
// a near-perfect metal (1e30 S/m) or a lossless run labelled copper
// (|S11|^2 + |S21|^2 a little above 1) has no implied Qu, where it once
// gave "inf" and "-0.02 %".
TEST(MetalLoss, LossWithinTheEnergyBalanceIsNotMeasured)
{
    const poles::PoleDesign design = poles::FromRecord(designs::DefaultComputed());
    const response::Conductor copper = *response::FindConductor("copper");
    const struct {
        double qu;
        double gain;  // of |S21|^2 at the centre, as a solver's error may add
        bool measurable;
    } cases[] = {{3000, 1, true}, {1e12, 1, false}, {std::numeric_limits<double>::infinity(), 1.0002, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qu);
        response::SParameterCurve curve = ClassicCurve(design, c.qu, 0);
        for (response::SParameterSample& sample : curve)
            sample.s21 *= std::sqrt(c.gain);
        const MetalLoss loss = LossOf(design, copper, curve, 434.95);
        EXPECT_EQ(loss.measurable, c.measurable) << loss.dissipated;
        EXPECT_EQ(loss.unloadedQ.has_value(), c.measurable);
        if (loss.unloadedQ) {
            EXPECT_TRUE(std::isfinite(*loss.unloadedQ));
        }
    }
}

// A recorded copper run of the default design: the metal takes power and the
// fitted ringing gives none back, so the sum stays below 1 at every
// frequency; and the box, with its end walls, joints and neighbouring rods,
// loses more than the idealised rod of the model.
TEST(MetalLoss, RecordedCopperRunStaysBelowOneAndLosesMoreThanTheIdealRod)
{
    const std::string folder = std::string(FARROWICK_FIELDSOLVER_DATA) + "/copper-draft/";
    auto port = [&](int n) {
        return PortSignals{ReadProbeFile(folder + VoltageProbeName(n)), ReadProbeFile(folder + CurrentProbeName(n))};
    };
    const response::SParameterCurve curve = ComputeSParameters(port(1), port(2), CurveFrequencies(435, 8));
    EXPECT_LT(WorstPowerSum(curve), 1);
    const std::optional<BandFigures> band = FindBand(curve);
    ASSERT_TRUE(band);
    EXPECT_NEAR(band->centreMHz, 435, 435 * 0.006);

    const poles::PoleDesign design = poles::FromRecord(designs::DefaultComputed());
    const MetalLoss loss = LossOf(design, *response::FindConductor("copper"), curve, band->centreMHz);
    ASSERT_TRUE(loss.unloadedQ);
    EXPECT_LT(*loss.unloadedQ, loss.modelUnloadedQ);
    EXPECT_GT(*loss.unloadedQ, loss.modelUnloadedQ / 2);
}

}  // namespace
}  // namespace farrowick::fieldsolver
