// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "ReplaySolver.h"
#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace farrowick::testing {
namespace {

using Json = nlohmann::ordered_json;

ProcessResult RunCalc(const std::vector<std::string>& arguments)
{
    return RunProcess(FARROWICK_CALC_PATH, arguments);
}

bool OnHundredths(double mm) { return std::abs(mm * 100 - std::round(mm * 100)) < 1e-6; }

TEST(CalcCorrect, DefaultDesignMeetsEveryTargetAndSaysWhatMoved)
{
    const TempDirectory directory;
    const std::string touchstone = (directory.path() / "corrected.s2p").string();
    const ProcessResult result = RunCalc({"correct", "--json", "-o", touchstone});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Json json = Json::parse(result.out);
    EXPECT_TRUE(json["met"].get<bool>());
    ASSERT_EQ(json["corrected"]["rodLengths"].size(), 4u);
    for (const Json& length : json["corrected"]["rodLengths"])
        EXPECT_TRUE(OnHundredths(length.get<double>())) << length;
    EXPECT_GT(json["corrected"]["rodLengths"][0].get<double>(), json["design"]["rodLengths"][0].get<double>());
    EXPECT_NE(json["corrected"]["tapHeight"], json["design"]["tapHeight"]);
    double box = 2 * json["corrected"]["endClearance"].get<double>();
    for (const Json& spacing : json["corrected"]["spacings"])
        box += spacing.get<double>();
    EXPECT_NEAR(json["corrected"]["boxInsideLength"].get<double>(), box, 1e-9);
    for (const Json& figure : json["figuresCorrected"])
        EXPECT_TRUE(figure["met"].get<bool>()) << figure;
    EXPECT_EQ(json["sensitivity"]["rows"].size(), 9u);  // 4 rods, 3 spacings, end clearance, tap

    std::ifstream file(touchstone);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("# MHZ S"), std::string::npos);
}

TEST(CalcCorrect, TableShowsBothColumnsAndTheSensitivity)
{
    const ProcessResult result = RunCalc({"correct", "435", "8", "19.05", "9.52", "--poles", "4", "--response",
                                          "chebyshev", "--ripple", "0.04", "--decimal-separator", ","});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const char* text : {"design  corrected     change", "tap height", "reflection zeros",
                             "equiripple return loss", "Sensitivity of the corrected filter",
                             "The corrected dimensions meet every target."})
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
    EXPECT_NE(result.out.find("435,000 MHz"), std::string::npos);
}

TEST(CalcCorrect, UncorrectableDesignNamesTheShortfallWithExitOne)
{
    const ProcessResult result = RunCalc({"correct", "435", "80"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("No correction meets the target."), std::string::npos);
    EXPECT_NE(result.err.find("farrowick-calc: no correction meets the target: centre "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("(limit 0.100)"), std::string::npos) << result.err;
}

// 40 % wide at 50 MHz: every search ends further off than the design began.
TEST(CalcCorrect, KeepsTheDesignsOwnDimensionsWhereNoneComeNearer)
{
    const ProcessResult result = RunCalc({"correct", "50", "10"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("None comes nearer than the design's own dimensions, which are kept."), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("rod 1 length             1424.017    1424.02          -"), std::string::npos) << result.out;
}

// The table names no rod diameter: a rod fitted into too shallow a box, and
// the verdict that says so, must reach the builder before anything is cut.
TEST(CalcCorrect, WarnsOfADesignThatIsNotValid)
{
    const std::string fitted = "farrowick-calc: warning: the rod diameter of 9.52 mm does not fit the box 5.00 mm "
                               "deep: drawn as 4.00 mm.\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string warnings;
    };
    const Case cases[] = {
        {{"correct", "435", "8"}, ""},
        // The screws out: a 5 mm box leaves an M6 no range to report.
        {{"correct", "435", "8", "5", "9.52", "--no-screws"},
         "farrowick-calc: warning: the design is NOT VALID (\"Design is NOT VALID ... Rod size is too large for box "
         "depth\"); check it before drilling.\n" + fitted},
        // Four Butterworth poles asked for are the window's design, in the window's words.
        {{"correct", "435", "8", "5", "9.52", "--poles", "4", "--no-screws"},
         "farrowick-calc: warning: the design is NOT VALID (\"Design is NOT VALID ... Rod size is too large for box "
         "depth\"); check it before drilling.\n" + fitted},
        {{"correct", "435", "8", "5", "9.52", "--poles", "5", "--no-screws"},
         "farrowick-calc: warning: the design is NOT VALID (\"the rod (4.00 mm) is too large for the box depth (5.00 "
         "mm)\"); check it before drilling.\n" + fitted},
        // The lengths as every other text of the run writes them.
        {{"correct", "435", "8", "5", "9.52", "--decimal-separator", ",", "--no-screws"},
         "farrowick-calc: warning: the design is NOT VALID (\"Design is NOT VALID ... Rod size is too large for box "
         "depth\"); check it before drilling.\nfarrowick-calc: warning: the rod diameter of 9,52 mm does not fit the "
         "box 5,00 mm deep: drawn as 4,00 mm.\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = RunCalc(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, c.warnings);
        EXPECT_NE(result.out.find("Dimension (mm)"), std::string::npos);
    }
}

// A rod as thick as the box is deep is not fitted (only a thicker one is, as
// the window does), and the correction says why it cannot model it.
TEST(CalcCorrect, RodAsThickAsTheBoxIsExplained)
{
    const ProcessResult result = RunCalc({"correct", "435", "8", "19.05", "19.05"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.ends_with("farrowick-calc: the design cannot be corrected: rod 1 (19.05 mm) does not fit "
                                     "between the covers 19.05 mm apart: it must be thinner than the box is deep\n"))
        << result.err;
}

// Usage errors, before anything is corrected or solved.
TEST(CalcCorrect, RefusesBadOptions)
{
    const std::vector<std::string> cases[] = {
        {"correct", "--units", "furlong"},
        {"correct", "--confirm", "--mesh", "coarse"},
        {"correct", "--mesh", "draft"},  // no solver run to mesh
        {"correct", "--grid", "0.003"},  // no whole number of them in a millimetre
        {"correct", "--grid", "1"},
        {"correct", "--grid", "fine"},
        {"correct", "--model-terms", "fitted"},  // a fit is made to a run, not named
    };
    for (const std::vector<std::string>& arguments : cases) {
        const ProcessResult result = RunCalc(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.back();
        EXPECT_TRUE(result.out.empty()) << arguments.back();
    }
}

// A CNC grid: every corrected length on 0.005 mm, printed to the three
// decimals it needs, and the JSON says which grid. The 7-pole design at
// 1296 MHz, screws out, misses on the 0.01 mm grid's roundings: the table
// names the dimension whose step decides it, and the JSON the search.
TEST(CalcCorrect, GridForCncWorkAndTheSearchedGrid)
{
    const ProcessResult cnc = RunCalc({"correct", "--grid", "0.005"});
    ASSERT_EQ(cnc.exitCode, 0) << cnc.err;
    // "tap height  20.0287  22.585  +2.556": the corrected value and its change to 0.001 mm.
    const std::size_t tap = cnc.out.find("\ntap height ");
    ASSERT_NE(tap, std::string::npos) << cnc.out;
    std::istringstream row(cnc.out.substr(tap + 12, cnc.out.find('\n', tap + 1) - tap - 12));
    std::string design, corrected, change;
    row >> design >> corrected >> change;
    EXPECT_EQ(corrected.size() - corrected.find('.'), 4u) << corrected;
    EXPECT_EQ(change.size() - change.find('.'), 4u) << change;
    const ProcessResult json = RunCalc({"correct", "--grid", "0.005", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const Json figures = Json::parse(json.out);
    EXPECT_EQ(figures["grid"]["step"].get<double>(), 0.005);
    EXPECT_FALSE(figures["grid"]["searched"].get<bool>());
    for (const Json& length : figures["corrected"]["rodLengths"])
        EXPECT_NEAR(length.get<double>() * 200, std::round(length.get<double>() * 200), 1e-6) << length;

    const std::vector<std::string> sevenPoles = {"correct", "1296", "20", "12.7", "6.35", "--poles", "7", "--response",
                                                 "chebyshev", "--ripple", "0.1", "--no-screws"};
    const ProcessResult searched = RunCalc(sevenPoles);
    ASSERT_EQ(searched.exitCode, 0) << searched.err;
    EXPECT_NE(searched.out.find("Rounding to the 0.01 mm grid missed; of the "), std::string::npos) << searched.out;
    EXPECT_NE(searched.out.find("'s step decides it: "), std::string::npos) << searched.out;
    std::vector<std::string> asJson = sevenPoles;
    asJson.push_back("--json");
    const Json found = Json::parse(RunCalc(asJson).out);
    EXPECT_TRUE(found["grid"]["searched"].get<bool>());
    EXPECT_GT(found["grid"]["decider"]["missedWorst"].get<double>(), 1);
}

// Every corrected design says how far to trust the model there: its
// expected error from the calibration table, and --confirm where that is
// more than the screws can take up (the screws out, a narrow range).
TEST(CalcCorrect, SaysHowFarToTrustTheModel)
{
    const struct {
        std::vector<std::string> arguments;
        const char* says;
        bool confirm;
    } cases[] = {
        {{"correct"}, "within the tuning screws' \u00b11.0", false},
        {{"correct", "--no-screws"}, "with the screws out the filter tunes only lower: confirm with --confirm", true},
        {{"correct", "1296", "20", "25", "8", "--poles", "5", "--response", "chebyshev", "--tuning-range", "0.2"},
         "more than the tuning screws' \u00b10.20 % (as it is from 10", true},
    };
    for (const auto& c : cases) {
        const ProcessResult table = RunCalc(c.arguments);
        ASSERT_EQ(table.exitCode, 0) << table.err;
        EXPECT_NE(table.out.find("Expected error of the model at "), std::string::npos) << table.out;
        EXPECT_NE(table.out.find(c.says), std::string::npos) << table.out;
        std::vector<std::string> json = c.arguments;
        json.push_back("--json");
        const Json trust = Json::parse(RunCalc(json).out)["trust"];
        EXPECT_EQ(trust["confirmAdvised"].get<bool>(), c.confirm) << trust;
        EXPECT_GT(trust["expectedCentreErrorPct"].get<double>(), 0) << trust;
    }
}

// A design the rods cannot realise goes nowhere near the solver: the
// answer comes at once, with the shortfall.
TEST(CalcCorrect, UncorrectableDesignIsNotConfirmed)
{
    const ProcessResult result = RunCalc({"correct", "435", "80", "--confirm", "--mesh", "draft"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("nothing sent to the field solver"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("field solver"), std::string::npos);
}

// A failed correction's files would be headed "corrected dimensions": none
// is written, and the message says so.
TEST(CalcCorrect, FailedCorrectionWritesNoFile)
{
    const TempDirectory directory;
    std::vector<std::string> arguments = {"correct", "435", "0.01", "-o", directory / "h.s2p", "--dimensions",
                                          directory / "h.txt"};
#if FARROWICK_CALC_PLOTS
    arguments.insert(arguments.end(), {"--plot", directory / "h.svg"});
#endif
    const ProcessResult result = RunCalc(arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("; no file written\n"), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

// The terms asked for are the model that corrects: the set differs from the
// static model's, and the handed-on file and the JSON name that model.
TEST(CalcCorrect, CorrectsWithTheModelTermsAsked)
{
    const TempDirectory directory;
    const ProcessResult fitted = RunCalc({"correct", "--json", "--model-terms", "solver-fit", "--dimensions",
                                          directory / "cut.txt"});
    const ProcessResult plain = RunCalc({"correct", "--json"});
    ASSERT_EQ(fitted.exitCode, 0) << fitted.err;
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const Json withFit = Json::parse(fitted.out), without = Json::parse(plain.out);
    EXPECT_EQ(withFit["modelTerms"], "solver-fit");
    EXPECT_EQ(without["modelTerms"], "static");
    EXPECT_NE(withFit["corrected"]["rodLengths"], without["corrected"]["rodLengths"]);
    const std::optional<std::string> handed = ReadFile(directory / "cut.txt");
    ASSERT_TRUE(handed);
    EXPECT_NE(handed->find("\ncalibration = 1.0099"), std::string::npos) << *handed;
    EXPECT_NE(handed->find(" strip wall dynamic\n"), std::string::npos) << *handed;
}

// Every key of a JSON value, nested ones too.
void CollectKeys(const Json& json, std::vector<std::string>& keys)
{
    if (json.is_object()) {
        for (const auto& [key, value] : json.items()) {
            keys.push_back(key);
            CollectKeys(value, keys);
        }
    } else if (json.is_array()) {
        for (const Json& item : json)
            CollectKeys(item, keys);
    }
}

// A solver that answers with the uncorrected design's stored run differs
// from the corrected model by the ~10 MHz the correction moved it, twice: a
// script must see the failure in the exit status, not only in the JSON,
// which is one line with camelCase keys like every other.
TEST(CalcCorrect, ConfirmationTheSolverDoesNotBearOutExitsOne)
{
    const TempDirectory directory;
    const ProcessOptions options = ReplayingCopperDraft(directory.path());
    const ProcessResult result = RunProcess(FARROWICK_CALC_PATH,
                                            {"correct", "--confirm", "--mesh", "draft", "--json", "-o",
                                             directory / "m.s2p", "--dimensions", directory / "cut.txt"},
                                            options);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(result.err.ends_with("farrowick-calc: the field solver does not confirm the correction: it still "
                                     "differs from the model by more than the targets\n"))
        << result.err;
    ASSERT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    const Json json = Json::parse(result.out);
    EXPECT_FALSE(json["confirmation"]["confirmed"].get<bool>());
    std::vector<std::string> keys;
    CollectKeys(json, keys);
    for (const std::string& key : keys)
        EXPECT_EQ(key.find('_'), std::string::npos) << key;
    // The answer is kept all the same: both curves and the set, marked unconfirmed.
    for (const char* name : {"m.s2p", "m.solver.s2p", "cut.txt"})
        EXPECT_TRUE(std::filesystem::exists(directory / name)) << name;
    std::ifstream cut(directory / "cut.txt");
    const std::string text{std::istreambuf_iterator<char>(cut), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("confirmed = no"), std::string::npos) << text;
}

// correct -o writes the format its name says, as response -o does.
TEST(CalcCorrect, OutputFormatFollowsTheName)
{
    const TempDirectory directory;
    const std::pair<const char*, const char*> formats[] = {
        {"curve.s2p", "\n# MHZ S DB R 50\n"},
        {"curve.CSV", "frequency_mhz,s11_db,s11_deg,s21_db,s21_deg\n"},
        {"curve.json", "\"comments\":[\"Farrowick: the filter as drawn, corrected dimensions, lossless\""},
        {"curve.txt", "Centre of -3 dB band  "},
    };
    for (const auto& [name, mark] : formats) {
        const ProcessResult result = RunCalc({"correct", "-o", directory / name});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string text = ReadFile(directory / name).value_or("");
        EXPECT_NE(text.find(mark), std::string::npos) << name << ":\n" << text.substr(0, 300);
    }
    EXPECT_EQ(ReadFile(directory / "curve.CSV").value_or("").find('!'), std::string::npos);
}

// The second solver run of a confirmation fails, is killed or is stopped
// (Ctrl-C; one that ignores the stop request is terminated): the first, which
// took as long, is reported, its files written and marked partial, and the
// exit status is the second run's.
struct SecondRunCase {
    const char* name;
    std::string secondRun;  // the stand-in solver's second run, after it marks its start
    bool interrupt;         // Ctrl-C once the second run has started
    int exitCode;
    std::string complaint;
};

class ConfirmSecondRun : public ::testing::TestWithParam<SecondRunCase> {};

TEST_P(ConfirmSecondRun, ReportsAndWritesTheFirstRun)
{
    const SecondRunCase& c = GetParam();
    const TempDirectory directory;
    const std::string solver = directory / "solver";
    std::ofstream(solver) << "#!/bin/sh\n"
                             "if [ -f \"$0.first\" ]; then touch \"$0.second\"\n" << c.secondRun << "\nfi\n"
                             "touch \"$0.first\"\ncp '" FARROWICK_FIELDSOLVER_DATA "/copper-draft/'port_* .\n";
    std::filesystem::permissions(solver, std::filesystem::perms::owner_all);
    std::filesystem::create_directory(directory / "tmp");
    ProcessOptions options;
    options.environment = {{"FARROWICK_OPENEMS", solver}, {"TMPDIR", directory / "tmp"}};
    if (c.interrupt)
        options.interruptOnceExists = solver + ".second";
    const ProcessResult result =
        RunProcess(FARROWICK_CALC_PATH,
                   {"correct", "--confirm", "--mesh", "draft", "-o", directory / "m.s2p", "--dimensions",
                    directory / "cut.txt"},
                   options);
    EXPECT_EQ(result.exitCode, c.exitCode) << "signal " << result.signal << "\n" << result.err;
    EXPECT_TRUE(std::filesystem::exists(solver + ".second")) << "no second run";
    EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.ends_with("farrowick-calc: solver run 2 did not finish: run 1 is reported and its files "
                                     "written, marked partial\n"))
        << result.err;
    EXPECT_NE(result.out.find("Run 1, corrected ("), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Run 2 did not finish"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Run 2,"), std::string::npos) << result.out;
    for (const char* name : {"m.s2p", "m.solver.s2p"}) {
        const std::string text = ReadFile(directory / name).value_or("");
        EXPECT_NE(text.find("! partial: solver run 2 did not finish; these are run 1's\n"), std::string::npos)
            << name << ":\n" << text.substr(0, 400);
    }
    EXPECT_NE(ReadFile(directory / "cut.txt").value_or("").find("confirmed = no"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(directory / "tmp")) << "scratch folder left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Solvers, ConfirmSecondRun,
    ::testing::Values(
        SecondRunCase{"Fails", "echo 'Error: the second mesh broke' >&2; exit 1", false, 4, "the second mesh broke"},
        SecondRunCase{"IsKilled", "kill -9 $$", false, 4, "killed by signal 9"},
        SecondRunCase{"IsStoppedByCtrlC", "while [ ! -f ABORT ]; do sleep 0.05; done; exit 0", true, 130,
                      "cancelled"},
        SecondRunCase{"HangsUntilTerminated", "while :; do sleep 0.05; done", true, 130, "cancelled"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace farrowick::testing
