// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "response/SParameterCurve.h"

namespace farrowick::calc {

// Checks made on a command's outputs before any long work starts, so that a
// name that cannot be written is reported at once and not after the solve.
// The writing itself still reports what goes wrong later.

// Why `path` (the value of `option`) cannot take a file: no name, or the
// writer's own reason (system::OutputFileProblem) with the option named.
std::optional<std::string> OutputFileProblem(const std::string& option, const std::string& path);

// The usage faults of -o FILE and --plot CHART, each optional: "-" for
// either, a chart name of a kind that cannot be drawn, or both naming the
// same file.
std::optional<std::string> OutputAndPlotProblem(const std::optional<std::string>& output,
                                                const std::optional<std::string>& plot);

// Two of a command's outputs, each named by its option ("-o", "-o's solver
// curve"), that reach one file, however their names are spelled: "-o and
// --plot name the same file". Derived names go in too.
std::optional<std::string> SameFileProblem(const std::vector<std::pair<std::string, std::string>>& outputs);

// The curve file's format from its name, as response -o and correct -o read
// it: "csv", "json", "touchstone" (.s2p), else "table".
std::string CurveFormatOfName(const std::string& name);

// A curve as its file's name says (CurveFormatOfName), the comments heading
// a Touchstone file and in a JSON one's "comments"; CSV and the table leave
// them out. `passive`: a solver's curve, written passive (PassiveTouchstoneText).
std::string CurveFileText(const std::string& path, const response::SParameterCurve& curve,
                          const std::vector<std::string>& comments, bool passive = false);

// Why files cannot be put into the folder `path`, made where missing: not a
// folder, a folder that is not empty, or the folder (or the nearest one that
// exists above it) not writable.
std::optional<std::string> OutputFolderProblem(const std::string& option, const std::string& path);

}  // namespace farrowick::calc
