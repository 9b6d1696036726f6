// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Correction.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "correction/Extraction.h"
#include "response/DesignResponse.h"
#include "response/SParameterCurve.h"

namespace farrowick::correction {
namespace {

poles::PoleInputs Inputs(long double f, long double b, long double h, long double d, int poles, poles::Response response,
                         long double ripple)
{
    return {f, b, h, d, poles, response, ripple};
}

bool OnHundredths(long double mm) { return std::abs(mm * 100 - std::round(mm * 100)) < 1e-6L; }

std::string Describe(const Assessment& a)
{
    std::string text;
    for (const Figure& f : a.figures)
        text += f.name + " " + std::to_string(static_cast<double>(f.error)) + " " + f.unit + " (limit " +
                std::to_string(static_cast<double>(f.limit)) + ")\n";
    return text;
}

// The layout a builder can make: a 0.01 mm grid, rods at least 1 mm apart,
// spacings symmetric but for a hundredth (two where the grid was searched),
// the box following them.
void ExpectBuildable(const poles::PoleDesign& design, const Dimensions& d, double pairApart = 0.01)
{
    for (const NamedDimension& named : Named(d))
        EXPECT_TRUE(OnHundredths(named.value)) << named.name << " " << static_cast<double>(named.value);
    for (std::size_t i = 0; i < d.spacings.size(); ++i) {
        EXPECT_GE(d.spacings[i] - design.rodDiameter, kMinRodGapMm - 1e-9L) << "spacing " << i + 1;
        EXPECT_NEAR(static_cast<double>(d.spacings[i]), static_cast<double>(d.spacings[d.spacings.size() - 1 - i]),
                    pairApart + 1e-9);
    }
    const geometry::FilterGeometry g = GeometryOf(design, d);
    EXPECT_NEAR(static_cast<double>(g.insideLength), static_cast<double>(d.BoxWidth()), 1e-9);
    EXPECT_NEAR(static_cast<double>(g.insideLength - g.rods.back().x), static_cast<double>(d.endClearance), 1e-9);
}

CorrectionOptions ScrewsOut()
{
    CorrectionOptions options;
    options.screws.mode = ScrewMode::Out;
    return options;
}

CorrectionOptions ScrewsNominal()
{
    CorrectionOptions options;
    options.screws = kBuildersScrews;
    return options;
}

struct TargetCase {
    const char* name;
    poles::PoleInputs inputs;
};

class CorrectionMeetsTargets : public testing::TestWithParam<TargetCase> {};

// The correction's own reach, the screws out (ScrewsAtNominalDepth has them in).
TEST_P(CorrectionMeetsTargets, InTheAsDrawnModelWhereTheDesignDoesNot)
{
    const poles::PoleDesign design = poles::Design(GetParam().inputs);
    ASSERT_TRUE(design.validity.HasDimensions());
    const Correction c = Correct(design, ScrewsOut());
    EXPECT_FALSE(c.before.Met()) << Describe(c.before);
    EXPECT_TRUE(c.Met()) << Describe(c.after);
    if (design.inputs.response == poles::Response::Chebyshev) {
        EXPECT_EQ(c.after.reflectionZerosMHz.size(), static_cast<std::size_t>(design.Poles()));
    }
    ExpectBuildable(design, c.corrected);
    // What the model measured of the design: the input rod several per cent
    // off, and the tap loading it more lightly than meant, up to 2.6 times
    // (thin rods at 2.4 GHz); a resonance of the rods beyond it, crossing
    // the input's, once read as a Qe of -357785.
    EXPECT_NEAR(c.measured.inputResonatorMHz / design.inputs.centreFrequency, 1, 0.08);
    EXPECT_GT(c.measured.externalQ, c.measured.targetExternalQ);
    EXPECT_LT(c.measured.externalQ, 4 * c.measured.targetExternalQ);
    // The taps and the end rods move.
    EXPECT_NE(c.corrected.tapHeight, Rounded(c.design).tapHeight);
    EXPECT_NE(c.corrected.rodLengths.front(), Rounded(c.design).rodLengths.front());
}

INSTANTIATE_TEST_SUITE_P(
    Designs, CorrectionMeetsTargets,
    testing::Values(TargetCase{"DefaultButterworth", poles::DefaultInputs()},
                    TargetCase{"Chebyshev4Poles0p04dB435MHz",
                               Inputs(435, 8, 19.05L, 9.52L, 4, poles::Response::Chebyshev, 0.04L)},
                    TargetCase{"Chebyshev5Poles0p1dB1296MHz",
                               Inputs(1296, 20, 12.7L, 6.35L, 5, poles::Response::Chebyshev, 0.1L)},
                    // Narrow ripples: 26 dB of return loss to hold within 2 dB.
                    TargetCase{"Chebyshev5Poles0p01dB435MHz",
                               Inputs(435, 8, 19.05L, 9.52L, 5, poles::Response::Chebyshev, 0.01L)},
                    TargetCase{"Chebyshev7Poles0p01dB435MHz",
                               Inputs(435, 8, 19.05L, 9.52L, 7, poles::Response::Chebyshev, 0.01L)},
                    TargetCase{"Chebyshev5Poles0p04dB144MHz",
                               Inputs(144, 4, 38.1L, 12.7L, 5, poles::Response::Chebyshev, 0.04L)},
                    TargetCase{"Chebyshev9Poles0p04dB1296MHz",
                               Inputs(1296, 40, 12.7L, 6.35L, 9, poles::Response::Chebyshev, 0.04L)},
                    // A pair: the input rod measured with the other detuned.
                    TargetCase{"Butterworth2Poles435MHz", Inputs(435, 8, 19.05L, 9.52L, 2, poles::Response::Butterworth, 0)},
                    // 6 % wide: the first fit of the matrix needs each rod's
                    // neighbours out of the way when the input is measured.
                    TargetCase{"Butterworth6Poles1296MHz40",
                               Inputs(1296, 40, 12.7L, 6.35L, 6, poles::Response::Butterworth, 0)},
                    // Long rods in a shallow box: lengthening every rod by
                    // 1 / f alone ran them into the lid, and so did a step
                    // of a twentieth of a wavelength where the rods as
                    // designed stand within 26 mm of it.
                    TargetCase{"Butterworth4Poles144MHzWideRods",
                               Inputs(144, 6, 50.8L, 25.4L, 4, poles::Response::Butterworth, 0)},
                    TargetCase{"Butterworth4Poles144MHzNearTheLid",
                               Inputs(144, 4, 38.1L, 12.7L, 4, poles::Response::Butterworth, 0)},
                    // Crossings that move with the spacings: a target held
                    // at the first ones is missed by decibels.
                    TargetCase{"Chebyshev8Poles0p04dB435MHz",
                               Inputs(435, 8, 19.05L, 9.52L, 8, poles::Response::Chebyshev, 0.04L)},
                    // A hundredth on a 29 mm rod is a sixtieth of the band:
                    // only roundings that cancel hold |S11| on the grid.
                    TargetCase{"Chebyshev4Poles0p1dB2400MHz",
                               Inputs(2400, 50, 12.7L, 4.23L, 4, poles::Response::Chebyshev, 0.1L)}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

// At 1296 MHz and +-10 MHz a hundredth of a millimetre on a rod moves its
// resonance by a twentieth of the bandwidth: on the builder's grid the
// centre, edges and zeros hold, and each figure is far better than the
// design's.
TEST(Correction, NarrowFilterAt1296MHzOnTheGrid)
{
    const poles::PoleDesign design = poles::Design(Inputs(1296, 10, 20, 8, 5, poles::Response::Chebyshev, 0.1L));
    const Correction c = Correct(design);
    for (std::size_t i = 0; i < c.after.figures.size(); ++i) {
        const Figure& after = c.after.figures[i];
        EXPECT_LT(after.error, c.before.figures[i].error) << after.name;
        if (after.name != "|S11| against the prototype" && after.name != "equiripple return loss") {
            EXPECT_TRUE(after.Met()) << Describe(c.after);
        }
    }
}

// The 7-pole Chebyshev at 1296 MHz in a 12.7 mm box, screws out: every
// rounding of its unrounded layout misses the |S11| limit (the best by
// 4 %), the grid around it has layouts that meet every target, and the one
// dimension whose step decides it is named, set back by that step alone
// missing again.
TEST(Correction, GridSearchedWherePlainRoundingMisses)
{
    const poles::PoleDesign design = poles::Design(Inputs(1296, 20, 12.7L, 6.35L, 7, poles::Response::Chebyshev, 0.1L));
    CorrectionOptions options = ScrewsOut();
    options.calibration = asdrawn::kStaticModel;  // the grid's fall, not the model's terms
    const Correction c = Correct(design, options);
    EXPECT_TRUE(c.Met()) << Describe(c.after);
    ExpectBuildable(design, c.corrected, 0.02);
    ASSERT_TRUE(c.gridSearch.searched);
    ASSERT_TRUE(c.gridSearch.decider.has_value());
    const GridSearch::Decider& decider = *c.gridSearch.decider;
    EXPECT_GT(decider.missedScore, 1);
    EXPECT_NEAR(static_cast<double>(std::abs(decider.metMm - decider.missedMm)), 0.01, 0.0105);
    bool named = false;
    for (const NamedDimension& d : Named(c.corrected)) {
        if (d.name == decider.dimension) {
            named = true;
            EXPECT_NEAR(static_cast<double>(d.value), static_cast<double>(decider.metMm), 1e-9);
        }
    }
    EXPECT_TRUE(named) << decider.dimension;

    // A design that rounds well is not searched.
    EXPECT_FALSE(Correct(poles::Design(poles::DefaultInputs()), ScrewsOut()).gridSearch.searched);
}

// On a CNC grid of 0.005 mm the 5-pole 1296 MHz design in a 25 mm box,
// which no layout on the 0.01 mm grid brings within the |S11| limit, meets
// every target, each dimension on the finer grid.
TEST(Correction, FinerGridMeetsWhatTheHundredthCannot)
{
    const poles::PoleDesign design = poles::Design(Inputs(1296, 20, 25, 8, 5, poles::Response::Chebyshev, 0.1L));
    CorrectionOptions hundredth = ScrewsOut();
    hundredth.calibration = asdrawn::kStaticModel;
    EXPECT_FALSE(Correct(design, hundredth).Met());
    CorrectionOptions cnc = hundredth;
    cnc.grid = *GridOf(0.005L);
    const Correction c = Correct(design, cnc);
    EXPECT_TRUE(c.Met()) << Describe(c.after);
    EXPECT_EQ(c.grid, cnc.grid);
    for (const NamedDimension& d : Named(c.corrected))
        EXPECT_NEAR(static_cast<double>(d.value * 200 - std::round(d.value * 200)), 0, 1e-6) << d.name;
}

TEST(Correction, SaysWhichFigureFallsShortWhenTheRodsCannotRealiseTheBand)
{
    poles::PoleInputs inputs = poles::DefaultInputs();
    inputs.bandwidth = 80;  // 37 % wide: the couplings outrun any spacing
    const poles::PoleDesign design = poles::Design(inputs);
    ASSERT_TRUE(design.validity.HasDimensions());
    const Correction c = Correct(design);
    EXPECT_FALSE(c.Met());
    const std::vector<Figure> shortfalls = c.after.Shortfalls();
    ASSERT_FALSE(shortfalls.empty());
    for (const Figure& f : shortfalls)
        EXPECT_GT(f.error, f.limit) << f.name;
    ExpectBuildable(design, c.corrected);
}

TEST(Correction, NeverEndsFurtherOffThanTheDesign)
{
    for (const poles::PoleInputs& inputs : {Inputs(50, 10, 19.05L, 9.52L, 4, poles::Response::Butterworth, 0),
                                            Inputs(435, 80, 19.05L, 9.52L, 4, poles::Response::Butterworth, 0)}) {
        const poles::PoleDesign design = poles::Design(inputs);
        const Correction c = Correct(design, ScrewsOut());
        const Assessment own = Assess(ModelOf(design, Rounded(c.design)), design);
        EXPECT_LE(c.after.Worst(), own.Worst()) << static_cast<double>(inputs.bandwidth);
        ExpectBuildable(design, c.corrected);
    }
}

// The coupled lines with the design's couplings and Qe, which the
// correction gives them, are the coupling-matrix model of the design: over
// F +- 3 B the two curves agree to a twentieth of a dB in the pass band, to
// within 1 dB down to -40 dB on the skirts (where the lines' dispersion
// and the array's crossings part them) and to 2.5 dB in |S11| above
// -30 dB. As designed, with the couplings of the rules of thumb, the same
// network is decibels off in the pass band.
TEST(Correction, CorrectedCouplingsGiveTheCouplingMatrixResponse)
{
    struct Gap {
        double passBand = 0;  // |S21| over F +- B, dB
        double skirts = 0;    // |S21| over F +- 3 B where the matrix is above -40 dB
        double match = 0;     // |S11| where either is above -30 dB
    };
    const auto gap = [](const asdrawn::AsDrawnModel& lines, const poles::PoleDesign& design) {
        const response::Conductor pec = *response::FindConductor("pec");
        const long double f = design.inputs.centreFrequency, b = design.inputs.bandwidth;
        const response::FrequencyRange span{f - 3 * b, f + 3 * b, 601};
        const response::SParameterCurve drawn = asdrawn::SampleCurve(lines, span);
        const response::SParameterCurve matrix = response::SampleCurve(response::ModelOf(design, pec), span);
        const auto db = [](response::Complex s) { return static_cast<double>(response::MagnitudeDb(s)); };
        Gap g;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const double s21 = std::abs(db(drawn[i].s21) - db(matrix[i].s21));
            if (std::abs(drawn[i].frequencyMHz - f) <= b)
                g.passBand = std::max(g.passBand, s21);
            if (db(matrix[i].s21) > -40)
                g.skirts = std::max(g.skirts, s21);
            const double a = std::max(db(drawn[i].s11), -30.0), m = std::max(db(matrix[i].s11), -30.0);
            g.match = std::max(g.match, std::abs(a - m));
        }
        return g;
    };
    for (const poles::PoleInputs& inputs : {poles::DefaultInputs(),
                                            Inputs(435, 8, 19.05L, 9.52L, 5, poles::Response::Chebyshev, 0.04L),
                                            Inputs(2400, 50, 12.7L, 4.23L, 4, poles::Response::Chebyshev, 0.1L)}) {
        const poles::PoleDesign design = poles::Design(inputs);
        const Correction c = Correct(design, ScrewsOut());
        const Gap corrected = gap(ModelOf(design, c.corrected), design);
        const std::string name = std::to_string(static_cast<int>(inputs.centreFrequency)) + " MHz, " +
                                 std::to_string(inputs.poles) + " poles";
        EXPECT_LT(corrected.passBand, 0.05) << name;
        EXPECT_LT(corrected.skirts, 1.0) << name;
        EXPECT_LT(corrected.match, 2.5) << name;
        EXPECT_GT(gap(ModelOf(design, c.design), design).passBand, 3.0) << name;
    }
}

TEST(Correction, RefusesADesignWithoutDimensions)
{
    poles::PoleInputs inputs = poles::DefaultInputs();
    inputs.centreFrequency = -1;
    EXPECT_THROW(Correct(poles::Design(inputs)), std::invalid_argument);
}

// The screws held at a nominal depth leave each rod its range both ways,
// and the rest lands on the targets around them; the design's own
// dimensions with the screws out miss them.
TEST(Correction, ScrewsAtNominalDepthLeaveARangeBothWays)
{
    for (const poles::PoleInputs& inputs : {poles::DefaultInputs(),
                                            Inputs(435, 8, 19.05L, 9.52L, 5, poles::Response::Chebyshev, 0.1L)}) {
        const poles::PoleDesign design = poles::Design(inputs);
        const Correction c = Correct(design, ScrewsNominal());
        const std::string name = std::to_string(inputs.poles) + " poles";
        EXPECT_FALSE(c.before.Met()) << name;
        EXPECT_TRUE(c.Met()) << name << ": " << Describe(c.after);
        ASSERT_TRUE(c.screws && c.corrected.screws) << name;
        EXPECT_TRUE(c.TuningMet()) << name;
        ASSERT_EQ(c.screws->rods.size(), design.rods.size());
        const geometry::FilterGeometry layout = GeometryOf(design, c.corrected);
        ASSERT_EQ(layout.screws.size(), design.rods.size());
        for (std::size_t i = 0; i < c.screws->rods.size(); ++i) {
            EXPECT_GE(c.screws->UpMHz(i), 0.01 * 435) << name << " rod " << i + 1;
            // The shallowest depth that gives it on the rods as corrected (1.02 %
            // asked, the depth's hundredth about 0.005 %), not on earlier rods.
            EXPECT_LE(c.screws->UpMHz(i), 0.0103 * 435) << name << " rod " << i + 1;
            EXPECT_GE(c.screws->DownMHz(i), 0.01 * 435) << name << " rod " << i + 1;
            EXPECT_GT(c.screws->rods[i].depthMm, 0) << name;
            EXPECT_GE(layout.screws[i].gap, geometry::kDefaultMinimumScrewGapMm) << name;
        }
        // The rods are lengthened less than with the screws out, whose
        // filter could then only be tuned lower.
        const Correction out = Correct(design, ScrewsOut());
        EXPECT_FALSE(out.screws);
        EXPECT_LT(c.corrected.rodLengths[1], out.corrected.rodLengths[1] - 0.5L) << name;
    }
}

TEST(Correction, ScrewsAtAGivenDepthOrARangeTooWideForThem)
{
    const poles::PoleDesign design = poles::Design(poles::DefaultInputs());
    CorrectionOptions fixed;
    fixed.screws.mode = ScrewMode::Fixed;
    fixed.screws.depths = {2};
    const Correction c = Correct(design, fixed);
    EXPECT_TRUE(c.Met()) << Describe(c.after);
    ASSERT_TRUE(c.corrected.screws);
    EXPECT_EQ(c.corrected.screws->depths, std::vector<long double>{2});
    EXPECT_TRUE(c.TuningMet());  // none asked

    CorrectionOptions wide = ScrewsNominal();
    wide.screws.tuningRangePct = 5;  // more than an M6 moves this rod upwards from anywhere
    const Correction w = Correct(design, wide);
    EXPECT_FALSE(w.TuningMet());
}

}  // namespace
}  // namespace farrowick::correction
