// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/Model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "numbers/FixedText.h"
#include "numbers/PhysicalConstants.h"

namespace farrowick::fieldsolver {
namespace {

std::string Num(double value)
{
    return SignificantText(value, 9);
}

struct Point {
    double x, y, z;
};

std::string Corners(const Point& a, const Point& b)
{
    return "<P1 X=\"" + Num(a.x) + "\" Y=\"" + Num(a.y) + "\" Z=\"" + Num(a.z) + "\"/><P2 X=\"" + Num(b.x) +
           "\" Y=\"" + Num(b.y) + "\" Z=\"" + Num(b.z) + "\"/>";
}

std::string Box(const Point& a, const Point& b, int priority)
{
    return "<Box Priority=\"" + std::to_string(priority) + "\">" + Corners(a, b) + "</Box>";
}

std::string Lines(const std::vector<double>& lines)
{
    std::string text;
    for (double v : lines) {
        if (!text.empty()) text += ',';
        text += Num(v);
    }
    return text;
}

constexpr int kElectricWall = 0;  // the solver's boundary types
constexpr int kMagneticWall = 1;
constexpr int kMetalPriority = 10;
constexpr int kPortPriority = 5;
// Over the rods' metal, so that their edges lose; the columns over the
// sheets, so that each edge along a rod is read in the sheet they choose.
constexpr int kSheetPriority = 11;
constexpr int kColumnPriority = 12;

struct Sheet {
    Point a, b;
};

std::string Sheets(const std::vector<Sheet>& sheets, int priority)
{
    std::string text;
    for (const Sheet& s : sheets) text += Box(s.a, s.b, priority) + "\n";
    return text;
}

// Where the solver samples the material of its edges along one axis: on
// the lines (for the edges across the axis) and midway between them (for
// the edges along it). Those the test keeps, ascending.
std::vector<double> EdgePoints(const std::vector<double>& lines, const std::function<bool(double)>& keep)
{
    std::vector<double> points;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (keep(lines[k])) points.push_back(lines[k]);
        if (k + 1 < lines.size() && keep((lines[k] + lines[k + 1]) / 2)) points.push_back((lines[k] + lines[k + 1]) / 2);
    }
    return points;
}

// A rod's cross-section with the solver's rule for metal: a point is inside
// when it lies within the radius.
struct RodCircle {
    double xc, zc, r;
    static RodCircle Of(const geometry::Rod& rod)
    {
        return {static_cast<double>(rod.x), static_cast<double>(rod.z), static_cast<double>(rod.diameter) / 2};
    }
    bool Inside(double x, double z) const { return std::hypot(x - xc, z - zc) < r - 1e-7; }
};

std::vector<std::pair<double, double>> CircleSurfaceNodes(const RodCircle& c, const Mesh& mesh);

// Each tuning screw: its solid from 1 mm inside the wall to a tenth of a
// cell past its face, and a wire at every surface node of its staircase up
// to the face, as on the rods.
std::string ScrewMetal(const geometry::FilterGeometry& g, const Mesh& mesh)
{
    std::string text;
    for (const ScrewSolid& s : ScrewSolids(g, mesh.rodCell)) {
        const double into = s.wallY + (s.wallY > s.faceY ? 1 : -1);
        text += "<Cylinder Priority=\"" + std::to_string(kMetalPriority) + "\" Radius=\"" + Num(s.radius) + "\">" +
                Corners({s.x, into, s.z}, {s.x, s.solidY, s.z}) + "</Cylinder>\n";
        for (const auto& [x, z] : CircleSurfaceNodes({s.x, s.z, s.radius}, mesh))
            text += Box({x, into, z}, {x, s.faceY, z}, kMetalPriority) + "\n";
    }
    return text;
}

// A rod's staircase carries its transverse field on the edges whose middle
// lies outside the cylinder, and its field along the rod on the nodes that
// lie outside. The two sets of metal differ by the surface nodes, and on a
// staircased line that makes the wave along the rod travel at other than
// the speed of light, by an amount that changes erratically with the cell:
// the filter's centre jumped by up to 1.6 % from mesh to mesh. A wire of no
// width along the rod at each surface node (SurfaceNodes) makes the two sets
// one. It runs from the wall to the last line inside the open end.
std::string SurfaceWires(const geometry::Rod& rod, const Mesh& mesh)
{
    const double ground = static_cast<double>(rod.groundY), open = static_cast<double>(rod.openY);
    const double into = ground < open ? ground - 1 : ground + 1;
    // No line lies on the face (kKeepOff), and the rod has lines on both sides.
    const double last = ground < open ? *std::prev(std::lower_bound(mesh.y.begin(), mesh.y.end(), open))
                                      : *std::upper_bound(mesh.y.begin(), mesh.y.end(), open);
    std::string text;
    for (const auto& [x, z] : SurfaceNodes(rod, mesh)) text += Box({x, into, z}, {x, last, z}, kMetalPriority) + "\n";
    return text;
}

// The six inside faces of the box.
std::vector<Sheet> WallSheets(const geometry::FilterGeometry& g)
{
    const double w = static_cast<double>(g.insideLength), h = static_cast<double>(g.insideHeight),
                 d = static_cast<double>(g.depth);
    return {{{0, 0, 0}, {0, h, d}}, {{w, 0, 0}, {w, h, d}}, {{0, 0, 0}, {w, 0, d}},
            {{0, h, 0}, {w, h, d}}, {{0, 0, 0}, {w, h, 0}}, {{0, 0, d}, {w, h, d}}};
}

// One rod's staircase as the solver sees it (an edge is metal when its
// middle lies inside the cylinder) covered by sheets. The plane sheets, one
// per mesh plane through the rod, cover every metal edge across the rod;
// inside the rod they carry no current, so only the surface loses. The
// edges along the rod carry its current, and the solver gives a sheet's
// edge the width of its cell unless it lies on the sheet's border, where
// it gets half: so each one is read in a column sheet of the plane in
// which its neighbours are metal too. Where neither plane has both (the
// staircase's corners) the half width cannot be avoided, and the corners'
// sheets get four times the conductivity, which halves their resistance
// back.
struct RodSheets {
    std::vector<Sheet> planes, columns, corners;
};

// A rod's cross-section and its run along y, as the sheets need them.
struct RodSpan : RodCircle {
    double y0, y1;  // the sheets' ends along the rod
};

// Each sheet reaches a little past its last edge point: the file's numbers
// are rounded, and an edge on a sheet's border must not drop out.
constexpr double kMargin = 0.01;  // mm, far below half the smallest cell

std::optional<RodSpan> SpanOf(const geometry::Rod& rod, const Mesh& mesh)
{
    const double ground = static_cast<double>(rod.groundY), open = static_cast<double>(rod.openY);
    // From the wall to the last edge point short of the open end; the edge
    // across the end face is left as the solver takes the rod.
    const std::vector<double> ys = EdgePoints(mesh.y, [&](double y) {
        return ground < open ? y >= ground && y < open - kKeepOff / 2 : y <= ground && y > open + kKeepOff / 2;
    });
    if (ys.size() < 2) return std::nullopt;
    return RodSpan{RodCircle::Of(rod), ys.front() - kMargin, ys.back() + kMargin};
}

void AddPlanes(const RodSpan& s, const Mesh& mesh, RodSheets& sheets)
{
    for (double x : mesh.x) {
        const std::vector<double> zs = EdgePoints(mesh.z, [&](double z) { return s.Inside(x, z); });
        if (zs.size() >= 2) sheets.planes.push_back({{x, s.y0, zs.front() - kMargin}, {x, s.y1, zs.back() + kMargin}});
    }
    for (double z : mesh.z) {
        const std::vector<double> xs = EdgePoints(mesh.x, [&](double x) { return s.Inside(x, z); });
        if (xs.size() >= 2) sheets.planes.push_back({{xs.front() - kMargin, s.y0, z}, {xs.back() + kMargin, s.y1, z}});
    }
}

// Every node whose edge along the rod is metal: inside the rod, or on its
// surface, where a wire makes it metal (SurfaceNodes). A surface node has
// metal on one side only, so it is read as a corner.
void AddColumns(const RodSpan& s, const Mesh& mesh, const std::set<std::pair<double, double>>& surface,
                RodSheets& sheets)
{
    const std::vector<double>&mx = mesh.x, &mz = mesh.z;
    for (std::size_t i = 1; i + 1 < mx.size(); ++i) {
        for (std::size_t j = 1; j + 1 < mz.size(); ++j) {
            const double x = mx[i], z = mz[j];
            if (!s.Inside(x, z) && !surface.contains({x, z})) continue;
            const bool alongZ = s.Inside(x, (z + mz[j - 1]) / 2) && s.Inside(x, (z + mz[j + 1]) / 2);
            const bool alongX = s.Inside((x + mx[i - 1]) / 2, z) && s.Inside((x + mx[i + 1]) / 2, z);
            // A quarter cell either side: the column holds this edge alone.
            const double qz = std::min(z - mz[j - 1], mz[j + 1] - z) / 4;
            const double qx = std::min(x - mx[i - 1], mx[i + 1] - x) / 4;
            if (alongX && !alongZ)
                sheets.columns.push_back({{x - qx, s.y0, z}, {x + qx, s.y1, z}});
            else
                (alongZ ? sheets.columns : sheets.corners).push_back({{x, s.y0, z - qz}, {x, s.y1, z + qz}});
        }
    }
}

RodSheets SheetsOfRod(const geometry::Rod& rod, const Mesh& mesh)
{
    RodSheets sheets;
    if (const std::optional<RodSpan> span = SpanOf(rod, mesh)) {
        AddPlanes(*span, mesh, sheets);
        const std::vector<std::pair<double, double>> nodes = SurfaceNodes(rod, mesh);
        AddColumns(*span, mesh, {nodes.begin(), nodes.end()}, sheets);
    }
    return sheets;
}

std::string SheetProperty(const std::string& name, double conductivity, double thickness, const std::string& primitives)
{
    return "<ConductingSheet Name=\"" + name + "\" Conductivity=\"" + Num(conductivity) + "\" Thickness=\"" +
           Num(thickness) + "\"><Primitives>\n" + primitives + "</Primitives></ConductingSheet>\n";
}

// The lossy metal's properties: walls and rods, and the rods' corners.
std::string MetalSheets(const geometry::FilterGeometry& g, const Mesh& mesh, const ModelOptions& o)
{
    if (!(mesh.wallLayer > 0))
        throw std::invalid_argument("a lossy metal needs a mesh with a layer behind the walls");
    if (mesh.halfDepth)
        throw std::invalid_argument("a lossy metal is solved in the whole box");
    const double sigma = o.conductivity * kSheetConductivityScale;
    const double thickness = SheetThickness(sigma, o.centreMHz);
    std::string surfaces = Sheets(WallSheets(g), kSheetPriority), corners;
    for (const geometry::Rod& rod : g.rods) {
        const RodSheets rs = SheetsOfRod(rod, mesh);
        surfaces += Sheets(rs.planes, kSheetPriority) + Sheets(rs.columns, kColumnPriority);
        corners += Sheets(rs.corners, kColumnPriority);
    }
    return SheetProperty("metal_surfaces", sigma, thickness, surfaces) +
           (corners.empty() ? "" : SheetProperty("metal_corners", 4 * sigma, thickness, corners));
}

}  // namespace

double SheetThickness(double sheetConductivity, double centreMHz)
{
    return 20 * numbers::SkinDepth(centreMHz * 1e6, sheetConductivity);
}

std::vector<std::pair<double, double>> SurfaceNodes(const geometry::Rod& rod, const Mesh& mesh)
{
    return CircleSurfaceNodes(RodCircle::Of(rod), mesh);
}

namespace {

std::vector<std::pair<double, double>> CircleSurfaceNodes(const RodCircle& c, const Mesh& mesh)
{
    auto inside = [&](double x, double z) { return c.Inside(x, z); };
    const std::vector<double>&xs = mesh.x, &zs = mesh.z;
    std::vector<std::pair<double, double>> nodes;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (std::fabs(xs[i] - c.xc) > c.r + 2 * mesh.rodCell) continue;
        for (std::size_t j = 0; j < zs.size(); ++j) {
            if (inside(xs[i], zs[j])) continue;
            const bool touches = (i > 0 && inside((xs[i - 1] + xs[i]) / 2, zs[j])) ||
                                 (i + 1 < xs.size() && inside((xs[i] + xs[i + 1]) / 2, zs[j])) ||
                                 (j > 0 && inside(xs[i], (zs[j - 1] + zs[j]) / 2)) ||
                                 (j + 1 < zs.size() && inside(xs[i], (zs[j] + zs[j + 1]) / 2));
            if (touches) nodes.emplace_back(xs[i], zs[j]);
        }
    }
    return nodes;
}

}  // namespace

std::string VoltageProbeName(int port) { return "port_ut_" + std::to_string(port); }
std::string CurrentProbeName(int port) { return "port_it_" + std::to_string(port); }

std::string WriteModel(const geometry::FilterGeometry& g, const Mesh& mesh, const ModelOptions& o)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<openEMS>\n"
        << "<FDTD NumberOfTimesteps=\"" << o.maxTimesteps << "\" endCriteria=\"" << Num(o.endCriterion)
        << "\" f_max=\"" << Num((o.centreMHz + o.halfWidthMHz) * 1e6) << "\" OverSampling=\"4\">\n"
        << "<Excitation Type=\"0\" f0=\"" << Num(o.centreMHz * 1e6) << "\" fc=\"" << Num(o.halfWidthMHz * 1e6)
        << "\"/>\n"
        << "<BoundaryCond xmin=\"0\" xmax=\"0\" ymin=\"0\" ymax=\"0\" zmin=\"0\" zmax=\""
        << (mesh.halfDepth ? kMagneticWall : kElectricWall) << "\"/>\n</FDTD>\n"
        << "<ContinuousStructure CoordSystem=\"0\">\n<Properties>\n";

    out << "<Metal Name=\"rods\"><Primitives>\n";
    for (const geometry::Rod& rod : g.rods) {
        const double x = static_cast<double>(rod.x), z = static_cast<double>(rod.z);
        // The grounded end runs 1 mm into the wall so that rod and wall join.
        const double ground = static_cast<double>(rod.groundY);
        const double open = static_cast<double>(rod.openY);
        const double into = ground < open ? ground - 1 : ground + 1;
        out << "<Cylinder Priority=\"" << kMetalPriority << "\" Radius=\""
            << Num(static_cast<double>(rod.diameter) / 2) << "\">" << Corners({x, into, z}, {x, open, z})
            << "</Cylinder>\n";
        out << SurfaceWires(rod, mesh);
    }
    out << ScrewMetal(g, mesh);
    out << "</Primitives></Metal>\n<Metal Name=\"taps\"><Primitives>\n";
    for (int tap = 0; tap < 2; ++tap) {
        const TapLines t = TapLinesOf(g, tap, mesh.wireWidth, mesh.wireDepth);
        const double rodX = static_cast<double>((tap == 0 ? g.rods.front() : g.rods.back()).x);
        out << Box({t.gapX, t.y0, t.z0}, {rodX, t.y1, t.z1}, kMetalPriority) << "\n";
    }
    out << "</Primitives></Metal>\n";
    if (std::isfinite(o.conductivity)) out << MetalSheets(g, mesh, o);

    for (int port = 1; port <= 2; ++port) {
        const TapLines t = TapLinesOf(g, port - 1, mesh.wireWidth, mesh.wireDepth);
        const int direction = t.gapX > t.wallX ? 1 : -1;  // from the wall towards the rod
        // The port is the one row of edges on the wire's centre line (both
        // its faces through the depth, alike by symmetry), not the wire's
        // whole face: the edges of a face differ in voltage, and no one of
        // them measures the voltage that drives the port's current, so the
        // power read at the ports came out up to 2 % above what went in.
        const std::string box = Box({t.wallX, t.y, t.z0}, {t.gapX, t.y, t.z1}, kPortPriority);
        const std::string n = std::to_string(port);
        out << "<LumpedElement Name=\"port_resist_" << n << "\" Direction=\"0\" Caps=\"1\" R=\"50\"><Primitives>"
            << box << "</Primitives></LumpedElement>\n";
        if (port == 1)
            out << "<Excitation Name=\"port_excite_1\" Type=\"0\" Excite=\"" << -direction
                << ",0,0\"><Primitives>" << box << "</Primitives></Excitation>\n";
        // Voltage: rod side minus wall side, along one of the port's edges.
        out << "<ProbeBox Name=\"" << VoltageProbeName(port) << "\" Type=\"0\" Weight=\"" << -direction
            << "\" NormDir=\"0\"><Primitives>" << Box({t.wallX, t.y, t.z0}, {t.gapX, t.y, t.z0}, 0)
            << "</Primitives></ProbeBox>\n";
        // Current: flowing from the wall into the rod, round a loop of the
        // magnetic field at the middle of the port's wall-side cell that
        // takes in every edge of the port. Its corners lie a hair outside
        // the port's lines, so that the loop's half-cell lines are not left
        // to the solver's rounding.
        //
        // In half the box the port's edge beyond the mid-plane lies outside
        // the field and only its mirror image counts: each of the two edges
        // is a 100 ohm half of the resistor, so the half port is the whole
        // one cut in two, at its voltage with half its current and half its
        // power. The loop then closes on the mid-plane, where the magnetic
        // wall holds the field along it at zero, and its weight doubles the
        // current back: the probes read what the whole port's would.
        const double x = t.wallX + direction * kPortGap / 4;
        constexpr double kOut = 0.01;  // mm, well under half the smallest cell
        const double top = mesh.halfDepth ? (t.z0 + t.z1) / 2 : t.z1 + kOut;
        out << "<ProbeBox Name=\"" << CurrentProbeName(port) << "\" Type=\"1\" Weight=\""
            << (mesh.halfDepth ? 2 : 1) * direction << "\" NormDir=\"0\"><Primitives>"
            << Box({x, t.y - kOut, t.z0 - kOut}, {x, t.y + kOut, top}, 0) << "</Primitives></ProbeBox>\n";
    }
    out << "</Properties>\n<RectilinearGrid DeltaUnit=\"0.001\" CoordSystem=\"0\">\n"
        << "<XLines>" << Lines(mesh.x) << "</XLines>\n<YLines>" << Lines(mesh.y) << "</YLines>\n<ZLines>"
        << Lines(mesh.z) << "</ZLines>\n</RectilinearGrid>\n</ContinuousStructure>\n</openEMS>\n";
    return out.str();
}

}  // namespace farrowick::fieldsolver
