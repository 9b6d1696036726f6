// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuning/MeasurementFit.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "asdrawn/TuningScrew.h"
#include "correction/DimensionsFile.h"
#include "correction/Targets.h"
#include "support/BuiltFilters.h"
#include "tuning/Advice.h"

namespace farrowick::tuning {
namespace {

using builtfilters::kCopper;

constexpr double kNoise = 0.0031622776601683794;  // -50 dB

// A filter built from its design with screws at nominal depth, and what its
// builder did to it: each screw off by some turns, a tap moved, the metal's
// Qu and the cables.
struct Perturbation {
    const char* name;
    poles::PoleInputs inputs;
    std::vector<double> screwTurns;  // off the nominal depth, + in
    double tapMm = 0;                // the input tap towards the open end
    double unloadedQ = 800;
    double cableNs = 1.5;
    // Where the screws should stand, the design corrected with them there:
    // part way in, or flush.
    long double nominalMm = 1.75L;  // M6: 1.5 turns either way stay in range
    // One neighbouring pair's centres this much further apart than drawn
    // (the rods on either side moved by half of it), or none.
    int widerGap = -1;  // 0: between rods 1 and 2
    long double widerMm = 0;
};

// Every screw up to 1.5 turns off, from a fixed draw.
std::vector<double> Scattered(int rods, unsigned seed)
{
    std::vector<double> turns;
    for (int i = 0; i < rods; ++i) {
        seed = seed * 1103515245u + 12345u;
        turns.push_back(1.5 * (static_cast<double>((seed >> 8) % 20001) / 10000 - 1));
    }
    return turns;
}

poles::PoleInputs Chebyshev1296() { return {1296, 20, 19.05L, 9.52L, 5, poles::Response::Chebyshev, 0.1L}; }

// The drawing, the truth and its measurement for one perturbation.
struct Case {
    poles::PoleDesign design;
    geometry::ScrewSetting nominal;
    geometry::FilterGeometry drawnGeometry;
    asdrawn::AsDrawnModel drawn;
    std::vector<long double> trueDepths;
    Deviations trueRest;  // the tap, the metal, the cables of the truth

    explicit Case(const Perturbation& p)
        : design(DrawingFor(p)),
          nominal{"M6", {p.nominalMm}, 0.5L},
          drawnGeometry(builtfilters::WithScrews(design, nominal)),
          drawn(drawnGeometry, kCopper),
          trueRest(Deviations::None(p.screwTurns.size())),
          widerGap(p.widerGap),
          widerMm(p.widerMm)
    {
        for (const double t : p.screwTurns)
            trueDepths.push_back(p.nominalMm + static_cast<long double>(t));  // M6: 1 mm a turn
        const BuiltFilter reference(drawn);
        trueRest.tapMm = {p.tapMm, 0};
        trueRest.unloadedQScale = builtfilters::QuScaleFor(reference, p.unloadedQ, Centre());
        trueRest.portDelayNs = {p.cableNs, p.cableNs};
    }

    static poles::PoleDesign DrawingFor(const Perturbation& p)
    {
        return builtfilters::CorrectedWithScrews(p.inputs, p.nominalMm);
    }

    double Centre() const { return static_cast<double>(design.inputs.centreFrequency); }
    double HalfWidth() const { return static_cast<double>(design.inputs.bandwidth); }

    int widerGap = -1;
    long double widerMm = 0;

    asdrawn::AsDrawnModel TruthWith(const std::vector<long double>& depths) const
    {
        geometry::FilterGeometry g = builtfilters::WithScrews(design, {"M6", depths, 0.5L});
        for (std::size_t i = 0; widerGap >= 0 && i < g.rods.size(); ++i)
            g.rods[i].x += (static_cast<int>(i) <= widerGap ? -widerMm : widerMm) / 2;
        for (geometry::Tap& tap : g.taps)
            tap.toX += widerGap < 0 ? 0 : (tap.rod - 1 <= widerGap ? -widerMm : widerMm) / 2;
        return asdrawn::AsDrawnModel(g, kCopper);
    }

    response::TouchstoneData Measurement(int ports) const
    {
        const asdrawn::AsDrawnModel truth = TruthWith(trueDepths);
        return builtfilters::Measure(BuiltFilter(truth), trueRest, Centre() - 6 * HalfWidth(), Centre() + 6 * HalfWidth(),
                                     801, kNoise, ports);
    }

    FitOptions Options() const { return {Centre(), HalfWidth(), std::nullopt, 3, 0}; }

    // The truth with screw turns (mm) and tap moves carried out, against the
    // prototype over F +- 0.8 B: the worst return loss of each, and the
    // largest difference between the two curves, each floored at 30 dB.
    struct After {
        double worstDb = 0, referenceWorstDb = 0, pointwiseDb = 0;
    };

    After ReturnLossAfter(const std::vector<double>& turnsMm, const std::array<double, 2>& tapMoves) const
    {
        std::vector<long double> depths = trueDepths;
        for (std::size_t i = 0; i < depths.size(); ++i)
            depths[i] += static_cast<long double>(turnsMm[i]);
        const asdrawn::AsDrawnModel turned = TruthWith(depths);
        Deviations rest = trueRest;
        rest.tapMm[0] += tapMoves[0];
        rest.tapMm[1] += tapMoves[1];
        const asdrawn::CoupledLineNetwork network = *BuiltFilter(turned).Network(rest);
        After a{INFINITY, INFINITY, 0};
        for (int k = 0; k <= 80; ++k) {
            const long double f = correction::FrequencyAt(design, correction::kCentralBand * (k / 40.0L - 1));
            const double model = -static_cast<double>(response::MagnitudeDb(network.Evaluate(f).s11));
            const double wanted = -10 * std::log10(static_cast<double>(correction::PrototypeReflection(design, f)));
            a.worstDb = std::min(a.worstDb, model);
            a.referenceWorstDb = std::min(a.referenceWorstDb, wanted);
            a.pointwiseDb = std::max(a.pointwiseDb, std::abs(std::min(model, 30.0) - std::min(wanted, 30.0)));
        }
        return a;
    }

    After ReturnLossAfter(const Advice& advice) const
    {
        std::vector<double> mm;
        for (const ScrewAdvice& s : advice.screws) mm.push_back(s.mm);
        return ReturnLossAfter(mm, {advice.taps[0].moveMm, advice.taps[1].moveMm});
    }
};

class FitRecovers : public testing::TestWithParam<Perturbation> {};

TEST_P(FitRecovers, EveryScrewToAnEighthAndTheResponseAfterOneRound)
{
    const Perturbation& p = GetParam();
    const Case c(p);
    const BuiltFilter built(c.drawn);
    const MeasurementFit fit = FitMeasurement(built, c.Measurement(2), c.Options());
    EXPECT_LT(fit.fitRmsDb, 0.5);
    EXPECT_NEAR(fit.deviations.portDelayNs[0], p.cableNs, 0.02);
    EXPECT_NEAR(fit.deviations.portDelayNs[1], p.cableNs, 0.02);
    EXPECT_NEAR(fit.unloadedQ / p.unloadedQ, 1, 0.05);
    const Advice advice = AdviseFrom(built, c.drawn, c.drawnGeometry, fit);
    for (std::size_t i = 0; i < advice.screws.size(); ++i) {
        EXPECT_NEAR(advice.screws[i].turns, -p.screwTurns[i], 0.125 + 1e-9) << "screw " << i + 1;
        EXPECT_FALSE(advice.screws[i].beyond.has_value()) << *advice.screws[i].beyond;
    }
    EXPECT_EQ(advice.taps[0].advised, p.tapMm != 0);
    EXPECT_NEAR(advice.taps[0].moveMm, -p.tapMm, 0.15);
    EXPECT_FALSE(advice.taps[1].advised);
    // One round: the worst return loss in the central band within 2 dB of
    // the prototype's, and the curve as near it as the truth itself turned
    // back to the nearest eighths would be (0.25 dB of noise allowed).
    const Case::After after = c.ReturnLossAfter(advice);
    EXPECT_NEAR(after.worstDb, after.referenceWorstDb, 2);
    std::vector<double> truth;
    for (const double t : p.screwTurns) truth.push_back(std::round(-t * 8) / 8);
    const Case::After best = c.ReturnLossAfter(truth, {std::round(-p.tapMm * 10) / 10, 0});
    EXPECT_LT(after.pointwiseDb, best.pointwiseDb + 0.25);
    RecordProperty("worst_rl_after_db", std::to_string(after.worstDb));
    RecordProperty("prototype_worst_rl_db", std::to_string(after.referenceWorstDb));
    RecordProperty("pointwise_after_db", std::to_string(after.pointwiseDb));
    RecordProperty("pointwise_truth_rounded_db", std::to_string(best.pointwiseDb));
    // The largest turn first.
    for (std::size_t k = 1; k < advice.order.size(); ++k)
        EXPECT_GE(std::abs(advice.screws[advice.order[k - 1]].turns), std::abs(advice.screws[advice.order[k]].turns));
}

INSTANTIATE_TEST_SUITE_P(
    Perturbations, FitRecovers,
    testing::Values(
        Perturbation{"default_scattered", poles::DefaultInputs(), Scattered(4, 7), 1},
        Perturbation{"default_zeros_merged", poles::DefaultInputs(), {1.5, -1.5, 1.5, -1.5}, 0},
        Perturbation{"default_all_in_from_flush", poles::DefaultInputs(), {1.25, 1.5, 1, 1.375}, 1, 500, 3, 0},
        Perturbation{"chebyshev_1296_scattered", Chebyshev1296(), Scattered(5, 11), 1}),
    [](const testing::TestParamInfo<Perturbation>& info) { return std::string(info.param.name); });

TEST(FitRefuses, AnotherFiltersMeasurementAndOneShortOfTheBand)
{
    const Case c(Perturbation{"", poles::DefaultInputs(), {0, 0, 0, 0}});
    const BuiltFilter built(c.drawn);
    // Five Chebyshev poles in the same band.
    const poles::PoleDesign other = builtfilters::Corrected({435, 8, 19.05L, 9.52L, 5, poles::Response::Chebyshev, 0.5L});
    const asdrawn::AsDrawnModel otherModel = builtfilters::DrawnModel(other);
    const response::TouchstoneData measured =
        builtfilters::Measure(BuiltFilter(otherModel), Deviations::None(5), 387, 483, 801, kNoise);
    const struct {
        response::TouchstoneData data;
        const char* complaint;
    } cases[] = {
        {measured, "does not look like this design"},
        {builtfilters::Measure(BuiltFilter(otherModel), Deviations::None(5), 430, 500, 201, kNoise),
         "covers 430.00 to 500.00 MHz, not the pass band 427.00 to 443.00 MHz"},
    };
    for (const auto& k : cases) {
        try {
            FitMeasurement(built, k.data, c.Options());
            ADD_FAILURE() << "fitted: " << k.complaint;
        } catch (const FitRefused& e) {
            EXPECT_NE(std::string(e.what()).find(k.complaint), std::string::npos) << e.what();
        }
    }
}

TEST(FitOnePort, FindsTheScrewsFromS11AndSaysWhatItCannotSee)
{
    const Perturbation p{"", poles::DefaultInputs(), Scattered(4, 7), 0};
    const Case c(p);
    const BuiltFilter built(c.drawn);
    const MeasurementFit fit = FitMeasurement(built, c.Measurement(1), c.Options());
    EXPECT_TRUE(fit.onePort);
    EXPECT_FALSE(fit.noiseFloorDb.has_value());
    EXPECT_FALSE(fit.uncertain.empty());
    EXPECT_NEAR(fit.deviations.portDelayNs[0], p.cableNs, 0.05);
    const Advice advice = AdviseFrom(built, c.drawn, c.drawnGeometry, fit);
    for (std::size_t i = 0; i < advice.screws.size(); ++i)
        EXPECT_NEAR(advice.screws[i].turns, -p.screwTurns[i], 0.25 + 1e-9) << "screw " << i + 1;
    EXPECT_FALSE(advice.taps[1].advised);  // the output's tap is not advised from S11
}

// A box drilled with one spacing off: the screws alone cannot fit it, the
// couplings' fit names that spacing and its amount and leaves the others,
// and the screws come out as well as without it. A box as drawn gets no
// spacing advice, its couplings fitted or not.
struct CouplingCase {
    Perturbation p;
    double stageRmsDb;  // the couplings fitted above this misfit of the screws alone
    int ports = 2;
};

class FitCouplings : public testing::TestWithParam<CouplingCase> {};

TEST_P(FitCouplings, NamesTheSpacingThatIsOffAndNoOtherAndNoneInABoxAsDrawn)
{
    const CouplingCase& k = GetParam();
    const Case c(k.p);
    const BuiltFilter built(c.drawn);
    FitOptions options = c.Options();
    options.couplingStageRmsDb = k.stageRmsDb;
    const MeasurementFit fit = FitMeasurement(built, c.Measurement(k.ports), options);
    EXPECT_LT(fit.fitRmsDb, 0.15);
    const Advice advice = AdviseFrom(built, c.drawn, c.drawnGeometry, fit);
    if (k.p.widerGap >= 0) {
        EXPECT_GT(fit.screwsAloneRmsDb, 0.5);
        ASSERT_EQ(advice.spacings.size(), built.Rods() - 1);
    }
    for (std::size_t gap = 0; gap < advice.spacings.size(); ++gap) {
        const SpacingAdvice& s = advice.spacings[gap];
        const bool off = static_cast<int>(gap) == k.p.widerGap;
        EXPECT_EQ(s.advised, off) << "rods " << s.rods[0] << " and " << s.rods[1] << ": " << SpacingText(s);
        EXPECT_NEAR(fit.spacings[gap].offsetMm, off ? static_cast<double>(k.p.widerMm) : 0, 0.02) << "gap " << gap;
        if (off) {
            EXPECT_TRUE(s.told);
            EXPECT_LT(s.couplingChange * s.offsetMm, 0) << "wider couples less";
        }
    }
    for (std::size_t i = 0; i < advice.screws.size(); ++i)
        EXPECT_NEAR(advice.screws[i].turns, -k.p.screwTurns[i], 0.125 + 1e-9) << "screw " << i + 1;
    EXPECT_NEAR(advice.taps[0].moveMm, -k.p.tapMm, 0.15);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, FitCouplings,
    testing::Values(CouplingCase{{"wider_1296", Chebyshev1296(), Scattered(5, 11), 1, 800, 1.5, 1.75L, 1, 0.5L}, 0.3},
                    CouplingCase{{"closer_1296", Chebyshev1296(), Scattered(5, 11), 1, 800, 1.5, 1.75L, 1, -0.5L}, 0.3},
                    CouplingCase{{"wider_first_1296", Chebyshev1296(), Scattered(5, 11), 0, 800, 1.5, 1.75L, 0, 0.5L}, 0.3},
                    CouplingCase{{"wider_default", poles::DefaultInputs(), Scattered(4, 7), 1, 800, 1.5, 1.75L, 0, 0.5L}, 0.3},
                    // S11 alone: the output's tap held, the input's spacing still found.
                    CouplingCase{{"wider_default_one_port", poles::DefaultInputs(), Scattered(4, 7), 0, 800, 1.5, 1.75L, 0, 0.5L}, 0.3, 1},
                    CouplingCase{{"as_drawn_1296", Chebyshev1296(), Scattered(5, 11), 1}, 0.3},
                    CouplingCase{{"as_drawn_1296_fitted", Chebyshev1296(), Scattered(5, 11), 1}, 0},
                    CouplingCase{{"as_drawn_default_fitted", poles::DefaultInputs(), Scattered(4, 7), 1}, 0}),
    [](const testing::TestParamInfo<CouplingCase>& info) { return std::string(info.param.p.name); });

TEST(AdviceTexts, InEighthsOfATurn)
{
    EXPECT_EQ(TurnsText(1.25, 1), "in 1 1/4 turns (1.25 mm)");
    EXPECT_EQ(TurnsText(-0.5, 0.7), "out 1/2 turn (0.35 mm)");
    EXPECT_EQ(TurnsText(1, 0.8), "in 1 turn (0.80 mm)");
    EXPECT_EQ(TurnsText(-2.875, 1), "out 2 7/8 turns (2.88 mm)");
    EXPECT_EQ(TurnsText(0.04, 1), "leave it");
    EXPECT_EQ(TapText({true, -0.6, 18, 21}), "move the tap 0.6 mm towards the grounded wall");
    EXPECT_EQ(TapText({true, 0.3, 23, 21}), "move the tap 0.3 mm towards the open end");
    EXPECT_EQ(TapText({false, 0, 21, 21}), "leave it");
    EXPECT_EQ(SpacingText({{2, 3}, true, true, 0.5, 0.01, -0.078}),
              "0.50 mm too far apart (coupling 8 % weak): no screw here changes it; the box would need a coupling screw "
              "between rods 2 and 3");
    EXPECT_EQ(SpacingText({{1, 2}, true, true, -0.25, 0.01, 0.04}).substr(0, 35), "0.25 mm too close (coupling 4 % str");
    EXPECT_EQ(SpacingText({{1, 2}, false, true, 0.05, 0.01, 0.004}), "as drawn");
    EXPECT_EQ(SpacingText({{1, 2}, false, false, 0.3, 0.2, -0.05}), "the measurement cannot tell (0.30 \u00b1 0.20 mm)");
}

}  // namespace
}  // namespace farrowick::tuning


namespace farrowick::tuning {
namespace {

std::string ReadData(const std::string& name)
{
    std::ifstream file(std::string(FARROWICK_TUNING_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A field-solver run of the default design corrected with its screws at the
// correction's nominal depths, built with them at other depths; made once,
// the solver not run here:
//   farrowick-calc simulate --corrected --screws 3.67,3.63,4.63,2.16 --mesh draft -o solver-detuned-default.s2p
// and the same filter solved again with that advice carried out:
//   farrowick-calc simulate --corrected --screws 3.045,4.13,4.255,2.785 --mesh draft -o solver-round1-default.s2p
// The dimensions the solver was given (the correction of the time, written by
// "farrowick-calc correct --dimensions") and the model's calibration then are
// stored beside the runs: a later correction or calibration moves the filter a
// hundredth, not what was solved.
// The as-drawn model is not the solver (uncalibrated, 0.1 to 0.5 % apart in
// centre and width), so the advice is read for its direction and size, and
// the next round's is small.
TEST(FitSolverRun, PointsEveryScrewTheRightWayAndTheNextRoundIsSmall)
{
    const poles::PoleDesign design = poles::Design(poles::DefaultInputs());
    const std::optional<correction::HandedDimensions> solved = correction::ParseDimensionsFile(ReadData("solver-default-dimensions.txt"));
    ASSERT_TRUE(solved.has_value());
    ASSERT_TRUE(solved->dimensions.screws.has_value());
    const geometry::FilterGeometry drawing = correction::GeometryOf(design, solved->dimensions);
    const asdrawn::AsDrawnModel model(drawing, kCopper, solved->calibration);
    const BuiltFilter built(model);
    const response::TouchstoneData measured = response::ReadTouchstone(ReadData("solver-detuned-default.s2p"), 2);
    const MeasurementFit fit = FitMeasurement(built, measured, {435, 8, std::nullopt, 3, 0});
    EXPECT_LT(fit.fitRmsDb, 1);
    const Advice advice = AdviseFrom(built, model, drawing, fit);
    const double asBuilt[] = {3.67, 3.63, 4.63, 2.16};
    for (std::size_t i = 0; i < 4; ++i) {
        const double error = asBuilt[i] - static_cast<double>(drawing.screws[i].depth);  // M6: mm are turns
        EXPECT_LT(advice.screws[i].turns * error, 0) << "screw " << i + 1 << " error " << error;
        EXPECT_NEAR(-advice.screws[i].turns / error, 1, 0.6) << "screw " << i + 1 << " error " << error;
        RecordProperty("screw" + std::to_string(i + 1) + "_advice_over_error", std::to_string(-advice.screws[i].turns / error));
    }
    const response::TouchstoneData again = response::ReadTouchstone(ReadData("solver-round1-default.s2p"), 2);
    const Advice next = AdviseFrom(built, model, drawing, FitMeasurement(built, again, {435, 8, std::nullopt, 3, 0}));
    for (const ScrewAdvice& screw : next.screws)
        EXPECT_LE(std::abs(screw.turns), 0.25) << "screw " << screw.rod;
}

}  // namespace
}  // namespace farrowick::tuning
