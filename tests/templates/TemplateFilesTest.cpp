// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"
#include "numbers/FixedText.h"
#include "templates/SheetPlan.h"
#include "templates/TemplateWriter.h"
#include "support/ChildProcess.h"
#include "support/DrawnDesigns.h"
#include "support/TempDirectory.h"

namespace farrowick::templates {
namespace {

using geometry::HoleKind;
using geometry::Wall;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Entries(const std::filesystem::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

TemplateOptions Options(Units units = Units::Millimetres, long double wall = 0)
{
    TemplateOptions options;
    options.version = "test";
    options.units = units;
    options.wallThickness = wall;
    return options;
}

struct DxfCase {
    const char* name;
    poles::PoleDesign design;
    TemplateOptions options;
};

void PrintTo(const DxfCase& c, std::ostream* out) { *out << c.name; }

class DxfReadBack : public ::testing::TestWithParam<DxfCase> {};

// Runs the independent reader on the file against every part's outline and
// hole as the geometry has them; "ok\n" when all are found.
farrowick::testing::ProcessResult CheckDxf(const std::string& dxf, const geometry::FilterGeometry& g,
                                           const TemplateOptions& options, const farrowick::testing::TempDirectory& directory)
{
    nlohmann::json expected;
    const std::pair<Wall, const char*> titles[] = {{Wall::Bottom, "BOTTOM WALL"},
                                                   {Wall::Top, "TOP WALL"},
                                                   {Wall::Left, "LEFT END WALL (input)"},
                                                   {Wall::Right, "RIGHT END WALL (output)"}};
    for (const auto& [wall, title] : titles) {
        const geometry::Part& part = g.PartOf(wall);
        nlohmann::json holes = nlohmann::json::array();
        for (const geometry::Hole& hole : part.holes)
            holes.push_back({static_cast<double>(hole.u), static_cast<double>(hole.v),
                             static_cast<double>(DrillOf(hole.kind, options))});
        expected["parts"].push_back({{"title", title},
                                     {"length", static_cast<double>(part.length)},
                                     {"height", static_cast<double>(part.height)},
                                     {"holes", holes}});
    }
    const std::string json = directory / "expected.json";
    std::ofstream(json) << expected.dump();
    return farrowick::testing::RunProcess(FARROWICK_PYTHON, {FARROWICK_DXF_CHECK, dxf, json});
}

// An independent reader finds every part's outline and hole where the geometry puts them.
TEST_P(DxfReadBack, UnitsLayersAndEveryHoleCentre)
{
    const DxfCase& c = GetParam();
    farrowick::testing::TempDirectory directory;
    const std::string dxf = directory / "set.dxf";
    WriteTemplates(dxf, Format::Dxf, c.design, c.options);

    geometry::GeometryOptions geometryOptions;
    geometryOptions.wallThickness = c.options.wallThickness;
    const farrowick::testing::ProcessResult check =
        CheckDxf(dxf, geometry::BuildGeometry(c.design, geometryOptions), c.options, directory);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "ok\n") << check.err;
}

// Five rods: the reader finds every hole, and along each long wall the row of
// mounting and tuning holes steps by the design's spacings, rod after rod.
TEST(FivePoleDxf, HoleRowsAreTheSpacings)
{
    poles::PoleInputs inputs = poles::InputsOf(designs::WithInputs(1296, 10, 20, 8));
    inputs.poles = 5;
    inputs.response = poles::Response::Chebyshev;
    const poles::PoleDesign design = poles::Design(inputs);
    farrowick::testing::TempDirectory directory;
    const std::string dxf = directory / "set.dxf";
    WriteTemplates(dxf, Format::Dxf, design, Options());
    const geometry::FilterGeometry g = geometry::BuildGeometry(design);
    const farrowick::testing::ProcessResult check = CheckDxf(dxf, g, Options(), directory);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "ok\n") << check.err;

    ASSERT_EQ(g.rods.size(), 5u);
    for (const Wall wall : {Wall::Bottom, Wall::Top}) {
        std::vector<geometry::Hole> row;
        for (const geometry::Hole& hole : g.PartOf(wall).holes) {
            if (hole.kind != HoleKind::Connector)
                row.push_back(hole);
        }
        ASSERT_EQ(row.size(), 5u);
        std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.rod < b.rod; });
        for (std::size_t i = 0; i + 1 < row.size(); ++i)
            EXPECT_NEAR(static_cast<double>(std::abs(row[i + 1].u - row[i].u)),
                        static_cast<double>(design.spacings[i]), 1e-9);
    }
    // Rod 5 is grounded in the bottom wall, as rod 1; its tap leaves by the right end wall.
    EXPECT_EQ(g.rods.back().groundedIn, Wall::Bottom);
    EXPECT_EQ(g.taps[1].rod, 5);
    EXPECT_EQ(g.taps[1].y, design.tapHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, DxfReadBack,
    ::testing::Values(DxfCase{"Default", designs::ComputedDesign(435, 8, 19.05L, 9.52L), Options()},
                      DxfCase{"TwoMetres", designs::ComputedDesign(144, 1, 25, 6), Options()},
                      // Texts in inches; the drawing stays in mm, the long walls cut 2 mm longer each end.
                      DxfCase{"InchesWithWalls", designs::ComputedDesign(1296, 10, 20, 8), Options(Units::Inches, 2)}),
    [](const ::testing::TestParamInfo<DxfCase>& info) { return std::string(info.param.name); });

TEST(SvgSheets, SizeInMillimetresAndRendersElsewhere)
{
    farrowick::testing::TempDirectory directory;
    const poles::PoleDesign design = designs::ComputedDesign(144, 1, 25, 6);
    const std::string svg = directory / "set.svg";
    WriteTemplates(svg, Format::Svg, design, Options());
    const SheetPlan plan = PlanSheets(design, Options(), Layout::Canvas);
    // Each 520 mm end wall whole on one sheet: the drawing is wider than the paper.
    EXPECT_GT(plan.canvasWidth, 540);

    std::smatch size;
    const std::string text = ReadWhole(svg);
    ASSERT_TRUE(std::regex_search(text, size, std::regex(R"(<svg width="([0-9.]+)mm" height="([0-9.]+)mm")")));
    EXPECT_DOUBLE_EQ(std::stod(size[1]), plan.canvasWidth);
    EXPECT_DOUBLE_EQ(std::stod(size[2]), plan.canvasHeight);

    // Another renderer, at 10 dots per inch, draws it at that size.
    const std::string png = directory / "set.png";
    const farrowick::testing::ProcessResult render =
        farrowick::testing::RunProcess(FARROWICK_RSVG_CONVERT, {"-d", "10", "-p", "10", "-o", png, svg});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    const QImage image(QString::fromStdString(png));
    EXPECT_NEAR(image.width(), plan.canvasWidth / 2.54, 1);
    EXPECT_NEAR(image.height(), plan.canvasHeight / 2.54, 1);
}

TEST(PdfSheets, InchesReachEveryDimension)
{
    farrowick::testing::TempDirectory directory;
    const std::string pdf = directory / "set.pdf";
    WriteTemplates(pdf, Format::Pdf, designs::ComputedDesign(435, 8, 19.05L, 9.52L), Options(Units::Inches));
    const farrowick::testing::ProcessResult text =
        farrowick::testing::RunProcess(FARROWICK_PDFTOTEXT, {"-f", "2", "-l", "2", pdf, "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Rod 1 from the bottom wall's left edge, 13.335 mm, and the design's box width.
    EXPECT_NE(text.out.find("0.525"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("4.302"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Dimensions in inches"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("13.34"), std::string::npos) << text.out;
}

// Each T hole carries its screw's note, on the PDF's wall sheets (read back
// as text) and in the DXF; a hole without a note, or with the screws out,
// none.
TEST(ScrewNotes, BesideEveryTuningHoleInPdfAndDxf)
{
    farrowick::testing::TempDirectory directory;
    TemplateOptions options = Options();
    options.screws = {{1, "M6", 3.17L, -3.76}, {2, "M6", 4.38L, -3.2}, {3, "M6", 4.39L, -3.21}, {4, "M6", 3.16L, -3.75}};
    const poles::PoleDesign design = designs::ComputedDesign(435, 8, 19.05L, 9.52L);
    const std::string pdf = directory / "set.pdf", dxf = directory / "set.dxf";
    WriteTemplates(pdf, Format::Pdf, design, options);
    WriteTemplates(dxf, Format::Dxf, design, options);
    const std::string drawing = ReadWhole(dxf);
    std::string sheets;
    for (const char* page : {"2", "3"}) {  // the bottom and top walls
        const farrowick::testing::ProcessResult text =
            farrowick::testing::RunProcess(FARROWICK_PDFTOTEXT, {"-f", page, "-l", page, pdf, "-"});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        sheets += text.out;
    }
    for (const ScrewNote& note : options.screws) {
        const std::string depth = "M6, " + LengthWithUnit(note.depthMm, options) + " in";
        const std::string turn = FixedText(note.mhzPerTurn, 2) + " MHz/turn";
        for (const std::string& part : {depth, turn}) {
            EXPECT_NE(sheets.find(part), std::string::npos) << part << "\n" << sheets;
            EXPECT_NE(drawing.find(part), std::string::npos) << part;
        }
    }
    WriteTemplates(dxf, Format::Dxf, design, Options());
    EXPECT_EQ(ReadWhole(dxf).find("MHz/turn"), std::string::npos);
}

// The mirror trap: each wall sheet's left end carries a corner letter, and
// the assembly sheet puts the letters at the box's corners. A hole that is
// near the left end on the sheet must be near that corner in the assembly.
struct MirrorCase {
    const char* name;
    Wall wall;
    HoleKind kind;
    int rod;
    char leftCorner;    // printed at the sheet's left end
    char nearCorner;    // the corner the hole is nearest in the assembly view
};

void PrintTo(const MirrorCase& c, std::ostream* out) { *out << c.name; }

class MirrorTrap : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorTrap, HoleSeenFromOutsideIsOnTheSideTheAssemblyShows)
{
    const MirrorCase& c = GetParam();
    const SheetPlan plan = PlanSheets(designs::ComputedDesign(435, 8, 19.05L, 9.52L), Options(), Layout::Pages);
    const geometry::Part& part = plan.geometry.PartOf(c.wall);
    const char left = CornerLetter(c.wall, part.leftMeets);
    EXPECT_EQ(left, c.leftCorner);
    EXPECT_EQ(CornerLetter(c.wall, part.rightMeets), c.leftCorner == 'A'   ? 'B'
                                                      : c.leftCorner == 'B' ? 'C'
                                                      : c.leftCorner == 'C' ? 'D'
                                                                            : 'A');

    const auto hole = std::find_if(part.holes.begin(), part.holes.end(),
                                   [&](const geometry::Hole& h) { return h.kind == c.kind && h.rod == c.rod; });
    ASSERT_NE(hole, part.holes.end());
    // In the assembly: the hole's distance along the wall from the sheet's left corner.
    const BoxPoint corner = CornerPosition(plan.geometry, left);
    const long double along = std::abs(hole->x - corner.x) + std::abs(hole->y - corner.y);
    EXPECT_NEAR(static_cast<double>(along), static_cast<double>(hole->fromInsideLeft), 1e-9);
    // And the corner the assembly shows it nearest is the end the sheet shows it nearest.
    const bool nearLeftOnSheet = hole->fromInsideLeft < part.insideLength / 2;
    EXPECT_EQ(nearLeftOnSheet ? left : CornerLetter(c.wall, part.rightMeets), c.nearCorner);
}

INSTANTIATE_TEST_SUITE_P(
    Walls, MirrorTrap,
    ::testing::Values(
        MirrorCase{"BottomWallRod1MountIsAtCornerA", Wall::Bottom, HoleKind::Mounting, 1, 'A', 'A'},
        MirrorCase{"BottomWallRod4TuningIsAtCornerB", Wall::Bottom, HoleKind::Tuning, 4, 'A', 'B'},
        // Seen from outside the top wall runs from C to D: rod 4 comes first.
        MirrorCase{"TopWallRod4MountIsAtCornerC", Wall::Top, HoleKind::Mounting, 4, 'C', 'C'},
        MirrorCase{"TopWallRod1TuningIsAtCornerD", Wall::Top, HoleKind::Tuning, 1, 'C', 'D'},
        // The input connector is near the bottom wall, at the right end from outside.
        MirrorCase{"LeftWallConnectorIsAtCornerA", Wall::Left, HoleKind::Connector, 1, 'D', 'A'},
        MirrorCase{"RightWallConnectorIsAtCornerC", Wall::Right, HoleKind::Connector, 4, 'B', 'C'}),
    [](const ::testing::TestParamInfo<MirrorCase>& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    poles::PoleDesign design;
    TemplateOptions options;
    const char* file;
    bool targetIsDirectory;  // else an earlier file is at the path
    const char* says;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class WriteRefusal : public ::testing::TestWithParam<Refusal> {};

// A refused write says why and leaves the directory as it was: an earlier
// file keeps its content and no temporary file is left beside it.
TEST_P(WriteRefusal, LeavesTheDirectoryAsItWas)
{
    const Refusal& c = GetParam();
    farrowick::testing::TempDirectory directory;
    const std::string path = directory / c.file;
    if (c.targetIsDirectory)
        std::filesystem::create_directory(path);
    else
        std::ofstream(path) << "earlier";
    const std::vector<std::string> before = Entries(directory.path());
    try {
        WriteTemplates(path, *FormatFromPath(c.file), c.design, c.options);
        FAIL() << "wrote the file";
    } catch (const TemplateError& error) {
        EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
    EXPECT_EQ(Entries(directory.path()), before);
    if (!c.targetIsDirectory) {
        EXPECT_EQ(ReadWhole(path), "earlier");
    }
}

TemplateOptions WithDrill(long double mounting)
{
    TemplateOptions options = Options();
    options.mountingDrill = mounting;
    return options;
}

TemplateOptions WithDrills(long double mounting, long double tuning, long double connector)
{
    TemplateOptions options = Options();
    options.mountingDrill = mounting;
    options.tuningDrill = tuning;
    options.connectorDrill = connector;
    return options;
}

poles::PoleDesign Default() { return designs::ComputedDesign(435, 8, 19.05L, 9.52L); }

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRefusal,
    ::testing::Values(
        Refusal{"RodsTouch", designs::ComputedDesign(435, 233, 19.05L, 9.52L), Options(), "set.pdf", false, "touch or cross"},
        Refusal{"DrillOfZero", Default(), WithDrill(0), "set.dxf", false, "drill"},
        // A hole no smaller than the 19.05 mm wall it goes through, or than the 9.52 mm rod it holds.
        Refusal{"MountingDrillWiderThanTheWall", Default(), WithDrills(32, 5, 60), "set.svg", false,
                "The mounting screw drill (32.00 mm) must be smaller than the wall it goes through, as wide as the "
                "box is deep (19.05 mm)"},
        Refusal{"MountingDrillWiderThanTheRod", Default(), WithDrill(9.6L), "set.pdf", false,
                "The mounting screw drill (9.60 mm) must be smaller than the rod it holds (rod 1, 9.52 mm)"},
        Refusal{"TuningDrillAsWideAsTheWall", Default(), WithDrills(3.2L, 19.05L, 6.5L), "set.dxf", false,
                "The tuning screw drill (19.05 mm) must be smaller"},
        Refusal{"ConnectorDrillWiderThanTheWall", Default(), WithDrills(3.2L, 5, 60), "set.dxf", false,
                "The connector drill (60.00 mm) must be smaller"},
        Refusal{"WallThickerThanSense", Default(), Options(Units::Millimetres, 500), "set.svg", false,
                "wall thickness"},
        // The finished file cannot replace a directory: the temporary one goes too.
        Refusal{"PdfOntoADirectory", Default(), Options(), "set.pdf", true, "it is a folder"},
        Refusal{"SvgOntoADirectory", Default(), Options(), "set.svg", true, "it is a folder"},
        Refusal{"DxfOntoADirectory", Default(), Options(), "set.dxf", true, "it is a folder"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(TemplateOptions, FormatFollowsTheExtension)
{
    EXPECT_EQ(FormatFromPath("a/set.pdf"), Format::Pdf);
    EXPECT_EQ(FormatFromPath("SET.SVG"), Format::Svg);
    EXPECT_EQ(FormatFromPath("x.y.Dxf"), Format::Dxf);
    EXPECT_EQ(FormatFromPath("set.pdf.txt"), std::nullopt);
    EXPECT_EQ(FormatFromPath("dir.pdf/set"), std::nullopt);
    EXPECT_EQ(FormatFromPath("pdf"), std::nullopt);
}

TEST(TemplateOptions, LengthsInMillimetresOrInches)
{
    TemplateOptions o = Options();
    EXPECT_EQ(LengthWithUnit(13.335L, o), "13.34 mm");  // 13.335 exactly: the decimal string rounds up
    o.units = Units::Inches;
    EXPECT_EQ(LengthWithUnit(25.4L, o), "1.000 in");
    o.decimalSeparator = ',';
    EXPECT_EQ(LengthText(26.654L, o), "1,049");
}

}  // namespace
}  // namespace farrowick::templates
