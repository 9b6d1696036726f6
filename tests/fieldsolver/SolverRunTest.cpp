// SPDX-License-Identifier: GPL-3.0-or-later
// The solver's status lines are outside input: a line is read as progress
// only when it has the whole shape, and nothing in it can throw.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fieldsolver/FieldCheck.h"
#include "fieldsolver/Mesh.h"
#include "fieldsolver/SolverRun.h"
#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"
#include "support/Designs.h"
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


// A level's meshes side by side, each on its own stand-in: the coarsest
// solves at once (a recorded run's probes), the middle one fails or hangs,
// the finest hangs and ignores every request but SIGKILL. Whatever ends the
// level, every child is reaped with its process group, no scratch is left,
// and the mesh that was solved has been reported.
// The processes of a group that still run (not zombies), from /proc.
int LiveMembersOf(pid_t group)
{
    int live = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (name) state ppid pgrp ...": the name may hold spaces.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        long parent = 0, pgrp = 0;
        if (rest >> state >> parent >> pgrp && pgrp == group && state != 'Z') ++live;
    }
    return live;
}

struct SideBySideCase {
    const char* name;
    const char* middle;    // the middle mesh's script
    bool cancelAfterFirst;  // the user cancels once the coarsest is solved
    const char* error;     // in the failure's text; empty: a cancel
};

class FakeSolversSideBySide : public FakeSolver, public ::testing::WithParamInterface<SideBySideCase> {};

TEST_P(FakeSolversSideBySide, ReapsEveryChildAndReportsTheSolvedMeshes)
{
    const poles::PoleDesign design = poles::FromRecord(designs::DefaultComputed());
    const std::vector<double> cells{1.0, 0.7, 0.5};
    auto lines = [&](double cell) {
        MeshSettings s = SettingsFor(MeshLevel::Draft);
        s.rodCell = cell;
        s.halfDepth = true;
        return BuildMesh(geometry::BuildGeometry(design), s).x.size();
    };
    const std::string hang = "trap '' TERM; while :; do echo '[@ 1s] Timestep: 7 || Energy: ~1 (- 9dB)'; sleep 0.05; done\n";
    std::ostringstream script;
    script << "echo $$ >> '" << (Folder() / "pids").string() << "'\n"
           << "echo \"$2\" >> '" << (Folder() / "arguments").string() << "'\n"
           << "n=$(sed -n 's/.*<XLines>\\([^<]*\\)<.*/\\1/p' model.xml | tr ',' '\\n' | wc -l)\n"
           << "if [ $n -eq " << lines(cells[0]) << " ]; then cp '" << FARROWICK_FIELDSOLVER_DATA
           << "/copper-draft/'port_* .; exit 0; fi\n"
           << "if [ $n -eq " << lines(cells[1]) << " ]; then\n" << GetParam().middle << "fi\n" << hang;
    Script(script.str());

    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::vector<std::string> solved;
    CheckOptions options;
    options.cells = cells;
    options.cores = 3;
    options.cancel = &cancel;
    options.stopGraceSeconds = 0.3;
    options.solved = [&](const std::string& stage, const MeshRun& run) {
        const std::lock_guard lock(mutex);
        solved.push_back(stage);
        EXPECT_TRUE(run.halfBox);
        if (GetParam().cancelAfterFirst) cancel = true;
    };
    const auto started = std::chrono::steady_clock::now();
    try {
        CheckDesign(design, options);
        ADD_FAILURE() << "the level ended without a fault";
    } catch (const SolverCancelled&) {
        EXPECT_STREQ(GetParam().error, "") << "cancelled";
    } catch (const SolverError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
        EXPECT_STRNE(GetParam().error, "");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(solved, std::vector<std::string>{"mesh 1 of 3 (1 mm)"});
    EXPECT_FALSE(ScratchLeft());

    std::ifstream pids(Folder() / "pids");
    int count = 0;
    for (pid_t pid; pids >> pid; ++count) {
        EXPECT_EQ(::kill(pid, 0), -1) << "process " << pid << " is still there (or a zombie)";
        // The scripts' own children (their sleep) were killed with the
        // group; being theirs, they are the system's to reap, in its time.
        EXPECT_EQ(LiveMembersOf(pid), 0) << "process group " << pid << " still has members";
    }
    EXPECT_EQ(count, 3) << "every mesh started at once: three cores";
    // Three meshes on three cores: one thread each.
    const std::string arguments = testing::ReadFile(Folder() / "arguments").value_or("");
    EXPECT_EQ(arguments, "--numThreads=1\n--numThreads=1\n--numThreads=1\n");
}

INSTANTIATE_TEST_SUITE_P(
    Levels, FakeSolversSideBySide,
    ::testing::Values(
        SideBySideCase{"OneFails", "sleep 1; echo 'Error: out of memory' >&2; exit 2\n", false, "Error: out of memory"},
        SideBySideCase{"Cancelled",
                       "while [ ! -f ABORT ]; do echo '[@ 1s] Timestep: 3 || Energy: ~1 (- 5dB)'; sleep 0.05; done\n"
                       "exit 0\n",
                       true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace farrowick::fieldsolver
