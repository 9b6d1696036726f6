// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace farrowick::testing {
namespace {

using Json = nlohmann::json;

// Starts the calculator as a child process and checks what it reports about the tuning screws: the
// as-drawn response in JSON, the correction as a table and as JSON, and the refusals. RunCalc
// hands back the exit code and both output streams; AsDrawn goes through it and parses the
// "asDrawn" part. Each run is a new process, so the tests compare runs by keeping their parsed
// figures, such as the centre frequency with the screws out and in.
ProcessResult RunCalc(const std::vector<std::string>& arguments)
{
    return RunProcess(FARROWICK_CALC_PATH, arguments);
}

Json AsDrawn(const std::vector<std::string>& options)
{
    std::vector<std::string> arguments{"response", "--model", "as-drawn", "--format", "json", "--points", "201"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProcessResult result = RunCalc(arguments);
    // EXPECT_EQ and not ASSERT_EQ, which returns without a value and so does not compile here.
    // After a failed run the caller gets a null Json, and output that may not parse is left alone.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.exitCode == 0 ? Json::parse(result.out)["asDrawn"] : Json();
}

// Without screws the filter as drawn has them out; a depth given puts them
// in and lowers the centre; each rod its own with --screws; --corrected
// carries the correction's nominal depths unless a depth is given, and
// --screw-depth 0 then shows the top of the range.
TEST(CalcScrews, ResponseCarriesEachScrewAndFollowsIt)
{
    const Json out = AsDrawn({});
    EXPECT_TRUE(out["screws"].is_null());
    const double centre = out["figures"]["centreMHz"].get<double>();

    const Json in = AsDrawn({"--screw-depth", "7"});
    ASSERT_EQ(in["screws"].size(), 4u);
    for (const Json& screw : in["screws"]) {
        EXPECT_EQ(screw["thread"], "M6");
        EXPECT_EQ(screw["depthMm"].get<double>(), 7);
        EXPECT_GT(screw["capacitancePf"].get<double>(), 0.1);
        // Turning a screw in adds capacitance and lowers the rod's frequency, hence a negative
        // slope.
        EXPECT_LT(screw["mhzPerTurn"].get<double>(), 0);
    }
    EXPECT_LT(in["figures"]["centreMHz"].get<double>(), centre - 3);

    // Only rods 2 and 3 have their screws in here. Index 1 is 7 mm deep in both runs, so the
    // capacitances compared below differ by the thread alone: a 10-32 is thinner than an M6.
    const Json each = AsDrawn({"--screws", "0,7,7,0", "--screw", "10-32"});
    EXPECT_EQ(each["screws"][0]["capacitancePf"].get<double>(), 0);
    EXPECT_EQ(each["screws"][1]["thread"], "10-32");
    EXPECT_LT(each["screws"][1]["capacitancePf"].get<double>(), in["screws"][1]["capacitancePf"].get<double>());

    const Json corrected = AsDrawn({"--corrected"});
    ASSERT_EQ(corrected["screws"].size(), 4u);
    EXPECT_NEAR(corrected["figures"]["centreMHz"].get<double>(), 435, 0.5);
    const Json flush = AsDrawn({"--corrected", "--screw-depth", "0"});
    // 4.35 MHz is 1 % of 435, the range asked when none is given. With the screws flush the centre
    // must climb by more than 90 % of it, to above 438.915 MHz.
    EXPECT_GT(flush["figures"]["centreMHz"].get<double>(), 435 + 0.9 * 4.35);
    const Json old = AsDrawn({"--corrected", "--no-screws"});
    EXPECT_TRUE(old["screws"].is_null());
    EXPECT_NEAR(old["figures"]["centreMHz"].get<double>(), 435, 0.5);
}

TEST(CalcScrews, CorrectGivesEachRodsDepthRangeAndTurn)
{
    const ProcessResult table = RunCalc({"correct"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("Tuning screws, M6, at the nominal depth, 1.00 % asked each way"), std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("MHz/turn"), std::string::npos);

    const ProcessResult run = RunCalc({"correct", "--json", "--tuning-range", "1.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json screws = Json::parse(run.out)["screws"];
    EXPECT_EQ(screws["tuningRangePct"].get<double>(), 1.5);
    EXPECT_TRUE(screws["met"].get<bool>());
    for (const Json& rod : screws["rods"]) {
        // 1.5 % of 435 MHz is 6.525 MHz, which each rod must reach both up and down.
        EXPECT_GE(rod["rangeUpMHz"].get<double>(), 0.015 * 435);
        EXPECT_GE(rod["rangeDownMHz"].get<double>(), 0.015 * 435);
    }
    const ProcessResult out = RunCalc({"correct", "--json", "--no-screws"});
    ASSERT_EQ(out.exitCode, 0) << out.err;
    EXPECT_TRUE(Json::parse(out.out)["screws"].is_null());

    // A range no M6 gives: said, with the figures, and the dimensions kept.
    const ProcessResult wide = RunCalc({"correct", "--tuning-range", "5"});
    // Falling short of the range is a warning on stderr and not a failure, so the exit code stays
    // 0.
    EXPECT_EQ(wide.exitCode, 0) << wide.err;
    EXPECT_NE(wide.err.find("warning: the tuning screws cannot give the range asked: rod 1's screw gives +"),
              std::string::npos)
        << wide.err;
}

TEST(CalcScrews, RefusesWhatCannotBeTurnedIn)
{
    // Exit code 2 goes with options refused as given, 1 with a depth that leaves too small a gap.
    // The last case uses 7 mm, which the first test shows accepted, so there the 2 mm gap asked is
    // what causes the refusal.
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"response", "--model", "as-drawn", "--screw", "M7"}, 2, "--screw takes M3, M4, M5, M6, M8, 4-40"},
        {{"response", "--model", "as-drawn", "--screw-depth", "-1"}, 2, "--screw-depth takes 0 or more mm"},
        {{"response", "--model", "as-drawn", "--screws", "1,2,3"}, 2, "--screws takes one depth per rod (4), got 3"},
        {{"response", "--model", "as-drawn", "--screws", "1,2,3,4", "--screw-depth", "1"}, 2, "give one of them"},
        {{"response", "--model", "as-drawn", "--no-screws"}, 2, "goes with --corrected"},
        {{"correct", "--no-screws", "--screw-depth", "2"}, 2, "--no-screws leaves the screws out"},
        {{"correct", "--tuning-range", "0"}, 2, "--tuning-range takes"},
        {{"response", "--model", "as-drawn", "--screw-depth", "8.2"}, 1, "less than the 0.500 mm minimum gap"},
        {{"response", "--model", "as-drawn", "--screw-depth", "7", "--screw-gap", "2"}, 1,
         "less than the 2.000 mm minimum gap"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = RunCalc(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back() << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace farrowick::testing
