// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <variant>

#include "fieldsolver/FieldCheck.h"
#include "poles/PoleDesign.h"

namespace CLI {
class App;
}

namespace farrowick::calc {

// How the solver runs, as every command that runs it lets the user choose:
// --threads, --jobs and --full-box.
struct SolverChoices {
    int threads = 0;  // 0: chosen from the model's size and the cores
    int jobs = 0;     // 0: as many meshes at once as the cores allow
    bool fullBox = false;

    void AddTo(CLI::App& command);
    void ApplyTo(fieldsolver::CheckOptions& options) const;
};

// The field solver on a design, its progress on err (a bar redrawn on a
// terminal, a line now and then elsewhere, each stage named after
// stagePrefix) until it ends or SIGINT, SIGTERM or SIGHUP stops it. Where it fails
// the message is on err and the result is the exit code (those of
// CalcSimulateCommand.h).
std::variant<int, fieldsolver::CheckResult> RunSolver(const poles::PoleDesign& design,
                                                      fieldsolver::CheckOptions options, std::ostream& err,
                                                      const std::string& stagePrefix);

}  // namespace farrowick::calc
