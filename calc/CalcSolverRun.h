// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string>
#include <variant>

#include "fieldsolver/FieldCheck.h"
#include "poles/PoleDesign.h"

namespace farrowick::calc {

// The field solver on a design, its progress on err (a bar redrawn on a
// terminal, a line now and then elsewhere, each stage named after
// stagePrefix) until it ends or SIGINT, SIGTERM or SIGHUP stops it. Where it fails
// the message is on err and the result is the exit code (those of
// CalcSimulateCommand.h).
std::variant<int, fieldsolver::CheckResult> RunSolver(const poles::PoleDesign& design,
                                                      fieldsolver::CheckOptions options, std::ostream& err,
                                                      const std::string& stagePrefix);

}  // namespace farrowick::calc
