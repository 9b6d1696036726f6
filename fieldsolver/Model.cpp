// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/Model.h"

#include <sstream>

#include "numbers/FixedText.h"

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

constexpr int kMetalPriority = 10;
constexpr int kPortPriority = 5;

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
        << "<BoundaryCond xmin=\"0\" xmax=\"0\" ymin=\"0\" ymax=\"0\" zmin=\"0\" zmax=\"0\"/>\n</FDTD>\n"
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
    }
    out << "</Primitives></Metal>\n<Metal Name=\"taps\"><Primitives>\n";
    for (int tap = 0; tap < 2; ++tap) {
        const TapLines t = TapLinesOf(g, tap, mesh.wireWidth, mesh.wireDepth);
        const double rodX = static_cast<double>((tap == 0 ? g.rods.front() : g.rods.back()).x);
        out << Box({t.gapX, t.y0, t.z0}, {rodX, t.y1, t.z1}, kMetalPriority) << "\n";
    }
    out << "</Primitives></Metal>\n";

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
        const double x = t.wallX + direction * kPortGap / 4;
        constexpr double kOut = 0.01;  // mm, well under half the smallest cell
        out << "<ProbeBox Name=\"" << CurrentProbeName(port) << "\" Type=\"1\" Weight=\"" << direction
            << "\" NormDir=\"0\"><Primitives>"
            << Box({x, t.y - kOut, t.z0 - kOut}, {x, t.y + kOut, t.z1 + kOut}, 0) << "</Primitives></ProbeBox>\n";
    }
    out << "</Properties>\n<RectilinearGrid DeltaUnit=\"0.001\" CoordSystem=\"0\">\n"
        << "<XLines>" << Lines(mesh.x) << "</XLines>\n<YLines>" << Lines(mesh.y) << "</YLines>\n<ZLines>"
        << Lines(mesh.z) << "</ZLines>\n</RectilinearGrid>\n</ContinuousStructure>\n</openEMS>\n";
    return out.str();
}

}  // namespace farrowick::fieldsolver
