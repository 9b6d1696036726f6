// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace farrowick::testing {
namespace {

using Json = nlohmann::ordered_json;

// Runs the built calculator as a child process and hands back its exit code, output and error
// text. The tests below see the program only through these: they parse the output as JSON, compare
// it as text or look for a message in the errors, and they print the error text when a run fails.
ProcessResult RunCalc(const std::vector<std::string>& arguments)
{
    return RunProcess(FARROWICK_CALC_PATH, arguments);
}

// The keys each subcommand's --json promises, on the default design.
TEST(CalcBuiltFilter, JsonCarriesTheFigures)
{
    const ProcessResult tolerance = RunCalc({"tolerance", "--samples", "40", "--seed", "7", "--json"});
    ASSERT_EQ(tolerance.exitCode, 0) << tolerance.err;
    const Json t = Json::parse(tolerance.out);
    EXPECT_EQ(t["samples"], 40);
    EXPECT_EQ(t["seed"], 7);
    // Tuning can only add filters to those that already pass, so the yield after it is at least
    // the yield before.
    EXPECT_LE(t["yieldBefore"].get<double>(), t["yieldAfter"].get<double>());
    for (const char* key : {"centreMHz", "worstReturnLossDb"}) {
        EXPECT_LE(t[key]["p5"].get<double>(), t[key]["p50"].get<double>()) << key;
        EXPECT_LE(t[key]["p50"].get<double>(), t[key]["p95"].get<double>()) << key;
    }
    EXPECT_EQ(t["varianceShares"].size(), 4u + 3u + 6u);  // 4 rods, 3 spacings, clearances, taps, depth, diameter
    EXPECT_TRUE(t["varianceShares"].contains("rod 2 length"));

    const ProcessResult drift = RunCalc({"drift", "--box-metal", "brass", "--rod-metal", "brass", "--temperatures", "5",
                                         "--json"});
    ASSERT_EQ(drift.exitCode, 0) << drift.err;
    const Json d = Json::parse(drift.out);
    // With one metal throughout, the frequency falls as the metal expands: 19 ppm per kelvin for
    // brass, held here to 1 %, which is 0.19.
    EXPECT_NEAR(d["ppmPerK"].get<double>(), -19, 0.19);
    ASSERT_EQ(d["rows"].size(), 5u);
    // No --from is given, so the first row shows the default lower end of the range.
    EXPECT_EQ(d["rows"][0]["temperatureC"], -30);
    EXPECT_LT(d["rows"][0]["lower3dBMHz"].get<double>(), d["rows"][0]["centreMHz"].get<double>());

    const ProcessResult power = RunCalc({"power", "--json", "--altitude", "2000"});
    ASSERT_EQ(power.exitCode, 0) << power.err;
    const Json p = Json::parse(power.out);
    EXPECT_GT(p["maxPowerW"].get<double>(), 0);
    // The continuous limit is the lower of breakdown's and heating's, while the peak limit is
    // breakdown's alone, so the first can equal the second but not exceed it.
    EXPECT_LE(p["maxPowerW"].get<double>(), p["maxPeakPowerW"].get<double>());
    ASSERT_EQ(p["rods"].size(), 4u);
    EXPECT_GT(p["rods"][1]["peakVoltageV"].get<double>(), 0);
    EXPECT_GT(p["worstFrequencyMHz"].get<double>(), 420);
    EXPECT_GT(p["rods"][0]["riseKPerW"].get<double>(), 0);
    // Copper rods 10 K over the wall are reached below breakdown; at 500 K, breakdown comes first.
    const ProcessResult cool = RunCalc({"power", "--json", "--allowed-rise", "10"});
    ASSERT_EQ(cool.exitCode, 0) << cool.err;
    const Json c = Json::parse(cool.out);
    EXPECT_EQ(c["continuousLimit"], "heating");
    // Exact equality is meant: the limit is one of the two figures carried over, not a separate
    // calculation that could round differently.
    EXPECT_EQ(c["maxPowerW"], c["heatingPowerW"]);
    // The heating limit grows in proportion to the allowed rise, so going from 10 K to 500 K lifts
    // it fifty times, past a breakdown limit that does not depend on the rise.
    const ProcessResult hot = RunCalc({"power", "--json", "--allowed-rise", "500"});
    ASSERT_EQ(hot.exitCode, 0) << hot.err;
    const Json h = Json::parse(hot.out);
    EXPECT_EQ(h["continuousLimit"], "breakdown");
    EXPECT_EQ(h["maxPowerW"], h["breakdownPowerW"]);
}

// The screws given are cut with the rest, and their faces set the gaps.
TEST(CalcBuiltFilter, ScrewsInTakePart)
{
    const ProcessResult tolerance = RunCalc({"tolerance", "--samples", "20", "--screw-depth", "2", "--json"});
    ASSERT_EQ(tolerance.exitCode, 0) << tolerance.err;
    // Rod 4 is the last of the default design's four, so the single depth given must have reached
    // the end of the row.
    EXPECT_TRUE(Json::parse(tolerance.out)["varianceShares"].contains("rod 4 screw depth"));
    const ProcessResult out = RunCalc({"power", "--json"});
    const ProcessResult in = RunCalc({"power", "--screw-depth", "2", "--json"});
    ASSERT_EQ(in.exitCode, 0) << in.err;
    const Json o = Json::parse(out.out), i = Json::parse(in.out);
    // A screw 2 mm in shortens the gap over the rod's open end by the same 2 mm. The shorter gap
    // has the stronger field at a given power, so breakdown comes at a lower power.
    EXPECT_NEAR(o["rods"][1]["gapMm"].get<double>() - i["rods"][1]["gapMm"].get<double>(), 2, 1e-9);
    EXPECT_LT(i["breakdownPowerW"].get<double>(), o["breakdownPowerW"].get<double>());
}

// The seed alone decides the figures, whatever the threads.
TEST(CalcBuiltFilter, SameSeedSameOutputOnAnyThreads)
{
    // No --seed is passed, so the default seed must itself be the same in both runs.
    const std::vector<std::string> run = {"tolerance", "--samples", "24", "--tolerance", "0.1", "--json"};
    std::vector<std::string> one = run, three = run;
    one.insert(one.end(), {"--threads", "1"});
    three.insert(three.end(), {"--threads", "3"});
    const ProcessResult a = RunCalc(one), b = RunCalc(three);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    // The whole output is compared as text, so a difference in the last printed digit fails, as
    // would a thread count or a running time written into the JSON.
    EXPECT_EQ(a.out, b.out);
}

TEST(CalcBuiltFilter, RefusesWhatCannotBeRun)
{
    // Each message is a fragment to be found in the error text. Some stop before the upper bound,
    // as in "--temperatures takes 2 to", so that bound can change without touching the row.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } refusals[] = {
        {{"tolerance", "--samples", "0"}, "--samples takes 1 to 100000"},
        {{"tolerance", "--samples", "100001"}, "--samples takes 1 to 100000"},
        {{"tolerance", "--samples", "2.5"}, "--samples takes a whole number"},
        {{"tolerance", "--tolerance-taps", "x"}, "--tolerance-taps is not a decimal number"},
        {{"tolerance", "--distribution", "cauchy"}, "--distribution takes uniform or normal"},
        {{"drift", "--box-metal", "gold"}, "--box-metal takes aluminium, brass"},
        {{"drift", "--from", "50", "--to", "10"}, "--from must lie below --to"},
        {{"drift", "--temperatures", "1"}, "--temperatures takes 2 to"},
        {{"power", "--power", "0"}, "--power must be greater than 0 W"},
        {{"power", "--safety-factor", "0.5"}, "--safety-factor takes 1 to"},
        {{"power", "--allowed-rise", "0"}, "--allowed-rise takes 1 to 500"},
#if FARROWICK_CALC_PLOTS
        {{"power", "--plot", "chart.txt"}, ".png, .svg or .pdf"},
#endif
    };
    for (const auto& refusal : refusals) {
        const ProcessResult result = RunCalc(refusal.arguments);
        // The second argument names the refused option in a failure report, so a new row needs at
        // least two arguments.
        EXPECT_EQ(result.exitCode, 2) << refusal.arguments[1];
        EXPECT_NE(result.err.find(refusal.message), std::string::npos) << result.err;
    }
}

#if FARROWICK_CALC_PLOTS
TEST(CalcBuiltFilter, PlotsAreDrawn)
{
    // Declared outside the loop, the directory lasts through all three runs, and each command
    // writes a chart under its own name.
    const TempDirectory directory;
    for (const char* command : {"tolerance", "drift", "power"}) {
        const std::string chart = (directory.path() / (std::string(command) + ".svg")).string();
        std::vector<std::string> arguments = {command, "--plot", chart};
        // The conversion to a string compares the text; two bare character pointers would be
        // compared by address.
        if (std::string(command) == "tolerance")
            arguments.insert(arguments.end(), {"--samples", "30"});
        const ProcessResult result = RunCalc(arguments);
        ASSERT_EQ(result.exitCode, 0) << command << ": " << result.err;
        // A missing chart makes file_size throw, and an empty or barely started one falls under
        // the 1000 bytes. What the chart shows is not checked.
        EXPECT_GT(std::filesystem::file_size(chart), 1000u) << command;
    }
}
#endif

}  // namespace
}  // namespace farrowick::testing
