// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/AsDrawnModel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "asdrawn/OpenEnd.h"
#include "asdrawn/TapShadow.h"
#include "asdrawn/TuningScrew.h"
#include "numbers/GoldenSection.h"

namespace farrowick::asdrawn {
namespace {

using geometry::FilterGeometry;

CrossSection FullSection(const FilterGeometry& g)
{
    CrossSection section{static_cast<double>(g.insideLength), static_cast<double>(g.depth), {}};
    for (const geometry::Rod& rod : g.rods)
        section.rods.push_back({static_cast<double>(rod.x), static_cast<double>(rod.diameter) / 2});
    return section;
}

std::vector<double> OwnImpedances(const Matrix<double>& capacitance)
{
    std::vector<double> impedances;
    for (std::size_t i = 0; i < capacitance.n; ++i)
        impedances.push_back(ImpedanceOf(capacitance(i, i)));
    return impedances;
}

// The gap between a rod's open end and the wall it faces.
double OpenGap(const FilterGeometry& g, const geometry::Rod& rod)
{
    return static_cast<double>(geometry::OpenGapOf(g, rod));
}

// What each rod's screw adds to its open end; none without screws.
std::vector<double> ScrewCapacitancesOf(const FilterGeometry& g, const std::vector<double>& impedances)
{
    std::vector<double> capacitances(g.rods.size(), 0.0);
    for (std::size_t i = 0; i < g.screws.size() && i < g.rods.size(); ++i) {
        const geometry::TuningScrew& screw = g.screws[i];
        capacitances[i] = ScrewCapacitance(static_cast<double>(g.rods[i].diameter) / 2, OpenGap(g, g.rods[i]),
                                           impedances[i], static_cast<double>(screw.thread.ElectricalDiameter()),
                                           static_cast<double>(screw.depth));
    }
    return capacitances;
}

// The open end's fringe (scaled by the calibration) and its screw's.
std::vector<double> EndCapacitancesOf(const FilterGeometry& g, const std::vector<double>& impedances, double scale,
                                      const std::vector<double>& screws)
{
    std::vector<double> capacitances;
    std::size_t i = 0;
    for (const geometry::Rod& rod : g.rods) {
        capacitances.push_back(
            scale * OpenEndCapacitance(static_cast<double>(rod.diameter) / 2, OpenGap(g, rod), impedances[i]) +
            screws[i]);
        ++i;
    }
    return capacitances;
}

// The tap conductor's run across the box (mm from the wall it starts at) and
// its polarizability (mm^2), for its shadow.
struct ShadowOf {
    double startMm = 0;
    double polarizabilityMm2 = 0;
};

ShadowOf TapShadowOf(TapConductor conductor)
{
    constexpr double kPi = std::numbers::pi;
    constexpr double d = kTapWireDiameterMm;
    switch (conductor) {
    case TapConductor::Wire: return {0, kPi * d * d / 2};
    case TapConductor::SolverStrip: return {kSolverPortGapMm, kPi * (2 * d) * (2 * d) / 4};
    case TapConductor::None: break;
    }
    return {};
}

// The shadow of each tap's conductor on the rods at its height.
std::vector<SeriesInductance> TapShadows(const LineNetworkLayout& layout, const FilterGeometry& g, TapConductor conductor)
{
    std::vector<SeriesInductance> shadows;
    const ShadowOf shadow = TapShadowOf(conductor);
    if (!(shadow.polarizabilityMm2 > 0))
        return shadows;
    for (std::size_t k = 0; k < layout.taps.size() && k < g.taps.size(); ++k) {
        const LineTap& tap = layout.taps[k];
        SeriesInductance l;
        l.y = tap.y;
        CrossSection cut{layout.width, layout.depth, {}};
        for (std::size_t i = 0; i < layout.rods.size(); ++i) {
            if (layout.rods[i].bottom < tap.y && layout.rods[i].top > tap.y) {
                l.rods.push_back(i);
                cut.rods.push_back({layout.rods[i].x, layout.rods[i].radius});
            }
        }
        const double wall = static_cast<double>(g.taps[k].fromX);
        const double rod = static_cast<double>(g.taps[k].toX);
        const double start = wall + (rod > wall ? 1 : -1) * std::min(shadow.startMm, std::abs(rod - wall));
        l.henry = TapShadowInductance(cut, start, rod, shadow.polarizabilityMm2);
        shadows.push_back(std::move(l));
    }
    return shadows;
}

LineNetworkLayout LayoutOf(const FilterGeometry& g, long double conductivity, const std::vector<double>& endCapacitances,
                           const Calibration& calibration)
{
    const double tapLaunchMm = calibration.tapLaunchMm;
    const double neighbourFringeScale = calibration.neighbourFringeScale;
    LineNetworkLayout layout;
    layout.width = static_cast<double>(g.insideLength);
    layout.depth = static_cast<double>(g.depth);
    layout.conductivity = std::isfinite(conductivity) ? static_cast<double>(conductivity) : 0.0;
    layout.dynamicEnds = calibration.dynamicEnds;
    std::size_t i = 0;
    for (const geometry::Rod& rod : g.rods) {
        LineRod line;
        line.x = static_cast<double>(rod.x);
        line.radius = static_cast<double>(rod.diameter) / 2;
        const bool groundedBelow = rod.groundY < rod.openY;
        line.bottom = static_cast<double>(std::min(rod.groundY, rod.openY));
        line.top = static_cast<double>(std::max(rod.groundY, rod.openY));
        line.bottomEnd = groundedBelow ? RodEnd::Grounded : RodEnd::Open;
        line.topEnd = groundedBelow ? RodEnd::Open : RodEnd::Grounded;
        (groundedBelow ? line.topCapacitance : line.bottomCapacitance) = endCapacitances[i++];
        layout.rods.push_back(line);
    }
    if (neighbourFringeScale > 0)
        AddNeighbourFringes(layout, neighbourFringeScale);
    const double alone = std::numeric_limits<double>::infinity();
    std::size_t port = 0;
    for (const geometry::Tap& tap : g.taps) {
        if (port == layout.taps.size())
            break;
        LineTap& line = layout.taps[port++];
        std::size_t index = 0;
        for (const geometry::Rod& rod : g.rods) {
            if (rod.number == tap.rod)
                break;
            ++index;
        }
        line.rod = index;
        line.y = static_cast<double>(tap.y);
        line.lineImpedance = TapWireImpedance(
            layout.depth, calibration.tapWireBesideWall ? static_cast<double>(tap.heightFromGround) : alone);
        line.lineLength = std::max(static_cast<double>(std::abs(tap.toX - tap.fromX)) + tapLaunchMm, 0.0);
    }
    layout.seriesInductances = TapShadows(layout, g, calibration.tapConductor);
    return layout;
}

std::optional<long double> WorstCentralReturnLoss(const AsDrawnModel& model, const poles::PoleInputs& design,
                                                  const response::SParameterCurve& curve)
{
    const long double low = std::max(design.centreFrequency - 0.8L * design.bandwidth, curve.front().frequencyMHz);
    const long double high = std::min(design.centreFrequency + 0.8L * design.bandwidth, curve.back().frequencyMHz);
    if (!(low < high))
        return std::nullopt;
    const auto s11Db = [&model](long double f) { return response::MagnitudeDb(model.Evaluate(f).s11); };
    // The worst sample inside, then the peak around it; the ends count too.
    long double worst = std::max(s11Db(low), s11Db(high));
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const long double f = curve[i].frequencyMHz;
        if (f <= low || f >= high)
            continue;
        const long double level = response::MagnitudeDb(curve[i].s11);
        const bool peak = (i == 0 || level >= response::MagnitudeDb(curve[i - 1].s11)) &&
                          (i + 1 == curve.size() || level >= response::MagnitudeDb(curve[i + 1].s11));
        if (peak) {
            const long double a = std::max(low, i > 0 ? curve[i - 1].frequencyMHz : f);
            const long double b = std::min(high, i + 1 < curve.size() ? curve[i + 1].frequencyMHz : f);
            worst = std::max(worst, s11Db(numbers::GoldenSectionSearch(s11Db, a, b, true)));
        }
        worst = std::max(worst, level);
    }
    return -worst;
}

std::vector<AsDrawnFigures::Zero> ReflectionZeros(const AsDrawnModel& model, const response::ResponseFigures& figures,
                                                  const response::SParameterCurve& curve)
{
    std::vector<AsDrawnFigures::Zero> zeros;
    if (!figures.lower3dBMHz || !figures.upper3dBMHz)
        return zeros;
    const auto s11Db = [&model](long double f) { return response::MagnitudeDb(model.Evaluate(f).s11); };
    for (std::size_t i = 1; i + 1 < curve.size(); ++i) {
        const long double f = curve[i].frequencyMHz;
        if (f <= *figures.lower3dBMHz || f >= *figures.upper3dBMHz)
            continue;
        const long double level = response::MagnitudeDb(curve[i].s11);
        if (level < response::MagnitudeDb(curve[i - 1].s11) && level <= response::MagnitudeDb(curve[i + 1].s11)) {
            const long double at = numbers::GoldenSectionSearch(s11Db, curve[i - 1].frequencyMHz, curve[i + 1].frequencyMHz, false);
            zeros.push_back({at, -s11Db(at)});
        }
    }
    return zeros;
}

}  // namespace

AsDrawnModel::AsDrawnModel(const FilterGeometry& geometry, long double conductivity, const Calibration& calibration,
                           const SectionSolver& solve)
    : capacitance_(solve ? solve(FullSection(geometry)) : CapacitanceMatrix(FullSection(geometry))),
      rodImpedances_(OwnImpedances(capacitance_)),
      screwCapacitances_(ScrewCapacitancesOf(geometry, rodImpedances_)),
      endCapacitances_(EndCapacitancesOf(geometry, rodImpedances_, calibration.openEndScale, screwCapacitances_)),
      network_(LayoutOf(geometry, conductivity, endCapacitances_, calibration), solve)
{
}

BareRods BareRodsOf(const FilterGeometry& geometry, const Calibration& calibration)
{
    BareRods bare;
    bare.impedances = OwnImpedances(CapacitanceMatrix(FullSection(geometry)));
    bare.endCapacitances = EndCapacitancesOf(geometry, bare.impedances, calibration.openEndScale,
                                             std::vector<double>(geometry.rods.size(), 0.0));
    return bare;
}

double TapWireImpedance(double depthMm, double heightMm)
{
    // Walls 20 depths off, where their images reach exp(-20 pi).
    const double far = 20 * depthMm;
    const double x = std::isfinite(heightMm) ? heightMm : far;
    const Matrix<double> c = CapacitanceMatrix({x + far, depthMm, {{x, kTapWireDiameterMm / 2}}});
    return ImpedanceOf(c(0, 0));
}

void AddNeighbourFringes(LineNetworkLayout& layout, double scale)
{
    const std::vector<LineRod>& rods = layout.rods;
    std::vector<EndToNeighbour>& couplings = layout.endCouplings;
    const std::size_t first = couplings.size();
    for (std::size_t r = 0; r < rods.size(); ++r) {
        const bool top = rods[r].topEnd == RodEnd::Open;
        const double y = top ? rods[r].top : rods[r].bottom;
        const double end = top ? rods[r].topCapacitance : rods[r].bottomCapacitance;
        for (const std::size_t j : {r - 1, r + 1}) {
            if (j >= rods.size() || !(rods[j].bottom < y && rods[j].top > y))
                continue;
            const double gap = std::abs(rods[j].x - rods[r].x) - rods[j].radius - rods[r].radius;
            couplings.push_back({r, top, j, scale * NeighbourFringe(end, gap, layout.depth)});
        }
    }
    // Every fringe from the end capacitances as they were, then taken off.
    for (std::size_t k = first; k < couplings.size(); ++k) {
        const EndToNeighbour& e = couplings[k];
        LineRod& rod = layout.rods[e.rod];
        double& own = e.top ? rod.topCapacitance : rod.bottomCapacitance;
        own = std::max(0.0, own - e.capacitance);
    }
}

response::SParameterCurve SampleCurve(const AsDrawnModel& model, const response::FrequencyRange& range)
{
    return response::SampleCurveOf(model, range);
}

AsDrawnFigures FiguresOf(const AsDrawnModel& model, const poles::PoleDesign& design,
                         const response::SParameterCurve& curve)
{
    const auto evaluate = [&model](long double f) { return model.Evaluate(f); };
    const response::FigureModel solved{evaluate,
                                       [&evaluate](long double f) { return response::DelayOfPhaseNs(evaluate, f); }};
    // Everything is read off the model's own grid, not the curve's samples;
    // of the design only its F and B.
    const long double f = design.inputs.centreFrequency;
    const response::SParameterCurve grid = response::FigureGrid(solved, f, 2 * design.inputs.bandwidth / f, curve);
    AsDrawnFigures result;
    result.figures = response::FiguresOnGrid(solved, grid);
    result.figures.unloadedQ = model.UnloadedQ(result.figures.centreMHz.value_or(f));
    if (grid.size() < 2)
        return result;
    result.worstReturnLossCentralDb = WorstCentralReturnLoss(model, design.inputs, grid);
    result.reflectionZeros = ReflectionZeros(model, result.figures, grid);
    return result;
}

std::optional<long double> PassBandPeak(const AsDrawnModel& model, const poles::PoleInputs& inputs)
{
    const long double f = inputs.centreFrequency;
    constexpr int kMostPoints = 100001;
    response::FrequencyRange range{f * (1 - kBandSearchShare), f * (1 + kBandSearchShare), 0};
    range.points = static_cast<int>(std::clamp<long double>(
        std::ceil((range.toMHz - range.fromMHz) / (inputs.bandwidth / 4)) + 1, 2, kMostPoints));
    long double best = 0, at = f;
    for (int i = 0; i < range.points; ++i) {
        const long double frequency = response::SweepFrequency(range, i);
        const long double power = std::norm(model.Evaluate(frequency).s21);
        if (power > best) {
            best = power;
            at = frequency;
        }
    }
    if (!(best >= 0.5L))
        return std::nullopt;
    return at;
}

std::optional<BandOffSpan> SweepToBand(const AsDrawnModel& model, const poles::PoleDesign& design,
                                       const response::FrequencyRange& span)
{
    const std::optional<long double> peak = PassBandPeak(model, design.inputs);
    if (!peak || (*peak >= span.fromMHz && *peak <= span.toMHz))
        return std::nullopt;
    const long double width = span.toMHz - span.fromMHz;
    response::FrequencyRange reach = span;
    reach.fromMHz = std::min(span.fromMHz, *peak - width / 2);
    reach.toMHz = std::max(span.toMHz, *peak + width / 2);
    constexpr long double kMostPoints = 20001;
    reach.points = static_cast<int>(
        std::min(kMostPoints, std::ceil((reach.toMHz - reach.fromMHz) / width * (span.points - 1)) + 1));
    poles::PoleDesign there = design;
    there.inputs.centreFrequency = *peak;
    BandOffSpan band{SampleCurve(model, reach), {}, *peak < span.fromMHz ? -1 : 1};
    band.figures = FiguresOf(model, there, band.curve);
    return band;
}

}  // namespace farrowick::asdrawn
