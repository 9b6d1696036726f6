// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/RowName.h"
#include "support/TempDirectory.h"

namespace farrowick::testing {
namespace {

using support::PrintTo;
using Json = nlohmann::json;

ProcessResult RunCalc(const std::vector<std::string>& arguments)
{
    return RunProcess(FARROWICK_CALC_PATH, arguments);
}

std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 1296 MHz design with five Chebyshev 0.1 dB rods, as a script reads it.
TEST(CalcPoles, JsonListsEveryRodAlternatingFromTheBottomWall)
{
    const ProcessResult run =
        RunCalc({"--json", "1296", "10", "20", "8", "--poles", "5", "--response", "chebyshev", "--ripple", "0.1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Json json = Json::parse(run.out);
    EXPECT_EQ(json["poles"], 5);
    EXPECT_EQ(json["response"], "chebyshev");
    EXPECT_EQ(json["rippleDb"], "0.10");
    ASSERT_EQ(json["rods"].size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(json["rods"][i]["number"], i + 1);
        EXPECT_EQ(json["rods"][i]["groundedIn"], i % 2 == 0 ? "bottom" : "top");
        EXPECT_EQ(json["rods"][i]["length"], "54.94 mm");
    }
    EXPECT_EQ(json["rods"][0]["position"], "14.00 mm");
    EXPECT_EQ(json["spacings"].size(), 4u);
    EXPECT_EQ(json["spacings"][0], json["spacings"][3]);
    EXPECT_EQ(json["quarterWave"], "57.83 mm");  // as the window's, which depends on F alone
    EXPECT_EQ(json["bands"].size(), 4u);
    EXPECT_EQ(json["verdict"], "valid");
    EXPECT_TRUE(json["error"].is_null());
}

// The table: one row per rod and per spacing, the bands, the verdict.
TEST(CalcPoles, TableHasARowPerRodAndSpacing)
{
    const ProcessResult run = RunCalc({"435", "8", "--poles", "3", "--decimal-separator", ","});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* row : {"Poles                   3\n", "Response                Butterworth\n",
                            "Rod 3  ", "Spacing 2-3  ", "-60 dB band  ", "Verdict                 valid\n"})
        EXPECT_NE(run.out.find(row), std::string::npos) << row << " not in\n" << run.out;
    EXPECT_EQ(run.out.find("Rod 4 "), std::string::npos);
    EXPECT_NE(run.out.find("13,34 mm"), std::string::npos) << run.out;
}

struct Refusal {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string says;
};

const Refusal kRefusals[] = {
    {"OnePole", {"--poles", "1"}, 2, "--poles takes a whole number from 2 to 10, got \"1\""},
    {"ElevenPoles", {"--poles", "11"}, 2, "from 2 to 10"},
    {"PolesNotANumber", {"--poles", "five"}, 2, "got \"five\""},
    {"UnknownResponse", {"--response", "elliptic"}, 2, "--response takes butterworth or chebyshev"},
    {"RippleOutOfRange", {"--response", "chebyshev", "--ripple", "2"}, 2, "from 0.01 to 1"},
    {"RippleWithoutChebyshev", {"--ripple", "0.5"}, 2, "--ripple needs --response chebyshev"},
    {"SubcommandChecksToo", {"response", "--poles", "12"}, 2, "from 2 to 10"},
    {"TapBeyondTheRod", {"435", "150", "19.05", "18", "--poles", "2"}, 1, "tap would lie"},
    {"GuardOnASubcommand", {"response", "15", "--poles", "5"}, 1, "above 20 MHz"},
};

class CalcPoleRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CalcPoleRefusal, SaysWhyOnOneLine)
{
    const Refusal& c = GetParam();
    const ProcessResult run = RunCalc(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Options, CalcPoleRefusal, ::testing::ValuesIn(kRefusals), support::RowName());

// Without the options every output is the window's; with them the response
// names the prototype and lists its couplings.
TEST(CalcPoles, ResponseNamesThePrototype)
{
    const TempDirectory dir;
    const ProcessResult json = RunCalc({"response", "1296", "10", "20", "8", "--poles", "7", "--response",
                                        "chebyshev", "--ripple", "0.5", "--format", "json", "--points", "11"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const Json parsed = Json::parse(json.out);
    EXPECT_EQ(parsed["design"]["poles"], 7);
    EXPECT_EQ(parsed["design"]["response"], "Chebyshev 0.50 dB");
    EXPECT_EQ(parsed["design"]["couplings"].size(), 6u);
    EXPECT_EQ(parsed["points"].size(), 11u);

    const std::string s2p = (dir.path() / "five.s2p").string();
    ASSERT_EQ(RunCalc({"response", "--poles", "5", "-o", s2p}).exitCode, 0);
    EXPECT_NE(ReadWhole(s2p).find("! 5-pole Butterworth interdigital band-pass filter"), std::string::npos);

    const ProcessResult window = RunCalc({"response", "--format", "json", "--points", "11"});
    EXPECT_FALSE(Json::parse(window.out)["design"].contains("poles"));
}

// A Chebyshev's bandwidth is the half-width of its ripple band, and the ripple
// reads as it was designed: 0.014 dB, not 0.01 dB, in the table, the JSON and
// the Touchstone header alike.
TEST(CalcPoles, TheRippleAndItsBandReadAsDesigned)
{
    const std::vector<std::string> chebyshev = {"--response", "chebyshev", "--ripple", "0.014", "--poles", "5"};
    auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), chebyshev.begin(), chebyshev.end());
        return arguments;
    };
    const ProcessResult table = RunCalc(with({"response", "--points", "3"}));
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("Bandwidth (0.014 dB ripple)  +-8.000 MHz"), std::string::npos) << table.out;
    EXPECT_EQ(table.out.find("Bandwidth (-3 dB)"), std::string::npos);
    EXPECT_NE(table.out.find("Chebyshev 0.014 dB"), std::string::npos);

    const ProcessResult json = RunCalc(with({"--json"}));
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(Json::parse(json.out)["rippleDb"], "0.014");

    const TempDirectory dir;
    const std::string s2p = (dir.path() / "ripple.s2p").string();
    ASSERT_EQ(RunCalc(with({"response", "-o", s2p})).exitCode, 0);
    EXPECT_NE(ReadWhole(s2p).find("! 5-pole Chebyshev 0.014 dB interdigital"), std::string::npos) << ReadWhole(s2p);

    const ProcessResult butterworth = RunCalc({"response", "--points", "3", "--poles", "5"});
    EXPECT_NE(butterworth.out.find("Bandwidth (-3 dB)"), std::string::npos) << butterworth.out;
}

#ifdef FARROWICK_WITH_TEMPLATES
TEST(CalcPoles, TemplateOfFiveRods)
{
    const TempDirectory dir;
    const std::string dxf = (dir.path() / "five.dxf").string();
    const ProcessResult run = RunCalc(
        {"template", "1296", "10", "20", "8", "--poles", "5", "--response", "chebyshev", "--output", dxf});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = ReadWhole(dxf);
    EXPECT_NE(text.find("5 poles, Chebyshev 0.10 dB"), std::string::npos);
}
#endif

}  // namespace
}  // namespace farrowick::testing
