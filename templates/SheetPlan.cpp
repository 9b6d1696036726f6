// SPDX-License-Identifier: GPL-3.0-or-later
#include "templates/SheetPlan.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "design/DesignVerdict.h"
#include "numbers/FixedText.h"
#include "numbers/NumberText.h"
#include "poles/PoleText.h"

namespace farrowick::templates {
namespace {

using geometry::HoleKind;
using geometry::Wall;
using SL = SheetLayout;
// Drawing scales offered for an assembly that does not fit at full size.
constexpr double kScales[] = {1, 1 / 2.0, 1 / 2.5, 1 / 3.0, 1 / 4.0, 1 / 5.0, 1 / 10.0, 1 / 20.0, 1 / 50.0};

// The finite test also turns away NaN and infinity, so the fit checks that run later compare
// ordinary numbers. PlanSheets calls this for all three drills before any geometry is built.
void CheckDrill(long double mm, const char* what)
{
    if (!std::isfinite(mm) || !(mm > 0) || mm > kMaxDrill)
        throw TemplateError(std::string("The ") + what + " drill must be above 0 and at most 100 mm");
}

// A hole as wide as what it goes through leaves no metal beside it: every
// hole lies on a wall as wide as the box is deep, and a mounting screw goes
// into its rod's grounded end.
void CheckDrillsFit(const geometry::FilterGeometry& g, const TemplateOptions& o)
{
    const auto mm = [&o](long double value) { return LengthWithUnit(value, o); };
    const struct {
        long double drill;
        const char* what;
    } holes[] = {{o.mountingDrill, "mounting screw"}, {o.tuningDrill, "tuning screw"}, {o.connectorDrill, "connector"}};
    for (const auto& hole : holes) {
        // The negated less-than refuses equality as well: a 20 mm drill in a box 20 mm deep would
        // cut the wall in two.
        if (!(hole.drill < g.depth))
            throw TemplateError(std::string("The ") + hole.what + " drill (" + mm(hole.drill) +
                                ") must be smaller than the wall it goes through, as wide as the box is deep (" +
                                mm(g.depth) + ")");
    }
    // Only the mounting drill is held against the rods, since only that screw enters one. The
    // first rod that is too thin is the one named in the message.
    for (const geometry::Rod& rod : g.rods) {
        if (!(o.mountingDrill < rod.diameter))
            throw TemplateError("The mounting screw drill (" + mm(o.mountingDrill) +
                                ") must be smaller than the rod it holds (rod " + std::to_string(rod.number) + ", " +
                                mm(rod.diameter) + ")");
    }
}

// A part beyond every writer's numbers is refused before anything is drawn.
void CheckPartSizes(const geometry::FilterGeometry& g)
{
    // Negated comparisons make a NaN size fail too. Passing here also bounds the length from which
    // PartSheets later works out its number of tiles.
    for (const Wall wall : {Wall::Bottom, Wall::Top, Wall::Left, Wall::Right}) {
        const geometry::Part& part = g.PartOf(wall);
        if (!(part.length <= kLargestPart) || !(part.height <= kLargestPart))
            throw TemplateError("The box is too large to draw: its " + geometry::WallName(wall) + " would be " +
                                SignificantText(part.length, 6) + " by " + SignificantText(part.height, 6) +
                                " mm, and the templates draw parts of at most " + SignificantText(kLargestPart, 6) +
                                " mm");
    }
}

// Adds up the bands from the top margin to the bottom one. The band for the inside row counts only
// when the walls have a thickness, and PartSheets places the part by the same condition; change
// both together or the part runs into the bands below it.
double PartHeightNeeded(const geometry::FilterGeometry& g)
{
    const double inside = g.wallThickness > 0 ? SL::kInsideRowBand : 0;
    return SL::kMargin + SL::kTitleBand + inside + static_cast<double>(g.depth) + SL::kBelowPartBand + SL::kFootBand +
           SL::kMargin;
}

// Gives one sheet when the wall fits across the page, otherwise a row of overlapping tiles. On
// each sheet u0 to u1 is the stretch of wall shown, in mm from the wall's start, and partLeft is
// where that start falls on the sheet. Sheet numbers are left to PlanSheets, which knows the whole
// set.
std::vector<Sheet> PartSheets(const geometry::FilterGeometry& g, Wall wall, const TemplateOptions& options,
                              Layout layout)
{
    const geometry::Part& part = g.PartOf(wall);
    const double length = static_cast<double>(part.length);
    const PaperSize paper = SizeOf(options.paper);
    const double needed = PartHeightNeeded(g);

    // Landscape gives the longest stretch of wall per page; a deep box takes portrait.
    double width = paper.height;
    double height = paper.width;
    // Only paged output turns the paper; a canvas grows to suit the part instead.
    if (layout == Layout::Pages && needed > height) {
        std::swap(width, height);
        // Tiles run along the wall's length only, so a box deeper than the paper's long side
        // cannot be split and has to be refused.
        if (needed > height)
            throw TemplateError(std::string("The box is too deep for ") +
                                (options.paper == Paper::A4 ? "an A4" : "a Letter") +
                                " sheet (the SVG and DXF have no paper)");
    }
    // The width grows by the same margins and end zones that usable takes off below, which is what
    // keeps a long wall on one sheet. Rounding goes upwards so that nothing is cut: 1234.56
    // becomes 1234.6. A small part still gets the paper's size.
    if (layout == Layout::Canvas) {
        // Whole tenths of a mm, so that the SVG's size in mm is exact.
        width = std::max(width, std::ceil((length + 2 * (SL::kMargin + SL::kEndZone)) * 10) / 10);
        height = std::max(height, std::ceil(needed * 10) / 10);
    }
    const double partTop = SL::kMargin + SL::kTitleBand + (g.wallThickness > 0 ? SL::kInsideRowBand : 0);
    const double usable = width - 2 * (SL::kMargin + SL::kEndZone);

    std::vector<Sheet> sheets;
    if (length <= usable) {
        Sheet sheet;
        sheet.kind = SheetKind::Part;
        sheet.wall = wall;
        sheet.width = width;
        sheet.height = height;
        sheet.u0 = 0;
        sheet.u1 = length;
        // A wall that fits is centred, so the space left over is shared equally between both ends.
        sheet.partLeft = (width - length) / 2;
        sheet.partTop = partTop;
        sheets.push_back(sheet);
        return sheets;
    }
    // Each tile after the first repeats the last kTileOverlap mm of the one before, so a further
    // sheet gains only this much new wall. It must stay above zero for the division below.
    const double step = usable - SL::kTileOverlap;
    // The first tile covers usable and the rest must cover what remains in steps. With usable 250
    // and an overlap of 10, a wall of 600 mm needs ceil(350 / 240) + 1 = 3 tiles: 0 to 250, 240 to
    // 490 and 480 to 600.
    const int tiles = static_cast<int>(std::ceil((length - usable) / step)) + 1;
    for (int k = 0; k < tiles; ++k) {
        Sheet sheet;
        sheet.kind = SheetKind::Part;
        sheet.wall = wall;
        sheet.tile = k + 1;
        sheet.tiles = tiles;
        sheet.width = width;
        sheet.height = height;
        sheet.u0 = k * step;
        sheet.u1 = std::min(sheet.u0 + usable, length);
        // Moving the wall's start left by u0 puts the beginning of each tile's stretch at the same
        // place on its page. For a tile with u0 = 480 the start lies 480 mm left of the end zone's
        // edge, usually off the sheet.
        sheet.partLeft = SL::kMargin + SL::kEndZone - sheet.u0;
        sheet.partTop = partTop;
        sheet.overlap = k == 0 ? 0 : SL::kTileOverlap;
        sheets.push_back(sheet);
    }
    return sheets;
}

// Uses the paper as it stands, without turning it, in both layouts; a box too large for it is
// drawn smaller rather than tiled.
Sheet AssemblySheet(const geometry::FilterGeometry& g, const TemplateOptions& options)
{
    const PaperSize paper = SizeOf(options.paper);
    Sheet sheet;
    sheet.kind = SheetKind::Assembly;
    sheet.width = paper.width;
    sheet.height = paper.height;
    // Left: three vertical dimensions; right: two; above: the title and the
    // chain of spacings; below: the box width and the foot.
    const double wall = g.wallThickness > 0 ? static_cast<double>(g.wallThickness) : 3;
    const double availableWidth = paper.width - 2 * SL::kMargin - SL::kAssemblyLeft - SL::kAssemblyRight;
    const double availableHeight =
        paper.height - 2 * SL::kMargin - SL::kAssemblyTop - SL::kAssemblyBelow - SL::kFootBand;
    // Walls given as 0 thick count as 3 mm here, so that they still take up room in the drawing.
    const double boxWidth = static_cast<double>(g.insideLength) + 2 * wall;
    const double boxHeight = static_cast<double>(g.insideHeight) + 2 * wall + 6;  // screw heads
    // The tighter direction decides. With 150 by 200 mm available, a box of 400 by 100 gives 0.375
    // and 2, so fit is 0.375 and the loop settles on 1/3.
    const double fit = std::min(availableWidth / boxWidth, availableHeight / boxHeight);
    // The smallest scale stands when none is at or below fit. The loop takes the first match, so
    // kScales must stay in descending order for that to be the largest scale that fits.
    sheet.scale = kScales[std::size(kScales) - 1];
    for (const double scale : kScales) {
        if (scale <= fit) {
            sheet.scale = scale;
            break;
        }
    }
    return sheet;
}

}  // namespace

// The order of the two walls does not matter. The letters run from the lower left along the bottom
// and round the box; the same wall twice, or two opposite walls, share no corner and give '?'.
char CornerLetter(Wall a, Wall b)
{
    auto has = [&](Wall w) { return a == w || b == w; };
    if (has(Wall::Left) && has(Wall::Bottom))
        return 'A';
    if (has(Wall::Bottom) && has(Wall::Right))
        return 'B';
    if (has(Wall::Right) && has(Wall::Top))
        return 'C';
    if (has(Wall::Top) && has(Wall::Left))
        return 'D';
    return '?';
}

// Measured inside the box from corner A, with x along the length and y up the height. Must agree
// with the letters of CornerLetter; D is the default case.
BoxPoint CornerPosition(const geometry::FilterGeometry& g, char corner)
{
    switch (corner) {
    case 'A': return {0, 0};
    case 'B': return {g.insideLength, 0};
    case 'C': return {g.insideLength, g.insideHeight};
    default: return {0, g.insideHeight};
    }
}

namespace {

// The window's verdict, and the faults only the rules of any number of rods
// see (rods too close, a box too long) after it: "Design is NOT VALID (the box
// is 3553.6 mm long, more than 1000 mm)" where the window's rules find none,
// "Design is NOT VALID ... bandwidth is too large; rods 1 and 2 are ..." where
// they do. The design lists the window's own faults first.
std::string VerdictText(const poles::PoleDesign& design)
{
    const long double w = design.fractionalBandwidth;
    const Verdict window = JudgeDesign(w, design.rodDiameter, design.inputs.boxDepth);
    const std::vector<std::string>& reasons = design.validity.reasons;
    // Counts how many leading reasons the window's verdict already covers, so that they are not
    // printed twice. Both conditions must match the rules that put those reasons first in the
    // list. A bandwidth of 0.12 with a 10 mm rod in a 20 mm box gives 1, and the loop below then
    // starts at the second reason.
    const std::size_t windows = (w > 0.1L ? 1u : 0u) + (design.rodDiameter >= design.inputs.boxDepth - 1 ? 1u : 0u);
    if (design.validity.standing != poles::Standing::NotValid || reasons.size() <= windows)
        return std::string(window.text);
    std::string text = windows > 0 ? std::string(window.text) + "; " : "Design is NOT VALID (";
    for (std::size_t i = windows; i < reasons.size(); ++i)
        text += (i == windows ? "" : "; ") + reasons[i];
    // The bracket is closed only where this function opened it; text that continues the window's
    // verdict has none of its own to close.
    return windows > 0 ? text : text + ")";
}

bool NotValid(const poles::PoleDesign& design)
{
    return design.validity.standing == poles::Standing::NotValid;
}

std::optional<std::string> FittedRod(const poles::PoleDesign& design, const TemplateOptions& options)
{
    return poles::FittedRodWarning(options.rodDiameterGiven, design.rodDiameter, design.inputs.boxDepth,
                                   options.decimalSeparator);
}

}  // namespace

// The verdict the sheets print, so that the programs warn of what the builder will read.
std::vector<std::string> DesignWarnings(const poles::PoleDesign& design, const TemplateOptions& options)
{
    // Warnings come in the order SheetNotices prints them, validity before the fitted rod. The
    // list is empty when there is nothing to warn of.
    std::vector<std::string> warnings;
    if (NotValid(design))
        warnings.push_back(poles::NotValidWarning(VerdictText(design)));
    if (std::optional<std::string> fitted = FittedRod(design, options))
        warnings.push_back(std::move(*fitted));
    return warnings;
}

std::string SheetNotices(const SheetPlan& plan)
{
    std::string text = plan.verdict + (plan.notValid ? " \u2014 check the design before drilling." : ".");
    if (plan.fittedRod) {
        std::string fitted = *plan.fittedRod;
        // The warning becomes a sentence of its own here, so its first letter is raised. The cast
        // is needed because toupper is undefined for negative char values.
        fitted[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(fitted[0])));
        text += " " + fitted + ".";
    }
    if (plan.options.correction)
        text += " " + *plan.options.correction + ".";
    return text;
}

std::optional<std::string> RodLengthsLine(const SheetPlan& plan)
{
    const std::vector<geometry::Rod>& rods = plan.geometry.rods;
    // Equal lengths need no line of their own. With no rods all_of is true without calling the
    // lambda, so rods[0] is not touched.
    if (std::all_of(rods.begin(), rods.end(), [&](const geometry::Rod& r) { return r.length == rods[0].length; }))
        return std::nullopt;
    std::string line = "Rod lengths, rods 1 to " + std::to_string(rods.size()) + ":";
    // The unit is written once, after the last length. The rod numbered 1 gets a space instead of
    // a comma, so it has to come first in the list.
    for (const geometry::Rod& rod : rods)
        line += (rod.number == 1 ? " " : ", ") + LengthText(rod.length, plan.options);
    return line + (plan.options.units == Units::Inches ? " in" : " mm");
}

std::string DesignLine(const poles::PoleDesign& design, const TemplateOptions& options)
{
    const poles::PoleInputs& in = design.inputs;
    std::string line = "Design: centre " + FormatFixed(in.centreFrequency, 18, 3, options.decimalSeparator) +
                       " MHz, bandwidth \u00B1" + FormatFixed(in.bandwidth, 18, 3, options.decimalSeparator) +
                       " MHz, box depth " + LengthWithUnit(in.boxDepth, options) + ", rod diameter " +
                       LengthWithUnit(design.rodDiameter, options);
    if (options.rodLength)
        line += "; rod length set to " + LengthWithUnit(*options.rodLength, options);
    return line;
}

std::string WallTitle(Wall wall)
{
    switch (wall) {
    case Wall::Bottom: return "BOTTOM WALL";
    case Wall::Top: return "TOP WALL";
    case Wall::Left: return "LEFT END WALL (input)";
    case Wall::Right: return "RIGHT END WALL (output)";
    }
    return {};
}

char HoleLetter(HoleKind kind)
{
    switch (kind) {
    case HoleKind::Mounting: return 'M';
    case HoleKind::Tuning: return 'T';
    case HoleKind::Connector: return 'C';
    }
    return '?';
}

// The letter and the rod's number together, such as T3 for the tuning screw of rod 3.
std::string HoleCode(const geometry::Hole& hole)
{
    return HoleLetter(hole.kind) + std::to_string(hole.rod);
}

// Empty for other kinds of hole and for a rod without a note. Otherwise two lines, thread and
// depth above the tuning rate; the first note for the rod is used.
std::string ScrewNoteText(const geometry::Hole& hole, const TemplateOptions& options)
{
    if (hole.kind != HoleKind::Tuning)
        return {};
    for (const ScrewNote& note : options.screws) {
        if (note.rod == hole.rod)
            return note.thread + ", " + LengthWithUnit(note.depthMm, options) + " in\n" +
                   FormatFixed(note.mhzPerTurn, 18, 2, options.decimalSeparator) + " MHz/turn";
    }
    return {};
}

std::string HoleKindText(HoleKind kind)
{
    switch (kind) {
    case HoleKind::Mounting: return "M  mounting screw of a rod grounded in this wall";
    case HoleKind::Tuning: return "T  tuning screw facing the open end of a rod";
    case HoleKind::Connector: return "C  50 ohm connector of the tap";
    }
    return {};
}

long double DrillOf(HoleKind kind, const TemplateOptions& o)
{
    switch (kind) {
    case HoleKind::Mounting: return o.mountingDrill;
    case HoleKind::Tuning: return o.tuningDrill;
    case HoleKind::Connector: return o.connectorDrill;
    }
    return o.mountingDrill;
}

// The length always comes in as millimetres. millimetreDecimals has no effect on inches, whose
// format InchText decides.
std::string LengthText(long double mm, const TemplateOptions& options)
{
    if (options.units == Units::Inches)
        return poles::InchText(mm, options.decimalSeparator);
    return FormatFixed(mm, 18, options.millimetreDecimals, options.decimalSeparator);
}

std::string LengthWithUnit(long double mm, const TemplateOptions& options)
{
    return LengthText(mm, options) + (options.units == Units::Inches ? " in" : " mm");
}

// Starts with its own comma so that DesignLine can append it directly, and is empty when the
// inputs are the window's prototype.
std::string PrototypeText(const SheetPlan& plan)
{
    const poles::PoleInputs& in = plan.design.inputs;
    if (poles::WindowsPrototype(in))
        return {};
    return ", " + std::to_string(in.poles) + " poles, " + poles::ResponseText(in, plan.options.decimalSeparator);
}

std::string DesignLine(const SheetPlan& plan)
{
    // The rod length is taken out of a copy and added again at the end, so that the prototype text
    // stands before it. Left in, it would be printed twice.
    TemplateOptions withoutRod = plan.options;
    withoutRod.rodLength.reset();
    std::string line = DesignLine(plan.design, withoutRod) + PrototypeText(plan);
    if (plan.options.rodLength)
        line += "; rod length set to " + LengthWithUnit(*plan.options.rodLength, plan.options);
    return line;
}

// Checks the options, builds the geometry, checks the parts and drills against it, and only then
// lays out sheets. Bad input ends in a TemplateError. A design that is not valid but has
// dimensions is still planned, with notValid set so that the notices say so.
SheetPlan PlanSheets(const poles::PoleDesign& design, const TemplateOptions& options, Layout layout)
{
    if (!design.validity.HasDimensions())
        throw TemplateError("The design has no dimensions: " +
                            (design.validity.reasons.empty() ? std::string() : design.validity.reasons.front()));
    CheckDrill(options.mountingDrill, "mounting screw");
    CheckDrill(options.tuningDrill, "tuning screw");
    CheckDrill(options.connectorDrill, "connector");
    // Zero is allowed, and the layout then leaves out the band for the inside row.
    if (!std::isfinite(options.wallThickness) || options.wallThickness < 0 || options.wallThickness > kMaxWallThickness)
        throw TemplateError("The wall thickness must be from 0 to 100 mm");

    SheetPlan plan;
    plan.design = design;
    plan.options = options;
    plan.layout = layout;
    geometry::GeometryOptions geometryOptions;
    geometryOptions.wallThickness = options.wallThickness;
    geometryOptions.rodLength = options.rodLength;
    // Geometry failures are passed on as TemplateError, keeping their message, so that callers
    // meet them as they do the other refusals here.
    try {
        plan.geometry = geometry::BuildGeometry(design, geometryOptions);
    } catch (const geometry::GeometryError& error) {
        throw TemplateError(error.what());
    }
    CheckPartSizes(plan.geometry);
    CheckDrillsFit(plan.geometry, options);

    plan.verdict = "Verdict: " + VerdictText(design);
    plan.notValid = NotValid(design);
    plan.fittedRod = FittedRod(design, options);
    // The assembly comes first and so becomes sheet 1; the walls follow in a fixed order, each
    // with its tiles side by side in the list.
    plan.sheets.push_back(AssemblySheet(plan.geometry, options));
    for (const Wall wall : {Wall::Bottom, Wall::Top, Wall::Left, Wall::Right}) {
        for (const Sheet& sheet : PartSheets(plan.geometry, wall, options, layout))
            plan.sheets.push_back(sheet);
    }
    // Sheets are stacked downwards without gaps: heights of 297, 210 and 210 give tops of 0, 297
    // and 507 and a canvas 717 high. sheetTops keeps the same order as sheets, so one index serves
    // both.
    double top = 0;
    for (std::size_t i = 0; i < plan.sheets.size(); ++i) {
        Sheet& sheet = plan.sheets[i];
        sheet.number = static_cast<int>(i) + 1;
        plan.sheetTops.push_back(top);
        top += sheet.height;
        plan.canvasWidth = std::max(plan.canvasWidth, sheet.width);
    }
    plan.canvasHeight = top;
    return plan;
}

}  // namespace farrowick::templates
