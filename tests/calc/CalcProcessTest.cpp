// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CalcPath.h"
#include "support/ChildProcess.h"
#include "support/DefaultDesignTexts.h"
#include "support/RowName.h"
#include "support/TempDirectory.h"
#include "support/TextLines.h"

namespace farrowick::testing {
namespace {

using Json = nlohmann::ordered_json;
using Field = std::pair<std::string, std::optional<std::string>>;

ProcessResult RunCalc(const std::vector<std::string>& arguments)
{
    return RunProcess(CalcPath(), arguments);
}

// The calculator's texts in output order: JSON key, table label and the
// window field that shows the same text.
struct CalcText {
    const char* key;
    const char* label;
    const char* field;
};

const CalcText kCalcTexts[] = {
    {"frequency", "Centre frequency (MHz)", "PBNumEdit1"},
    {"bandwidth", "Bandwidth (-3 dB)", "Panel1"},
    {"boxDepth", "Box depth", "Panel26"},
    {"rodDiameter", "Rod diameter", "Panel35"},
    {"quarterWave", "Quarter wave", "Panel2"},
    {"rodLength", "Rod length", "Panel20"},
    {"endClearance", "End clearance", "Panel13"},
    {"spacing12", "Spacing 1-2", "Panel14"},
    {"spacing23", "Spacing 2-3", "Panel15"},
    {"spacing34", "Spacing 3-4", "Panel16"},
    {"tapHeight", "Tap height", "Panel18"},
    {"boxWidth", "Inside box width", "Panel23"},
    {"fractionalBandwidth", "Fractional bandwidth", "Panel21"},
    {"bandwidth40dB", "-40 dB bandwidth", "Label23"},
    {"band40dB", "-40 dB band", "Label22"},
};

std::string DefaultText(const CalcText& text)
{
    return std::string(support::DefaultDesignText(text.field));
}

const std::vector<std::string> kTextKeys = [] {
    std::vector<std::string> keys;
    for (const CalcText& text : kCalcTexts)
        keys.push_back(text.key);
    return keys;
}();

const std::vector<std::string> kAllKeys = [] {
    std::vector<std::string> keys = kTextKeys;
    keys.insert(keys.end(), {"verdict", "verdictColour", "noteColour", "error"});
    return keys;
}();

const std::vector<Field> kDefaultFields = [] {
    std::vector<Field> fields;
    for (const CalcText& text : kCalcTexts)
        fields.emplace_back(text.key, DefaultText(text));
    fields.insert(fields.end(), {{"verdict", std::string(support::kDefaultVerdict)},
                                 {"verdictColour", "teal"},
                                 {"noteColour", "black"},
                                 {"error", std::nullopt}});
    return fields;
}();

constexpr const char* kValid = "Design is VALID for these Parameters";
constexpr const char* kGuard = "Design is NOT VALID ... frequency too small";
constexpr const char* kTooWide = "Design is NOT VALID ... bandwidth is too large";
constexpr const char* kCritical = "Construction is VERY CRITICAL for these Parameters";
constexpr const char* kRodTooLarge = "Design is NOT VALID ... Rod size is too large for box depth";

// Every text null, then the given verdict, colours and error.
std::vector<Field> NoTexts(std::vector<Field> rest)
{
    std::vector<Field> fields;
    for (const std::string& key : kTextKeys)
        fields.emplace_back(key, std::nullopt);
    fields.insert(fields.end(), rest.begin(), rest.end());
    return fields;
}

std::vector<Field> Fault(const char* error)
{
    return NoTexts({{"verdict", std::nullopt},
                    {"verdictColour", std::nullopt},
                    {"noteColour", std::nullopt},
                    {"error", error}});
}

const std::vector<Field> kGuardFields = NoTexts(
    {{"verdict", kGuard}, {"verdictColour", "red"}, {"noteColour", std::nullopt}, {"error", std::nullopt}});

// The object must be alone on its one line.
Json ParseJsonLine(const std::string& out)
{
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.back(), '\n');
    return Json::parse(out);
}

void ExpectFields(const Json& json, const std::vector<Field>& fields)
{
    for (const auto& [key, value] : fields) {
        ASSERT_TRUE(json.contains(key)) << key;
        if (value) {
            EXPECT_EQ(json.at(key), *value) << key;
        } else {
            EXPECT_TRUE(json.at(key).is_null()) << key << " is " << json.at(key);
        }
    }
}

TEST(CalcDefaults, JsonHasExactlyTheKeysInOrderWithTheDefaultTexts)
{
    const ProcessResult result = RunCalc({"--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const Json json = ParseJsonLine(result.out);

    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
        EXPECT_TRUE(item.value().is_string() || item.value().is_null()) << item.key();
    }
    EXPECT_EQ(keys, kAllKeys);
    ExpectFields(json, kDefaultFields);
}

TEST(CalcDefaults, TableLabelsEveryDefaultTextInOneColumn)
{
    const ProcessResult result = RunCalc({});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");

    std::map<std::string, std::string> rows;
    std::optional<std::size_t> column;
    for (const std::string& line : Lines(result.out)) {
        const std::size_t gap = line.find("  ");
        ASSERT_NE(gap, std::string::npos) << line;
        const std::size_t start = line.find_first_not_of(' ', gap);
        if (column) {
            EXPECT_EQ(start, *column) << "misaligned: " << line;
        }
        column = start;
        rows[line.substr(0, gap)] = line.substr(start);
    }
    std::map<std::string, std::string> expected = {{"Verdict", kValid}};
    for (const CalcText& text : kCalcTexts)
        expected[text.label] = DefaultText(text);
    EXPECT_EQ(rows, expected);
}

TEST(CalcTable, FaultIsReportedOnStandardErrorOnly)
{
    const ProcessResult result = RunCalc({"435", "234"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "farrowick-calc: Invalid floating point operation.\n");
}

TEST(CalcTable, GuardShowsOnlyTheVerdict)
{
    const ProcessResult result = RunCalc({"20"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 1u) << result.out;
    EXPECT_TRUE(lines[0].starts_with("Verdict")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(kGuard)) << lines[0];
}

TEST(CalcTable, InchesWithThreeDecimalsFromTheRecord)
{
    const ProcessResult result = RunCalc({"--units", "in"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    // Lengths converted from the extended values (13.335 mm is 0.525 in), the rest unchanged.
    for (const char* line : {"Box depth               0.750 in", "End clearance           0.525 in",
                             "Spacing 1-2             1.049 in", "Inside box width        4.302 in",
                             "Centre frequency (MHz)  435.000", "-40 dB band             404.0 ... 466.0 MHz"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << result.out;
}

TEST(CalcInformation, HelpDescribesEveryOption)
{
    const ProcessResult result = RunCalc({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    for (const char* word : {"FREQUENCY", "BANDWIDTH", "DEPTH", "ROD", "--json", "--decimal-separator",
                             "--units", "--version", "--help", "--"})
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
}

TEST(CalcInformation, VersionIsTheProjectVersion)
{
    const ProcessResult result = RunCalc({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, std::string("farrowick-calc ") + FARROWICK_EXPECTED_VERSION + "\n" +
                              "License GPL-3.0-or-later: GNU GPL version 3 or later "
                              "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"
                              "This is free software: you are free to change and redistribute it.\n"
                              "There is NO WARRANTY, to the extent permitted by law.\n");
}

// Output that cannot be written is lost: the calculator says so and fails.
TEST(CalcInformation, FullStandardOutputIsAFailureWithAMessage)
{
    ProcessOptions options;
    options.standardOutput = "/dev/full";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--help"}, {"--json"}, {"response", "--points", "3"}}) {
        const ProcessResult result = RunProcess(FARROWICK_CALC_PATH, arguments, options);
        EXPECT_EQ(result.exitCode, 1) << arguments.size();
        EXPECT_NE(result.err.find("farrowick-calc: cannot write the standard output"), std::string::npos)
            << result.err;
    }
}

// One run of the calculator with --json put first. A usage error (exit 2)
// must leave stdout empty and name the argument on a single stderr line;
// any other run prints one JSON object and nothing on stderr.
struct CalcRunCase {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<Field> fields;            // exit 0 and 1
    std::vector<std::string> complaints;  // exit 2: fragments of the message
};

std::ostream& operator<<(std::ostream& os, const CalcRunCase& c)
{
    return os << c.name;
}

CalcRunCase Runs(std::string name, std::vector<std::string> arguments, std::vector<Field> fields)
{
    return {std::move(name), std::move(arguments), 0, std::move(fields), {}};
}

CalcRunCase Faults(std::string name, std::vector<std::string> arguments, const char* error)
{
    return {std::move(name), std::move(arguments), 1, Fault(error), {}};
}

CalcRunCase Refuses(std::string name, std::vector<std::string> arguments, std::vector<std::string> complaints)
{
    return {std::move(name), std::move(arguments), 2, {}, std::move(complaints)};
}

class CalcRun : public ::testing::TestWithParam<CalcRunCase> {};

TEST_P(CalcRun, GivesTheWindowTextsOrTheRightFailure)
{
    const CalcRunCase& c = GetParam();
    std::vector<std::string> arguments = {"--json"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = RunCalc(arguments);

    ASSERT_EQ(result.exitCode, c.exitCode) << "stdout: " << result.out << "\nstderr: " << result.err;
    if (c.exitCode == 2) {
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        for (const std::string& complaint : c.complaints)
            EXPECT_NE(result.err.find(complaint), std::string::npos) << complaint << " not in " << result.err;
        return;
    }
    EXPECT_EQ(result.err, "");
    ExpectFields(ParseJsonLine(result.out), c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CalcRun,
    ::testing::Values(
        // Inputs and their texts.
        Runs("FrequencyAloneKeepsTheOtherDefaults", {"144"},
             {{"frequency", "144.000"},
              {"bandwidth", "± 8.0MHz"},
              {"boxDepth", "19.05 mm"},
              {"rodDiameter", "9.52 mm"},
              {"quarterWave", "520.50 mm"}}),
        Runs("NarrowBandAt144", {"144", "2"},
             {{"bandwidth40dB", "± 7.8 MHz"},
              {"band40dB", "136.3 ... 151.8 MHz"},
              {"bandwidth", "± 2.0MHz"},
              {"quarterWave", "520.50 mm"},
              {"verdict", kValid}}),
        Runs("LowerBandEdgeBelowZeroKeepsItsSign", {"100", "30"},
             {{"band40dB", "-16.3 ... 216.3 MHz"},
              {"fractionalBandwidth", "0.6000"},
              {"verdict", kTooWide},
              {"verdictColour", "red"},
              {"noteColour", "red"}}),
        Runs("NegativeSpacingsShownAsComputed", {"435", "300", "100", "1"},
             {{"spacing12", "-7.51 mm"}, {"spacing23", "6.38 mm"}, {"spacing34", "-7.51 mm"},
              {"boxWidth", "131.40 mm"}}),
        Runs("ExponentArgumentIsRead", {"1.5e3"}, {{"frequency", "1500.000"}}),
        Runs("LeadingBlankIsRead", {" 435"}, {{"frequency", "435.000"}}),
        // The number 435, whose digits would overflow the entry's integer.
        Runs("FractionPaddingIsNotANumberOfItsOwn", {"435." + std::string(4930, '0')},
             {{"frequency", "435.000"}, {"quarterWave", "172.30 mm"}}),

        // The frequency written back into the entry, and the nested run it causes.
        Runs("WriteBackInExponentFormIsReadBackOnce", {"123456789"},
             {{"frequency", "1.2345679E008"}, {"band40dB", "1.235E8 ... 1.235E8 MHz"}}),
        Runs("WriteBackOfOneHundredMillion", {"100000000"}, {{"frequency", "1E008"}}),
        Runs("BandEdgesInExponentForm", {"10368"},
             {{"frequency", "10368.000"}, {"band40dB", "1.034E4 ... 1.04E4 MHz"}}),
        Runs("WriteBackRoundsToThreeDecimals", {"435.0004"},
             {{"frequency", "435.000"}, {"quarterWave", "172.30 mm"}}),
        // Unrounded, 1437.4996 would give "1406.0 ... 1468.0 MHz": the texts come from the nested run.
        Runs("NestedRunRecomputesFromTheWrittenBackFrequency", {"1437.4996"},
             {{"frequency", "1437.500"}, {"band40dB", "1407.0 ... 1469.0 MHz"}}),
        Runs("WriteBackReadingAsGuardLeavesTheOuterDesign", {"20.0004"},
             {{"frequency", "20.000"}, {"fractionalBandwidth", "0.8000"}, {"verdict", kTooWide}}),

        // The frequency guard.
        Runs("FrequencyTwentyStopsAtTheGuard", {"20"}, kGuardFields),
        Runs("FrequencyZeroStopsAtTheGuard", {"0"}, kGuardFields),
        Runs("NegativeFrequencyStopsAtTheGuard", {"-5"}, kGuardFields),
        Runs("NegativeFrequencyAfterDoubleDash", {"--", "-5"}, kGuardFields),
        Runs("FrequencyJustAboveTheGuardIsDesigned", {"20.001"},
             {{"frequency", "20.001"}, {"verdict", kTooWide}, {"error", std::nullopt}}),

        // Faults.
        Faults("TapBeyondTheRodFaults", {"435", "234"}, "Invalid floating point operation."),
        Runs("WidestBandwidthThatStillComputes", {"435", "233"},
             {{"bandwidth", "± 233.0MHz"}, {"error", std::nullopt}}),
        Faults("FrequencyBeyondTheExtendedRange", {"2E4932"}, "Floating point overflow."),
        Faults("BandwidthBeyondTheExtendedRange", {"435", "1E5000"}, "Floating point overflow."),

        // Verdicts.
        Runs("FractionalBandwidthOfExactlyOneTenthIsValid", {"160"},
             {{"fractionalBandwidth", "0.1000"}, {"verdict", kValid}, {"verdictColour", "teal"},
              {"noteColour", "black"}}),
        Runs("FractionalBandwidthOfExactlyOneHundredthIsValid", {"1600"}, {{"verdict", kValid}}),
        Runs("FractionalBandwidthJustBelowOneHundredthIsCritical", {"1601"},
             {{"verdict", kCritical}, {"verdictColour", "fuchsia"}, {"noteColour", "fuchsia"}}),
        Runs("RodWiderThanTheBoxIsFittedAndJudgedTooLarge", {"435", "8", "10", "12"},
             {{"rodDiameter", "9.00 mm"}, {"verdict", kRodTooLarge}, {"verdictColour", "red"},
              {"noteColour", "black"}}),
        Runs("RodOneMillimetreBelowTheDepthIsTooLarge", {"435", "8", "20", "19"},
             {{"verdict", kRodTooLarge}, {"noteColour", "black"}}),
        Runs("RodJustThinnerIsJudgedOnBandwidth", {"435", "8", "20", "18.99"}, {{"verdict", kValid}}),

        // The smallest inputs accepted.
        Runs("BandwidthOfOneHundredthIsAccepted", {"435", "0.01"}, {{"bandwidth", "± 0.0MHz"}}),
        Runs("DepthOfOneMakesTheRodOne", {"435", "8", "1"},
             {{"boxDepth", "1.00 mm"}, {"rodDiameter", "1.00 mm"}, {"spacing12", "1.73 mm"},
              {"verdict", kRodTooLarge}}),
        Runs("ThinRodIsAccepted", {"435", "8", "19.05", "0.001"}, {{"rodDiameter", "0.00 mm"}}),

        // The decimal separator and the place of options.
        Runs("CommaSeparator", {"--decimal-separator", ","},
             {{"quarterWave", "172,30 mm"},
              {"bandwidth40dB", "± 31,0 MHz"},
              {"band40dB", "404,0 ... 466,0 MHz"},
              {"frequency", "435,000"},
              {"bandwidth", "± 8,0MHz"},
              {"fractionalBandwidth", "0,0368"}}),
        Runs("SeparatorWithEqualsSignAfterTheNumbers", {"435", "--decimal-separator=,"},
             {{"quarterWave", "172,30 mm"}}),
        Runs("OptionBetweenTheNumbers", {"144", "--decimal-separator", ",", "2"},
             {{"frequency", "144,000"}, {"bandwidth", "± 2,0MHz"}}),
        Runs("QuoteSeparatorIsEscaped", {"--decimal-separator", "\""}, {{"quarterWave", "172\"30 mm"}}),
        Runs("BackslashSeparatorIsEscaped", {"--decimal-separator", "\\"}, {{"frequency", "435\\000"}}),

        // Usage errors.
        Refuses("FrequencyNotANumber", {"abc"}, {"FREQUENCY", "\"abc\""}),
        Refuses("FrequencyWithTrailingLetter", {"435x"}, {"FREQUENCY", "\"435x\""}),
        Refuses("FrequencyWithTwoDecimalPoints", {"1.2.3"}, {"FREQUENCY", "\"1.2.3\""}),
        Refuses("FrequencyWithCommaSeparator", {"435,5"}, {"FREQUENCY", "\"435,5\""}),
        Refuses("FrequencyWithoutMantissaDigits", {"E5"}, {"FREQUENCY", "\"E5\""}),
        Refuses("FrequencyBareDecimalPoint", {"."}, {"FREQUENCY"}),
        Refuses("FrequencyEmpty", {""}, {"FREQUENCY"}),
        Refuses("FrequencyLoneMinus", {"-"}, {"FREQUENCY", "\"-\""}),
        Refuses("FrequencyTrailingBlank", {"435 "}, {"FREQUENCY"}),
        Refuses("BandwidthNotANumber", {"435", "eight"}, {"BANDWIDTH", "\"eight\""}),
        Refuses("BandwidthBelowOneHundredth", {"435", "0.001"}, {"BANDWIDTH", "\"0.001\""}),
        Refuses("BandwidthJustBelowOneHundredth", {"435", "0.0099999"}, {"BANDWIDTH"}),
        Refuses("DepthBelowOne", {"435", "8", "0.5"}, {"DEPTH", "\"0.5\""}),
        Refuses("RodZero", {"435", "8", "19.05", "0"}, {"ROD", "\"0\""}),
        Refuses("RodNegative", {"435", "8", "19.05", "-1"}, {"ROD", "\"-1\""}),
        Refuses("RodNegativeAfterDoubleDash", {"--", "435", "8", "19.05", "-1"}, {"ROD", "\"-1\""}),
        Refuses("TooManyArguments", {"435", "8", "19.05", "9.52", "7"}, {"\"7\""}),
        // A word among too many numbers is named as what it is.
        Refuses("WordAmongTooManyArguments", {"extra", "1", "2", "3", "4", "5"}, {"FREQUENCY", "\"extra\""}),
        // Bytes that would reach the terminal raw are written out.
        Refuses("SeparatorNewline", {"--decimal-separator", "\n"}, {"--decimal-separator", "got \"\\n\""}),
        Refuses("SeparatorStrayByte", {"--decimal-separator", "\xff"}, {"--decimal-separator", "got \"\\xff\""}),
        Refuses("SeparatorOfTwoCharacters", {"--decimal-separator", "ab"}, {"--decimal-separator", "\"ab\""}),
        Refuses("SeparatorEmpty", {"--decimal-separator", ""}, {"--decimal-separator"}),
        Refuses("SeparatorDigit", {"--decimal-separator", "5"}, {"--decimal-separator", "\"5\""}),
        Refuses("SeparatorMultibyte", {"--decimal-separator", "·"}, {"--decimal-separator"}),
        Refuses("SeparatorWithoutValue", {"435", "--decimal-separator"}, {"--decimal-separator"}),
        Refuses("UnknownOption", {"--frobnicate"}, {"\"--frobnicate\""}),
        Refuses("UnitsNeitherMillimetresNorInches", {"--units", "cm"}, {"--units", "\"cm\""}),
        Refuses("OptionAfterDoubleDashIsANumber", {"--", "--json"}, {"FREQUENCY", "\"--json\""}),
        Refuses("UsageErrorComesBeforeOverflow", {"2E4932", "abc"}, {"BANDWIDTH", "\"abc\""})),
    support::RowName());

#ifdef FARROWICK_WITH_TEMPLATES
// One run of "farrowick-calc template" in an empty directory, "{out}" standing
// for the output file in it. A run writes the file whole or leaves the
// directory as it found it (a file already there keeps its content).
struct TemplateCase {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;                 // the file name put for {out}
    std::vector<std::string> contains;  // exit 0: in the file; otherwise: in stderr
    std::vector<std::string> lacks = {};  // exit 0: not in the file
    bool existing = false;              // a file is already at the output path
};

std::ostream& operator<<(std::ostream& os, const TemplateCase& c)
{
    return os << c.name;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CalcTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(CalcTemplate, WritesTheFileWholeOrNotAtAll)
{
    const TemplateCase& c = GetParam();
    TempDirectory directory;
    const std::string output = directory / c.output;
    const std::string before = "an earlier file";
    if (c.existing)
        std::ofstream(output) << before;
    std::vector<std::string> arguments = {"template"};
    for (const std::string& argument : c.arguments)
        arguments.push_back(argument == "{out}" ? output : argument);
    const ProcessResult result = RunCalc(arguments);

    ASSERT_EQ(result.exitCode, c.exitCode) << "stdout: " << result.out << "\nstderr: " << result.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        names.push_back(entry.path().filename().string());
    if (c.exitCode != 0) {
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        for (const std::string& complaint : c.contains)
            EXPECT_NE(result.err.find(complaint), std::string::npos) << complaint << " not in " << result.err;
        EXPECT_EQ(names, c.existing ? std::vector<std::string>{c.output} : std::vector<std::string>{});
        if (c.existing) {
            EXPECT_EQ(ReadWhole(output), before);
        }
        return;
    }
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(names, std::vector<std::string>{c.output});
    const std::string written = ReadWhole(output);
    for (const std::string& text : c.contains)
        EXPECT_NE(written.find(text), std::string::npos) << text;
    for (const std::string& text : c.lacks)
        EXPECT_EQ(written.find(text), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CalcTemplate,
    ::testing::Values(
        // The format follows the extension, in any case.
        TemplateCase{"PdfOfTheDefaultDesign", {"-o", "{out}"}, 0, "set.pdf", {"%PDF-", "%%EOF"}},
        TemplateCase{"SvgInMillimetres", {"--output", "{out}", "--paper", "letter"}, 0, "set.svg",
                     {"<svg width=\"", "mm\" height=\"", "</svg>"}},
        TemplateCase{"DxfWithItsLayers", {"144", "1", "25", "6", "-o", "{out}"}, 0, "SET.DXF",
                     {"$INSUNITS", "OUTLINES", "HOLE_CENTRES", "DIMENSIONS", "TEXT", "EOF"}},
        // The end clearance, 13.335 mm, in inches; no millimetre text left in the dimensions.
        TemplateCase{"InchesWithThreeDecimals", {"-o", "{out}", "--units", "in"}, 0, "in.dxf",
                     {"0.525", "dimension texts in inches"}, {"\n13.34\n"}},
        // The long walls grow by the wall at each end: 109.28 + 2 x 3 mm.
        TemplateCase{"WallThicknessGivesTheCutLength", {"-o", "{out}", "--wall-thickness", "3"}, 0, "w.dxf",
                     {"\n115.28\n"}},
        TemplateCase{"RodLengthOverrideIsStated", {"-o", "{out}", "--rod-length", "160"}, 0, "r.dxf",
                     {"rod length set to 160.00 mm"}},
        TemplateCase{"DrillOptionsAreUsed", {"-o", "{out}", "--tuning-drill", "6.1"}, 0, "d.dxf", {"%%c6.10"}},
        TemplateCase{"ExistingFileIsReplaced", {"-o", "{out}"}, 0, "old.dxf", {"SECTION"}, {"an earlier file"}, true},

        // Refusals before anything is computed (exit 2).
        TemplateCase{"UnknownExtension", {"-o", "{out}"}, 2, "set.txt", {"--output", ".pdf, .svg or .dxf"}},
        TemplateCase{"NoExtension", {"-o", "{out}"}, 2, "set", {"--output"}},
        TemplateCase{"OutputMissing", {"435"}, 2, "none.pdf", {"--output"}},
        TemplateCase{"PaperUnknown", {"-o", "{out}", "--paper", "a3"}, 2, "p.pdf", {"--paper", "\"a3\""}},
        TemplateCase{"UnitsUnknown", {"-o", "{out}", "--units", "cm"}, 2, "u.pdf", {"--units", "\"cm\""}},
        TemplateCase{"DrillZero", {"-o", "{out}", "--mounting-drill", "0"}, 2, "z.pdf", {"--mounting-drill"}},
        TemplateCase{"DrillNotANumber", {"-o", "{out}", "--connector-drill", "wide"}, 2, "z.pdf",
                     {"--connector-drill", "\"wide\""}},
        TemplateCase{"WallNegative", {"-o", "{out}", "--wall-thickness", "-1"}, 2, "z.pdf", {"--wall-thickness"}},
        // Refused as the command line's fault, with the range the sheets draw.
        TemplateCase{"WallTooThick", {"-o", "{out}", "--wall-thickness", "101"}, 2, "z.pdf",
                     {"--wall-thickness takes 0 to 100.0 mm", "\"101\""}},
        TemplateCase{"FrequencyNotANumber", {"abc", "-o", "{out}"}, 2, "z.pdf", {"FREQUENCY", "\"abc\""}},

        // Designs that give no template (exit 1); nothing is left behind.
        TemplateCase{"FrequencyGuard", {"20", "-o", "{out}"}, 1, "g.pdf", {"frequency too small"}, {}, true},
        TemplateCase{"ArithmeticFault", {"435", "234", "-o", "{out}"}, 1, "f.svg",
                     {"the tap would lie a quarter wave or more up the rod", "(Invalid floating point operation.)"}},
        TemplateCase{"RodsThatTouch", {"435", "233", "-o", "{out}"}, 1, "t.pdf", {"Rods 1 and 2 touch or cross"}},
        TemplateCase{"RodLongerThanTheBox", {"-o", "{out}", "--rod-length", "200"}, 1, "l.dxf", {"does not fit"},
                     {}, true},
        TemplateCase{"DirectoryMissing", {"-o", "{out}"}, 1, "missing/set.pdf", {"cannot write"}},
        TemplateCase{"DxfDirectoryMissing", {"-o", "{out}"}, 1, "missing/set.dxf", {"cannot write"}}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });
#endif

// One run of the response subcommand in a fresh folder; "{dir}/" in an
// argument names that folder. stdout and stderr must hold the fragments
// (a usage error or failure on one stderr line and nothing on stdout), and
// the folder must end up holding exactly the files listed, each starting
// with its text.
struct ResponseRunCase {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> out;  // fragments of stdout; for exit 0 only
    std::vector<std::string> err;  // fragments of the one stderr line; exit 1 and 2
    std::map<std::string, std::string> files;  // file name -> how it starts
};

std::ostream& operator<<(std::ostream& os, const ResponseRunCase& c)
{
    return os << c.name;
}

// Runs the case in a fresh folder, `arguments` before the case's own.
void RunInFolder(const ResponseRunCase& c, std::vector<std::string> arguments)
{
    const TempDirectory dir;
    for (std::string argument : c.arguments) {
        if (const std::size_t at = argument.find("{dir}/"); at != std::string::npos)
            argument.replace(at, 5, dir.path().string());
        arguments.push_back(argument);
    }
    const ProcessResult result = RunCalc(arguments);

    ASSERT_EQ(result.exitCode, c.exitCode) << "stdout: " << result.out.substr(0, 2000) << "\nstderr: " << result.err;
    if (c.exitCode == 0) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_TRUE(result.err.starts_with("farrowick-calc: ")) << result.err;
    }
    for (const std::string& fragment : c.out)
        EXPECT_NE(result.out.find(fragment), std::string::npos) << fragment << " not in " << result.out.substr(0, 2000);
    for (const std::string& fragment : c.err)
        EXPECT_NE(result.err.find(fragment), std::string::npos) << fragment << " not in " << result.err;

    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::ifstream in(entry.path(), std::ios::binary);
        found[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> names, expectedNames;
    for (const auto& file : found)
        names.push_back(file.first);
    for (const auto& file : c.files)
        expectedNames.push_back(file.first);
    EXPECT_EQ(names, expectedNames);
    for (const auto& [name, start] : c.files) {
        if (found.count(name)) {
            EXPECT_TRUE(found[name].starts_with(start)) << name << " starts " << found[name].substr(0, 80);
        }
    }
}

class ResponseRun : public ::testing::TestWithParam<ResponseRunCase> {};

TEST_P(ResponseRun, WritesWhatWasAskedOrRefusesClearly)
{
    RunInFolder(GetParam(), {"response"});
}

// The whole command line as typed, subcommand included.
class CalcLine : public ::testing::TestWithParam<ResponseRunCase> {};

TEST_P(CalcLine, WritesWhatWasAskedOrRefusesClearly)
{
    RunInFolder(GetParam(), {});
}

ResponseRunCase Writes(std::string name, std::vector<std::string> arguments, std::vector<std::string> out,
                       std::map<std::string, std::string> files = {})
{
    return {std::move(name), std::move(arguments), 0, std::move(out), {}, std::move(files)};
}

ResponseRunCase Fails(std::string name, std::vector<std::string> arguments, std::vector<std::string> err,
                      std::map<std::string, std::string> files = {})
{
    return {std::move(name), std::move(arguments), 1, {}, std::move(err), std::move(files)};
}

ResponseRunCase Declines(std::string name, std::vector<std::string> arguments, std::vector<std::string> err)
{
    return {std::move(name), std::move(arguments), 2, {}, std::move(err), {}};
}

// Every row but those drawing a chart.
const ResponseRunCase kResponseRuns[] = {
    // Outputs.
    Writes("DefaultTableOfTheDefaultDesignInCopper", {},
           {"Conductor             copper\n", "Unloaded Q            1811\n",
            "Centre of -3 dB band  435.000 MHz\n", "Insertion loss        0.341 dB\n",
            "Frequency (MHz)  S21 (dB)", "\n       380.0000 ", "\n       500.0000 "}),
    Writes("TouchstoneToStandardOutput", {"--format", "touchstone", "--points", "3"},
           {"# MHZ S DB R 50\n380.000000 ", "\n440.000000 ", "\n500.000000 "}),
    Writes("CsvOverAChosenRange", {"144", "2", "--format", "csv", "--from", "130", "--to", "160", "--points", "31"},
           {"frequency_mhz,s11_db,s11_deg,s21_db,s21_deg\n130.000000,", "\n160.000000,"}),
    Writes("JsonOfAPerfectConductorHasNoQ", {"--metal", "pec", "--format", "json", "--points", "5"},
           {"\"conductor\":\"pec\"", "\"unloadedQ\":null", "\"insertionLossDb\":"}),
    Writes("ConductivityInSiemensPerMetre", {"--metal", "1.5e7", "--points", "2"},
           {"Conductor             1.5e7\n", "Unloaded Q            921\n", "-3 dB edges           427.1"}),
    Writes("TableFollowsTheDecimalSeparator", {"--decimal-separator", ",", "--points", "2"},
           {"Centre frequency      435,000 MHz\n", "-3 dB edges           427,133 ... 443,012 MHz\n"}),
    Writes("OutputFormatFromTheFileName", {"-o", "{dir}/f.S2P", "--points", "2"}, {},
           {{"f.S2P", "! Four-pole interdigital band-pass filter"}}),
    Writes("AsDrawnTableHasItsOwnFigures", {"--model", "as-drawn"},
           {"Centre of -3 dB band  44", "As drawn: worst return loss, central 80 %", "As drawn: reflection zeros  ",
            "As drawn: rod impedances", "Frequency (MHz)  S21 (dB)"}),
    Writes("BothModelsInOneTable", {"--model", "both"},
           {"Centre of -3 dB band  435.000 MHz\n", "As drawn: centre", "As drawn: -3 dB edges"}),
    Writes("AsDrawnJsonHoldsTheMatrixAndImpedances", {"--model", "both", "--format", "json", "--points", "5"},
           {"\"model\":\"both\"", "\"asDrawn\":{", "\"capacitancePfPerM\":[[", "\"rodImpedancesOhm\":[",
            "\"reflectionZeros\":", "\"openEndCapacitancesPf\":["}),
    Writes("AsDrawnTouchstoneSaysWhichModel", {"--model", "as-drawn", "--format", "touchstone", "--points", "3"},
           {"! Model: the filter as drawn", "# MHZ S DB R 50\n380.000000 "}),
    Writes("PointsWithALeadingBlankAsEveryNumberOption", {"--points", " 5", "--format", "csv"},
           {"frequency_mhz,", "\n500.000000,"}),
    Writes("CommaSeparatorListsWithSemicolons", {"--model", "as-drawn", "--decimal-separator", ",", "--points", "3"},
           {"As drawn: rod impedances                   54,28; 55,66; 55,66; 54,28 ohm\n"}),
    // Failures: nothing written, or the files before the failure whole.
    Fails("FaultingDesignWritesNoFile", {"435", "234", "-o", "{dir}/x.s2p"},
          {"the tap would lie a quarter wave or more up the rod", "(Invalid floating point operation.)"}),
    Fails("FrequencyAtTheGuard", {"20", "-o", "{dir}/x.csv"}, {"frequency too small"}),
    Fails("OutputFolderMissing", {"-o", "{dir}/missing/x.s2p"}, {"cannot write", "missing/x.s2p"}),
    // Once "singular system" alone: the rods' cross-section named with its sizes.
    Fails("BoxTooDeepForTheRodsCrossSection", {"--model", "as-drawn", "--", "435", "8", "1e300"},
          {"the cross-section of rods 9.52 mm thick between covers 1e+300 mm apart cannot be solved"}),
    // Usage errors, before anything is computed or written.
    Declines("UnknownMetal", {"--metal", "gold"}, {"--metal", "\"gold\""}),
    Declines("ZeroConductivity", {"--metal", "0"}, {"--metal", "\"0\""}),
    // Once "singular system": the loss models need the skin depth far below the rods.
    Declines("ConductivityOfNoMetal", {"--metal", "1e-10"}, {"--metal", "from 1e5 to 1e9 S/m", "\"1e-10\""}),
    // Once a table of a box 1e4000 mm deep; beyond the extended range once a fault.
    Declines("DepthBeyondWhatTheCurvesHold", {"--", "435", "8", "1e4000"}, {"DEPTH is out of range", "\"1e4000\""}),
    Declines("FrequencyBeyondTheExtendedRange", {"2E4932"}, {"FREQUENCY is out of range", "\"2E4932\""}),
    Declines("RodTooThinForTheCurves", {"--", "435", "8", "19.05", "1e-4000"}, {"ROD is out of range"}),
    Writes("FrequencyPaddedWithZeros", {"435." + std::string(4930, '0'), "--points", "2"},
           {"Centre frequency      435.000 MHz\n"}),
    Declines("OnePoint", {"--points", "1"}, {"--points", "\"1\""}),
    Declines("PointsNotWhole", {"--points", "2.5"}, {"--points"}),
    Declines("RangeReversed", {"--from", "500", "--to", "400"}, {"highest frequency"}),
    Declines("RangeStartsAtZero", {"--from", "0"}, {"--from"}),
    Declines("OutputToADash", {"-o", "-"}, {"-o - names no file", "standard output"}),
    Declines("ChartToADash", {"--plot", "-"}, {"--plot - names no file"}),
    Declines("CorrectedBothModelsInTouchstone", {"--model", "both", "--corrected", "-o", "{dir}/x.s2p"},
             {"--corrected with --model both", "touchstone", "--model as-drawn"}),
    Declines("RangeOfNoPhysicalMeaning", {"--from", "1e-300", "--to", "1e300"},
             {"--from and --to", "factor of 1000", "0.435 to 435000 MHz"}),
    Declines("RangeFarAboveTheBand", {"--model", "as-drawn", "--from", "1000", "--to", "435001"}, {"--from and --to"}),
    Declines("RangeNotANumber", {"--to", "lots"}, {"--to", "\"lots\""}),
    Declines("UnknownFormat", {"--format", "xml"}, {"--format", "xml"}),
    Declines("UnknownModel", {"--model", "exact"}, {"--model", "exact"}),
    Declines("OutputWithoutAName", {"-o"}, {"-o"}),
    Declines("UnknownOptionOfTheSubcommand", {"--frobnicate"}, {"\"--frobnicate\""}),
    Declines("FrequencyNotANumber", {"abc"}, {"FREQUENCY", "\"abc\""}),
    Declines("UsageErrorComesBeforeTheFault", {"435", "234", "--metal", "gold"}, {"--metal"})
};

INSTANTIATE_TEST_SUITE_P(Response, ResponseRun, ::testing::ValuesIn(kResponseRuns),
                     [](const ::testing::TestParamInfo<ResponseRunCase>& info) { return info.param.name; });

// Inputs and options before a subcommand, the error named once -o is given,
// help, and the one number rule of the options.
const ResponseRunCase kLineRuns[] = {
    // What belongs to a subcommand is refused before it, with where it goes.
    Declines("InputsBeforeTheSubcommand", {"1296", "response", "-o", "{dir}/a.csv"},
             {"\"1296\"", "before the subcommand \"response\"", "farrowick-calc response 1296"}),
    Declines("InputsBeforeSimulate", {"1296", "10", "simulate"}, {"\"1296\"", "\"simulate\""}),
    Declines("NegativeInputBeforeTheSubcommand", {"-5", "response"}, {"\"-5\"", "design inputs"}),
    Declines("UnitsBeforeTheSubcommand", {"--units", "in", "response"}, {"--units", "\"response\""}),
    Declines("JsonBeforeTheSubcommand", {"--json", "response", "--points", "2"}, {"--json", "\"response\""}),
    Declines("SeparatorBeforeTheSubcommand", {"--decimal-separator=,", "response"},
             {"--decimal-separator is given before"}),
    // The first faulty argument is named, whatever is required after it.
    Declines("UnknownOptionAfterTheOutput", {"response", "-o", "{dir}/y.csv", "--bogus"}, {"\"--bogus\""}),
    // The four-pole design's fault explained as the N-pole design's, its words once.
    Fails("CorrectExplainsTheTapBeyondTheRod", {"correct", "435", "300"},
          {"the tap would lie a quarter wave or more up the rod", "(Invalid floating point operation.)"}),
    Fails("NPoleOverflowSaidOnce", {"--poles", "5", "2E4932"}, {": the arithmetic failed: Floating point overflow.\n"}),
    Declines("UnknownOptionOfSimulateAfterTheOutput", {"simulate", "-o", "{dir}/x.s2p", "--bogus"}, {"\"--bogus\""}),
    Declines("OptionWithoutItsValueAtTheEnd", {"response", "-o", "{dir}/y.csv", "--points"}, {"--points needs a value"}),
    Declines("OptionGivenTwice", {"response", "--format", "csv", "--format", "json"}, {"--format is given more than once"}),
    // help, and where the subcommands are listed.
    Writes("HelpListsTheSubcommands", {"--help"}, {"help [SUBCOMMAND]", "\n  response   ", "\n  simulate   "}),
    Writes("HelpAlone", {"help"}, {"Subcommands", "\n  response   "}),
    Writes("HelpOfASubcommand", {"help", "simulate"}, {"--mesh", "--keep", "FREQUENCY"}),
    Writes("HelpFlagBeforeASubcommand", {"--help", "response"}, {"--metal", "--points"}),
    Declines("HelpOfAnUnknownSubcommand", {"help", "bogus"}, {"\"bogus\"", "response"}),
    Declines("HelpOfTwoSubcommands", {"help", "response", "simulate"}, {"one subcommand"}),
    // One number rule for every number option.
    Declines("HexadecimalFrequencyOption", {"response", "--from", "0x10"}, {"--from", "\"0x10\""}),
    Declines("InfiniteFrequencyOption", {"response", "--to", "inf"}, {"--to", "\"inf\""}),
    Declines("FrequencyOptionBeyondTheRange", {"response", "--to", "1e5000"}, {"--to is out of range"}),
    // One name of the perfect conductor in both subcommands, the other an alias.
    Writes("PerfectIsPec", {"response", "--metal", "perfect", "--points", "2"}, {"Conductor             pec\n"}),
#ifdef FARROWICK_WITH_TEMPLATES
    Declines("InputsBeforeTheTemplate", {"1296", "template", "-o", "{dir}/a.dxf"},
             {"\"1296\"", "farrowick-calc template 1296"}),
    Declines("UnknownTemplateOptionAfterTheOutput", {"template", "-o", "{dir}/y.pdf", "--bogus"}, {"\"--bogus\""}),
    Declines("PaperWithoutItsValue", {"template", "-o", "{dir}/y.pdf", "--paper"}, {"--paper needs a value"}),
    Declines("UnitsGivenTwice", {"template", "-o", "{dir}/y.pdf", "--units", "mm", "--units", "in"},
             {"--units is given more than once"}),
    Declines("HexadecimalDrill", {"template", "-o", "{dir}/y.pdf", "--mounting-drill", "0x10"},
             {"--mounting-drill", "\"0x10\""}),
    Declines("DrillAboveItsLimit", {"template", "-o", "{dir}/y.pdf", "--tuning-drill", "100.5"},
             {"--tuning-drill", "at most 100.0 mm", "\"100.5\""}),
    Declines("WallThickerThanTheTemplatesDraw", {"template", "-o", "{dir}/y.pdf", "--wall-thickness", "1e6"},
             {"--wall-thickness takes 0 to 100.0 mm", "\"1e6\""}),
    Declines("DrillGivenEmpty", {"template", "-o", "{dir}/y.pdf", "--connector-drill", ""}, {"--connector-drill"}),
    Writes("TemplateHelpGivesTheDrillLimits", {"help", "template"}, {"--mounting-drill", "at most 100.0)"}),
    Fails("DrillWiderThanItsWall", {"template", "-o", "{dir}/y.pdf", "--mounting-drill", "32", "--connector-drill", "60"},
          {"mounting screw drill (32.00 mm)", "as wide as the box is deep (19.05 mm)"}),
#endif
};

INSTANTIATE_TEST_SUITE_P(Line, CalcLine, ::testing::ValuesIn(kLineRuns),
                         [](const ::testing::TestParamInfo<ResponseRunCase>& info) { return info.param.name; });

#if FARROWICK_CALC_PLOTS
const ResponseRunCase kChartRuns[] = {
    Writes("OutputAndChartGoToFiles",
           {"--format", "touchstone", "-o", "{dir}/filter.s2p", "--plot", "{dir}/filter.svg"}, {},
           {{"filter.s2p", "! Four-pole interdigital band-pass filter: 435.000 MHz"},
            {"filter.svg", "<?xml"}}),
    Writes("PngAndPdfCharts", {"--plot", "{dir}/a.png", "-o", "{dir}/a.txt"}, {},
           {{"a.png", "\x89PNG"}, {"a.txt", "Centre frequency"}}),
    Writes("PdfChart", {"--plot", "{dir}/a.PDF", "--points", "2"}, {"Unloaded Q"}, {{"a.PDF", "%PDF"}}),
    Writes("ChartOfBothModels", {"--model", "both", "--plot", "{dir}/both.svg", "--points", "201"}, {"As drawn"},
           {{"both.svg", "<?xml"}}),
    Fails("FaultingDesignWritesNoChart", {"435", "234", "-o", "{dir}/x.s2p", "--plot", "{dir}/x.png"},
          {"Invalid floating point operation."}),
    Fails("ChartFolderMissing", {"--points", "2", "-o", "{dir}/x.csv", "--plot", "{dir}/missing/x.png"},
          {"cannot write", "missing/x.png"}, {{"x.csv", "frequency_mhz,"}}),
    Declines("ChartOfUnknownKind", {"--plot", "{dir}/x.gif"}, {"--plot", ".png, .svg or .pdf"}),
    Declines("OutputAndChartTheSameFile", {"-o", "{dir}/x.svg", "--plot", "{dir}/x.svg"}, {"same file"})
};
#else
// A build without the window has no charts, and says so before computing.
const ResponseRunCase kChartRuns[] = {
    Declines("ChartNeedsTheWindowBuild", {"--plot", "{dir}/x.png"}, {"--plot", "FARROWICK_WITH_GUI"}),
};
#endif

INSTANTIATE_TEST_SUITE_P(ResponseCharts, ResponseRun, ::testing::ValuesIn(kChartRuns),
                     [](const ::testing::TestParamInfo<ResponseRunCase>& info) { return info.param.name; });

// The figures above the table, to its header.
std::vector<std::string> FigureLines(const std::string& out)
{
    std::vector<std::string> figures;
    for (const std::string& line : Lines(out)) {
        if (line.starts_with("Frequency (MHz)"))
            break;
        figures.push_back(line);
    }
    return figures;
}

// The edges, loss and delay are solved on the model, not read off the sweep:
// three points give the figures of the default sweep, whatever the corrected
// dimensions are today.
TEST(CalcResponse, CoarseAsDrawnSweepSolvesItsFigures)
{
    const ProcessResult coarse = RunCalc({"response", "--model", "as-drawn", "--corrected", "--points", "3"});
    const ProcessResult fine = RunCalc({"response", "--model", "as-drawn", "--corrected"});
    ASSERT_EQ(coarse.exitCode, 0) << coarse.err;
    ASSERT_EQ(fine.exitCode, 0) << fine.err;
    const std::vector<std::string> figures = FigureLines(coarse.out);
    EXPECT_EQ(figures, FigureLines(fine.out));
    for (const char* label : {"-3 dB edges ", "-40 dB edges ", "Insertion loss ", "Group delay ", "As drawn: reflection zeros"})
        EXPECT_TRUE(std::ranges::any_of(figures, [&](const std::string& line) { return line.starts_with(label); }))
            << label << " missing from\n" << coarse.out;
}

TEST(CalcResponse, HelpCitesTheUnloadedQFormulaAndItsAssumptions)
{
    const ProcessResult result = RunCalc({"response", "--help"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const char* word : {"--metal", "--from", "--to", "--points", "--format", "--plot", "-o", "FREQUENCY",
                             "Wheeler", "Proc. IRE", "1942", "assumes", "touchstone", "--model", "as-drawn",
                             "capacitance matrix"})
        EXPECT_NE(result.out.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace farrowick::testing
