// SPDX-License-Identifier: GPL-3.0-or-later
// --corrected on template, response and simulate: each works on the
// correction's dimensions and says so, or refuses, writing nothing, where
// the correction falls short of its targets.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace farrowick::testing {
namespace {

ProcessResult RunCalc(const std::vector<std::string>& arguments)
{
    return RunProcess(FARROWICK_CALC_PATH, arguments);
}

constexpr const char* kTarget =
    "Dimensions corrected against the filter as drawn: centre within 0.1 % of 435.000 MHz, -3 dB edges within 2 % "
    "of the width, |S11| within 2 dB of the 4-pole";

struct CorrectedCase {
    const char* name;
    std::vector<std::string> arguments;  // "{out}" is `file` in a fresh folder
    const char* file;
    int exitCode;
    // In the file for exit 0 (SVG text with its wrapped lines joined), on
    // standard error otherwise.
    std::vector<std::string> says;
};

void PrintTo(const CorrectedCase& c, std::ostream* out) { *out << c.name; }

// The text of a file with markup and line breaks as single blanks, so a
// sentence the sheet wrapped reads whole.
std::string FlatText(const std::filesystem::path& path)
{
    std::string text;
    bool blank = false;
    bool inTag = false;
    for (const char c : ReadFile(path.string()).value_or("")) {
        inTag = c == '<' ? true : c == '>' ? false : inTag;
        const bool space = inTag || c == '>' || c == '\n' || c == '\r' || c == ' ';
        if (space && !blank)
            text += ' ';
        else if (!space)
            text += c;
        blank = space;
    }
    return text;
}

class CalcCorrected : public ::testing::TestWithParam<CorrectedCase> {};

TEST_P(CalcCorrected, WorksOnTheCorrectedDimensionsOrWritesNothing)
{
    const CorrectedCase& c = GetParam();
    const TempDirectory directory;
    const std::filesystem::path file = directory.path() / c.file;
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments)
        if (argument == "{out}")
            argument = file.string();
    const ProcessResult result = RunCalc(arguments);
    ASSERT_EQ(result.exitCode, c.exitCode) << result.err;
    if (c.exitCode != 0) {
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
        for (const std::string& text : c.says)
            EXPECT_NE(result.err.find(text), std::string::npos) << text << "\n" << result.err;
        return;
    }
    const std::string written = FlatText(file);
    for (const std::string& text : c.says)
        EXPECT_NE(written.find(text), std::string::npos) << text;
}

const std::vector<std::string> kChebyshev = {"435", "8", "19.05", "9.52", "--poles", "4", "--response",
                                              "chebyshev", "--ripple", "0.04"};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Subcommands, CalcCorrected,
    ::testing::Values(
#ifdef FARROWICK_WITH_TEMPLATES
        // Every sheet says so with the target; the assembly lists each rod's own length.
        CorrectedCase{"TemplateDxf", {"template", "--corrected", "-o", "{out}"}, "set.dxf", 0,
                      {kTarget, "Rod lengths, rods 1 to 4: "}},
        CorrectedCase{"TemplateSvgOfAChebyshev",
                      Joined({"template", "--corrected", "-o", "{out}"}, kChebyshev), "set.svg", 0,
                      {"Dimensions as corrected, to two decimals", "its 4 reflection zeros and ripple within 1 dB",
                       "Rod lengths, rods 1 to 4: "}},
        // Cut to a CNC grid: the lengths to the three decimals it needs.
        CorrectedCase{"TemplateOnAFinerGrid", {"template", "--corrected", "--grid", "0.005", "-o", "{out}"}, "set.svg",
                      0, {"Dimensions as corrected, to three decimals", " mm"}},
        CorrectedCase{"GridWithoutTheCorrection", {"template", "--grid", "0.005", "-o", "{out}"}, "set.svg", 2,
                      {"--grid is the correction's, and goes with --corrected"}},
        CorrectedCase{"TemplateOfAnUncorrectableDesign", {"template", "435", "80", "--corrected", "-o", "{out}"},
                      "set.pdf", 1, {"--corrected: no correction meets the target: centre ", "nothing written"}},
        CorrectedCase{"TemplateWithARodLengthToo", {"template", "--corrected", "--rod-length", "160", "-o", "{out}"},
                      "set.pdf", 2, {"--rod-length and --corrected"}},
#endif
        CorrectedCase{"ResponseTouchstone", {"response", "--model", "as-drawn", "--corrected", "-o", "{out}"},
                      "c.s2p", 0, {"! Model: the filter as drawn", kTarget}},
        CorrectedCase{"ResponseOfAnUncorrectableDesign",
                      {"response", "435", "80", "--model", "as-drawn", "--corrected", "-o", "{out}"}, "c.s2p", 1,
                      {"no correction meets the target: centre "}},
        CorrectedCase{"ResponseIdealHasNoDimensions", {"response", "--corrected", "-o", "{out}"}, "c.s2p", 2,
                      {"--corrected needs --model as-drawn or both"}},
        CorrectedCase{"ResponseCorrectedWithTheDynamicEnds",
                      {"response", "--model", "as-drawn", "--corrected", "--model-terms", "dynamic", "-o", "{out}"},
                      "c.s2p", 0, {"! Model: the filter as drawn", kTarget}},
        CorrectedCase{"ModelTermsOfTheIdealModel", {"response", "--model-terms", "dynamic", "-o", "{out}"}, "c.s2p",
                      2, {"--model-terms chooses the as-drawn model's terms: give --model as-drawn or both"}},
        CorrectedCase{"ModelTermsUnknown",
                      {"response", "--model", "as-drawn", "--model-terms", "quasi-static", "-o", "{out}"}, "c.s2p", 2,
                      {"--model-terms takes static, dynamic or solver-fit, not \"quasi-static\""}},
        // Its only model is the correction's; refused before any solver is looked for.
        CorrectedCase{"SimulateModelTermsWithoutTheCorrection", {"simulate", "--model-terms", "dynamic", "-o", "{out}"},
                      "s.s2p", 2, {"--model-terms is the as-drawn model's, and goes with --corrected"}},
        // Refused before the solver starts, so no solver is needed.
        CorrectedCase{"SimulateOfAnUncorrectableDesign", {"simulate", "435", "80", "--corrected", "-o", "{out}"},
                      "s.s2p", 1, {"no correction meets the target: centre "}},
        CorrectedCase{"SimulateTuningTheCorrectedRods", {"simulate", "--corrected", "--tune", "-o", "{out}"}, "s.s2p",
                      2, {"--tune sets one length for every rod"}}),
    [](const ::testing::TestParamInfo<CorrectedCase>& info) { return std::string(info.param.name); });

nlohmann::json AsDrawnJson(const std::vector<std::string>& arguments)
{
    const ProcessResult result = RunCalc(Joined({"response", "--model", "as-drawn", "--format", "json"}, arguments));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.exitCode == 0 ? nlohmann::json::parse(result.out)["asDrawn"] : nlohmann::json();
}

std::optional<double> AsDrawnCentre(const std::vector<std::string>& arguments)
{
    const nlohmann::json drawn = AsDrawnJson(arguments);
    const nlohmann::json& centre = drawn["figures"]["centreMHz"];
    return centre.is_number() ? std::optional<double>(centre.get<double>()) : std::nullopt;
}

// The design's own dimensions put the filter as drawn well off its
// frequency; the corrected ones put it on.
TEST(CalcCorrected, AsDrawnCentreMovesOntoTheDesignFrequency)
{
    for (const std::vector<std::string>& design : {std::vector<std::string>{}, kChebyshev}) {
        const std::optional<double> before = AsDrawnCentre(design);
        const std::optional<double> after = AsDrawnCentre(Joined(design, {"--corrected"}));
        ASSERT_TRUE(before && after);
        EXPECT_GT(std::abs(*before - 435) / 435, 0.01) << *before;
        EXPECT_LT(std::abs(*after - 435) / 435, 0.001) << *after;
    }
}

// Each set of terms is the model's own: it moves the uncorrected centre, and
// the correction under it puts that model's centre on the design frequency.
TEST(CalcCorrected, ModelTermsChooseTheModelThatCorrects)
{
    const std::optional<double> staticCentre = AsDrawnCentre({});
    for (const char* terms : {"static", "dynamic", "solver-fit"}) {
        const nlohmann::json drawn = AsDrawnJson({"--model-terms", terms});
        EXPECT_EQ(drawn["modelTerms"], terms);
        const std::optional<double> own = AsDrawnCentre({"--model-terms", terms});
        const std::optional<double> corrected = AsDrawnCentre({"--model-terms", terms, "--corrected"});
        ASSERT_TRUE(staticCentre && own && corrected) << terms;
        EXPECT_EQ(*own == *staticCentre, std::string(terms) == "static") << terms << " " << *own;
        EXPECT_LT(std::abs(*corrected - 435) / 435, 0.001) << terms << " " << *corrected;
    }
}

}  // namespace
}  // namespace farrowick::testing
