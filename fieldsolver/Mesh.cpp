// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/Mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace farrowick::fieldsolver {
namespace {

struct Region {
    double from, to, cell;
};

// One axis: fixed lines stay, the gaps between them are filled so that no
// cell exceeds what its distance from the nearest fine region allows.
std::vector<double> GradeAxis(double extent, std::vector<double> fixed, const std::vector<Region>& regions,
                              const std::vector<double>& keepOff, const MeshSettings& s, double maxCell)
{
    auto allowed = [&](double p) {
        double best = maxCell;
        for (const Region& r : regions) {
            const double distance = p < r.from ? r.from - p : (p > r.to ? p - r.to : 0);
            best = std::min(best, r.cell + distance * (s.growth - 1));
        }
        return best;
    };
    fixed.push_back(0);
    fixed.push_back(extent);
    std::erase_if(fixed, [&](double v) { return !(v >= 0 && v <= extent); });
    std::sort(fixed.begin(), fixed.end());
    fixed.erase(std::unique(fixed.begin(), fixed.end(), [](double a, double b) { return b - a < 0.05; }),
                fixed.end());
    if (fixed.back() != extent)
        fixed.back() = extent;

    std::vector<double> lines{fixed.front()};
    for (std::size_t k = 1; k < fixed.size(); ++k) {
        const double a = fixed[k - 1], b = fixed[k];
        std::vector<double> steps;
        for (double p = a; p < b;) {
            const double step = std::min(allowed(p), allowed(std::min(b, p + allowed(p))));
            steps.push_back(step);
            p += step;
        }
        // The last step overshoots; merge a stub into its neighbour, then
        // stretch every step alike so that the gap ends on its fixed line.
        double total = 0;
        for (double v : steps) total += v;
        const double over = total - (b - a);
        if (steps.size() > 1 && steps.back() - over < 0.5 * steps[steps.size() - 2]) {
            // Unless stretching the others to cover it would exceed the largest cell.
            const double rest = total - steps.back();
            const double largest = *std::max_element(steps.begin(), steps.end() - 1);
            if (largest * (b - a) / rest <= maxCell) {
                steps.pop_back();
                total = rest;
            }
        }
        const double scale = (b - a) / total;
        double p = a;
        for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
            p += steps[i] * scale;
            lines.push_back(p);
        }
        lines.push_back(b);
    }
    for (double& line : lines) {
        for (double face : keepOff) {
            if (std::fabs(line - face) < kKeepOff)
                line = line < face ? face - kKeepOff : face + kKeepOff;
        }
    }
    return lines;
}

// The lines below the mid-plane and their mirror images: the grading runs
// from one end of the axis to the other, and would otherwise end the two
// halves alike only by chance.
std::vector<double> Mirrored(const std::vector<double>& lines, double mid)
{
    std::vector<double> lower;
    for (double v : lines)
        if (v < mid) lower.push_back(v);
    std::vector<double> mirrored = lower;
    for (auto v = lower.rbegin(); v != lower.rend(); ++v) mirrored.push_back(2 * mid - *v);
    return mirrored;
}

// Up to the first line past the mid-plane.
std::vector<double> LowerHalf(const std::vector<double>& lines, double mid)
{
    const auto past = std::upper_bound(lines.begin(), lines.end(), mid);
    return {lines.begin(), past == lines.end() ? past : past + 1};
}

// Each screw's face on a line of its own and no line or middle of a cell
// within a tenth of a cell of its solid's end: lines the grading or a rod's
// end put near it go.
void ClearScrewFaces(std::vector<double>& lines, const std::vector<ScrewSolid>& screws, double cell)
{
    for (const ScrewSolid& s : screws) {
        std::erase_if(lines, [&](double y) { return std::fabs(y - s.solidY) < 0.3 * cell; });
        lines.insert(std::upper_bound(lines.begin(), lines.end(), s.faceY), s.faceY);
    }
}

}  // namespace

bool SymmetricInDepth(const geometry::FilterGeometry& g)
{
    const long double mid = g.depth / 2;
    constexpr long double kTolerance = 1e-9L;  // mm
    for (const geometry::Rod& rod : g.rods)
        if (std::fabs(rod.z - mid) > kTolerance) return false;
    for (const geometry::Tap& tap : g.taps)
        if (std::fabs(tap.z - mid) > kTolerance) return false;
    // Screws come through the end walls along the rods, at the rods' depth.
    for (const geometry::TuningScrew& screw : g.screws)
        if (std::fabs(screw.z - mid) > kTolerance) return false;
    return true;
}

bool ParseMeshLevel(const std::string& text, MeshLevel& level)
{
    if (text == "draft") level = MeshLevel::Draft;
    else if (text == "normal") level = MeshLevel::Normal;
    else if (text == "fine") level = MeshLevel::Fine;
    else return false;
    return true;
}

std::string MeshLevelName(MeshLevel level)
{
    switch (level) {
    case MeshLevel::Draft: return "draft";
    case MeshLevel::Normal: return "normal";
    case MeshLevel::Fine: return "fine";
    }
    return "draft";
}

MeshSettings SettingsFor(MeshLevel level)
{
    switch (level) {
    case MeshLevel::Draft: return {1.0, 3.0, 1.4};
    case MeshLevel::Normal: return {0.7, 3.0, 1.4};
    case MeshLevel::Fine: return {0.5, 3.0, 1.4};
    }
    return {};
}

long long Mesh::Cells() const
{
    auto n = [](const std::vector<double>& v) { return v.empty() ? 0LL : static_cast<long long>(v.size()) - 1; };
    return n(x) * n(y) * n(z);
}

double AlignedCell(double radius, double cell)
{
    return radius / std::ceil(radius / cell - 1e-9);
}

TapLines TapLinesOf(const geometry::FilterGeometry& g, int tap, double wireWidth, double wireDepth)
{
    const geometry::Tap& t = g.taps[static_cast<std::size_t>(tap)];
    const double wall = static_cast<double>(t.fromX);
    const double inward = t.toX > t.fromX ? 1 : -1;
    TapLines lines;
    lines.wallX = wall;
    lines.gapX = wall + inward * kPortGap;
    lines.midX = wall + inward * kPortGap / 2;
    lines.y = static_cast<double>(t.y);
    lines.y0 = static_cast<double>(t.y) - wireWidth / 2;
    lines.y1 = static_cast<double>(t.y) + wireWidth / 2;
    lines.z0 = static_cast<double>(t.z) - wireDepth / 2;
    lines.z1 = static_cast<double>(t.z) + wireDepth / 2;
    return lines;
}

std::vector<ScrewSolid> ScrewSolids(const geometry::FilterGeometry& g, double rodCell)
{
    std::vector<ScrewSolid> solids;
    for (const geometry::TuningScrew& screw : g.screws) {
        if (!(screw.depth > 0))
            continue;
        const double a = static_cast<double>(screw.thread.ElectricalDiameter()) / 2;
        ScrewSolid s;
        s.rod = screw.rod;
        s.x = static_cast<double>(screw.x);
        s.z = static_cast<double>(screw.z);
        s.radius = std::max(1.0, std::round(a / rodCell)) * rodCell;
        s.wallY = static_cast<double>(screw.y);
        s.faceY = static_cast<double>(screw.tipY);
        const double towardsRod = s.faceY < s.wallY ? -1 : 1;
        s.solidY = s.faceY + towardsRod * kEndInside * rodCell;
        solids.push_back(s);
    }
    return solids;
}

Mesh BuildMesh(const geometry::FilterGeometry& g, const MeshSettings& s)
{
    if (!(s.rodCell > 0.01) || !(s.maxCell >= s.rodCell) || !(s.growth > 1.0 && s.growth <= 2.0) ||
        !(s.wallLayer >= 0 && s.wallLayer <= s.maxCell))
        throw std::invalid_argument("mesh settings out of range");
    const double width = static_cast<double>(g.insideLength);
    const double height = static_cast<double>(g.insideHeight);
    const double depth = static_cast<double>(g.depth);
    const double r = static_cast<double>(g.rods[0].diameter) / 2;
    // Uniform cells across each rod, lines at half cells from its centre and
    // the radius a whole number of cells: no edge's middle, where the solver
    // samples the metal, then lies on the round surface, and the staircase
    // is much alike from mesh to mesh (docs/performance.md: not enough alike
    // through the depth for the answer to move steadily).
    const double cell = AlignedCell(r, s.rodCell);
    const int across = static_cast<int>(std::lround(r / cell));

    std::vector<double> xFixed, yFixed, zFixed, xKeep, yKeep, zKeep;
    std::vector<Region> xRegions, yRegions, zRegions;
    for (int k = 0; k <= across; ++k) {
        const double z = static_cast<double>(g.rods[0].z);
        zFixed.insert(zFixed.end(), {z - (k + 0.5) * cell, z + (k + 0.5) * cell});
    }
    for (const geometry::Rod& rod : g.rods) {
        const double x = static_cast<double>(rod.x);
        const double z = static_cast<double>(rod.z), open = static_cast<double>(rod.openY);
        for (int k = 0; k <= across; ++k) xFixed.insert(xFixed.end(), {x - (k + 0.5) * cell, x + (k + 0.5) * cell});
        xRegions.push_back({x - r, x + r, cell});
        xKeep.insert(xKeep.end(), {x - r, x + r});
        zRegions.push_back({z - r, z + r, cell});
        zKeep.insert(zKeep.end(), {z - r, z + r});
        // The open end and its gap to the wall carry the end capacitance. The
        // end face lies a tenth into a cell of 1.5 rod cells, not mid-cell:
        // the solver makes an edge metal when its middle lies inside, and the
        // middle of the edge across a face at mid-cell lies on the face,
        // where rounding decides, and differently from mesh to mesh.
        const double wall = static_cast<double>(rod.groundY) == 0 ? height : 0;
        const double out = wall > open ? 1 : -1;  // from the rod's end towards the wall
        yRegions.push_back({std::min(open, wall), std::max(open, wall), cell * 1.5});
        yFixed.insert(yFixed.end(), {open - out * kEndInside * cell, open + out * (1.5 - kEndInside) * cell});
        yKeep.push_back(open);
    }
    // Each screw's face a line; the gap before it is the open end's, graded
    // at 1.5 rod cells.
    for (const ScrewSolid& screw : ScrewSolids(g, cell)) {
        yFixed.push_back(screw.faceY);
        yKeep.push_back(screw.solidY);
    }
    for (int tap = 0; tap < 2; ++tap) {
        const TapLines t = TapLinesOf(g, tap, kWireWidth, cell);
        xFixed.insert(xFixed.end(), {t.gapX, t.midX});
        xRegions.push_back({std::min(t.wallX, t.gapX), std::max(t.wallX, t.gapX), kPortGap / 2});
        yFixed.insert(yFixed.end(), {t.y0, t.y, t.y1});
        yRegions.push_back({t.y0, t.y1, cell});
    }
    Mesh mesh;
    mesh.wireWidth = kWireWidth;
    mesh.wireDepth = cell;
    mesh.rodCell = cell;
    mesh.x = GradeAxis(width, xFixed, xRegions, xKeep, s, s.maxCell);
    // Along the rods the field varies slowly: coarser cells cost little accuracy.
    mesh.y = GradeAxis(height, yFixed, yRegions, yKeep, s, 2 * s.maxCell);
    ClearScrewFaces(mesh.y, ScrewSolids(g, cell), cell);
    mesh.z = GradeAxis(depth, zFixed, zRegions, zKeep, s, s.maxCell);
    const bool symmetric = SymmetricInDepth(g);
    if (s.halfDepth && !symmetric)
        throw std::invalid_argument("half the depth needs a filter symmetric about its mid-plane");
    if (symmetric) mesh.z = Mirrored(mesh.z, depth / 2);
    if (s.wallLayer > 0) {
        mesh.wallLayer = s.wallLayer;
        for (std::vector<double>* axis : {&mesh.x, &mesh.y, &mesh.z}) {
            axis->insert(axis->begin(), -s.wallLayer);
            axis->push_back(axis->back() + s.wallLayer);
        }
    }
    if (s.halfDepth) {
        mesh.z = LowerHalf(mesh.z, depth / 2);
        mesh.halfDepth = true;
    }
    return mesh;
}

}  // namespace farrowick::fieldsolver
