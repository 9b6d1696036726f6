// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "calc/CalcDesignArguments.h"

namespace farrowick::calc {
namespace {

// A subcommand built the way the calculator's subcommands are: it must read
// its design inputs exactly as the main command does.

std::variant<UsageError, CalcOutcome> RunProbe(std::vector<std::string> arguments)
{
    CLI::App app{"", "farrowick-calc"};
    app.allow_extras();
    CLI::App* probe = app.add_subcommand("probe", "a test subcommand");
    const DesignArguments design(*probe);
    arguments.insert(arguments.begin(), "probe");
    std::vector<std::string> spelled = SpellForParser(arguments);
    std::reverse(spelled.begin(), spelled.end());
    app.parse(std::move(spelled));
    EXPECT_TRUE(probe->parsed());
    return design.Run();
}

TEST(CalcDesignArguments, SubcommandGetsTheComputedRecordAndTexts)
{
    const auto result = RunProbe({"144", "--decimal-separator", ",", "2"});
    ASSERT_TRUE(std::holds_alternative<CalcOutcome>(result));
    const CalcOutcome& outcome = std::get<CalcOutcome>(result);
    ASSERT_TRUE(outcome.design.has_value());
    EXPECT_EQ(outcome.design->CentreFrequency, 144);
    EXPECT_EQ(outcome.design->Bandwidth, 2);
    EXPECT_EQ(outcome.Text(ResultField::PBNumEdit1), "144,000");
    EXPECT_FALSE(outcome.error);
}

TEST(CalcDesignArguments, NoInputsGiveTheDefaultDesign)
{
    const auto result = RunProbe({});
    ASSERT_TRUE(std::holds_alternative<CalcOutcome>(result));
    const CalcOutcome& outcome = std::get<CalcOutcome>(result);
    ASSERT_TRUE(outcome.design.has_value());
    EXPECT_EQ(outcome.design->CentreFrequency, 435);
    EXPECT_EQ(outcome.design->BoxDepth, 19.05L);
}

TEST(CalcDesignArguments, GuardAndFaultLeaveNoRecord)
{
    const auto guard = std::get<CalcOutcome>(RunProbe({"-.5"}));
    EXPECT_FALSE(guard.design);
    ASSERT_TRUE(guard.verdict);
    EXPECT_FALSE(guard.error);

    const auto fault = std::get<CalcOutcome>(RunProbe({"435", "234"}));
    EXPECT_FALSE(fault.design);
    EXPECT_EQ(fault.error, "Invalid floating point operation.");
}

TEST(CalcDesignArguments, UsageErrorsNameTheArgumentAsTheMainCommandDoes)
{
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"435", "0.001"}, "BANDWIDTH must be at least 0.01 MHz, got \"0.001\""},
        {{"435", "8", "19.05", "-.5"}, "ROD must be greater than 0 mm, got \"-.5\""},
        {{"435", "8", "19.05", "9.52", "7"}, "too many arguments, from \"7\" on (at most FREQUENCY BANDWIDTH DEPTH ROD)"},
        {{"--decimal-separator", "ab"},
         "--decimal-separator takes one character that is not a digit, a sign, a blank or E, got \"ab\""},
    };
    for (const auto& c : cases) {
        const auto result = RunProbe(c.arguments);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result)) << c.message;
        EXPECT_EQ(std::get<UsageError>(result).message, c.message);
    }
}

}  // namespace
}  // namespace farrowick::calc
