// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "calc/CalcCommandLine.h"
#include "poles/PoleDesign.h"

namespace farrowick::calc {

// The main command's renderings of an N-pole design, each ending in a
// newline: every rod on a row of its own (JSON: an array of rods), then the
// spacings, the band edges and the verdict with its reasons. A refused
// design shows its inputs and the reason only.
std::string RenderPoleTable(const poles::PoleDesign& design, TableUnits units, char separator);
std::string RenderPoleJson(const poles::PoleDesign& design, char separator);

}  // namespace farrowick::calc
