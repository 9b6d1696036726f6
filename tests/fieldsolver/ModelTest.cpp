// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Designs.h"
#include "design/DesignComputation.h"
#include "fieldsolver/Mesh.h"
#include "fieldsolver/Model.h"
#include "geometry/FilterGeometry.h"
#include "response/UnloadedQ.h"

namespace farrowick::fieldsolver {
namespace {

using designs::Computed;

using tinyxml2::XMLElement;

struct Box {
    double x0, y0, z0, x1, y1, z1;
};

Box Corners(const XMLElement* primitive)
{
    const XMLElement* p1 = primitive->FirstChildElement("P1");
    const XMLElement* p2 = primitive->FirstChildElement("P2");
    return {p1->DoubleAttribute("X"), p1->DoubleAttribute("Y"), p1->DoubleAttribute("Z"),
            p2->DoubleAttribute("X"), p2->DoubleAttribute("Y"), p2->DoubleAttribute("Z")};
}

std::vector<double> Lines(const XMLElement* grid, const char* name)
{
    std::vector<double> lines;
    std::string text = grid->FirstChildElement(name)->GetText();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(std::stod(text.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

// Every property of the model by name, read back through an XML parser.
struct ReadBack {
    tinyxml2::XMLDocument doc;
    std::map<std::string, const XMLElement*> properties;
    explicit ReadBack(const std::string& xml)
    {
        EXPECT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
        const XMLElement* list =
            doc.FirstChildElement("openEMS")->FirstChildElement("ContinuousStructure")->FirstChildElement("Properties");
        for (const XMLElement* p = list->FirstChildElement(); p; p = p->NextSiblingElement())
            properties[p->Attribute("Name")] = p;
    }
    const XMLElement* Primitives(const std::string& name) const
    {
        return properties.at(name)->FirstChildElement("Primitives");
    }
};

constexpr double kMicron = 0.001;

// The signs that make the S-parameters come out right, from the direction
// `towardsRod` (+1 or -1 along x) in which the rod lies from port n's wall:
// the drive puts the rod above the wall (its field points from rod to
// wall); the voltage probe, which integrates E along +x across the port,
// reads V(rod) - V(wall); the current probe, which counts current through
// its plane along +x, reads the current flowing from the wall into the rod.
// One sign flipped and the solver still runs, but S11 and S21 are wrong.
void ExpectPortSigns(const ReadBack& model, int towardsRodFromPort1, int towardsRodFromPort2)
{
    const int towards[] = {towardsRodFromPort1, towardsRodFromPort2};
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE("port " + std::to_string(n));
        const int d = towards[n - 1];
        const std::string port = std::to_string(n);
        const Box resistor = Corners(model.Primitives("port_resist_" + port)->FirstChildElement("Box"));
        const XMLElement* voltage = model.properties.at("port_ut_" + port);
        const XMLElement* current = model.properties.at("port_it_" + port);
        EXPECT_EQ(voltage->IntAttribute("Type"), 0);
        EXPECT_EQ(current->IntAttribute("Type"), 1);
        EXPECT_EQ(current->IntAttribute("NormDir"), 0);
        EXPECT_EQ(voltage->IntAttribute("Weight"), -d);
        EXPECT_EQ(current->IntAttribute("Weight"), d);
        // The voltage runs across the whole gap; the current plane cuts it.
        const Box v = Corners(voltage->FirstChildElement("Primitives")->FirstChildElement("Box"));
        EXPECT_NEAR(std::min(v.x0, v.x1), std::min(resistor.x0, resistor.x1), kMicron);
        EXPECT_NEAR(std::max(v.x0, v.x1), std::max(resistor.x0, resistor.x1), kMicron);
        const Box c = Corners(current->FirstChildElement("Primitives")->FirstChildElement("Box"));
        EXPECT_NEAR(c.x0, c.x1, kMicron);
        EXPECT_GT(c.x0, std::min(resistor.x0, resistor.x1));
        EXPECT_LT(c.x0, std::max(resistor.x0, resistor.x1));
        if (n == 1) {
            const XMLElement* drive = model.properties.at("port_excite_1");
            EXPECT_EQ(drive->IntAttribute("Type"), 0);
            EXPECT_STREQ(drive->Attribute("Excite"), (std::to_string(-d) + ",0,0").c_str());
            const Box driven = Corners(drive->FirstChildElement("Primitives")->FirstChildElement("Box"));
            EXPECT_NEAR(driven.x0, resistor.x0, kMicron);
            EXPECT_NEAR(driven.x1, resistor.x1, kMicron);
        }
    }
}

bool OnLine(const std::vector<double>& lines, double v)
{
    return std::any_of(lines.begin(), lines.end(), [v](double line) { return std::fabs(line - v) < 1e-6; });
}

// Inside the cell that borders `edge` on the side of `outward` (-1 or +1),
// not on a line: the solver then puts the loop's side on that cell's middle.
void ExpectInCellBeyond(const std::vector<double>& lines, double edge, int outward, double v)
{
    const auto at = std::find_if(lines.begin(), lines.end(), [edge](double l) { return std::fabs(l - edge) < 1e-6; });
    ASSERT_NE(at, lines.end()) << edge << " is not a mesh line";
    ASSERT_TRUE(outward < 0 ? at != lines.begin() : at + 1 != lines.end());
    const double next = outward < 0 ? *(at - 1) : *(at + 1);
    EXPECT_GT(outward * (v - edge), 0) << v << " is not beyond " << edge;
    EXPECT_LT(outward * (v - next), 0) << v << " is beyond the next line " << next;
}

// What the probes read must be the port's own voltage and current: the
// port is one row of edges (a line across the depth, on mesh lines), the
// voltage runs along one of those edges, and the current loop, at the middle
// of a cell of the gap, takes in every edge of the port and no other. A port
// across the wire's whole face, or a loop whose sides fall on mesh lines,
// gave power sums up to 1.02.
void ExpectProbesOnThePortsEdges(const ReadBack& model, const std::vector<double>& x, const std::vector<double>& y,
                                 const std::vector<double>& z)
{
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE("port " + std::to_string(n));
        const std::string port = std::to_string(n);
        const Box r = Corners(model.Primitives("port_resist_" + port)->FirstChildElement("Box"));
        EXPECT_NEAR(r.y0, r.y1, 1e-6);
        for (double v : {r.x0, r.x1}) EXPECT_TRUE(OnLine(x, v)) << v;
        EXPECT_TRUE(OnLine(y, r.y0)) << r.y0;
        for (double v : {r.z0, r.z1}) EXPECT_TRUE(OnLine(z, v)) << v;

        const Box u = Corners(model.Primitives("port_ut_" + port)->FirstChildElement("Box"));
        EXPECT_NEAR(u.y0, r.y0, 1e-6);
        EXPECT_NEAR(u.y1, r.y0, 1e-6);
        EXPECT_NEAR(u.z0, u.z1, 1e-6);
        EXPECT_TRUE(std::fabs(u.z0 - r.z0) < 1e-6 || std::fabs(u.z0 - r.z1) < 1e-6) << u.z0;

        const Box i = Corners(model.Primitives("port_it_" + port)->FirstChildElement("Box"));
        const double wall = r.x0, gap = r.x1;
        ExpectInCellBeyond(x, wall, gap > wall ? 1 : -1, i.x0);
        ExpectInCellBeyond(y, r.y0, -1, std::min(i.y0, i.y1));
        ExpectInCellBeyond(y, r.y0, 1, std::max(i.y0, i.y1));
        ExpectInCellBeyond(z, std::min(r.z0, r.z1), -1, std::min(i.z0, i.z1));
        ExpectInCellBeyond(z, std::max(r.z0, r.z1), 1, std::max(i.z0, i.z1));
    }
}

class ModelReadBack : public ::testing::TestWithParam<std::vector<long double>> {};

TEST_P(ModelReadBack, EveryRodTapAndPortSitsWhereTheDesignPutsIt)
{
    const std::vector<long double> in = GetParam();
    const FilterDesign design = Computed(in[0], in[1], in[2], in[3]);
    const geometry::FilterGeometry g = geometry::BuildGeometry(poles::FromRecord(design));
    const Mesh mesh = BuildMesh(g, SettingsFor(MeshLevel::Draft));
    ModelOptions options;
    options.centreMHz = static_cast<double>(design.CentreFrequency);
    options.halfWidthMHz = options.centreMHz / 2;
    const ReadBack model(WriteModel(g, mesh, options));

    // The walls are the solver's perfect boundary: the mesh spans the inside exactly.
    const XMLElement* grid = model.doc.FirstChildElement("openEMS")
                                 ->FirstChildElement("ContinuousStructure")
                                 ->FirstChildElement("RectilinearGrid");
    EXPECT_STREQ(grid->Attribute("DeltaUnit"), "0.001");
    const XMLElement* bc =
        model.doc.FirstChildElement("openEMS")->FirstChildElement("FDTD")->FirstChildElement("BoundaryCond");
    for (const char* side : {"xmin", "xmax", "ymin", "ymax", "zmin", "zmax"}) EXPECT_STREQ(bc->Attribute(side), "0");
    const std::vector<double> x = Lines(grid, "XLines"), y = Lines(grid, "YLines"), z = Lines(grid, "ZLines");
    EXPECT_NEAR(x.front(), 0, kMicron);
    EXPECT_NEAR(x.back(), static_cast<double>(design.BoxWidth), kMicron);
    EXPECT_NEAR(y.back(), static_cast<double>(design.QuarterWave), kMicron);
    EXPECT_NEAR(z.back(), static_cast<double>(design.BoxDepth), kMicron);

    // Rods: centres at the clearance plus the spacings, alternately grounded,
    // open ends at the rod length from the grounded wall.
    const double h = static_cast<double>(design.BoxDepth);
    const double length = static_cast<double>(design.RodLength);
    const double height = static_cast<double>(design.QuarterWave);
    const double centres[4] = {
        static_cast<double>(design.EndClearance),
        static_cast<double>(design.EndClearance + design.Spacing12),
        static_cast<double>(design.EndClearance + design.Spacing12 + design.Spacing23),
        static_cast<double>(design.EndClearance + design.Spacing12 + design.Spacing23 + design.Spacing34)};
    int rod = 0;
    for (const XMLElement* c = model.Primitives("rods")->FirstChildElement("Cylinder"); c;
         c = c->NextSiblingElement("Cylinder"), ++rod) {
        SCOPED_TRACE("rod " + std::to_string(rod + 1));
        ASSERT_LT(rod, 4);
        const Box b = Corners(c);
        EXPECT_NEAR(c->DoubleAttribute("Radius"), static_cast<double>(design.RodDiameter) / 2, kMicron);
        EXPECT_NEAR(b.x0, centres[rod], kMicron);
        EXPECT_NEAR(b.x1, centres[rod], kMicron);
        EXPECT_NEAR(b.z0, h / 2, kMicron);
        EXPECT_NEAR(b.z1, h / 2, kMicron);
        const bool bottom = rod % 2 == 0;  // rods 1 and 3 stand on the bottom wall
        const double low = std::min(b.y0, b.y1), high = std::max(b.y0, b.y1);
        if (bottom) {
            EXPECT_LT(low, 0);  // runs into the wall it is grounded in
            EXPECT_NEAR(high, length, kMicron);
        } else {
            EXPECT_GT(high, height);
            EXPECT_NEAR(low, height - length, kMicron);
        }
    }
    EXPECT_EQ(rod, 4);

    // Ports: 50 ohm from each end wall at the tap height, port 1 on rod 1 near
    // the bottom wall, port 2 on rod 4 near the top wall; only port 1 driven.
    const double tap = static_cast<double>(design.TapHeight);
    const double width = static_cast<double>(design.BoxWidth);
    const struct {
        const char* name;
        double wall, y;
    } ports[] = {{"port_resist_1", 0, tap}, {"port_resist_2", width, height - tap}};
    for (const auto& port : ports) {
        SCOPED_TRACE(port.name);
        EXPECT_EQ(model.properties.at(port.name)->DoubleAttribute("R"), 50);
        const Box b = Corners(model.Primitives(port.name)->FirstChildElement("Box"));
        EXPECT_NEAR(b.x0, port.wall, kMicron);
        EXPECT_NEAR((b.y0 + b.y1) / 2, port.y, kMicron);
        EXPECT_NEAR((b.z0 + b.z1) / 2, h / 2, kMicron);
    }
    EXPECT_EQ(model.properties.count("port_excite_1"), 1u);
    EXPECT_EQ(model.properties.count("port_excite_2"), 0u);
    ExpectPortSigns(model, centres[0] > 0 ? 1 : -1, centres[3] < width ? -1 : 1);
    ExpectProbesOnThePortsEdges(model, x, y, z);

    // Tap wires run from the port to the centre of their end rod.
    const XMLElement* wire = model.Primitives("taps")->FirstChildElement("Box");
    EXPECT_NEAR(Corners(wire).x1, centres[0], kMicron);
    EXPECT_NEAR(Corners(wire->NextSiblingElement("Box")).x1, centres[3], kMicron);
}

INSTANTIATE_TEST_SUITE_P(Designs, ModelReadBack,
                         ::testing::Values(std::vector<long double>{435, 8, 19.05L, 9.52L},
                                           std::vector<long double>{144, 1, 25, 6}),
                         [](const auto& info) { return info.index == 0 ? "Default435MHz" : "Design144MHz"; });

// Lines on a round surface or an open end snap to either side; none may.
TEST(GradedMesh, KeepsOffRodFacesAndGradesSmoothly)
{
    const FilterDesign design = Computed(435, 8, 19.05L, 9.52L);
    const geometry::FilterGeometry g = geometry::BuildGeometry(poles::FromRecord(design));
    for (MeshLevel level : {MeshLevel::Draft, MeshLevel::Normal, MeshLevel::Fine}) {
        SCOPED_TRACE(MeshLevelName(level));
        const MeshSettings s = SettingsFor(level);
        const Mesh mesh = BuildMesh(g, s);
        for (const std::vector<double>* axis : {&mesh.x, &mesh.y, &mesh.z}) {
            for (std::size_t k = 1; k < axis->size(); ++k) {
                const double cell = (*axis)[k] - (*axis)[k - 1];
                ASSERT_GT(cell, 0);
                ASSERT_LE(cell, 2 * s.maxCell + 1e-9);
                if (k >= 2) {
                    const double before = (*axis)[k - 1] - (*axis)[k - 2];
                    EXPECT_LE(std::max(cell, before) / std::min(cell, before), 2.0 + 1e-9) << "at " << (*axis)[k];
                }
            }
        }
        for (const geometry::Rod& rod : g.rods) {
            const double r = static_cast<double>(rod.diameter) / 2;
            for (double face : {static_cast<double>(rod.x) - r, static_cast<double>(rod.x) + r})
                for (double line : mesh.x) EXPECT_GE(std::fabs(line - face), kKeepOff * 0.999);
            for (double line : mesh.y) EXPECT_GE(std::fabs(line - static_cast<double>(rod.openY)), kKeepOff * 0.999);
            // Across the rod the cells are no larger than asked.
            for (std::size_t k = 1; k < mesh.x.size(); ++k) {
                if (mesh.x[k] > static_cast<double>(rod.x) - r && mesh.x[k - 1] < static_cast<double>(rod.x) + r) {
                    EXPECT_LE(mesh.x[k] - mesh.x[k - 1], s.rodCell * 1.05);
                }
            }
        }
    }
    EXPECT_LT(BuildMesh(g, SettingsFor(MeshLevel::Draft)).Cells(), BuildMesh(g, SettingsFor(MeshLevel::Fine)).Cells());
}

// The solver makes an edge metal when its middle lies inside a rod. A middle
// on a rod's surface or end face leaves it to rounding, which then differs
// from mesh to mesh and moved the fine mesh's centre by 1 %; no middle may
// lie on a surface (where rounding could reach it) nor within a tenth of a
// cell of an end face, at any cell size: the default design's rods, and
// rods that the cell divides less evenly.
TEST(GradedMesh, NoEdgeIsSampledOnARodsSurface)
{
    for (const FilterDesign& design : {Computed(435, 8, 19.05L, 9.52L), Computed(1296, 20, 19.05L, 7.1L)}) {
        const geometry::FilterGeometry g = geometry::BuildGeometry(poles::FromRecord(design));
        for (double asked : {1.0, 0.7, 0.6, 0.5, 0.43, 0.34}) {
            MeshSettings s = SettingsFor(MeshLevel::Draft);
            s.rodCell = asked;
            const Mesh mesh = BuildMesh(g, s);
            const double margin = 0.1 * mesh.rodCell - 1e-9, rounding = 1e-6;
            SCOPED_TRACE(testing::Message() << "rod cell " << mesh.rodCell);
            auto middles = [](const std::vector<double>& lines) {
                std::vector<double> m;
                for (std::size_t k = 1; k < lines.size(); ++k) m.push_back((lines[k - 1] + lines[k]) / 2);
                return m;
            };
            for (const geometry::Rod& rod : g.rods) {
                const double xc = static_cast<double>(rod.x), zc = static_cast<double>(rod.z);
                const double r = static_cast<double>(rod.diameter) / 2, open = static_cast<double>(rod.openY);
                for (double x : middles(mesh.x))
                    for (double z : mesh.z) ASSERT_GT(std::fabs(std::hypot(x - xc, z - zc) - r), rounding);
                for (double z : middles(mesh.z))
                    for (double x : mesh.x) ASSERT_GT(std::fabs(std::hypot(x - xc, z - zc) - r), rounding);
                for (double y : middles(mesh.y)) ASSERT_GT(std::fabs(y - open), margin) << "open end at " << open;
            }
        }
    }
}


// Each tuning screw read back from the file on every level: a cylinder of
// whole rod cells coaxial with its rod, from the wall to a tenth of a cell
// past a mesh line at exactly its depth; no sampled middle on its round
// surface and none within a tenth of a cell of its solid's face; a flush
// screw is no metal at all.
TEST(ModelReadBack, EachScrewEndsOnAMeshLineAtItsDepth)
{
    const struct {
        FilterDesign design;
        std::vector<long double> depths;
    } cases[] = {{Computed(435, 8, 19.05L, 9.52L), {3, 6.2L, 0, 7.5L}}, {Computed(1296, 20, 15, 8), {1, 2.1L, 0, 1.5L}}};
    for (const auto& c : cases) {
        geometry::GeometryOptions options;
        options.screws = geometry::ScrewSetting{"M6", c.depths};
        const geometry::FilterGeometry g = geometry::BuildGeometry(poles::FromRecord(c.design), options);
        for (const MeshLevel level : {MeshLevel::Draft, MeshLevel::Normal, MeshLevel::Fine}) {
            const Mesh mesh = BuildMesh(g, SettingsFor(level));
            SCOPED_TRACE(testing::Message() << c.design.CentreFrequency << " MHz, " << MeshLevelName(level));
            const double cell = mesh.rodCell;
            const ReadBack model(WriteModel(g, mesh, {435, 40}));
            std::vector<const XMLElement*> cylinders;
            for (const XMLElement* e = model.Primitives("rods")->FirstChildElement("Cylinder"); e;
                 e = e->NextSiblingElement("Cylinder"))
                cylinders.push_back(e);
            ASSERT_EQ(cylinders.size(), g.rods.size() + 3);  // one screw flush
            const std::vector<ScrewSolid> solids = ScrewSolids(g, cell);
            ASSERT_EQ(solids.size(), 3u);
            // The rods' open ends keep clear of the lines as without screws.
            for (const geometry::Rod& rod : g.rods)
                for (std::size_t k = 1; k < mesh.y.size(); ++k)
                    ASSERT_GT(std::fabs((mesh.y[k - 1] + mesh.y[k]) / 2 - static_cast<double>(rod.openY)), 0.1 * cell - 1e-9) << "rod " << rod.number << " lines " << mesh.y[k - 1] << " " << mesh.y[k] << " open " << rod.openY;
            for (const ScrewSolid& s : solids) {
                const geometry::TuningScrew& screw = g.screws[static_cast<std::size_t>(s.rod - 1)];
                const double a = static_cast<double>(screw.thread.ElectricalDiameter()) / 2;
                EXPECT_NEAR(s.radius / cell, std::round(s.radius / cell), 1e-9);
                EXPECT_LE(std::fabs(s.radius - a), cell / 2 + 1e-9);
                EXPECT_NEAR(std::fabs(s.wallY - s.faceY), static_cast<double>(screw.depth), 1e-9);
                EXPECT_TRUE(OnLine(mesh.y, s.faceY)) << s.faceY;
                const auto found = std::find_if(cylinders.begin(), cylinders.end(), [&](const XMLElement* e) {
                    return std::fabs(Corners(e).y1 - s.solidY) < 1e-6 && std::fabs(Corners(e).x0 - s.x) < 1e-6;
                });
                ASSERT_NE(found, cylinders.end()) << "rod " << s.rod;
                EXPECT_NEAR((*found)->DoubleAttribute("Radius"), s.radius, 1e-6);
                // The solid covers the face line and reaches the wall.
                EXPECT_GT(std::fabs(s.solidY - s.wallY), std::fabs(s.faceY - s.wallY));
                EXPECT_GT(std::fabs(Corners(*found).y0 - s.faceY), std::fabs(s.wallY - s.faceY));
                const double margin = 0.1 * cell - 1e-9;
                for (std::size_t k = 0; k < mesh.y.size(); ++k) {
                    EXPECT_GT(std::fabs(mesh.y[k] - s.solidY), margin);
                    if (k > 0) {
                        EXPECT_GT(std::fabs((mesh.y[k - 1] + mesh.y[k]) / 2 - s.solidY), margin);
                    }
                }
                for (std::size_t i = 1; i < mesh.x.size(); ++i)
                    for (double z : mesh.z)
                        ASSERT_GT(std::fabs(std::hypot((mesh.x[i - 1] + mesh.x[i]) / 2 - s.x, z - s.z) - s.radius), 1e-6);
                for (std::size_t j = 1; j < mesh.z.size(); ++j)
                    for (double x : mesh.x)
                        ASSERT_GT(std::fabs(std::hypot(x - s.x, (mesh.z[j - 1] + mesh.z[j]) / 2 - s.z) - s.radius), 1e-6);
            }
        }
    }
}

// The solver makes an edge across a rod metal when its middle lies inside the
// cylinder, and the edge along the rod at a node when the node does. Read
// back from the file, with that rule: at mid-length every node that ends a
// metal edge across a rod carries a metal edge along it, and no other node
// does, on every level; each wire ends on the last line inside the open end;
// a lossy model has none (its sheets do not cover them).
TEST(ModelReadBack, AlongTheRodsTheFieldMeetsTheSameMetalAsAcross)
{
    const FilterDesign design = Computed(435, 8, 19.05L, 9.52L);
    const geometry::FilterGeometry g = geometry::BuildGeometry(poles::FromRecord(design));
    for (MeshLevel level : {MeshLevel::Draft, MeshLevel::Normal, MeshLevel::Fine}) {
        SCOPED_TRACE(MeshLevelName(level));
        ModelOptions options;
        options.centreMHz = 435;
        options.halfWidthMHz = 217.5;
        const ReadBack model(WriteModel(g, BuildMesh(g, SettingsFor(level)), options));
        const XMLElement* grid = model.doc.FirstChildElement("openEMS")
                                     ->FirstChildElement("ContinuousStructure")
                                     ->FirstChildElement("RectilinearGrid");
        const std::vector<double> x = Lines(grid, "XLines"), y = Lines(grid, "YLines"), z = Lines(grid, "ZLines");
        std::vector<Box> wires;
        for (const XMLElement* b = model.Primitives("rods")->FirstChildElement("Box"); b; b = b->NextSiblingElement("Box"))
            wires.push_back(Corners(b));
        for (const geometry::Rod& rod : g.rods) {
            const double xc = static_cast<double>(rod.x), zc = static_cast<double>(rod.z);
            const double r = static_cast<double>(rod.diameter) / 2, open = static_cast<double>(rod.openY);
            const double mid = (static_cast<double>(rod.groundY) + open) / 2;
            auto inside = [&](double px, double pz) { return std::hypot(px - xc, pz - zc) < r; };
            auto wireAt = [&](double px, double pz) -> const Box* {
                for (const Box& w : wires)
                    if (std::fabs(w.x0 - px) < 1e-9 && std::fabs(w.x1 - px) < 1e-9 && std::fabs(w.z0 - pz) < 1e-9 &&
                        std::fabs(w.z1 - pz) < 1e-9 && std::min(w.y0, w.y1) < mid && std::max(w.y0, w.y1) > mid)
                        return &w;
                return nullptr;
            };
            int surface = 0;
            for (std::size_t i = 1; i + 1 < x.size(); ++i) {
                if (std::fabs(x[i] - xc) > 2 * r) continue;  // another rod's
                for (std::size_t j = 1; j + 1 < z.size(); ++j) {
                    const bool across = inside((x[i - 1] + x[i]) / 2, z[j]) || inside((x[i] + x[i + 1]) / 2, z[j]) ||
                                        inside(x[i], (z[j - 1] + z[j]) / 2) || inside(x[i], (z[j] + z[j + 1]) / 2);
                    const Box* wire = wireAt(x[i], z[j]);
                    ASSERT_EQ(across, inside(x[i], z[j]) || wire != nullptr) << "node " << x[i] << ", " << z[j];
                    if (!wire) continue;
                    ++surface;
                    // The wire stops on the rod's last line short of its open end.
                    const double end = rod.groundY < rod.openY ? std::max(wire->y0, wire->y1) : std::min(wire->y0, wire->y1);
                    double last = 0;
                    for (double line : y)
                        if (rod.groundY < rod.openY ? line < open : line > open) {
                            last = line;
                            if (rod.groundY > rod.openY) break;
                        }
                    EXPECT_NEAR(end, last, 1e-6);
                }
            }
            EXPECT_GT(surface, 0);
        }
    }
    ModelOptions lossy;
    lossy.centreMHz = 435;
    lossy.halfWidthMHz = 217.5;
    lossy.conductivity = 5.8e7;
    MeshSettings layered = SettingsFor(MeshLevel::Draft);
    layered.wallLayer = kWallLayer;
    // The lossy metal has them too, under its sheets (LossyRodSheets).
    const ReadBack copper(WriteModel(g, BuildMesh(g, layered), lossy));
    EXPECT_NE(copper.Primitives("rods")->FirstChildElement("Box"), nullptr);
}

// The lossy metal's model: its sheets read back from the file.
struct LossyModel {
    geometry::FilterGeometry g;
    Mesh mesh;
    ReadBack model;
    LossyModel(const FilterDesign& design, double conductivity)
        : g(geometry::BuildGeometry(poles::FromRecord(design))), mesh(BuildMesh(g, WithLayer())), model(Write(g, mesh, conductivity))
    {
    }
    static MeshSettings WithLayer()
    {
        MeshSettings s = SettingsFor(MeshLevel::Draft);
        s.wallLayer = kWallLayer;
        return s;
    }
    static std::string Write(const geometry::FilterGeometry& g, const Mesh& mesh, double conductivity)
    {
        ModelOptions options;
        options.centreMHz = 435;
        options.halfWidthMHz = 217.5;
        options.conductivity = conductivity;
        return WriteModel(g, mesh, options);
    }
    std::vector<Box> Sheets(const std::string& name, int priority = -1) const
    {
        std::vector<Box> boxes;
        if (!model.properties.count(name)) return boxes;
        for (const XMLElement* b = model.Primitives(name)->FirstChildElement("Box"); b; b = b->NextSiblingElement("Box"))
            if (priority < 0 || b->IntAttribute("Priority") == priority) boxes.push_back(Corners(b));
        return boxes;
    }
};

bool Holds(const Box& b, double x, double y, double z)
{
    constexpr double kTol = 1e-6;  // the file's rounding
    auto in = [](double v, double a, double c) { return v >= std::min(a, c) - kTol && v <= std::max(a, c) + kTol; };
    return in(x, b.x0, b.x1) && in(y, b.y0, b.y1) && in(z, b.z0, b.z1);
}

TEST(LossyModel, EveryMetalsConductivityIsInTheFileAndThePerfectOneHasNoSheets)
{
    const FilterDesign design = designs::DefaultComputed();
    for (const response::Conductor& metal : response::NamedConductors()) {
        SCOPED_TRACE(metal.name);
        const double sigma = static_cast<double>(metal.conductivity);
        const LossyModel lossy(design, sigma);
        const auto& p = lossy.model.properties;
        if (!std::isfinite(sigma)) {
            for (const auto& [name, element] : p) EXPECT_STRNE(element->Name(), "ConductingSheet") << name;
            continue;
        }
        ASSERT_EQ(p.count("metal_surfaces"), 1u);
        ASSERT_EQ(p.count("metal_corners"), 1u);
        // A quarter of the metal's conductivity on the sheets, the whole on the corners (see Model.h).
        EXPECT_NEAR(p.at("metal_surfaces")->DoubleAttribute("Conductivity"), sigma * kSheetConductivityScale, sigma * 1e-8);
        EXPECT_NEAR(p.at("metal_corners")->DoubleAttribute("Conductivity"), sigma, sigma * 1e-8);
        // Many skin depths thick at the centre frequency.
        const double thickness = p.at("metal_surfaces")->DoubleAttribute("Thickness");
        const double skin = std::sqrt(1 / (std::numbers::pi * 435e6 * 4e-7 * std::numbers::pi * sigma / 4));
        EXPECT_NEAR(thickness / skin, 20, 0.01);
        // Every sheet is flat: the solver makes anything else perfect.
        for (const char* name : {"metal_surfaces", "metal_corners"}) {
            for (const Box& b : lossy.Sheets(name)) {
                const int flat = (b.x0 == b.x1) + (b.y0 == b.y1) + (b.z0 == b.z1);
                EXPECT_EQ(flat, 1) << name << " " << b.x0 << " " << b.y0 << " " << b.z0;
            }
        }
        // The six walls, on the box's inside faces, with a cell behind each.
        const double w = static_cast<double>(lossy.g.insideLength), h = static_cast<double>(lossy.g.insideHeight),
                     d = static_cast<double>(lossy.g.depth);
        int walls = 0;
        for (const Box& b : lossy.Sheets("metal_surfaces")) {
            auto spans = [](double a, double c, double extent) { return std::fabs(std::fabs(c - a) - extent) < 1e-6; };
            const bool whole = (b.x0 == b.x1 && spans(b.y0, b.y1, h) && spans(b.z0, b.z1, d)) ||
                               (b.y0 == b.y1 && spans(b.x0, b.x1, w) && spans(b.z0, b.z1, d)) ||
                               (b.z0 == b.z1 && spans(b.x0, b.x1, w) && spans(b.y0, b.y1, h));
            walls += whole;
        }
        EXPECT_EQ(walls, 6);
        for (const std::vector<double>* axis : {&lossy.mesh.x, &lossy.mesh.y, &lossy.mesh.z}) {
            EXPECT_NEAR(axis->front(), -kWallLayer, 1e-9);
            EXPECT_TRUE(OnLine(*axis, 0));
        }
    }
}

// A sheet on an edge the solver leaves in the air would grow the rod; an
// edge of the rod that no sheet covers would stay lossless. Every edge
// near each rod, midway along it, is checked both ways; and each edge along
// the rod is read in one column, at a corner only where neither plane has
// metal on both sides.
class LossyRodSheets : public ::testing::TestWithParam<std::vector<long double>> {};

TEST_P(LossyRodSheets, CoverExactlyTheStaircaseTheSolverMakes)
{
    const std::vector<long double> in = GetParam();
    const LossyModel lossy(Computed(in[0], in[1], in[2], in[3]), 5.8e7);
    const std::vector<Box> sheets = lossy.Sheets("metal_surfaces"), corners = lossy.Sheets("metal_corners");
    std::vector<Box> columns = lossy.Sheets("metal_surfaces", 12);
    // The lines as the solver reads them.
    const XMLElement* grid = lossy.model.doc.FirstChildElement("openEMS")
                                 ->FirstChildElement("ContinuousStructure")
                                 ->FirstChildElement("RectilinearGrid");
    const std::vector<double> x = Lines(grid, "XLines"), y = Lines(grid, "YLines"), z = Lines(grid, "ZLines");
    auto covered = [&](double px, double py, double pz) {
        return std::any_of(sheets.begin(), sheets.end(), [&](const Box& b) { return Holds(b, px, py, pz); }) ||
               std::any_of(corners.begin(), corners.end(), [&](const Box& b) { return Holds(b, px, py, pz); });
    };
    const std::size_t mid = y.size() / 2;
    const double yLine = y[mid], yEdge = (y[mid] + y[mid + 1]) / 2;
    int metalEdges = 0, cornerEdges = 0;
    for (const geometry::Rod& rod : lossy.g.rods) {
        const double xc = static_cast<double>(rod.x), zc = static_cast<double>(rod.z);
        const double r = static_cast<double>(rod.diameter) / 2;
        auto metal = [&](double px, double pz) { return std::hypot(px - xc, pz - zc) < r; };
        // Along the rod, the surface wires are metal too.
        const std::vector<std::pair<double, double>> wires = SurfaceNodes(rod, lossy.mesh);
        auto along = [&](double px, double pz) {
            return metal(px, pz) || std::any_of(wires.begin(), wires.end(), [&](const auto& w) {
                       return std::fabs(w.first - px) < 1e-6 && std::fabs(w.second - pz) < 1e-6;
                   });
        };
        for (std::size_t i = 1; i + 1 < x.size(); ++i) {
            for (std::size_t j = 1; j + 1 < z.size(); ++j) {
                if (std::fabs(x[i] - xc) > r + 2 || std::fabs(z[j] - zc) > r + 2) continue;
                const double xm = (x[i] + x[i + 1]) / 2, zm = (z[j] + z[j + 1]) / 2;
                // Along the rod, along x and along z.
                EXPECT_EQ(covered(x[i], yEdge, z[j]), along(x[i], z[j])) << x[i] << ", " << z[j];
                EXPECT_EQ(covered(xm, yLine, z[j]), metal(xm, z[j])) << xm << ", " << z[j];
                EXPECT_EQ(covered(x[i], yLine, zm), metal(x[i], zm)) << x[i] << ", " << zm;
                if (!along(x[i], z[j])) continue;
                ++metalEdges;
                const auto in = [&](const std::vector<Box>& boxes) {
                    return std::count_if(boxes.begin(), boxes.end(),
                                         [&](const Box& b) { return Holds(b, x[i], yEdge, z[j]); });
                };
                const bool both = (metal(x[i], (z[j] + z[j - 1]) / 2) && metal(x[i], zm)) ||
                                  (metal((x[i] + x[i - 1]) / 2, z[j]) && metal(xm, z[j]));
                EXPECT_EQ(in(columns) + in(corners), 1) << x[i] << ", " << z[j];
                EXPECT_EQ(in(corners), both ? 0 : 1) << x[i] << ", " << z[j];
                cornerEdges += !both;
            }
        }
    }
    EXPECT_GT(metalEdges, 4 * 20);
    EXPECT_GT(cornerEdges, 0);
}

INSTANTIATE_TEST_SUITE_P(Designs, LossyRodSheets,
                         ::testing::Values(std::vector<long double>{435, 8, 19.05L, 9.52L},
                                           std::vector<long double>{144, 1, 25, 6}),
                         [](const auto& info) { return info.index == 0 ? "Default435MHz" : "Design144MHz"; });

TEST(LossyModel, NeedsTheLayerBehindTheWalls)
{
    const geometry::FilterGeometry g = geometry::BuildGeometry(poles::FromRecord(designs::DefaultComputed()));
    EXPECT_THROW(LossyModel::Write(g, BuildMesh(g, SettingsFor(MeshLevel::Draft)), 5.8e7), std::invalid_argument);
}

}  // namespace
}  // namespace farrowick::fieldsolver
