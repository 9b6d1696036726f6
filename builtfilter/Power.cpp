// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/Power.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "asdrawn/AsDrawnModel.h"
#include "numbers/PhysicalConstants.h"

namespace farrowick::builtfilter {
namespace {

using Complex = std::complex<double>;
using asdrawn::kSpeedOfLight;
using asdrawn::Matrix;
// Turns a drawn filter's solved line network into power figures: the voltage and field at the
// rods' open ends, the energy stored, the heat made in rods and box, and the input power at which
// air or heat sets the limit. RunPower drives it: gaps and field enhancements first, as they don't
// depend on frequency, then a sweep of the band for voltages, then the losses at the centre, and
// last the limits built from both. The integrals share one Gauss-Legendre sampler that walks the
// network's sections. Solutions carry 0.5 W, so energies and watts are scaled by kPowerScale,
// voltages by its root.
constexpr double kPi = std::numbers::pi;

// Gauss-Legendre, 8 points on [-1, 1].
constexpr std::array<double, 4> kNodes = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                          0.9602898564975363};
// Each weight serves the pair of nodes at plus and minus its abscissa, so these four sum to 1 and
// the eight to 2, the length of [-1, 1].
constexpr std::array<double, 4> kWeights = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                            0.1012285362903763};

// Calls f(point, weight) eight times, with the interval's half length already in the weight, so
// summing weight times value gives the integral in the units of from and to. From 0 to 10 the
// first pair is 5 -/+ 0.917, each with weight 1.813. The points don't come in ascending order.
template <typename F>
void ForGaussPoints(double from, double to, F&& f)
{
    const double mid = (from + to) / 2, half = (to - from) / 2;
    for (std::size_t k = 0; k < kNodes.size(); ++k) {
        f(mid - half * kNodes[k], half * kWeights[k]);
        f(mid + half * kNodes[k], half * kWeights[k]);
    }
}

// The same over a section, piece by piece between its taps, where the
// current steps.
template <typename F>
void ForSectionPoints(const asdrawn::LineNetworkLayout& layout, const asdrawn::LineSection& section, F&& f)
{
    // `from` moves up to each tap passed, so the pieces join without overlap. The taps must be
    // listed with rising y: one below `from` is skipped, and its current step would then lie
    // inside a piece, where the rule converges poorly. A tap at the section's end, or a second at
    // the same y, adds no empty piece.
    double from = section.from;
    for (const std::size_t k : section.taps) {
        const double y = layout.taps[k].y;
        if (y > from && y < section.to) {
            ForGaussPoints(from, y, f);
            from = y;
        }
    }
    ForGaussPoints(from, section.to, f);
}

// Each rod-carrying section's points with the solution there:
// f(section, y mm, weight m, voltages, currents).
template <typename F>
void ForEachSectionSample(const asdrawn::CoupledLineNetwork& network, const asdrawn::LineSolution& solution, F&& f)
{
    // One pair of buffers serves all the points, so f must use the voltages and currents during
    // its call and not keep references to them.
    std::vector<Complex> v, i;
    const std::vector<asdrawn::LineSection>& sections = network.Sections();
    for (std::size_t p = 0; p < sections.size(); ++p) {
        const asdrawn::LineSection& section = sections[p];
        if (section.rods.empty())
            continue;
        ForSectionPoints(network.Layout(), section, [&](double y, double weight) {
            solution.SectionAt(p, y, v, i);
            f(section, y, weight / 1000, v, i);
        });
    }
}

// Re(x^H M y) for a real matrix.
double Form(const Matrix<double>& m, const std::vector<Complex>& x, const std::vector<Complex>& y)
{
    // With x the same as y and a symmetric matrix the imaginary parts cancel in the sum, so taking
    // the real part loses nothing. For M = [[2, -1], [-1, 2]] and x = (1, j) the rows give 2 and
    // 2, in all 4.
    double sum = 0;
    for (std::size_t i = 0; i < m.n; ++i) {
        Complex row = 0;
        for (std::size_t j = 0; j < m.n; ++j)
            row += m(i, j) * y[j];
        sum += (std::conj(x[i]) * row).real();
    }
    return sum;
}

double OpenEndY(const asdrawn::LineRod& rod)
{
    // Only topEnd is looked at: a rod is taken to have one open and one shorted end, and this,
    // ShortedEndY and OpenEndCapacitance must keep the same test to agree on which is which.
    return rod.topEnd == asdrawn::RodEnd::Open ? rod.top : rod.bottom;
}

double ShortedEndY(const asdrawn::LineRod& rod)
{
    return rod.topEnd == asdrawn::RodEnd::Open ? rod.bottom : rod.top;
}

double OpenEndCapacitance(const asdrawn::LineRod& rod)
{
    return rod.topEnd == asdrawn::RodEnd::Open ? rod.topCapacitance : rod.bottomCapacitance;
}

double SkinDepthMm(double frequencyHz, double conductivity)
{
    return 1000 * numbers::SkinDepth(frequencyHz, conductivity);
}

// dL' = (C_r^-1 - C^-1) / c0^2 for each conductor receded alone by
// `recession` mm: each rod of the section, then the box.
std::vector<Matrix<double>> InductanceRises(const asdrawn::CrossSection& cut, double recession)
{
    asdrawn::MomentOptions fixed;
    fixed.pointsPerRod = 32;  // the same points for every solve, so the differences are smooth
    const Matrix<double> inverse = asdrawn::Inverse(asdrawn::CapacitanceMatrix(cut, fixed));
    const auto rise = [&](const asdrawn::CrossSection& receded) {
        Matrix<double> d = asdrawn::Inverse(asdrawn::CapacitanceMatrix(receded, fixed));
        // Subtracts element by element in the flat storage, which needs both matrices to hold the
        // same conductors in the same order; receding a surface changes neither.
        for (std::size_t k = 0; k < d.a.size(); ++k)
            d.a[k] = (d.a[k] - inverse.a[k]) / (kSpeedOfLight * kSpeedOfLight);
        return d;
    };
    std::vector<Matrix<double>> rises;
    // One rod shrinks at a time, from a fresh copy of the section, so the rise in inductance
    // belongs to that rod's surface alone.
    for (std::size_t i = 0; i < cut.rods.size(); ++i) {
        asdrawn::CrossSection receded = cut;
        receded.rods[i].radius -= recession;
        rises.push_back(rise(receded));
    }
    asdrawn::CrossSection box = cut;
    // Both side walls and both covers move out by the recession. Rods are placed by x from one
    // wall, so they shift by the same amount to stay where they were in the box.
    box.width += 2 * recession;
    box.depth += 2 * recession;
    for (asdrawn::SectionRod& rod : box.rods)
        rod.x += recession;
    // The box goes last: Dissipation reads rises[k] for the section's k-th rod and the last entry
    // for the box.
    rises.push_back(rise(box));
    return rises;
}

}  // namespace

namespace {

// scripts/asdrawn-end-field.py at the spacings 0.01 r and 0.005 r near the
// gap (the finer's; they differ by at most 1.7 %).
constexpr std::array<double, 3> kFieldShells{2.0, 2.5, 3.5};                       // R/r
constexpr std::array<double, 7> kFieldGaps{0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0};  // s/r
constexpr std::array<double, 21> kEndFieldRatio{
    0.9823, 0.9732, 0.9726, 1.0280, 1.2561, 1.6674, 2.2034,  // R/r 2.0
    0.9823, 0.9731, 0.9704, 1.0021, 1.1307, 1.4097, 1.8175,  // R/r 2.5
    0.9823, 0.9731, 0.9692, 0.9887, 1.0575, 1.2170, 1.5024,  // R/r 3.5
};
// With a screw, R/r 2.5, the screw 2 r out of the wall; s/r up to 2.
constexpr std::array<double, 3> kScrewPosts{0.25, 0.5, 1.0};  // a/r
// Six columns, for the first six of kFieldGaps. These ratios multiply EdgeEnhancement for the
// rod's edge, those of kScrewFaceRatio for the screw's, so entries of the two tables can't be
// compared directly.
constexpr std::array<double, 18> kScrewRodRatio{
    0.9247, 0.8547, 0.6973, 0.7163, 1.0427, 1.4171,  // a/r 0.25
    0.9248, 0.8613, 0.7555, 0.7600, 1.0622, 1.4204,  // a/r 0.5
    0.9531, 0.9179, 0.8833, 0.9111, 1.1020, 1.4259,  // a/r 1.0
};
constexpr std::array<double, 18> kScrewFaceRatio{
    0.9646, 0.9666, 0.9439, 0.8309, 0.5700, 0.2342,  // a/r 0.25
    0.9717, 0.9626, 0.9324, 0.8102, 0.5567, 0.2377,  // a/r 0.5
    0.9531, 0.9123, 0.8374, 0.7033, 0.4902, 0.2210,  // a/r 1.0
};

// Where x lies among the knots (clamped to their ends): the segment and the
// fraction along it, in x or in ln x.
template <std::size_t N>
std::pair<std::size_t, double> Locate(const std::array<double, N>& knots, std::size_t used, double x, bool logarithmic)
{
    // Beyond the first `used` knots the end value holds; nothing is extrapolated. With six gap
    // columns s/r = 3 becomes 2, and the result is segment 4 with fraction 1.
    const double clamped = std::clamp(x, knots.front(), knots[used - 1]);
    std::size_t i = 0;
    // Stops at the last segment, so that i + 1 is still a knot in use. An x on an inner knot
    // belongs to the segment below it, at fraction 1.
    while (i + 2 < used && clamped > knots[i + 1])
        ++i;
    const auto f = [logarithmic](double v) { return logarithmic ? std::log(v) : v; };
    return {i, (f(clamped) - f(knots[i])) / (f(knots[i + 1]) - f(knots[i]))};
}

// A table of rows (over `rows`) by the gaps' columns, interpolated in the
// row's value and in ln s/r.
template <std::size_t R, std::size_t T>
double Interpolated(const std::array<double, R>& rows, const std::array<double, T>& table, std::size_t columns,
                    double row, double gap)
{
    // `columns` is both the number of knots used and the table's row stride, so it must be the
    // table's real width. In kEndFieldRatio, R/r = 3 lies halfway between the rows 2.5 and 3.5,
    // and s/r = 1 falls on a knot: (1.1307 + 1.0575) / 2 = 1.0941.
    const auto [i, u] = Locate(rows, R, row, false);
    const auto [j, t] = Locate(kFieldGaps, columns, gap, true);
    const auto at = [&](std::size_t a, std::size_t b) { return table[a * columns + b]; };
    return (at(i, j) * (1 - t) + at(i, j + 1) * t) * (1 - u) + (at(i + 1, j) * (1 - t) + at(i + 1, j + 1) * t) * u;
}

}  // namespace

double EndFieldEnhancement(double gapMm, double rodRadiusMm, double rodImpedanceOhm)
{
    // A coaxial line in air has Z = 60 ln(R/r), solved here for R/r. The table's shells 2 to 3.5
    // span about 41.6 to 75.2 ohm; an impedance outside takes the nearest row.
    const double shell = std::exp(rodImpedanceOhm / 60);
    return EdgeEnhancement(gapMm, kEdgeRadiusOfRod * rodRadiusMm) *
           Interpolated(kFieldShells, kEndFieldRatio, kFieldGaps.size(), shell, gapMm / rodRadiusMm);
}

double ScrewGapEnhancement(double gapMm, double rodRadiusMm, double screwRadiusMm)
{
    // The rod's impedance plays no part, as the screw tables hold for one shell. For a rod of
    // radius 2, a screw of radius 1 and a gap of 2 mm, the rod's edge gives 2.137 * 1.0622 = 2.27
    // and the screw's 3.098 * 0.5567 = 1.72, so the rod end decides.
    const double post = screwRadiusMm / rodRadiusMm, gap = gapMm / rodRadiusMm;
    const double rod = EdgeEnhancement(gapMm, kEdgeRadiusOfRod * rodRadiusMm) *
                       Interpolated(kScrewPosts, kScrewRodRatio, 6, post, gap);
    const double face = EdgeEnhancement(gapMm, kEdgeRadiusOfRod * screwRadiusMm) *
                        Interpolated(kScrewPosts, kScrewFaceRatio, 6, post, gap);
    return std::max(rod, face);
}

double PressureRatio(double altitudeM)
{
    // 1 at sea level and about 0.887 at 1000 m. The base reaches zero near 44 km, above which pow
    // would give NaN.
    return std::pow(1 - 2.25577e-5 * altitudeM, 5.25588);
}

double EdgeEnhancement(double gapMm, double edgeRadiusMm)
{
    // The gap must be above zero: at zero h equals the edge's radius, and the quotient becomes 0 /
    // 0. The result has no unit, so any common unit of length does; a gap equal to the edge's
    // radius gives 1.732 / 1.317 = 1.315.
    const double h = gapMm + edgeRadiusMm;
    const double s = std::sqrt(h * h - edgeRadiusMm * edgeRadiusMm);
    return s / (edgeRadiusMm * std::acosh(h / edgeRadiusMm));
}

std::vector<double> OpenGaps(const geometry::FilterGeometry& g)
{
    std::vector<double> gaps;
    for (std::size_t i = 0; i < g.rods.size(); ++i) {
        // Screws match rods by index, and rods past the end of the screw list face the wall. The
        // depth is subtracted in long double, before the rounding to double.
        const long double wall = geometry::OpenGapOf(g, g.rods[i]);
        gaps.push_back(static_cast<double>(i < g.screws.size() ? wall - g.screws[i].depth : wall));
    }
    return gaps;
}

double StoredEnergy(const asdrawn::CoupledLineNetwork& network, const asdrawn::LineSolution& solution)
{
    const asdrawn::LineNetworkLayout& layout = network.Layout();
    double energy = 0;
    // L' = Z / c0 for TEM lines in air.
    ForEachSectionSample(network, solution, [&](const asdrawn::LineSection& section, double, double weight,
                                                const std::vector<Complex>& v, const std::vector<Complex>& i) {
        // Voltages and currents are peak phasors, so the time average of C v^2 / 2 is C |V|^2 / 4,
        // and likewise for the current; hence the 4 in all the terms below.
        energy += weight * (Form(section.capacitance, v, v) + Form(section.impedance, i, i) / kSpeedOfLight) / 4;
    });
    for (std::size_t r = 0; r < layout.rods.size(); ++r)
        energy += OpenEndCapacitance(layout.rods[r]) * std::norm(solution.RodVoltage(r, OpenEndY(layout.rods[r]))) / 4;
    // This capacitance lies between two rods, so its energy follows from the difference of their
    // voltages, both taken at the height of the coupled end.
    for (const asdrawn::EndToNeighbour& e : layout.endCouplings) {
        const double y = e.top ? layout.rods[e.rod].top : layout.rods[e.rod].bottom;
        energy += e.capacitance * std::norm(solution.RodVoltage(e.rod, y) - solution.RodVoltage(e.neighbour, y)) / 4;
    }
    for (std::size_t k = 0; k < layout.taps.size(); ++k) {
        const asdrawn::LineTap& tap = layout.taps[k];
        if (!(tap.lineLength > 0))
            continue;
        // u runs in mm along the tap's line, hence weight / 1000. A line of impedance Z in air has
        // C' = 1 / (c0 Z) and L' = Z / c0.
        ForGaussPoints(0, tap.lineLength, [&](double u, double weight) {
            const auto [vt, it] = solution.TapLineAt(k, u);
            energy += weight / 1000 *
                      (std::norm(vt) / (kSpeedOfLight * tap.lineImpedance) + std::norm(it) * tap.lineImpedance / kSpeedOfLight) / 4;
        });
    }
    return energy;
}

std::vector<ConductorLoss> Dissipation(const asdrawn::CoupledLineNetwork& network,
                                       const asdrawn::LineSolution& solution, double frequencyMHz, const Metal& box,
                                       const Metal& rods)
{
    const asdrawn::LineNetworkLayout& layout = network.Layout();
    std::vector<ConductorLoss> losses(layout.rods.size() + 1);
    const double f = frequencyMHz * 1e6;
    const double omega = 2 * kPi * f;
    // Needs at least one rod in the layout.
    double thinnest = layout.rods.front().radius;
    for (const asdrawn::LineRod& rod : layout.rods)
        thinnest = std::min(thinnest, rod.radius);
    // Small against every rod, so the inductance rises nearly in proportion to it. `scale` divides
    // by it again, which leaves the losses almost independent of the value chosen.
    const double recession = 1e-3 * thinnest;
    const auto scale = [&](const Metal& metal) {
        const double sigma = static_cast<double>(metal.conductivity);
        // The skin depth is in mm as the recession is, so the units cancel. An infinite
        // conductivity, or one not above zero, counts as a metal without loss.
        return std::isfinite(sigma) && sigma > 0 ? omega * SkinDepthMm(f, sigma) / 2 / recession : 0.0;
    };
    const double rodScale = scale(rods), boxScale = scale(box);
    // One set of solves for each set of rods side by side.
    std::map<std::vector<std::size_t>, std::vector<Matrix<double>>> rises;
    // The key is the list of rods in its order, which is also the order of the matrices' rows. The
    // reference returned stays good while later sets are added, since a std::map doesn't move its
    // elements.
    const auto risesOf = [&](const asdrawn::LineSection& section) -> const std::vector<Matrix<double>>& {
        auto known = rises.find(section.rods);
        if (known == rises.end()) {
            asdrawn::CrossSection cut{layout.width, layout.depth, {}};
            for (const std::size_t r : section.rods)
                cut.rods.push_back({layout.rods[r].x, layout.rods[r].radius});
            known = rises.emplace(section.rods, InductanceRises(cut, recession)).first;
        }
        return known->second;
    };
    ForEachSectionSample(network, solution, [&](const asdrawn::LineSection& section, double y, double weight,
                                                const std::vector<Complex>&, const std::vector<Complex>& i) {
        const std::vector<Matrix<double>>& rise = risesOf(section);
        // k is the rod's place in this section, r its place in the layout. A rod may run through
        // several sections, so its watts and moment add up over them.
        for (std::size_t k = 0; k < section.rods.size(); ++k) {
            const std::size_t r = section.rods[k];
            // The form takes the currents of all the section's rods, as a neighbour's current also
            // drives loss in this rod's surface. The 2 is for peak currents.
            const double watts = weight * rodScale * Form(rise[k], i, i) / 2;
            losses[r].watts += watts;
            losses[r].momentWm += watts * std::fabs(y - ShortedEndY(layout.rods[r])) / 1000;
        }
        losses.back().watts += weight * boxScale * Form(rise.back(), i, i) / 2;
    });
    return losses;
}

double RiseOverTheWall(double momentWm, double radiusMm, double thermalConductivity)
{
    // With the radius in metres and the conductivity in W/(m K) the result is in kelvin: a moment
    // of 0.001 W m in a 4 mm radius rod at 120 W/(m K) gives 0.166 K.
    const double radius = radiusMm / 1000;
    return momentWm / (thermalConductivity * kPi * radius * radius);
}

EnergyDelay EnergyDelayAt(const asdrawn::CoupledLineNetwork& network, double frequencyMHz)
{
    const asdrawn::LineSolution solution = network.Solve(frequencyMHz);
    // A central difference: at 1000 MHz the step is 1 kHz, so the two samples lie 2 kHz apart and
    // dOmega is 12566 rad/s.
    const double step = 1e-6 * frequencyMHz;
    const response::SParameterSample below = network.Evaluate(frequencyMHz - step);
    const response::SParameterSample above = network.Evaluate(frequencyMHz + step);
    const double dOmega = 2 * kPi * 2 * step * 1e6;
    const auto delay = [dOmega](response::Complex a, response::Complex b) {
        // The angle of the ratio, not the difference of two angles, which would jump by 2 pi where
        // the phase crosses the branch cut. It holds while the phase turns by less than pi between
        // the samples.
        return -static_cast<double>(std::arg(b / a)) / dOmega;
    };
    const double tau11 = delay(below.s11, above.s11);
    const double tau21 = delay(below.s21, above.s21);
    const response::SParameterSample& s = solution.Sample();
    const double incident = 1;  // W, as the result is scaled
    EnergyDelay result;
    result.frequencyMHz = frequencyMHz;
    result.storedEnergyJ = kPowerScale * StoredEnergy(network, solution);
    result.groupDelayS = tau21;
    result.delayEnergyJ =
        incident * (static_cast<double>(std::norm(s.s11)) * tau11 + static_cast<double>(std::norm(s.s21)) * tau21);
    return result;
}

PowerResult RunPower(const poles::PoleDesign& design, const geometry::FilterGeometry& drawn, const PowerOptions& options)
{
    const asdrawn::AsDrawnModel model(drawn, options.rods.conductivity);
    const asdrawn::CoupledLineNetwork& network = model.Network();
    const asdrawn::LineNetworkLayout& layout = network.Layout();
    const std::vector<double> gaps = OpenGaps(drawn);
    PowerResult result;
    for (std::size_t r = 0; r < layout.rods.size(); ++r) {
        RodPower rod;
        rod.gapMm = gaps[r];
        const double radius = layout.rods[r].radius;
        const double impedance = static_cast<double>(design.rodImpedance);
        rod.wallGapMm = static_cast<double>(geometry::OpenGapOf(drawn, drawn.rods[r]));
        rod.wallEnhancement = EndFieldEnhancement(rod.wallGapMm, radius, impedance);
        // The screw's electrical diameter sets its radius here. Gap and enhancement must refer to
        // the same face, so this test matches the one in OpenGaps.
        rod.enhancement =
            r < drawn.screws.size()
                ? ScrewGapEnhancement(gaps[r], radius, static_cast<double>(drawn.screws[r].thread.ElectricalDiameter()) / 2)
                : rod.wallEnhancement;
        result.rods.push_back(rod);
    }
    const poles::BandEdge& band = design.band.edges[0];
    const double low = static_cast<double>(band.lowMHz), high = static_cast<double>(band.highMHz);
    double worstField = 0;
    for (int k = 0; k < options.frequencies; ++k) {
        // Both band edges are sampled: 201 frequencies from 990 to 1010 MHz lie 0.1 MHz apart. The
        // max keeps a sweep of one frequency from dividing by zero; it takes the low edge.
        const double f = low + (high - low) * k / std::max(1, options.frequencies - 1);
        const asdrawn::LineSolution solution = network.Solve(f);
        std::vector<double> volts;
        for (std::size_t r = 0; r < layout.rods.size(); ++r) {
            // Power goes as the square of voltage, so the step from 0.5 W to 1 W is a factor
            // sqrt(2) here, where watts and joules take 2.
            const double v = std::sqrt(kPowerScale) * std::abs(solution.RodVoltage(r, OpenEndY(layout.rods[r])));
            volts.push_back(v);
            RodPower& rod = result.rods[r];
            const double field = v / (rod.gapMm / 1000) * rod.enhancement;
            // A rod's gap and enhancement are fixed over the sweep, so its largest voltage and
            // largest field fall at the same frequency.
            if (v > rod.peakVoltageV) {
                rod.peakVoltageV = v;
                rod.peakFieldVPerM = field;
                rod.atMHz = f;
                rod.wallFieldVPerM = v / (rod.wallGapMm / 1000) * rod.wallEnhancement;
            }
            // Compared by field across the rods: one with a lower voltage but a narrower gap can
            // be the worst.
            if (field > worstField) {
                worstField = field;
                result.worstFrequencyMHz = f;
            }
        }
        result.frequenciesMHz.push_back(f);
        result.voltagesV.push_back(volts);
    }
    const double centre = static_cast<double>(design.inputs.centreFrequency);
    const std::vector<ConductorLoss> losses =
        Dissipation(network, network.Solve(centre), centre, options.box, options.rods);
    double hottest = 0;
    for (std::size_t r = 0; r < result.rods.size(); ++r) {
        RodPower& rod = result.rods[r];
        rod.dissipatedW = kPowerScale * losses[r].watts;
        rod.riseKPerW = RiseOverTheWall(kPowerScale * losses[r].momentWm, layout.rods[r].radius,
                                        options.rods.thermalConductivity);
        // Ranked by the open end's rise, not by watts, since heat made near the shorted end has a
        // short way to the wall. If no rod warms, hottestRod stays 0.
        if (rod.riseKPerW > hottest) {
            hottest = rod.riseKPerW;
            result.hottestRod = r;
        }
    }
    result.boxDissipatedW = kPowerScale * losses.back().watts;
    // The limit in power falls as the square of the pressure: at 1000 m the field is 0.887 of sea
    // level's and the power about 0.787.
    result.breakdownFieldVPerM = kBreakdownFieldSeaLevel * PressureRatio(options.altitudeM);
    // The field grows as the root of the power; a continuous carrier's
    // peak is its envelope, so breakdown bounds both; the heat, the mean.
    const double atBreakdown = std::pow(result.breakdownFieldVPerM / worstField, 2);
    // worstField is for 1 W, so the squared ratio is already in watts: 3e6 over 1e5 V/m gives 900
    // W, and a safety factor of 2 leaves 450 W.
    result.breakdownPowerW = atBreakdown / options.safetyFactor;
    // The safety factor isn't applied here, and the box's own loss doesn't enter: the rise is
    // counted from the wall.
    result.heatingPowerW = hottest > 0 ? options.allowedRiseK / hottest : std::numeric_limits<double>::infinity();
    result.continuousLimit =
        result.heatingPowerW < result.breakdownPowerW ? PowerLimit::Heating : PowerLimit::Breakdown;
    result.maxPeakPowerW = result.breakdownPowerW;
    result.maxPowerW = std::min(result.breakdownPowerW, result.heatingPowerW);
    // The check holds for the network without loss.
    result.energyDelay = EnergyDelayAt(asdrawn::AsDrawnModel(drawn, std::numeric_limits<long double>::infinity()).Network(), centre);
    return result;
}

}  // namespace farrowick::builtfilter
