// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"
#include "templates/TemplateOptions.h"

namespace farrowick::templates {

// The inside corners of the box, lettered so that every sheet can name the
// end of a wall: A left/bottom, B bottom/right, C right/top, D top/left.
char CornerLetter(geometry::Wall a, geometry::Wall b);
// The corner's position in box coordinates (x, y), mm.
struct BoxPoint {
    long double x;
    long double y;
};
BoxPoint CornerPosition(const geometry::FilterGeometry& geometry, char corner);

enum class SheetKind { Assembly, Part };

// One page of the set. Positions on it are in mm from its top-left corner.
struct Sheet {
    SheetKind kind = SheetKind::Assembly;
    geometry::Wall wall = geometry::Wall::Bottom;  // the part, for a part sheet
    int number = 0;        // 1-based, in the set
    int tile = 1;          // 1-based, along the part
    int tiles = 1;
    double width = 0;      // page, mm
    double height = 0;
    double u0 = 0;         // the stretch of the part shown, in part coordinates
    double u1 = 0;
    double partLeft = 0;   // page x of the part's u = 0
    double partTop = 0;    // page y of the part's upper edge (v = height)
    double overlap = 0;    // with the previous tile, mm; 0 for the first
    double scale = 1;      // drawing scale of the assembly view (1 = full size)
};

// How the sheets are laid out: on pages of the chosen paper, long parts tiled
// (PDF), or each part whole on a sheet as wide as it needs, the sheets stacked
// on one canvas (SVG).
enum class Layout { Pages, Canvas };

struct SheetPlan {
    poles::PoleDesign design;  // its dimensions are drawn, its inputs printed
    geometry::FilterGeometry geometry;
    TemplateOptions options;
    Layout layout = Layout::Pages;
    std::vector<Sheet> sheets;
    // Canvas layout: the whole drawing, and each sheet's top on it.
    double canvasWidth = 0;
    double canvasHeight = 0;
    std::vector<double> sheetTops;
    // Printed on every sheet: the verdict, and what the builder must know.
    std::string verdict;                  // "Verdict: Design is VALID for these Parameters"
    bool notValid = false;                // the verdict says NOT VALID
    std::optional<std::string> fittedRod;  // the rod drawn thinner than asked for
};

// Where things go on a sheet, mm: the one set of layout constants of the
// planner, the painter and the tests.
struct SheetLayout {
    // Page margin kept clear for printers that cannot print to the edge.
    static constexpr double kMargin = 10;
    // Overlap of neighbouring tiles.
    static constexpr double kTileOverlap = 20;
    // Room around the assembly view for its dimensions and title.
    static constexpr double kAssemblyLeft = 34;
    static constexpr double kAssemblyRight = 26;
    static constexpr double kAssemblyTop = 36;
    static constexpr double kAssemblyBelow = 15;
    // Room at each end of a wall for its end labels.
    static constexpr double kEndZone = 24;
    // Bands of a wall sheet, top to bottom.
    static constexpr double kTitleBand = 30;
    static constexpr double kInsideRowBand = 16;  // positions from the inside faces, with a wall thickness
    static constexpr double kBelowPartBand = 46;  // ordinates and the drill legend
    static constexpr double kFootBand = 38;       // notices, scale bars and the design's inputs
};

// The sheets for a design with dimensions: the assembly, then the bottom,
// top, left end and right end walls. Throws TemplateError for a design
// without dimensions, one whose parts cannot be made or an option out of range.
SheetPlan PlanSheets(const poles::PoleDesign& design, const TemplateOptions& options, Layout layout);

// What the inputs line adds for a design other than four Butterworth poles:
// ", 5 poles, Chebyshev 0.10 dB"; empty for four Butterworth poles.
std::string PrototypeText(const SheetPlan& plan);

// The design line with the prototype, when not the four-pole default, and the
// rod length set by hand.
std::string DesignLine(const SheetPlan& plan);

// What a builder must know before drilling: a design that is NOT VALID, a
// rod fitted into a box too shallow for it. Printed on every sheet; the
// programs also give them as warnings. Empty for a sound design.
std::vector<std::string> DesignWarnings(const poles::PoleDesign& design, const TemplateOptions& options);

// The verdict, the fitted rod and the correction as every sheet prints them: "Verdict: Design
// is NOT VALID ... bandwidth is too large \u2014 check the design before drilling."
std::string SheetNotices(const SheetPlan& plan);

// Each rod's own length where they differ (a corrected design): "Rod lengths,
// rods 1 to 4: 160.12, 160.50, 160.50, 160.12 mm"; nothing when all are alike.
std::optional<std::string> RodLengthsLine(const SheetPlan& plan);

// The design's inputs, true values: "Design: centre 435.000 MHz, bandwidth
// \u00B18.000 MHz, box depth 19.05 mm, rod diameter 9.52 mm" and the rod length
// when it is set. The rod is the one drawn (fitted into the box).
std::string DesignLine(const poles::PoleDesign& design, const TemplateOptions& options);

// The texts of the parts, the same on the sheets and in the DXF.
std::string WallTitle(geometry::Wall wall);                     // "BOTTOM WALL", "LEFT END WALL (input)"
char HoleLetter(geometry::HoleKind kind);                       // M, T, C
std::string HoleCode(const geometry::Hole& hole);               // "M1"
// The note beside a T hole, two lines: "M6, 3.17 mm in" and
// "-3.76 MHz/turn"; empty for another hole or a rod without a note.
std::string ScrewNoteText(const geometry::Hole& hole, const TemplateOptions& options);
// The note goes on the hole's left where the part ends within this of it, mm.
inline constexpr long double kScrewNoteRoom = 22;
std::string HoleKindText(geometry::HoleKind kind);              // the legend's line
long double DrillOf(geometry::HoleKind kind, const TemplateOptions& options);  // mm

// A length in the sheet's units: "26.65" (mm, two decimals) or "1.049" (in).
std::string LengthText(long double mm, const TemplateOptions& options);
// The same with its unit: "26.65 mm", "1.049 in".
std::string LengthWithUnit(long double mm, const TemplateOptions& options);

}  // namespace farrowick::templates
