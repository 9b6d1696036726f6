// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CalcPath.h"
#include "ReplaySolver.h"
#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace farrowick::testing {
namespace {

namespace fs = std::filesystem;

// Stand-ins for the solver: each is a shell script run in the solver's place,
// and each first leaves the mark kStarted beside itself.
constexpr const char* kStarted = "started";
constexpr const char* kProgress =
    "echo 'FDTD simulation size: 10x10x10 --> 1000 FDTD cells'\n"
    "echo '[@        4s] Timestep:         2925 || Speed:   51.7 MC/s (1.373e-03 s/TS) || Energy: ~3.52e-16 (- 0.00dB)'\n";

const struct FakeSolver {
    const char* name;
    std::string script;  // empty: no solver at all
} kKilled{"killed", std::string(kProgress) + "kill -9 $$\n"},
    kFails{"fails", "echo 'Error: cannot read model' >&2\nexit 1\n"},
    // Writes probe files that are not numbers, as a damaged disk might.
    kGarbled{"garbled", "for p in ut_1 it_1 ut_2 it_2; do printf '%% header\\n0 1\\nxyz\\n' > port_$p; done\n"},
    // Fails with the metal's sheets of the model it was given as its last words.
    kShowsItsMetal{"shows its metal",
                   "grep -o 'metal_surfaces\" Conductivity=\"[0-9.e+]*' \"$1\" >&2 || echo 'no sheets' >&2\nexit 1\n"},
    // Runs until asked to stop through its ABORT file, as the real one does.
    kStopsOnAbort{"stops on abort", std::string(kProgress) + "while [ ! -f ABORT ]; do sleep 0.05; done\nexit 0\n"};

// "{dir}" in an argument stands for the test's folder; without "-o" among
// the arguments, the curve goes to {dir}/out.s2p.
struct SimulateCase {
    std::string name;
    std::vector<std::string> arguments;
    const FakeSolver* solver;   // nullptr: the solver variable names a file that is absent
    int interruptAfterMs;
    int exitCode;
    std::string complaint;      // part of the one message on stderr
    bool solverStarts = true;   // with a solver given: whether it may be started
    int interruptSignal = SIGINT;
};

std::ostream& operator<<(std::ostream& os, const SimulateCase& c) { return os << c.name; }

class SimulateRun : public ::testing::TestWithParam<SimulateCase> {
protected:
    void SetUp() override { fs::create_directories(dir_ / "tmp"); }
    TempDirectory temp_;
    const fs::path& dir_ = temp_.path();
};

TEST_P(SimulateRun, FailsCleanlyWithNoOutputFileAndNoScratchLeft)
{
    const SimulateCase& c = GetParam();
    std::string solver = (dir_ / "no-such-solver").string();
    if (c.solver) {
        solver = (dir_ / "fake-openEMS").string();
        std::ofstream(solver) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/" << kStarted << "\"\n" << c.solver->script;
        ::chmod(solver.c_str(), 0755);
    }
    const std::string output = (dir_ / "out.s2p").string();
    std::vector<std::string> arguments = {"simulate"};
    for (std::string argument : c.arguments) {
        if (const std::size_t at = argument.find("{dir}"); at != std::string::npos)
            argument.replace(at, 5, dir_.string());
        arguments.push_back(argument);
    }
    if (std::find(arguments.begin(), arguments.end(), "-o") == arguments.end())
        arguments.insert(arguments.end(), {"-o", output});
    ProcessOptions options;
    options.environment = {{"FARROWICK_OPENEMS", solver}, {"TMPDIR", (dir_ / "tmp").string()}};
    options.interruptAfterMs = c.interruptAfterMs;
    options.interruptSignal = c.interruptSignal;
    const ProcessResult result = RunProcess(CalcPath(), arguments, options);

    EXPECT_EQ(result.exitCode, c.exitCode) << "signal " << result.signal << "\nstderr: " << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.complaint), std::string::npos) << c.complaint << " not in " << result.err;
    EXPECT_EQ(fs::exists(dir_ / kStarted), c.solver && c.solverStarts) << "the solver was started, or was not";
    // Nothing but what the test put there: no output, whole or partial.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "tmp" || name == "fake-openEMS" || name == kStarted) << name;
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "scratch folder left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Solver, SimulateRun,
    ::testing::Values(
        SimulateCase{"MissingSolverNamesThePackage", {}, nullptr, -1, 3, "install the Debian package openems"},
        SimulateCase{"KilledSolver", {}, &kKilled, -1, 4, "killed by signal 9"},
        SimulateCase{"FailingSolverShowsItsLastWords", {}, &kFails, -1, 4, "cannot read model"},
        SimulateCase{"GarbledProbeFile", {}, &kGarbled, -1, 4, "line 3"},
        SimulateCase{"CtrlCStopsTheSolverThroughItsAbortFile", {}, &kStopsOnAbort, 1500, 130, "cancelled"},
        SimulateCase{"KillStopsTheSolverThroughItsAbortFile", {}, &kStopsOnAbort, 1500, 130, "cancelled", true,
                     SIGTERM},
        SimulateCase{"ClosedTerminalStopsTheSolverThroughItsAbortFile", {}, &kStopsOnAbort, 1500, 130, "cancelled",
                     true, SIGHUP},
        // Refused before any solver is looked for.
        SimulateCase{"FrequencyBelowTheGuard", {"20"}, nullptr, -1, 1, "frequency too small"},
        SimulateCase{"DesignThatFaults", {"435", "234"}, nullptr, -1, 1, "Invalid floating point operation"},
        SimulateCase{"UnknownMeshLevel", {"--mesh", "coarse"}, nullptr, -1, 2, "draft, normal or fine"},
        SimulateCase{"UnknownMetal", {"--metal", "gold"}, nullptr, -1, 2, "--metal takes copper"},
        SimulateCase{"ZeroConductivity", {"--metal", "0"}, nullptr, -1, 2, "1e5 to 1e9 S/m, got \"0\""},
        // Every metal reaches the model, a quarter of its conductivity on the
        // sheets; the perfect conductor (also called perfect) has none.
        SimulateCase{"CopperReachesTheModel", {"--metal", "copper"}, &kShowsItsMetal, -1, 4, "Conductivity=\"14500000"},
        SimulateCase{"ConductivityReachesTheModel", {"--metal", "2e7"}, &kShowsItsMetal, -1, 4, "Conductivity=\"5000000"},
        SimulateCase{"PerfectHasNoSheets", {"--metal", "perfect"}, &kShowsItsMetal, -1, 4, "no sheets"},
        SimulateCase{"PecByDefault", {}, &kShowsItsMetal, -1, 4, "no sheets"},
        // Outputs that cannot be written are refused before the solver starts.
        SimulateCase{"OutputFolderMissing", {"-o", "{dir}/missing/x.s2p"}, &kFails, -1, 1, "missing", false},
        SimulateCase{"OutputIsAFolder", {"-o", "{dir}"}, &kFails, -1, 1, ": it is a folder", false},
        SimulateCase{"OutputWithoutAName", {"-o", ""}, &kFails, -1, 2, "-o needs a file name", false},
        SimulateCase{"OutputNameTooLong", {"-o", "{dir}/" + std::string(300, 'n') + ".s2p"}, &kFails, -1, 1,
                     "File name too long", false},
        SimulateCase{"ChartWithoutAName", {"--plot", ""}, &kFails, -1, 2, "--plot", false},
        SimulateCase{"ChartOfUnknownKind", {"--plot", "{dir}/c.gif"}, &kFails, -1, 2, "--plot", false},
        SimulateCase{"KeepFolderIsAFile", {"--keep", "{dir}/fake-openEMS"}, &kFails, -1, 1, "names a file", false},
        SimulateCase{"KeepFolderBelowAFile", {"--keep", "{dir}/fake-openEMS/kept"}, &kFails, -1, 1, "not a folder",
                     false},
        // The test's folder holds the stand-in: its files would be overwritten or mixed in.
        SimulateCase{"KeepFolderNotEmpty", {"--keep", "{dir}"}, &kFails, -1, 1, "not empty", false},
        SimulateCase{"SeparatorRefusedBeforeTheSolver", {"--decimal-separator", "5"}, &kFails, -1, 2,
                     "--decimal-separator", false}),
    [](const auto& info) { return info.param.name; });

// Which prototype was solved: the summary and the file's header say it, as
// the response's do, not only the frequency.
TEST(SimulateSolver, SummaryAndFileNameThePrototype)
{
    TempDirectory temp;
    const ProcessOptions options = ReplayingCopperDraft(temp.path());
    const std::string file = (temp.path() / "x.s2p").string();
    const ProcessResult result = RunProcess(
        CalcPath(), {"simulate", "--poles", "5", "--response", "chebyshev", "--ripple", "0.04", "-o", file}, options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Field-solver check of the 435.000 MHz design, 5-pole Chebyshev 0.04 dB "
                                       "(openEMS, draft mesh)\n"))
        << result.out;
    std::ifstream in(file);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(text.starts_with("! Farrowick field-solver check (openEMS), 435.000 MHz design, 5-pole Chebyshev "
                                 "0.04 dB\n"))
        << text.substr(0, 200);
}

// simulate -o writes what response -o writes for the same name, where it
// once wrote Touchstone text into x.csv (or refused it).
TEST(SimulateSolver, OutputFormatFollowsTheNameAsResponses)
{
    const struct {
        const char* name;
        const char* start;
        const char* holds;
    } files[] = {
        {"x.s2p", "! Farrowick field-solver check (openEMS), 435.000 MHz design", "\n# MHZ S DB R 50\n"},
        {"x.CSV", "frequency_mhz,s11_db,s11_deg,s21_db,s21_deg\n", "\n435."},
        {"x.json", "{", "\"comments\":[\"Farrowick field-solver check"},
        {"x.txt", "Centre of -3 dB band", "Frequency (MHz)"},
    };
    TempDirectory temp;
    const ProcessOptions options = ReplayingCopperDraft(temp.path());
    for (const auto& file : files) {
        const std::string path = (temp.path() / file.name).string();
        const ProcessResult result = RunProcess(CalcPath(), {"simulate", "-o", path}, options);
        ASSERT_EQ(result.exitCode, 0) << file.name << ": " << result.err;
        const std::string text = ReadFile(path).value_or("");
        EXPECT_TRUE(text.starts_with(file.start)) << file.name << " starts " << text.substr(0, 100);
        EXPECT_NE(text.find(file.holds), std::string::npos) << file.name;
    }
}

// Each solver run's files in a folder of its own, where the last mesh's once
// overwrote the others' and the tuning runs' were not kept at all. The
// stand-in's centre never moves, so --tune runs all four.
TEST(SimulateSolver, KeepHoldsEveryRunInAFolderOfItsOwn)
{
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> folders;
    } runs[] = {
        {{"--mesh", "normal"}, {"mesh-1", "mesh-2"}},
        {{"--tune"}, {"mesh-1", "tune-2", "tune-3", "tune-4"}},
    };
    for (const auto& run : runs) {
        TempDirectory temp;
        const ProcessOptions options = ReplayingCopperDraft(temp.path());
        const fs::path kept = temp.path() / "kept";
        std::vector<std::string> arguments = {"simulate", "--keep", kept.string()};
        arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
        const ProcessResult result = RunProcess(CalcPath(), arguments, options);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> folders;
        for (const fs::directory_entry& entry : fs::directory_iterator(kept))
            folders.push_back(entry.path().filename().string());
        std::sort(folders.begin(), folders.end());
        EXPECT_EQ(folders, run.folders);
        std::set<std::string> models;
        for (const std::string& folder : folders) {
            EXPECT_TRUE(fs::exists(kept / folder / "port_ut_1")) << folder;
            models.insert(ReadFile(kept / folder / "model.xml").value_or(""));
        }
        EXPECT_EQ(models.size(), folders.size()) << "a folder holds another run's model";
    }
}

// A solver that hands back the probes of a recorded copper run: the summary
// and the JSON give its loss and Qu beside the model's for copper.
TEST(SimulateSolver, LossyMetalsFiguresBesideTheModels)
{
    TempDirectory temp;
    const ProcessOptions options = ReplayingCopperDraft(temp.path());

    const ProcessResult text = RunProcess(CalcPath(), {"simulate", "--metal", "copper"}, options);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    for (const char* line : {"Metal:                  copper (5.8e+07 S/m)", "Unloaded Q:             1",
                             "the model's 1811", "(passed: at most 1.005)\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << " not in\n" << text.out;

    const ProcessResult json = RunProcess(CalcPath(), {"simulate", "--metal", "copper", "--json"}, options);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json figures = nlohmann::json::parse(json.out);
    EXPECT_EQ(figures["metal"]["name"], "copper");
    EXPECT_EQ(figures["metal"]["conductivity"], 5.8e7);
    EXPECT_LT(figures["powerSum"]["worst"].get<double>(), 1);
    const double model = figures["modelUnloadedQ"].get<double>();
    EXPECT_NEAR(model, 1811, 1);
    EXPECT_GT(figures["impliedUnloadedQ"].get<double>(), model / 2);
    EXPECT_LT(figures["impliedUnloadedQ"].get<double>(), model);
    EXPECT_GT(figures["modelInsertionLossDb"].get<double>(), 0);
    EXPECT_GT(figures["dissipated"].get<double>(), 0);

    // The perfect conductor has no loss figures.
    const ProcessResult perfect = RunProcess(CalcPath(), {"simulate", "--json"}, options);
    ASSERT_EQ(perfect.exitCode, 0) << perfect.err;
    const nlohmann::json none = nlohmann::json::parse(perfect.out);
    EXPECT_EQ(none["metal"]["name"], "pec");
    EXPECT_TRUE(none["metal"]["conductivity"].is_null());
    EXPECT_FALSE(none.contains("impliedUnloadedQ"));
}

// The simulated width is of the -3 dB band, so it is set beside the
// design's -3 dB band: for a Chebyshev wider than 2B (5 poles, 0.1 dB,
// +-8 MHz: 16 cosh(acosh(1 / eps) / 5) = 18.16 MHz, not 16.00).
TEST(SimulateSolver, BandwidthIsSetBesideTheDesignsHalfPowerBand)
{
    TempDirectory temp;
    const ProcessOptions options = ReplayingCopperDraft(temp.path());
    const struct {
        std::vector<std::string> design;
        const char* width;
    } runs[] = {
        {{}, "(the design's -3 dB band 16.00 MHz)"},
        {{"--poles", "5", "--response", "chebyshev", "--ripple", "0.1"}, "(the design's -3 dB band 18.16 MHz)"},
    };
    for (const auto& run : runs) {
        std::vector<std::string> arguments{"simulate"};
        arguments.insert(arguments.end(), run.design.begin(), run.design.end());
        const ProcessResult text = RunProcess(CalcPath(), arguments, options);
        ASSERT_EQ(text.exitCode, 0) << text.err;
        EXPECT_NE(text.out.find(run.width), std::string::npos) << run.width << " not in\n" << text.out;
    }
}

// simulate --tune whose later run fails, is killed or is stopped: the runs
// before it are reported, the curve (the design's rod) written and marked
// partial, and the exit status is the failed run's.
struct TuneCase {
    const char* name;
    int failingRun;          // the stand-in's run that does not finish
    std::string behaviour;   // what it does then
    bool interrupt;          // Ctrl-C once that run has started
    int exitCode;
    std::string failure;     // the message's start
};

class SimulateTune : public ::testing::TestWithParam<TuneCase> {};

TEST_P(SimulateTune, ReportsTheRunsBeforeTheFailedOne)
{
    const TuneCase& c = GetParam();
    TempDirectory temp;
    const fs::path& dir = temp.path();
    fs::create_directories(dir / "tmp");
    const std::string solver = (dir / "fake-openEMS").string();
    std::ofstream(solver) << "#!/bin/sh\nn=$(($(cat \"$0.runs\" 2>/dev/null || echo 0) + 1)); echo $n > \"$0.runs\"\n"
                          << "if [ $n -eq " << c.failingRun << " ]; then touch \"$0.failing\"; " << c.behaviour
                          << "; fi\ncp '" FARROWICK_FIELDSOLVER_DATA "/copper-draft/'port_* .\n";
    ::chmod(solver.c_str(), 0755);
    ProcessOptions options;
    options.environment = {{"FARROWICK_OPENEMS", solver}, {"TMPDIR", (dir / "tmp").string()}};
    if (c.interrupt)
        options.interruptOnceExists = solver + ".failing";
    const std::string output = (dir / "out.s2p").string();
    // This machine's calculator: a solver forked under an emulator spins before its exec.
    const ProcessResult result = RunProcess(FARROWICK_CALC_PATH, {"simulate", "--tune", "-o", output}, options);

    EXPECT_EQ(result.exitCode, c.exitCode) << "signal " << result.signal << "\n" << result.err;
    for (int k = 1; k < c.failingRun; ++k)
        EXPECT_NE(result.out.find("  tuning run " + std::to_string(k) + ": rod "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("  tuning run " + std::to_string(c.failingRun) + ":"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Tuned rod length:       not found: " + c.failure), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("farrowick-calc: " + c.failure), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.ends_with("; the runs before it are reported and the files written, marked partial\n"))
        << result.err;
    EXPECT_NE(ReadFile(output).value_or("").find("! partial: " + c.failure), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "scratch folder left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SimulateTune,
    ::testing::Values(
        TuneCase{"SecondRunFails", 2, "echo 'Error: out of disk' >&2; exit 1", false, 4, "tuning run 2 failed: "},
        TuneCase{"ThirdRunIsKilled", 3, "kill -9 $$", false, 4, "tuning run 3 failed: openEMS was killed by signal 9"},
        TuneCase{"SecondRunStoppedByCtrlC", 2, "while [ ! -f ABORT ]; do sleep 0.05; done; exit 0", true, 130,
                 "tuning run 2 was stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the variable, the solver is looked for on PATH.
TEST(SimulateSolver, MissingFromPathNamesThePackage)
{
    ProcessOptions options;
    options.environment = {{"PATH", "/nonexistent"}, {"FARROWICK_OPENEMS", ""}};
    const ProcessResult result = RunProcess(CalcPath(), {"simulate"}, options);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_NE(result.err.find("openEMS is not installed: install the Debian package openems"), std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace farrowick::testing
