// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "correction/Correction.h"
#include "correction/Extraction.h"

namespace farrowick::correction {
namespace {

class CalibrationFitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        design_ = new poles::PoleDesign(poles::Design(poles::DefaultInputs()));
        CorrectionOptions asRun;
        asRun.screws.mode = ScrewMode::Out;  // as the draft run below was solved
        corrected_ = new Dimensions(Correct(*design_, asRun).corrected);
    }
    static void TearDownTestSuite()
    {
        delete corrected_;
        delete design_;
    }
    static const poles::PoleDesign& Design() { return *design_; }
    static const Dimensions& Corrected() { return *corrected_; }

private:
    static inline poles::PoleDesign* design_ = nullptr;
    static inline Dimensions* corrected_ = nullptr;
};

// Solver figures made by the model itself with known constants: the fit
// finds those constants again, from the uncalibrated model and from a
// start on the far side.
TEST_F(CalibrationFitTest, RecoversTheConstantsThatMadeTheFigures)
{
    const struct {
        asdrawn::Calibration truth;
        asdrawn::Calibration start;
    } cases[] = {
        {{1.6, 3.0}, {}},
        {{0.7, -2.0}, {}},
        {{1.3, 8.0}, {2.5, 20.0}},
    };
    for (const auto& c : cases) {
        const SolvedBand solved = ModelBand(Design(), Corrected(), c.truth);
        const CalibrationFit fit = FitCalibration(Design(), Corrected(), solved, c.start);
        EXPECT_TRUE(fit.converged) << c.truth.openEndScale << ", " << c.truth.tapLaunchMm;
        EXPECT_NEAR(fit.calibration.openEndScale, c.truth.openEndScale, 0.01);
        EXPECT_NEAR(fit.calibration.tapLaunchMm, c.truth.tapLaunchMm, 0.3);
        EXPECT_NEAR(static_cast<double>(fit.model.centreMHz / solved.centreMHz), 1, 1e-4);
    }
}

// The draft mesh's figures for the corrected default design (422.22 MHz,
// 14.24 MHz wide, where the model says 435): the fitted model reproduces
// them, and corrects the dimensions again so that it meets every target,
// the rods now shorter.
TEST_F(CalibrationFitTest, FittedModelCorrectsAgainForTheSolvedCentre)
{
    const CalibrationFit fit = FitCalibration(Design(), Corrected(), {422.22L, 14.24L});
    ASSERT_TRUE(fit.converged);
    EXPECT_GT(fit.calibration.openEndScale, 1.1);  // the solver's ends hold more charge
    EXPECT_NEAR(static_cast<double>(fit.model.centreMHz), 422.22, 0.05);
    EXPECT_NEAR(static_cast<double>(fit.model.widthMHz), 14.24, 0.15);

    CorrectionOptions options;
    options.calibration = fit.calibration;
    options.screws.mode = ScrewMode::Out;
    const Correction again = Correct(Design(), options);
    EXPECT_TRUE(again.Met()) << ShortfallText(again.after);
    for (std::size_t i = 0; i < again.corrected.rodLengths.size(); ++i)
        EXPECT_LT(again.corrected.rodLengths[i], Corrected().rodLengths[i]) << "rod " << i + 1;
}

// Figures no constant within its bounds can give: the fit says so and stops
// at the bound, not beyond.
TEST_F(CalibrationFitTest, UnreachableFiguresAreNotConverged)
{
    const CalibrationFit fit = FitCalibration(Design(), Corrected(), {300, 16});
    EXPECT_FALSE(fit.converged);
    EXPECT_LE(fit.calibration.openEndScale, kMaxOpenEndScale);
    EXPECT_LT(fit.model.centreMHz, 435);
}

// The model against the field solver's figures for corrected designs,
// stored here from the runs (`simulate --corrected --mesh fine`, perfect
// metal; the converged estimate where the meshes converge, else the finest
// mesh's figure). The runs were of dimensions corrected by the model
// without the derived terms, the first six with the screws out, the last
// four with the builder's screws in (farrowick-calc's default), so the test
// corrects the same way. Centres: within 0.2 % with the open ends' dynamic
// loading and nothing fitted, and with the recorded fit, on every design
// from 144 MHz to 3.4 GHz (the fit's three designs, and seven held out of
// it); without the dynamic loading one misses by twice that. Widths, with
// the fit: within 5 % on the 4-pole Butterworths; the 5-pole Chebyshevs
// miss (the model 6 to 9 % wide, where the solver's match is poor), kept
// here as they stand so that a model which widens them shows.
TEST(CalibrationAgainstTheSolver, CentreAndWidthOfCorrectedDesigns)
{
    using poles::Response;
    const struct {
        const char* name;
        poles::PoleInputs inputs;
        ScrewMode screws;
        SolvedBand solver;
        bool fitted;
        double widthWithin;
    } runs[] = {
        {"2400 60 12.7 4.23", {2400, 60, 12.7L, 4.23L}, ScrewMode::Out, {2391.553L, 121.206L}, true, 0.05},
        {"1296 20 12.7 6.35", {1296, 20, 12.7L, 6.35L}, ScrewMode::Out, {1294.446L, 41.923L}, true, 0.05},
        {"1296 30 19.05 6.35", {1296, 30, 19.05L, 6.35L}, ScrewMode::Out, {1292.990L, 61.190L}, true, 0.05},
        {"902 18 25.4 9.52", {902, 18, 25.4L, 9.52L}, ScrewMode::Out, {900.913L, 35.983L}, false, 0.05},
        {"435 8 19.05 9.52", poles::DefaultInputs(), ScrewMode::Out, {434.879L, 16.240L}, false, 0.05},
        // Two meshes only (--mesh normal; the finer would take hours here).
        {"144 4 19.05 9.52", {144, 4, 19.05L, 9.52L}, ScrewMode::Out, {143.972L, 8.239L}, false, 0.05},
        {"1296 20 25 8, 5 poles 0.1 dB", {1296, 20, 25, 8, 5, Response::Chebyshev, 0.1L}, ScrewMode::Nominal,
         {1292.296L, 47.267L}, false, 0.10},
        {"2304 40 12.7 6.35", {2304, 40, 12.7L, 6.35L}, ScrewMode::Nominal, {2295.160L, 85.863L}, false, 0.05},
        {"3400 100 10 5, 5 poles 0.04 dB", {3400, 100, 10, 5, 5, Response::Chebyshev, 0.04L}, ScrewMode::Nominal,
         {3387.036L, 257.897L}, false, 0.10},
        {"1296 40 19.05 6.35, 6 poles 0.1 dB", {1296, 40, 19.05L, 6.35L, 6, Response::Chebyshev, 0.1L},
         ScrewMode::Nominal, {1292.988L, 91.864L}, false, 0.05},
    };
    asdrawn::Calibration dynamic = asdrawn::kStaticModel;
    dynamic.dynamicEnds = true;
    double worstStaticCentre = 0;
    for (const auto& run : runs) {
        const poles::PoleDesign design = poles::Design(run.inputs);
        CorrectionOptions asRun;
        asRun.screws.mode = run.screws;
        asRun.calibration = asdrawn::kStaticModel;
        const Dimensions corrected = Correct(design, asRun).corrected;
        const auto off = [](long double a, long double b) { return static_cast<double>(std::abs(a / b - 1)); };
        const std::string name = std::string(run.name) + (run.fitted ? "" : " (held out)");
        const SolvedBand fitted = ModelBand(design, corrected, asdrawn::kSolverFit);
        EXPECT_LT(off(fitted.centreMHz, run.solver.centreMHz), 0.002) << name;
        EXPECT_LT(off(fitted.widthMHz, run.solver.widthMHz), run.widthWithin) << name;
        EXPECT_LT(off(ModelBand(design, corrected, dynamic).centreMHz, run.solver.centreMHz), 0.002) << name;
        worstStaticCentre = std::max(
            worstStaticCentre, off(ModelBand(design, corrected, asdrawn::kStaticModel).centreMHz, run.solver.centreMHz));
    }
    EXPECT_GT(worstStaticCentre, 0.003);
}

// The worst return loss over F +- 0.8 B of corrected designs, from the
// solver's finest run of each: the mesh study's finest level (0.21 to
// 0.34 mm rod cells) for the four it refined, where the figure still rises
// a few tenths of a dB a step; the draft mesh at 435 MHz and the normal at
// 144 MHz, where finer meshes take hours. The fitted model's is within the
// 2 dB asked of its curve. The 5-pole 1296 MHz design is left out: its
// solver curve moved 11 dB between the draft and the fine mesh, and the
// model's worst return loss (16.6 dB) is far from either (7.6, 8.8 dB).
TEST(CalibrationAgainstTheSolver, WorstReturnLossOfCorrectedDesigns)
{
    const struct {
        const char* name;
        poles::PoleInputs inputs;
        double solverDb;
    } runs[] = {
        {"902 18 25.4 9.52", {902, 18, 25.4L, 9.52L}, 6.68},
        {"1296 20 12.7 6.35", {1296, 20, 12.7L, 6.35L}, 6.92},
        {"1296 30 19.05 6.35", {1296, 30, 19.05L, 6.35L}, 6.69},
        {"2400 60 12.7 4.23", {2400, 60, 12.7L, 4.23L}, 5.54},
        {"435 8 19.05 9.52", poles::DefaultInputs(), 7.80},
        {"435 8 19.05 9.52, 5 poles", {435, 8, 19.05L, 9.52L, 5, poles::Response::Chebyshev, 0.04L}, 17.53},
        {"144 4 19.05 9.52", {144, 4, 19.05L, 9.52L}, 9.11},
    };
    for (const auto& run : runs) {
        const poles::PoleDesign design = poles::Design(run.inputs);
        CorrectionOptions asRun;
        asRun.screws.mode = ScrewMode::Out;  // as the runs were solved
        asRun.calibration = asdrawn::kStaticModel;
        const Dimensions corrected = Correct(design, asRun).corrected;
        const asdrawn::AsDrawnModel model = ModelOf(design, corrected, asdrawn::kSolverFit);
        const poles::PoleInputs& band = run.inputs;
        const response::SParameterCurve curve = asdrawn::SampleCurve(
            model, {band.centreFrequency - band.bandwidth, band.centreFrequency + band.bandwidth, 401});
        const std::optional<long double> worst = asdrawn::FiguresOf(model, design, curve).worstReturnLossCentralDb;
        ASSERT_TRUE(worst.has_value()) << run.name;
        EXPECT_NEAR(static_cast<double>(*worst), run.solverDb, 2.0) << run.name;
    }
}

// The coupling matrices fitted to the field solver's |S11| of four
// corrected designs (`simulate --corrected --mesh fine`, perfect metal, the
// finest mesh; benchmarks/CouplingStudy.cpp), stored here: its filters
// couple 4 to 7 % more tightly than the model without the open ends'
// fringe to their neighbours, and its end resonators sit higher against the
// inner ones. With that fringe as its formula gives it, nothing fitted, the
// model's couplings come within 3 %; with the shadow of the solver's tap
// strip too, the end rods' offset is at least a quarter closer on every
// design (two thirds at 1296 MHz in the 12.7 mm box).
TEST(CalibrationAgainstTheSolver, CouplingsOfCorrectedDesigns)
{
    const struct {
        const char* name;
        poles::PoleInputs inputs;
        double k12, k23;
        double endLessInner;  // offset of resonator 1 less resonator 2's, in the prototype's w'
    } runs[] = {
        {"902 18 25.4 9.52", {902, 18, 25.4L, 9.52L}, 0.8773, 0.5681, -0.1341},
        {"1296 20 12.7 6.35", {1296, 20, 12.7L, 6.35L}, 0.8762, 0.5712, -0.1819},
        {"1296 30 19.05 6.35", {1296, 30, 19.05L, 6.35L}, 0.8895, 0.5774, -0.1526},
        {"2400 60 12.7 4.23", {2400, 60, 12.7L, 4.23L}, 0.8886, 0.5806, -0.3402},
    };
    struct Misfit {
        double coupling = 0;  // the larger relative error of k12 and k23
        double offset = 0;
    };
    for (const auto& run : runs) {
        const poles::PoleDesign design = poles::Design(run.inputs);
        CorrectionOptions asRun;
        asRun.screws.mode = ScrewMode::Out;  // as the runs were solved
        asRun.calibration = asdrawn::kStaticModel;
        const Dimensions corrected = Correct(design, asRun).corrected;
        const auto misfit = [&](const asdrawn::Calibration& k) {
            const Extraction e = ExtractMatrix(design, ModelOf(design, corrected, k), {PrototypeMatrix(design)});
            EXPECT_LT(e.rms, 1e-3) << run.name;
            const CouplingMatrix& m = e.matrix;
            return Misfit{std::max(std::abs(m.couplings[0] / run.k12 - 1), std::abs(m.couplings[1] / run.k23 - 1)),
                          std::abs(m.offsets[0] - m.offsets[1] - run.endLessInner)};
        };
        const Misfit without = misfit({1, 0, 0});
        const Misfit fringe = misfit({1, 0, 1});
        const Misfit with = misfit({1, 0, 1, asdrawn::TapConductor::SolverStrip});
        EXPECT_GT(without.coupling, 0.04) << run.name;
        EXPECT_LT(fringe.coupling, 0.03) << run.name;
        // The fringe, taken from the ends' own, leaves the offsets alone.
        EXPECT_NEAR(fringe.offset, without.offset, 0.02) << run.name;
        EXPECT_LT(with.coupling, 0.03) << run.name;
        EXPECT_LT(with.offset, 0.75 * without.offset) << run.name;
    }
}

// The solver's tap is a strip twice the pin wide, broadside to the end rod's
// magnetic field. Turned edge-on to the field (the same 1296 MHz design in
// the 12.7 mm box, the same 0.45 mm mesh, the strip one cell thick along
// the rods and 2.6 mm through the depth), its end resonators fall back
// against the inner ones by 0.172 of the prototype's w': the strip's
// magnetic shadow (TapShadowInductance). The model's shadow of that strip,
// with nothing fitted, gives most of it.
TEST(CalibrationAgainstTheSolver, TheTapStripsShadowIsTheSolversOwn)
{
    const double broadside = -0.1819;  // end rod's offset less the next rod's
    const double edgeOn = -0.0103;
    const poles::PoleDesign design = poles::Design({1296, 20, 12.7L, 6.35L});
    CorrectionOptions asRun;
    asRun.screws.mode = ScrewMode::Out;  // as the runs were solved
    asRun.calibration = asdrawn::kStaticModel;
    const Dimensions corrected = Correct(design, asRun).corrected;
    const auto endLessInner = [&](asdrawn::TapConductor tap) {
        const Extraction e = ExtractMatrix(design, ModelOf(design, corrected, {1, 0, 1, tap}), {PrototypeMatrix(design)});
        EXPECT_LT(e.rms, 1e-3);
        return e.matrix.offsets[0] - e.matrix.offsets[1];
    };
    const double shadow = endLessInner(asdrawn::TapConductor::SolverStrip) - endLessInner(asdrawn::TapConductor::None);
    const double solvers = broadside - edgeOn;
    EXPECT_LT(shadow, 0);
    EXPECT_LT(std::abs(shadow / solvers - 1), 0.3) << shadow << " against " << solvers;
    // The drawn round wire shadows half as much as the strip (2 pi a^2
    // against pi w^2 / 4, w = 4a).
    const double wire = endLessInner(asdrawn::TapConductor::Wire) - endLessInner(asdrawn::TapConductor::None);
    EXPECT_NEAR(wire / shadow, 0.5, 0.05);
}

}  // namespace
}  // namespace farrowick::correction
