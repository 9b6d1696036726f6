// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CalcPath.h"
#include "response/ResponseWriters.h"
#include "support/BuiltFilters.h"
#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

// farrowick-calc tune on measurements made with the filter as drawn: the
// default design's drawing (its screws flush) built with every screw in by a
// known amount, a tap 1 mm high, Qu 800, 1.5 ns of cable on each port and
// an analyser's noise at -50 dB.
namespace farrowick::testing {
namespace {

using Json = nlohmann::json;

// Builds measurements of a filter whose faults are known, hands them to the tune command as files
// and checks that its advice undoes those faults. SetUpTestSuite computes three curves once and
// the tests share them through static pointers, so a test must not alter them. Tests write the
// curves they need into their own temporary folder, run the calculator and read its JSON, its
// table or its complaint. The noise level is an amplitude ratio: 10^(-50 / 20) = 0.00316.
constexpr double kNoise = 0.0031622776601683794;  // -50 dB
// Used both as the depths built in, in mm, and as the turns expected back with their sign
// reversed. The two agree only while the pitch is 1 mm; another thread would need a conversion.
const std::vector<double> kTurnsIn = {1.25, 0.5, 1, 0.75};  // M6, 1 mm a turn

class CalcTune : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const poles::PoleDesign design = poles::Design(poles::DefaultInputs());
        std::vector<long double> depths;
        for (const double t : kTurnsIn) depths.push_back(static_cast<long double>(t));
        const asdrawn::AsDrawnModel truth(builtfilters::WithScrews(design, {"M6", depths, 0.5L}), builtfilters::kCopper);
        const tuning::BuiltFilter built(truth);
        tuning::Deviations rest = tuning::Deviations::None(4);
        // Only the first tap is off, so the test of the advice looks at taps[0] and expects a move
        // of -1 mm.
        rest.tapMm = {1, 0};
        rest.unloadedQScale = builtfilters::QuScaleFor(built, 800, 435);
        rest.portDelayNs = {1.5, 1.5};
        detuned_ = new response::TouchstoneData(builtfilters::Measure(built, rest, 387, 483, 801, kNoise));
        // Changed only after detuned_ is made, so the second filter has this one fault more. Four
        // rods have three gaps, and the middle one lies between rods 2 and 3.
        rest.spacingMm = {0, 0.5, 0};
        respaced_ = new response::TouchstoneData(builtfilters::Measure(built, rest, 387, 483, 801, kNoise));
        // A five-pole Chebyshev at the same 435 MHz: its centre alone does not tell it from the
        // default design, yet tune must refuse to fit it.
        const poles::PoleDesign five = poles::Design({435, 8, 19.05L, 9.52L, 5, poles::Response::Chebyshev, 0.5L});
        const asdrawn::AsDrawnModel other = builtfilters::DrawnModel(five);
        other_ = new response::TouchstoneData(
            builtfilters::Measure(tuning::BuiltFilter(other), tuning::Deviations::None(5), 387, 483, 801, kNoise));
    }
    static void TearDownTestSuite()
    {
        // The pointers start null, and deleting null does nothing, so a curve that was never made
        // does no harm here.
        delete detuned_;
        delete respaced_;
        delete other_;
    }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = temp_ / name;
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before a child process opens the returned path.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // S11 alone, as a one-port file.
    static std::string OnePortText(const response::SParameterCurve& curve)
    {
        std::string text = "! S11 of the detuned filter\n# MHZ S RI R 50\n";
        char line[128];
        for (const response::SParameterSample& s : curve) {
            // RI in the option line above means real then imaginary part, so the pair must keep
            // this order. %Lf needs long double arguments.
            std::snprintf(line, sizeof line, "%.6Lf %.9Lf %.9Lf\n", s.frequencyMHz, s.s11.real(), s.s11.imag());
            text += line;
        }
        return text;
    }

    static response::TouchstoneData* detuned_;
    static response::TouchstoneData* respaced_;  // rods 2 and 3 0.5 mm further apart besides
    static response::TouchstoneData* other_;
    TempDirectory temp_;
};
response::TouchstoneData* CalcTune::detuned_ = nullptr;
response::TouchstoneData* CalcTune::respaced_ = nullptr;
response::TouchstoneData* CalcTune::other_ = nullptr;

TEST_F(CalcTune, AdvisesEveryScrewOutByWhatItIsInAndTheTapDown)
{
    const std::string measured = Write("detuned.s2p", response::TouchstoneText(detuned_->curve));
    const std::string s1p = Write("detuned.s1p", OnePortText(detuned_->curve));
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // In ns. With 0 the delay given on the command line must come back unchanged; one port
        // gets more room than two.
        double delayTolerance;
    } runs[] = {
        {"two ports", {"tune", measured, "--json"}, 0.02},
        {"the cables given", {"tune", measured, "--json", "--port-delay", "1.5"}, 0},
        {"one port", {"tune", s1p, "--json"}, 0.05},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const ProcessResult result = RunProcess(CalcPath(), run.arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Json json = Json::parse(result.out);
        ASSERT_EQ(json["screwTurns"].size(), 4u);
        ASSERT_EQ(json["resonatorOffsetsMHz"].size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            // The advice is the opposite of what was built in, to an eighth of a turn: screw 1 is
            // in by 1.25, so anything from -1.375 to -1.125 passes. The 1e-9 absorbs rounding at
            // the limits.
            EXPECT_NEAR(json["screwTurns"][i].get<double>(), -kTurnsIn[i], 0.125 + 1e-9) << "screw " << i + 1;
            EXPECT_LT(json["resonatorOffsetsMHz"][i].get<double>(), 0) << "screw " << i + 1;
        }
        EXPECT_LT(json["fitRmsDb"].get<double>(), 0.5);
        EXPECT_NEAR(json["portDelaysNs"][0].get<double>(), 1.5, run.delayTolerance + 1e-9);
        EXPECT_NEAR(json["unloadedQ"].get<double>(), 800, 40);
        EXPECT_EQ(json["externalQ"].size(), 2u);
        EXPECT_TRUE(json["taps"][0]["advised"].get<bool>());
        EXPECT_NEAR(json["taps"][0]["moveMm"].get<double>(), -1, 0.15);
        // Compares two booleans, so it checks both ways: two ports must leave nothing uncertain,
        // and one port must name something.
        EXPECT_EQ(json["uncertain"].empty(), json["ports"] == 2);
        EXPECT_TRUE(json["spacingOffsetsMm"].is_null()) << "the screws alone fit: the couplings are the drawing's";
    }
}

TEST_F(CalcTune, NamesTheSpacingThatIsOffAndTheCouplingScrewItWouldNeed)
{
    const std::string measured = Write("respaced.s2p", response::TouchstoneText(respaced_->curve));
    const ProcessResult json = RunProcess(CalcPath(), {"tune", measured, "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const Json fit = Json::parse(json.out);
    ASSERT_EQ(fit["spacingOffsetsMm"].size(), 3u);
    for (std::size_t gap = 0; gap < 3; ++gap) {
        // Index 1 is the gap between rods 2 and 3, the only one built wrong. The others must stay
        // within 0.05 mm of the drawing and get no advice.
        EXPECT_NEAR(fit["spacingOffsetsMm"][gap].get<double>(), gap == 1 ? 0.5 : 0, 0.05) << "gap " << gap;
        EXPECT_EQ(fit["spacings"][gap]["advised"].get<bool>(), gap == 1) << "gap " << gap;
    }
    // Fitting the spacings as well must beat the fit by screws alone, or the spacing advice would
    // have no ground.
    EXPECT_GT(fit["screwsAloneRmsDb"].get<double>(), fit["fitRmsDb"].get<double>());
    // The same turns as without the spacing fault: an error in the couplings must not leak into
    // the screw advice.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(fit["screwTurns"][i].get<double>(), -kTurnsIn[i], 0.125 + 1e-9) << "screw " << i + 1;
    const ProcessResult table = RunProcess(CalcPath(), {"tune", measured});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    for (const char* text : {"Couplings: fitted, the screws alone misfit by", "Rods  spacing mm",
                             "0.50 mm too far apart", "the box would need a coupling screw between rods 2 and 3"})
        EXPECT_NE(table.out.find(text), std::string::npos) << text << "\n" << table.out;
}

TEST_F(CalcTune, TableChartAndFittedCurve)
{
    const std::string measured = Write("detuned.s2p", response::TouchstoneText(detuned_->curve));
    std::vector<std::string> arguments = {"tune", measured, "-o", temp_ / "fitted.s2p"};
#if FARROWICK_CALC_PLOTS
    arguments.insert(arguments.end(), {"--plot", temp_ / "tune.svg"});
#endif
    const ProcessResult result = RunProcess(CalcPath(), arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Screw 1 is in by 1.25 mm, which at 1 mm a turn reads as 1 1/4 turns. The order 1 3 4 2 runs
    // from the largest correction to the smallest: 1.25, 1, 0.75, 0.5.
    for (const char* text : {"Fit: ", "Rod  offset MHz", "out 1 1/4 turns (1.25 mm)", "move the tap 1.0 mm towards the grounded wall",
                             "Order: screws 1 3 4 2", "After the advice the model predicts"})
        EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
    std::ifstream fitted(temp_ / "fitted.s2p");
    // Shows only that the file exists and opens; the fitted values are not read.
    EXPECT_TRUE(fitted.good());
#if FARROWICK_CALC_PLOTS
    EXPECT_TRUE(std::filesystem::exists(temp_ / "tune.svg"));
#endif
}

TEST_F(CalcTune, RefusesWhatItCannotFitOrRead)
{
    response::SParameterCurve narrow;
    // The design's band is 435 +-8 MHz, 427 to 443, so keeping what lies above 436 drops the
    // centre and the whole lower half.
    for (const response::SParameterSample& s : detuned_->curve)
        if (s.frequencyMHz > 436) narrow.push_back(s);
    // Exit code 1 goes with a measurement that cannot be read or fitted, 2 with a command line
    // refused. The cases with 2 that name x.s2p never create it: they must be refused before the
    // file is opened, or the complaint would be about opening it.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        const char* complaint;
    } runs[] = {
        {"another filter", {"tune", Write("other.s2p", response::TouchstoneText(other_->curve))}, 1,
         "cannot be fitted: the measurement does not look like this design"},
        {"short of the band", {"tune", Write("narrow.s2p", response::TouchstoneText(narrow))}, 1, "not the pass band"},
        {"not Touchstone", {"tune", Write("bad.s2p", "# MHZ S DB R 50\n430 -20 0\n")}, 1, "Touchstone line 2"},
        {"no file", {"tune", temp_ / "missing.s2p"}, 1, "cannot open"},
        {"a perfect metal", {"tune", "x.s2p", "--metal", "pec"}, 2, "not pec"},
        {"a fitted curve not Touchstone", {"tune", "x.s2p", "-o", "fit.csv"}, 2, "ends in .s2p"},
        {"a delay not a number", {"tune", "x.s2p", "--port-delay", "soon"}, 2, "--port-delay"},
        {"no measurement", {"tune"}, 2, "MEASURED"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const ProcessResult result = RunProcess(CalcPath(), run.arguments);
        EXPECT_EQ(result.exitCode, run.exitCode) << result.err;
        EXPECT_NE(result.err.find(run.complaint), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace farrowick::testing
