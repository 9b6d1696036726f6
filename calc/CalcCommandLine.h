// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "calc/CalcDesignArguments.h"
#include "calc/CalcDisplay.h"
#include "poles/PoleText.h"

namespace farrowick::calc {

// Runs the calculator on the arguments (without the program name), writing to
// the two streams as the executable does, and returns its exit code.
int RunCalculator(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err);

// Renderings of an outcome, each ending in a newline.
std::string RenderJson(const CalcOutcome& outcome);
std::string RenderTable(const CalcOutcome& outcome);

// The table with its lengths in mm as the window shows them, or in inches
// with three decimals from the record's values.
using TableUnits = poles::LengthUnit;
std::string RenderTable(const CalcOutcome& outcome, TableUnits units, char separator);

}  // namespace farrowick::calc
