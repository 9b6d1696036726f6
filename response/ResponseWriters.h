// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numbers/FixedText.h"
#include "poles/PoleDesign.h"
#include "response/ResponseFigures.h"
#include "response/SParameterCurve.h"

namespace farrowick::response {

// What the outputs say of a design's prototype.
struct ReportPrototype {
    int poles = 4;
    std::string response;        // "Butterworth", "Chebyshev 0.10 dB"
    std::string band = "-3 dB";  // what the bandwidth is the half-width of: "0.10 dB ripple"
};

// The prototype of a design other than the window's four Butterworth poles;
// nothing for those, which the outputs leave unnamed.
std::optional<ReportPrototype> PrototypeOf(const poles::PoleInputs& inputs, char decimalSeparator);

// Everything one output shows. The design and conductor are absent for a
// curve that did not come from the model.
struct ResponseReport {
    std::optional<poles::PoleDesign> design;
    std::optional<std::string> conductor;  // its name or the S/m given
    ResponseFigures figures;
    SParameterCurve curve;
};

// Every writer prints "." decimals whatever the locale, and a whole text
// ending in a newline.

// The design, the figures and then one row per sample, in aligned columns;
// numbers with the given decimal separator.
std::string TableText(const ResponseReport& report, char decimalSeparator = '.');

// Header "frequency_mhz,s11_db,s11_deg,s21_db,s21_deg", then one row per sample.
std::string CsvText(const SParameterCurve& curve);

// {"design": {...} or null, "conductor": ..., "figures": {...}, "points": [...]};
// absent figures are null, an infinite unloaded Q is null.
std::string JsonText(const ResponseReport& report);

// Touchstone v1.1 two-port, "# MHZ S DB R 50": per line the frequency, then
// S11, S21, S12, S22 as dB and degrees, with S12 = S21 and S22 = S11.
// `comments` go first, each line behind "! ".
std::string TouchstoneText(const SParameterCurve& curve, const std::vector<std::string>& comments = {});

// A solved curve's |S11|^2 + |S21|^2 may pass 1 by the solver's error
// (within its energy check), which a circuit simulator refuses as active.
// Each sample above kPassiveSum is scaled down to it, so that the file's
// six decimals of dB read back at or below 1.
inline constexpr long double kPassiveSum = 0.999999L;
struct PassiveCurve {
    SParameterCurve curve;
    std::size_t scaled = 0;     // samples scaled down
    long double worstSum = 0;   // the highest |S11|^2 + |S21|^2 before
};
PassiveCurve MadePassive(const SParameterCurve& curve);

// TouchstoneText of MadePassive(curve), the header saying whether and how
// much it was scaled; for a solver's curve, whose raw values stay the ones
// every check reads.
std::string PassiveTouchstoneText(const SParameterCurve& curve, std::vector<std::string> comments);

// Comment lines naming the design and conductor, for the Touchstone header.
std::vector<std::string> DescribeReport(const ResponseReport& report);

// Labelled rows as the tables print them: each text two blanks past the
// longest label, a row a line.
using LabelledRows = std::vector<std::pair<std::string, std::string>>;
std::string LabelledRowsText(const LabelledRows& rows);


}  // namespace farrowick::response
