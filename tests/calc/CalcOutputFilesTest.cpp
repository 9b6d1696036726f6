// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the calculator writes, against the targets that used to go
// wrong: a full disk, a named pipe, a symbolic link, a file's mode, the
// longest name; the old file intact after every failure.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace farrowick::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOld = "an earlier file\n";

// One output of one command: the arguments around the file's name.
struct Output {
    const char* name;
    std::vector<std::string> before;  // the arguments before the name
    std::string suffix;
    std::vector<std::string> after = {};
};

std::vector<Output> AllOutputs()
{
    std::vector<Output> outputs = {
        {"ResponseCsv", {"response", "-o"}, ".csv"},
        {"ResponseJson", {"response", "-o"}, ".json"},
        {"ResponseTouchstone", {"response", "-o"}, ".s2p"},
        {"ResponseTable", {"response", "-o"}, ".txt"},
    };
#if FARROWICK_CALC_PLOTS
    for (const char* suffix : {".png", ".svg", ".pdf"})
        outputs.push_back({"Chart", {"response", "--points", "51", "--plot"}, suffix});
    outputs[4].name = "ChartPng";
    outputs[5].name = "ChartSvg";
    outputs[6].name = "ChartPdf";
#endif
#ifdef FARROWICK_WITH_TEMPLATES
    outputs.push_back({"TemplatePdf", {"template", "-o"}, ".pdf"});
    outputs.push_back({"TemplateSvg", {"template", "-o"}, ".svg"});
    outputs.push_back({"TemplateDxf", {"template", "-o"}, ".dxf"});
#endif
    return outputs;
}

std::vector<std::string> Arguments(const Output& output, const std::string& path)
{
    std::vector<std::string> arguments = output.before;
    arguments.push_back(path);
    arguments.insert(arguments.end(), output.after.begin(), output.after.end());
    return arguments;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

bool NothingLeftBehind(const fs::path& folder)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".farrowick-"))
            return false;
    }
    return true;
}

class CalcOutputFile : public ::testing::TestWithParam<Output> {};

// Run as the superuser, a faulty writer would replace /dev/null; a named
// pipe shows the same fault harmlessly. It must not block either.
TEST_P(CalcOutputFile, NamedPipeIsRefusedAndStaysAPipe)
{
    const TempDirectory directory;
    const std::string pipe = directory / ("pipe" + GetParam().suffix);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const ProcessResult result = RunProcess(FARROWICK_CALC_PATH, Arguments(GetParam(), pipe));
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("cannot write " + pipe + ": it is a named pipe, not a regular file"),
              std::string::npos)
        << result.err;
    struct stat info {};
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(NothingLeftBehind(directory.path()));
}

TEST_P(CalcOutputFile, SymbolicLinkIsWrittenThroughAndTheModeKept)
{
    const TempDirectory directory;
    fs::create_directory(directory.path() / "real");
    const std::string target = directory / ("real/out" + GetParam().suffix);
    WriteFile(target, kOld);
    ::chmod(target.c_str(), 0640);
    const std::string link = directory / ("link" + GetParam().suffix);
    fs::create_symlink("real/out" + GetParam().suffix, link);

    const ProcessResult result = RunProcess(FARROWICK_CALC_PATH, Arguments(GetParam(), link));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(ReadFile(target), kOld);
    EXPECT_GT(fs::file_size(target), 100u);
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_TRUE(NothingLeftBehind(directory.path()));
    EXPECT_TRUE(NothingLeftBehind(directory.path() / "real"));
}

TEST_P(CalcOutputFile, LongestNameIsWritten)
{
    const TempDirectory directory;
    const std::string name = std::string(255 - GetParam().suffix.size(), 'n') + GetParam().suffix;
    const std::string path = directory / name;
    WriteFile(path, kOld);
    const ProcessResult result = RunProcess(FARROWICK_CALC_PATH, Arguments(GetParam(), path));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_GT(fs::file_size(path), 100u);
}

// A file system of its own, filled up, in a mount namespace of the test's
// own; where such namespaces are not allowed, the test is skipped.
TEST_P(CalcOutputFile, FullDiskKeepsTheOldFileAndSaysWhy)
{
    const TempDirectory directory;
    const std::string mount = directory / "disk";
    fs::create_directory(mount);
    const std::string keep = mount + "/keep" + GetParam().suffix;
    std::string command = "mount -t tmpfs -o size=256k tmpfs " + mount + " || exit 99; printf '" +
                          std::string("an earlier file\\n") + "' > " + keep + "; cat /dev/zero > " + mount +
                          "/fill 2>/dev/null; \"$0\" \"$@\"; code=$?; echo '=='; cat " + keep + "; echo '=='; ls -A " +
                          mount + "; exit $code";
    std::vector<std::string> arguments = {"-rm", "sh", "-c", command, FARROWICK_CALC_PATH};
    for (const std::string& argument : Arguments(GetParam(), keep))
        arguments.push_back(argument);
    const ProcessResult result = RunProcess("/usr/bin/unshare", arguments);
    if (result.exitCode == 99 || (result.exitCode != 1 && result.out.find("==") == std::string::npos))
        GTEST_SKIP() << "no tmpfs in a namespace of our own here: " << result.err;

    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("cannot write " + keep + ": No space left on device"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("Unknown error"), std::string::npos) << result.err;
    const std::size_t mark = result.out.find("==\n");
    ASSERT_NE(mark, std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(mark), "==\n" + std::string(kOld) + "==\nfill\nkeep" + GetParam().suffix + "\n");
}

INSTANTIATE_TEST_SUITE_P(Outputs, CalcOutputFile, ::testing::ValuesIn(AllOutputs()),
                         [](const auto& info) { return std::string(info.param.name); });

// Two outputs of one command that reach one file are refused before anything
// is written, however their names are spelled.
TEST(CalcOutputFiles, TwoOutputsOfOneFileAreRefused)
{
#if !FARROWICK_CALC_PLOTS
    GTEST_SKIP() << "built without charts";
#endif
    const TempDirectory directory;
    const CurrentDirectory current(directory.path());
    fs::create_directory("sub");
    fs::create_symlink("x.png", "link.png");
    const std::string plotAndOutput = "-o and --plot name the same file";
    const std::string beside = "the solver's curve beside -o (x.solver.png) and ";
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"response", "-o", "./x.png", "--plot", "x.png"}, plotAndOutput},
        {{"response", "-o", "sub/../x.png", "--plot", "x.png"}, plotAndOutput},
        {{"response", "-o", "link.png", "--plot", "x.png"}, plotAndOutput},
        {{"simulate", "-o", "./x.png", "--plot", "x.png"}, plotAndOutput},
        {{"correct", "-o", "./x.png", "--plot", "x.png"}, plotAndOutput},
        {{"correct", "-o", "x.png", "--dimensions", "sub/../x.png"}, "-o and --dimensions name the same file"},
        {{"correct", "--plot", "x.png", "--dimensions", "./x.png"}, "--plot and --dimensions name the same file"},
        // The solver's curve goes to a name made from -o's: checked as well.
        {{"correct", "--confirm", "-o", "x.png", "--plot", "x.solver.png"}, beside + "--plot name the same file"},
        {{"correct", "--confirm", "-o", "x.png", "--dimensions", "./x.solver.png"},
         beside + "--dimensions name the same file"},
    };
    for (const auto& [run, message] : runs) {
        const ProcessResult result = RunProcess(FARROWICK_CALC_PATH, run);
        EXPECT_EQ(result.exitCode, 2) << run[2] << ": " << result.err;
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
    EXPECT_FALSE(fs::exists("x.png"));
    EXPECT_FALSE(fs::exists("x.solver.png"));
}

// Every subcommand that works from a design says what template says of it,
// before its curve or its minutes of solving, whatever comes after.
TEST(CalcDesignWarnings, ResponseAndSimulateSayWhatTemplateSays)
{
    const TempDirectory directory;
    const std::string bandwidth =
        "farrowick-calc: warning: the design is NOT VALID (\"Design is NOT VALID ... bandwidth is too large\"); "
        "check it before drilling.\n";
    const std::string rod =
        "farrowick-calc: warning: the design is NOT VALID (\"Design is NOT VALID ... Rod size is too large for box "
        "depth\"); check it before drilling.\nfarrowick-calc: warning: the rod diameter of 30.00 mm does not fit "
        "the box 19.05 mm deep: drawn as 18.05 mm.\n";
    struct Run {
        std::vector<std::string> arguments;
        std::string warnings;
    };
    const Run runs[] = {
        {{"response", "--points", "3", "--", "435", "8"}, ""},
        {{"response", "--points", "3", "--", "20.001", "8", "19.05", "9.52"}, bandwidth},
        {{"response", "--points", "3", "--model", "as-drawn", "--", "435", "8", "19.05", "30"}, rod},
        // No solver: the warning comes before the failure to start one.
        {{"simulate", "-o", directory / "s.s2p", "--", "435", "100"}, bandwidth},
        {{"simulate", "-o", directory / "s.s2p", "--", "435", "8", "19.05", "30"}, rod},
    };
    ProcessOptions options;
    options.environment = {{"FARROWICK_OPENEMS", directory / "no-solver"}};
    for (const Run& run : runs) {
        const ProcessResult result = RunProcess(FARROWICK_CALC_PATH, run.arguments, options);
        EXPECT_TRUE(result.err.starts_with(run.warnings)) << run.arguments.back() << ": " << result.err;
        if (run.warnings.empty()) {
            EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
        }
    }
}


// Runs that used to abort the program: each ends with exit 1 and one
// message, the old file intact and nothing left beside it.
struct KeptCase {
    const char* name;
    std::vector<std::string> before;  // the arguments before the file's name
    std::string suffix;
    std::vector<std::string> after;
    std::string complaint;
    unsigned long addressSpaceKiB = 0;  // > 0: run as under ulimit -v
};

using KeptFile = ::testing::TestWithParam<KeptCase>;

TEST_P(KeptFile, FailsWithAMessageAndKeepsTheOldFile)
{
    const KeptCase& c = GetParam();
    const TempDirectory directory;
    const std::string path = directory / ("kept" + c.suffix);
    WriteFile(path, kOld);
    ProcessOptions options;
    options.addressSpaceKiB = c.addressSpaceKiB;
    // A sanitizer's or an emulator's calculator cannot start in so little.
    if (c.addressSpaceKiB > 0 && RunProcess(FARROWICK_CALC_PATH, {"--version"}, options).exitCode != 0)
        GTEST_SKIP() << "this calculator does not start within " << c.addressSpaceKiB << " KiB";
    std::vector<std::string> arguments = c.before;
    arguments.push_back(path);
    arguments.insert(arguments.end(), c.after.begin(), c.after.end());
    const ProcessResult result = RunProcess(FARROWICK_CALC_PATH, arguments, options);
    EXPECT_EQ(result.exitCode, 1) << "signal " << result.signal << "\n" << result.err;
    EXPECT_EQ(result.err, "farrowick-calc: " + c.complaint + "\n");
    EXPECT_EQ(ReadFile(path), kOld);
    EXPECT_TRUE(NothingLeftBehind(directory.path()));
}

std::vector<KeptCase> KeptCases()
{
    std::vector<KeptCase> cases = {
        {"OutOfMemory", {"response", "--points", "1000001", "-o"}, ".csv", {}, "out of memory", 200000},
    };
#ifdef FARROWICK_WITH_TEMPLATES
    const std::string tooLarge = "The box is too large to draw: its bottom wall would be ";
    const std::string limit = " mm, and the templates draw parts of at most 10000 mm.";
    cases.push_back({"BoxTooDeepForTheDxfLibrary", {"template", "-o"}, ".dxf", {"--", "435", "8", "1e300"},
                     tooLarge + "4.74055e+300 by 1e+300" + limit});
    cases.push_back({"BoxTooDeepForTheSvgSize", {"template", "-o"}, ".svg", {"--", "435", "8", "1e20"},
                     tooLarge + "4.74055e+20 by 1e+20" + limit});
    cases.push_back({"BoxTooDeepForAnyPaper", {"template", "-o"}, ".pdf", {"--", "435", "8", "1e300"},
                     tooLarge + "4.74055e+300 by 1e+300" + limit});
    cases.push_back({"WallTooLong", {"template", "-o"}, ".svg", {"--", "30", "1", "2000", "1000"},
                     tooLarge + "10342.7 by 2000" + limit});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Runs, KeptFile, ::testing::ValuesIn(KeptCases()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef FARROWICK_WITH_TEMPLATES
// Written all the same, but said: on standard error and (checked with the
// sheets) on every sheet.
TEST(CalcTemplateWarnings, NotValidAndFittedRodAreSaid)
{
    const TempDirectory directory;
    struct Run {
        std::vector<std::string> inputs;
        std::vector<std::string> warnings;
        std::string inDxf;
    };
    const Run runs[] = {
        {{"435", "8"}, {}, "Verdict: Design is VALID for these Parameters."},
        {{"435", "100"},
         {"farrowick-calc: warning: the design is NOT VALID (\"Design is NOT VALID ... bandwidth is too large\"); "
          "check it before drilling.\n"},
         "Verdict: Design is NOT VALID ... bandwidth is too large - check the design before drilling."},
        {{"435", "8", "19.05", "30"},
         {"farrowick-calc: warning: the design is NOT VALID (\"Design is NOT VALID ... Rod size is too large for box "
          "depth\"); check it before drilling.\n",
          "farrowick-calc: warning: the rod diameter of 30.00 mm does not fit the box 19.05 mm deep: drawn as "
          "18.05 mm.\n"},
         "The rod diameter of 30.00 mm does not fit the box 19.05 mm deep: drawn as 18.05 mm."},
        // Any number of rods: the same two warnings, the verdict in the N-pole design's words.
        {{"435", "8", "19.05", "30", "--poles", "5"},
         {"farrowick-calc: warning: the design is NOT VALID (\"the rod (18.05 mm) is too large for the box depth "
          "(19.05 mm)\"); check it before drilling.\n",
          "farrowick-calc: warning: the rod diameter of 30.00 mm does not fit the box 19.05 mm deep: drawn as "
          "18.05 mm.\n"},
         "The rod diameter of 30.00 mm does not fit the box 19.05 mm deep: drawn as 18.05 mm."},
        // A box too deep for any paper still gets its DXF.
        {{"435", "8", "170"}, {}, "box depth 170.00 mm"},
    };
    for (const Run& run : runs) {
        std::vector<std::string> arguments = {"template"};
        arguments.insert(arguments.end(), run.inputs.begin(), run.inputs.end());
        arguments.insert(arguments.end(), {"-o", directory / "set.dxf"});
        const ProcessResult result = RunProcess(FARROWICK_CALC_PATH, arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::string expected;
        for (const std::string& warning : run.warnings)
            expected += warning;
        EXPECT_EQ(result.err, expected);
        EXPECT_NE(ReadFile(directory / "set.dxf").value_or("").find(run.inDxf), std::string::npos) << run.inDxf;
    }
}
#endif

}  // namespace
}  // namespace farrowick::testing
