// SPDX-License-Identifier: GPL-3.0-or-later
// The solver's status lines are outside input: a line is read as progress
// only when it has the whole shape, and nothing in it can throw.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fieldsolver/SolverRun.h"
#include "support/RowName.h"
#include "support/TempDirectory.h"

namespace farrowick::fieldsolver {
namespace {

using support::PrintTo;

struct ProgressCase {
    std::string name;
    std::string line;
    bool read;
    long long timestep = 0;
    double elapsedSeconds = 0;
    double energyDb = 0;
};

class ProgressLine : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLine, ReadsTheWholeShapeOrNothing)
{
    const ProgressCase& c = GetParam();
    RunProgress progress;
    progress.timestep = -1;
    ASSERT_EQ(ParseProgressLine(c.line, progress), c.read);
    if (!c.read) {
        EXPECT_EQ(progress.timestep, -1) << "a refused line changed the progress";
        return;
    }
    EXPECT_EQ(progress.timestep, c.timestep);
    EXPECT_DOUBLE_EQ(progress.elapsedSeconds, c.elapsedSeconds);
    EXPECT_DOUBLE_EQ(progress.energyDb, c.energyDb);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLine,
    ::testing::Values(
        // As openEMS prints it: padded fields, "~" before the energy, no blank before "dB".
        ProgressCase{"AtTheStart",
                     "[@        4s] Timestep:         2925 || Speed:   51.7 MC/s (1.373e-03 s/TS) || "
                     "Energy: ~3.52e-16 (- 0.00dB)",
                     true, 2925, 4, 0},
        ProgressCase{"HoursMinutesSeconds",
                     "[@ 1h02m04s] Timestep: 185380 || Speed: 140 MC/s || Energy: ~1.2e-19 (-31.25 dB)", true,
                     185380, 3724, -31.25},
        ProgressCase{"WithoutTilde", "[@ 10s] Timestep: 7 || Energy: 1e-3 (- 12.5dB)", true, 7, 10, -12.5},

        ProgressCase{"OtherOutput", "FDTD simulation size: 10x10x10 --> 1000 FDTD cells", false},
        ProgressCase{"Empty", "", false},
        ProgressCase{"CutAfterTimestep", "[@ 4s] Timestep: 2925", false},
        ProgressCase{"CutInsideTheEnergy", "[@ 4s] Timestep: 2925 || Energy: ~3.52e-16 (- 0.0", false},
        ProgressCase{"NoDigitsInTheTimestep", "[@ 4s] Timestep: || Energy: ~1 (- 1dB)", false},
        ProgressCase{"TimestepBeyondEveryInteger",
                     "[@ 4s] Timestep: 99999999999999999999999 || Energy: ~1 (- 1dB)", false},
        ProgressCase{"EnergyAboveItsPeak", "[@ 4s] Timestep: 5 || Energy: ~1 (+ 1dB)", false},
        ProgressCase{"TwoDecimalPoints", "[@ 4s] Timestep: 5 || Energy: ~1 (- 1.2.3dB)", false},
        ProgressCase{"UnclosedBracket", "[@ 4s Timestep: 5 || Energy: ~1 (- 1dB)", false}),
    support::RowName());

}  // namespace
}  // namespace farrowick::fieldsolver

// RunSolver against stand-ins for the solver: shell scripts run in its place,
// in a scratch folder under a temporary TMPDIR.
namespace farrowick::fieldsolver {
namespace {

// A probe file as the solver writes it: a header, then time and value.
constexpr const char* kProbes =
    "for p in ut_1 it_1 ut_2 it_2; do printf '%% probe\\n0 0\\n1e-10 0.5\\n2e-10 0.25\\n' > port_$p; done\n";
constexpr const char* kStatus =
    "echo 'FDTD simulation size: 10x10x10 --> 1000 FDTD cells'\n"
    "echo '[@ 4s] Timestep: 2925 || Speed: 51.7 MC/s || Energy: ~3.52e-16 (- 12.00dB)'\n";

class FakeSolver : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir_.path() / "tmp");
        Save("FARROWICK_OPENEMS", dir_ / "fake-openEMS");
        Save("TMPDIR", dir_ / "tmp");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    void Script(const std::string& body)
    {
        testing::WriteFile(dir_ / "fake-openEMS", "#!/bin/sh\n" + body);
        ::chmod((dir_ / "fake-openEMS").c_str(), 0755);
    }
    bool ScratchLeft() const { return !std::filesystem::is_empty(dir_.path() / "tmp"); }
    std::filesystem::path Folder() const { return dir_.path(); }

    RunOptions options_;

private:
    void Save(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    testing::TempDirectory dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(FakeSolver, SucceedsWithProbesCellsAndSteps)
{
    Script(std::string(kStatus) + kProbes + "echo 'Time for 4321 iterations with 1000 cells : 1.2 sec'\n");
    int reports = 0;
    options_.progress = [&](const RunProgress& p) {
        ++reports;
        EXPECT_DOUBLE_EQ(p.energyDb, -12);
    };
    const RunResult r = RunSolver("<openEMS/>", options_);
    EXPECT_EQ(r.cells, 1000);
    EXPECT_EQ(r.timesteps, 4321);
    EXPECT_EQ(reports, 1);
    ASSERT_EQ(r.port2.current.value.size(), 3u);
    EXPECT_DOUBLE_EQ(r.port2.current.value[1], 0.5);
    EXPECT_FALSE(ScratchLeft());
}

TEST_F(FakeSolver, ErrorTextAfterMuchOutputReachesTheMessage)
{
    // 100 KiB of status first, more than a pipe holds, then the error and the end.
    Script("i=0; while [ $i -lt 1600 ]; do echo '[@ 1s] Timestep: 1 || Speed: 1 MC/s || padding padding "
           "padding padding'; i=$((i+1)); done\n"
           "echo 'Error: the excitation lies outside the mesh' >&2\necho 'check the model' >&2\nexit 2\n");
    try {
        RunSolver("<openEMS/>", options_);
        FAIL() << "no error";
    } catch (const SolverError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("exit status 2"), std::string::npos) << text;
        EXPECT_NE(text.find("Error: the excitation lies outside the mesh\n  check the model"), std::string::npos)
            << text;
    }
    EXPECT_FALSE(ScratchLeft());
}

// A solver gone wrong prints one endless line: what is kept of it, in
// memory and in the error's text, stays within the cap of a line.
TEST_F(FakeSolver, AnEndlessLineCostsNoMoreThanTheCap)
{
    Script("head -c 200000000 /dev/zero | tr '\\0' x\nprintf '\\nError: the end\\n' >&2\nexit 3\n");
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    try {
        RunSolver("<openEMS/>", options_);
        FAIL() << "no error";
    } catch (const SolverError& e) {
        const std::string text = e.what();
        EXPECT_LT(text.size(), 8192u);
        EXPECT_NE(text.find("xxxx [199995904 more bytes of this line not kept]\n  Error: the end"), std::string::npos)
            << text.substr(0, 200) << " ... " << text.substr(text.size() - std::min<std::size_t>(text.size(), 200));
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 50 * 1024) << "KiB more at the peak";
    EXPECT_FALSE(ScratchLeft());
}

// A solver that talks without end fills no disk: its log stops at 16 MiB
// with a note, and the run itself still counts.
TEST_F(FakeSolver, TheLogStopsAtItsCap)
{
    Script("yes \"$(head -c 999 /dev/zero | tr '\\0' y)\" | head -c 20000000\n" + std::string(kStatus) + kProbes);
    const std::filesystem::path kept = Folder() / "kept";
    options_.keepDirectory = kept.string();
    const RunResult r = RunSolver("<openEMS/>", options_);
    EXPECT_EQ(r.cells, 1000) << "the lines after the cap are still read";
    EXPECT_EQ(r.keepProblem, "");
    const std::string log = testing::ReadFile(kept / "solver.log").value_or("");
    EXPECT_LE(log.size(), (16u << 20) + 100);
    EXPECT_GT(log.size(), (16u << 20) - 2000);
    EXPECT_TRUE(log.ends_with("[the log ends here: the solver wrote more than 16 MiB]\n"))
        << log.substr(log.size() - std::min<std::size_t>(log.size(), 200));
    EXPECT_FALSE(ScratchLeft());
}

struct CancelCase {
    const char* name;
    const char* script;
};

class FakeSolverCancel : public FakeSolver, public ::testing::WithParamInterface<CancelCase> {};

// The cancel comes from the progress report, in the middle of the output.
TEST_P(FakeSolverCancel, StopsTheSolverAndLeavesNoScratch)
{
    Script(GetParam().script);
    std::atomic<bool> cancel{false};
    options_.cancel = &cancel;
    options_.stopGraceSeconds = 0.3;
    options_.progress = [&](const RunProgress& p) {
        if (p.timestep >= 3) cancel = true;
    };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(RunSolver("<openEMS/>", options_), SolverCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(ScratchLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Solvers, FakeSolverCancel,
    ::testing::Values(
        // Stops on its ABORT file, as the real one does.
        CancelCase{"StopsOnAbort", "i=0; while [ ! -f ABORT ]; do i=$((i+1)); "
                                   "echo \"[@ 1s] Timestep: $i || Energy: ~1 (- 1dB)\"; sleep 0.01; done\n"},
        // Ignores the ABORT file and SIGTERM: only SIGKILL ends it.
        CancelCase{"IgnoresTheStopRequest", "trap '' TERM; i=0; while :; do i=$((i+1)); "
                                            "echo \"[@ 1s] Timestep: $i || Energy: ~1 (- 1dB)\"; sleep 0.01; done\n"},
        // Closes its output early, then runs on.
        CancelCase{"SilentAfterItsOutput", "trap '' TERM; for i in 1 2 3; do echo \"[@ 1s] Timestep: $i || "
                                           "Energy: ~1 (- 1dB)\"; done; exec >/dev/null 2>&1; while :; do sleep 0.05; done\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace farrowick::fieldsolver
