// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "poles/PoleText.h"
#include <vector>

namespace farrowick::templates {

enum class Paper { A4, Letter };
using Units = poles::LengthUnit;
enum class Format { Pdf, Svg, Dxf };

// Common drill sizes, mm: clearance for an M3 mounting screw, the tapping
// drill for an M6 tuning screw, and the body hole of a flange SMA jack.
inline constexpr long double kDefaultMountingDrill = 3.2L;
inline constexpr long double kDefaultTuningDrill = 5.0L;
inline constexpr long double kDefaultConnectorDrill = 6.5L;
// Every drill lies above 0 and at most this, mm.
inline constexpr long double kMaxDrill = 100;
// The walls are from 0 to this thick, mm.
inline constexpr long double kMaxWallThickness = 100;
// The longest and deepest part drawn, mm: far more than any filter above the
// frequency guard needs (a 25 MHz design's longest wall is about 3.6 m), and
// within what every writer carries to a hundredth of a mm (the SVG's numbers
// have six significant digits in units of 0.01 mm).
inline constexpr long double kLargestPart = 10000;

// A tuning screw as the sheets note it beside its T hole.
struct ScrewNote {
    int rod = 0;
    std::string thread;
    long double depthMm = 0;   // nominal, into the box
    double mhzPerTurn = 0;     // at that depth; negative: turning in lowers
};

struct TemplateOptions {
    Paper paper = Paper::A4;
    Units units = Units::Millimetres;
    long double mountingDrill = kDefaultMountingDrill;
    long double tuningDrill = kDefaultTuningDrill;
    long double connectorDrill = kDefaultConnectorDrill;
    long double wallThickness = 0;          // mm; 0 draws the inside size as the outline
    std::optional<long double> rodLength;   // mm; replaces the design's rod length
    std::string version;                    // printed on every sheet
    std::optional<long double> rodDiameterGiven;  // mm, as asked for, before the fit into the box
    char decimalSeparator = '.';
    // The dimensions are the correction's: what it aimed at, one sentence
    // without a full stop, printed on every sheet.
    std::optional<std::string> correction;
    // Decimals of every length in mm: 3 for dimensions cut to a 0.005 mm grid.
    int millimetreDecimals = 2;
    // Printed beside each T hole (PDF, SVG and DXF alike); none: nothing.
    std::vector<ScrewNote> screws;
};

// The options every save of the templates starts from, the window's, the
// designer's and the calculator's: the locale's paper, the program's version,
// the texts' decimal separator and the rod diameter as asked for (before the
// fit into the box), so that a fitted rod is told on every sheet.
TemplateOptions SaveOptions(std::string version, char decimalSeparator, std::optional<long double> rodDiameterGiven);

// The file name a save dialog suggests: "drilling-template-435.000MHz-4-pole.pdf".
std::string SuggestedFileName(long double centreMHz, int poles);

// A request that cannot be met: a bad option, an unwritable path, a design
// whose parts cannot be made. The text has no full stop.
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The format named by the file's extension (.pdf, .svg, .dxf, any case).
std::optional<Format> FormatFromPath(std::string_view path);

// The paper of the user's locale (LC_PAPER): Letter where it is 216 x 279 mm,
// A4 everywhere else and when the locale cannot be read.
Paper DefaultPaper();

// Paper size in mm, portrait.
struct PaperSize {
    double width;
    double height;
};
PaperSize SizeOf(Paper paper);

}  // namespace farrowick::templates
