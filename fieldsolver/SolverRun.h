// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "fieldsolver/SParameters.h"

namespace farrowick::fieldsolver {

// The solver binary cannot be found or started.
class SolverMissingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The solver ended with an error, was killed, or left no usable output.
class SolverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The run was stopped on request.
class SolverCancelled : public std::runtime_error {
public:
    SolverCancelled() : std::runtime_error("the field-solver run was cancelled") {}
};

// Environment variable that names the solver binary; unset: "openEMS" on PATH.
constexpr const char* kSolverVariable = "FARROWICK_OPENEMS";
constexpr const char* kSolverPackage = "openems";

// The solver's path, or SolverMissingError naming the Debian package.
std::string FindSolver();

struct RunProgress {
    long long timestep = 0;
    double elapsedSeconds = 0;
    double energyDb = 0;       // energy below its peak, <= 0
    double targetDb = 0;       // where the run ends
    double fraction = 0;       // 0..1, from the energy's fall
    std::optional<double> secondsLeft;
};

struct RunOptions {
    double endCriterion = 1e-3;   // as written into the model
    int threads = 2;
    std::string keepDirectory;    // non-empty: the model, probes and log are copied here
    std::function<void(const RunProgress&)> progress;
    const std::atomic<bool>* cancel = nullptr;  // set to stop the run cleanly
    const std::atomic<bool>* abandon = nullptr; // the same, when a run beside this one has failed
    double stopGraceSeconds = 5;  // after the stop request, before SIGTERM; as long again before SIGKILL
};

struct RunResult {
    PortSignals port1, port2;
    long long timesteps = 0;
    long long cells = 0;
    double seconds = 0;
    std::string keepProblem;  // why keepDirectory does not hold the run, if it does not
};

// Parses one line of the solver's status output; false for other lines.
bool ParseProgressLine(const std::string& line, RunProgress& progress);

// Runs the solver on the model in a scratch folder as a child process and
// reads the port probes back. The scratch folder is removed whatever happens.
// The solver's output is read to its end, so its last words reach an error's
// text. A cancel request first asks the solver to stop (its ABORT file), then
// terminates it. Throws SolverMissingError, SolverError, SolverCancelled or
// ProbeFileError.
RunResult RunSolver(const std::string& modelXml, const RunOptions& options);

}  // namespace farrowick::fieldsolver
