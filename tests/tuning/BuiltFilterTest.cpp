// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuning/BuiltFilter.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "asdrawn/TuningScrew.h"
#include "support/BuiltFilters.h"

namespace farrowick::tuning {
namespace {

// Checks the model of a filter as built against the model of the same filter as drawn. The
// capacitance test stands alone; the others wrap one shared drawn model in a BuiltFilter and hand
// it a Deviations value, from which come the layout, the network and the S-parameters at a
// frequency, with cable delay applied last by Measured. Network and Layout return optionals,
// dereferenced unchecked where the deviations are expected to be buildable.
TEST(EndCapacitanceFor, IsTheLoadedLinesInverse)
{
    for (const double c : {0.2e-12, 2e-12, 9e-12}) {
        const double f = asdrawn::LoadedLineResonanceMHz(150, 60, c);
        EXPECT_NEAR(EndCapacitanceFor(60, 150, f) / c, 1, 1e-9) << c;
    }
    // A quarter wave of 150 mm needs 0.6 m for the full wave, so 299.792458 / 0.6 is about 499.65
    // MHz. The expected capacitance is zero, so the tolerance is absolute, not a ratio as above.
    EXPECT_NEAR(EndCapacitanceFor(60, 150, 299.792458 / 0.6), 0, 1e-24);  // the bare quarter wave
}

// The corrected design and its model are made once for the suite and shared, so tests must not
// modify them; each test keeps its own Deviations.
class BuiltDefault : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        design_ = new poles::PoleDesign(builtfilters::Corrected(poles::DefaultInputs()));
        model_ = new asdrawn::AsDrawnModel(builtfilters::DrawnModel(*design_));
    }
    static void TearDownTestSuite()
    {
        delete model_;
        delete design_;
    }
    static poles::PoleDesign* design_;
    static asdrawn::AsDrawnModel* model_;
};
poles::PoleDesign* BuiltDefault::design_ = nullptr;
asdrawn::AsDrawnModel* BuiltDefault::model_ = nullptr;

TEST_F(BuiltDefault, WithoutDeviationsIsTheDrawing)
{
    const BuiltFilter built(*model_);
    const asdrawn::CoupledLineNetwork network = *built.Network(Deviations::None(built.Rods()));
    for (const double f : {420.0, 435.0, 447.0}) {
        // The magnitude of the complex difference catches phase errors as well as level errors.
        EXPECT_NEAR(static_cast<double>(std::abs(network.Evaluate(f).s11 - model_->Evaluate(f).s11)), 0, 1e-9);
        EXPECT_NEAR(static_cast<double>(std::abs(network.Evaluate(f).s21 - model_->Evaluate(f).s21)), 0, 1e-9);
    }
    // The corrected rods lie near F on their own; the external Q is the design's.
    for (std::size_t i = 0; i < built.Rods(); ++i)
        EXPECT_NEAR(built.DrawnResonanceMHz(i), 435, 435 * 0.05) << "rod " << i + 1;
    for (int port = 0; port < 2; ++port)
        EXPECT_NEAR(built.ExternalQ(Deviations::None(built.Rods()), port, 435) / static_cast<double>(design_->externalQ), 1,
                    0.05) << "port " << port + 1;
}

TEST_F(BuiltDefault, EachDeviationDoesWhatItSays)
{
    const BuiltFilter built(*model_);
    Deviations d = Deviations::None(built.Rods());
    d.resonatorMHz[0] = -3;
    d.tapMm = {1, 0};
    d.unloadedQScale = 0.5;
    // Unequal delays show which port's cable enters each S-parameter.
    d.portDelayNs = {1.5, 0.5};
    // The first rod alone 3 MHz down; a tap further from the ground couples
    // more (lower Qe); half the Qu; the cables only turn the phase.
    EXPECT_LT(built.ExternalQ(d, 0, 435), 0.95 * built.ExternalQ(Deviations::None(4), 0, 435));
    EXPECT_NEAR(built.UnloadedQ(d, 435) / built.UnloadedQ(Deviations::None(4), 435), 0.5, 1e-9);
    const double f = 440;
    const asdrawn::CoupledLineNetwork network = *built.Network(d);
    const response::SParameterSample bare = network.Evaluate(f);
    const response::SParameterSample seen = BuiltFilter::Measured(network, d, f);
    // MHz times 1e-3 is cycles per nanosecond, so this is radians per nanosecond. S11 crosses the
    // first cable twice (3 ns), S21 each cable once (1.5 + 0.5 = 2 ns).
    const double omegaNs = 2 * std::numbers::pi * f * 1e-3;
    EXPECT_NEAR(static_cast<double>(std::abs(seen.s11 - bare.s11 * std::polar(1.0L, -2.0L * omegaNs * 1.5))), 0, 1e-12);
    EXPECT_NEAR(static_cast<double>(std::abs(seen.s21 - bare.s21 * std::polar(1.0L, -omegaNs * 2.0L))), 0, 1e-12);
    // The rod's own resonance moved by the end capacitance added.
    const double c = built.ExtraEndCapacitance(0, -3);
    EXPECT_GT(c, 0);
    // With the resonance shift cleared, the tap is the only new reason for Network to come back
    // empty.
    d.resonatorMHz[0] = 0;
    d.tapMm[0] = 1e3;  // off the rod
    EXPECT_FALSE(built.Network(d).has_value());
}

TEST_F(BuiltDefault, MirroredIsTheFilterFromItsOtherPort)
{
    const BuiltFilter built(*model_);
    Deviations d = Deviations::None(built.Rods());
    d.resonatorMHz = {-2, 1, 0.5, 3};  // no longer symmetric
    d.tapMm = {0.5, -0.3};
    const asdrawn::LineNetworkLayout layout = *built.Layout(d);
    const asdrawn::CoupledLineNetwork forward(layout), backward(Mirrored(layout)), again(Mirrored(Mirrored(layout)));
    for (const double f : {425.0, 433.0, 441.0}) {
        // Reciprocal: the same S21 both ways; S22 differs from S11 here.
        EXPECT_NEAR(static_cast<double>(std::abs(forward.Evaluate(f).s21 - backward.Evaluate(f).s21)), 0, 1e-9);
        // This lower bound proves that mirroring swaps the ports; a Mirrored that returned its
        // input would pass the other two checks.
        EXPECT_GT(static_cast<double>(std::abs(forward.Evaluate(f).s11 - backward.Evaluate(f).s11)), 1e-3);
        EXPECT_NEAR(static_cast<double>(std::abs(forward.Evaluate(f).s11 - again.Evaluate(f).s11)), 0, 1e-12);
    }
}

}  // namespace
}  // namespace farrowick::tuning
