// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "builtfilter/Drift.h"
#include "builtfilter/Power.h"
#include "builtfilter/Tolerance.h"
#include "poles/PoleDesign.h"

// The built filter's charts for --plot (calc/CalcResponsePlot.h's figure
// charts); each gives the reason it could not be drawn.
namespace farrowick::calc {

// The centre's histogram, and the worst return loss's as cut and tuned.
std::optional<std::string> SaveTolerancePlot(const std::string& path, const poles::PoleDesign& design,
                                             const builtfilter::ToleranceResult& result,
                                             const builtfilter::ToleranceOptions& options);

// The centre and the -3 dB edges against temperature, off their values at the
// reference temperature, and the worst return loss.
std::optional<std::string> SaveDriftPlot(const std::string& path, const poles::PoleDesign& design,
                                         const builtfilter::DriftResult& result, const builtfilter::DriftOptions& options);

// Each rod's open-end voltage and its gap's field along the band at 1 W.
std::optional<std::string> SavePowerPlot(const std::string& path, const poles::PoleDesign& design,
                                         const builtfilter::PowerResult& result);

}  // namespace farrowick::calc
