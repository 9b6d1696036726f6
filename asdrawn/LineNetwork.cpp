// SPDX-License-Identifier: GPL-3.0-or-later
#include "asdrawn/LineNetwork.h"

#include "asdrawn/OpenEnd.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>

#include "asdrawn/OpenEnd.h"

namespace farrowick::asdrawn {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr Complex kJ(0, 1);

bool Lossy(double conductivity)
{
    return conductivity > 0 && std::isfinite(conductivity);
}

void CheckLayout(const LineNetworkLayout& layout)
{
    if (layout.rods.empty())
        throw std::invalid_argument("the network holds no rod");
    for (std::size_t i = 0; i < layout.rods.size(); ++i) {
        const LineRod& rod = layout.rods[i];
        if (!std::isfinite(rod.bottom) || !std::isfinite(rod.top) || !(rod.bottom < rod.top))
            throw std::invalid_argument("rod " + std::to_string(i + 1) + " has no length");
        for (const double c : {rod.bottomCapacitance, rod.topCapacitance}) {
            if (!std::isfinite(c) || c < 0)
                throw std::invalid_argument("rod " + std::to_string(i + 1) + " has a negative end capacitance");
        }
    }
    for (const LineTap& tap : layout.taps) {
        if (tap.rod >= layout.rods.size())
            throw std::invalid_argument("a tap names a rod that is not there");
        const LineRod& rod = layout.rods[tap.rod];
        if (!(tap.y > rod.bottom && tap.y < rod.top))
            throw std::invalid_argument("a tap lies off the length of its rod");
        if (!(tap.lineImpedance > 0) || !std::isfinite(tap.lineImpedance) || !(tap.lineLength >= 0) ||
            !std::isfinite(tap.lineLength))
            throw std::invalid_argument("a tap's line needs a positive impedance and a length of 0 or more");
    }
    for (const EndToNeighbour& e : layout.endCouplings) {
        if (e.rod >= layout.rods.size() || e.neighbour >= layout.rods.size() || e.rod == e.neighbour)
            throw std::invalid_argument("an open end's fringe names a rod that is not there");
        const LineRod& rod = layout.rods[e.rod];
        if ((e.top ? rod.topEnd : rod.bottomEnd) != RodEnd::Open)
            throw std::invalid_argument("rod " + std::to_string(e.rod + 1) + " has no open end there");
        const double y = e.top ? rod.top : rod.bottom;
        const LineRod& beside = layout.rods[e.neighbour];
        // Past the plane, or grounded in it (then it draws on the wall).
        const bool passes = beside.bottom < y && beside.top > y;
        const bool grounded = (beside.bottom == y && beside.bottomEnd == RodEnd::Grounded) ||
                              (beside.top == y && beside.topEnd == RodEnd::Grounded);
        if (!passes && !grounded)
            throw std::invalid_argument("rod " + std::to_string(e.neighbour + 1) + " does not reach the open end of rod " +
                                        std::to_string(e.rod + 1));
        if (!std::isfinite(e.capacitance) || e.capacitance < 0)
            throw std::invalid_argument("rod " + std::to_string(e.rod + 1) + " has a negative end capacitance");
    }
    for (const SeriesInductance& l : layout.seriesInductances) {
        if (l.rods.empty() || l.henry.n != l.rods.size() || !std::is_sorted(l.rods.begin(), l.rods.end()) ||
            std::adjacent_find(l.rods.begin(), l.rods.end()) != l.rods.end())
            throw std::invalid_argument("a series inductance needs one row and column per rod it names");
        for (const std::size_t i : l.rods) {
            if (i >= layout.rods.size())
                throw std::invalid_argument("a series inductance names a rod that is not there");
            if (!(l.y > layout.rods[i].bottom && l.y < layout.rods[i].top))
                throw std::invalid_argument("a series inductance lies off the length of rod " + std::to_string(i + 1));
        }
        if (!std::all_of(l.henry.a.begin(), l.henry.a.end(), [](double h) { return std::isfinite(h); }))
            throw std::invalid_argument("a series inductance is not finite");
    }
    if (!(layout.referenceImpedance > 0) || !std::isfinite(layout.referenceImpedance))
        throw std::invalid_argument("the ports need a positive reference impedance");
}

Matrix<double> Scaled(Matrix<double> m, double factor)
{
    for (double& value : m.a)
        value *= factor;
    return m;
}

// rho = tr(C_r^-1 C) / n - 1: the mean of dL' L'^-1 with L' = C^-1 / c0^2.
double RelativeInductanceRise(const Matrix<double>& capacitance, const Matrix<double>& receded)
{
    const Matrix<double> inverse = Inverse(receded);
    const std::size_t n = capacitance.n;
    double trace = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < n; ++k)
            trace += inverse(i, k) * capacitance(k, i);
    }
    return trace / static_cast<double>(n) - 1;
}

}  // namespace

CoupledLineNetwork::CoupledLineNetwork(const LineNetworkLayout& layout, const SectionSolver& solve) : layout_(layout)
{
    CheckLayout(layout_);
    for (const LineRod& rod : layout_.rods) {
        planes_.push_back(rod.bottom);
        planes_.push_back(rod.top);
    }
    for (const SeriesInductance& l : layout_.seriesInductances)
        planes_.push_back(l.y);
    std::sort(planes_.begin(), planes_.end());
    planes_.erase(std::unique(planes_.begin(), planes_.end()), planes_.end());
    const auto planeOf = [this](double y) {
        return static_cast<std::size_t>(std::lower_bound(planes_.begin(), planes_.end(), y) - planes_.begin());
    };
    fringesAt_.resize(planes_.size());
    for (std::size_t k = 0; k < layout_.endCouplings.size(); ++k) {
        const EndToNeighbour& e = layout_.endCouplings[k];
        fringesAt_[planeOf(e.top ? layout_.rods[e.rod].top : layout_.rods[e.rod].bottom)].push_back(k);
    }
    seriesAt_.resize(planes_.size());
    for (std::size_t k = 0; k < layout_.seriesInductances.size(); ++k)
        seriesAt_[planeOf(layout_.seriesInductances[k].y)].push_back(k);

    // Sections holding the same rods share one cross-section solve.
    std::map<std::vector<std::size_t>, const LineSection*> solved;
    const LineSection* fullest = nullptr;
    for (std::size_t p = 0; p + 1 < planes_.size(); ++p) {
        LineSection section;
        section.from = planes_[p];
        section.to = planes_[p + 1];
        for (std::size_t i = 0; i < layout_.rods.size(); ++i) {
            const LineRod& rod = layout_.rods[i];
            if (rod.bottom <= section.from && rod.top >= section.to)
                section.rods.push_back(i);
        }
        for (std::size_t k = 0; k < layout_.taps.size(); ++k) {
            const LineTap& tap = layout_.taps[k];
            if (tap.y >= section.from && tap.y < section.to)
                section.taps.push_back(k);
        }
        std::sort(section.taps.begin(), section.taps.end(),
                  [this](std::size_t a, std::size_t b) { return layout_.taps[a].y < layout_.taps[b].y; });
        sections_.push_back(std::move(section));
    }
    for (LineSection& section : sections_) {
        if (section.rods.empty())
            continue;
        if (const auto known = solved.find(section.rods); known != solved.end()) {
            section.capacitance = known->second->capacitance;
        } else {
            CrossSection cut{layout_.width, layout_.depth, {}};
            for (const std::size_t i : section.rods)
                cut.rods.push_back({layout_.rods[i].x, layout_.rods[i].radius});
            section.capacitance = solve ? solve(cut) : CapacitanceMatrix(cut);
            solved[section.rods] = &section;
        }
        section.admittance = Scaled(section.capacitance, kSpeedOfLight);
        section.impedance = Inverse(section.admittance);
        if (!fullest || section.rods.size() > fullest->rods.size())
            fullest = &section;
    }
    if (Lossy(layout_.conductivity) && fullest) {
        double thinnest = std::numeric_limits<double>::infinity();
        for (const LineRod& rod : layout_.rods)
            thinnest = std::min(thinnest, rod.radius);
        referenceRecession_ = 1e-3 * thinnest;
        CrossSection cut{layout_.width, layout_.depth, {}};
        for (const std::size_t i : fullest->rods)
            cut.rods.push_back({layout_.rods[i].x, layout_.rods[i].radius});
        lossAtReference_ =
            RelativeInductanceRise(fullest->capacitance, RecededCapacitanceMatrix(cut, referenceRecession_));
        FindShortedEnds(*fullest);
    }
}

void CoupledLineNetwork::FindShortedEnds(const LineSection& fullest)
{
    const auto selfImpedance = [](const LineSection& section, std::size_t rod) {
        const auto at = std::lower_bound(section.rods.begin(), section.rods.end(), rod);
        const auto k = static_cast<std::size_t>(at - section.rods.begin());
        return at != section.rods.end() && *at == rod ? section.impedance(k, k) : 0.0;
    };
    for (std::size_t i = 0; i < layout_.rods.size(); ++i) {
        const LineRod& rod = layout_.rods[i];
        const double among = selfImpedance(fullest, i);
        for (const LineSection& section : sections_) {
            const bool atBottom = rod.bottomEnd == RodEnd::Grounded && section.from == rod.bottom;
            const bool atTop = rod.topEnd == RodEnd::Grounded && section.to == rod.top;
            const double atWall = selfImpedance(section, i);
            if ((atBottom || atTop) && atWall > 0)
                shortedEnds_.push_back({among > 0 ? atWall / among : 1.0, rod.top - rod.bottom});
        }
    }
}

CoupledLineNetwork CoupledLineNetwork::WithOpenEndCapacitances(const std::vector<double>& capacitances) const
{
    if (capacitances.size() != layout_.rods.size())
        throw std::invalid_argument("one open-end capacitance per rod is needed");
    CoupledLineNetwork tuned = *this;
    for (std::size_t i = 0; i < capacitances.size(); ++i) {
        if (!std::isfinite(capacitances[i]) || capacitances[i] < 0)
            throw std::invalid_argument("rod " + std::to_string(i + 1) + " has a negative end capacitance");
        LineRod& rod = tuned.layout_.rods[i];
        (rod.topEnd == RodEnd::Open ? rod.topCapacitance : rod.bottomCapacitance) = capacitances[i];
    }
    return tuned;
}

double CoupledLineNetwork::LossAt(double frequencyHz) const
{
    if (!(lossAtReference_ > 0))
        return 0;
    const double skinDepthMm = 1000 * numbers::SkinDepth(frequencyHz, layout_.conductivity);
    return lossAtReference_ * (skinDepthMm / 2) / referenceRecession_ + WallLossAt(frequencyHz);
}

double CoupledLineNetwork::WallLossAt(double frequencyHz) const
{
    if (shortedEnds_.empty())
        return 0;
    const double omega = 2 * kPi * frequencyHz;
    const double beta = omega / kSpeedOfLight;  // per m
    const double rs = numbers::SurfaceResistance(frequencyHz, layout_.conductivity);
    double sum = 0;
    for (const ShortedEnd& end : shortedEnds_) {
        const double l = end.length * 1e-3;
        const double stored = l / 2 + std::sin(2 * beta * l) / (4 * beta);
        sum += rs * end.inductanceShare / (omega * numbers::kVacuumPermeability * stored);
    }
    return sum / static_cast<double>(layout_.rods.size());
}

double CoupledLineNetwork::UnloadedQ(long double frequencyMHz) const
{
    const double rho = LossAt(static_cast<double>(frequencyMHz) * 1e6);
    return rho > 0 ? 1 / rho : std::numeric_limits<double>::infinity();
}

double CoupledLineNetwork::ShortedWallQ(long double frequencyMHz) const
{
    const double rho = WallLossAt(static_cast<double>(frequencyMHz) * 1e6);
    return rho > 0 ? 1 / rho : std::numeric_limits<double>::infinity();
}

response::SParameterSample CoupledLineNetwork::Evaluate(long double frequencyMHz) const
{
    return Run(frequencyMHz, nullptr);
}

LineSolution CoupledLineNetwork::Solve(long double frequencyMHz) const
{
    LineSolution solution;
    solution.network_ = this;
    solution.sample_ = Run(frequencyMHz, &solution);
    return solution;
}

namespace {

// One frequency's sweep up the planes: V and I of every rod as rows over the
// unknowns (each rod's start, then the two tap currents); only live columns
// (a rod that has started, a tap passed) hold anything. The ports' and the
// rods' conditions gather in `system`, one row each.
struct Sweep {
    Sweep(std::size_t rods, double frequencyHz, double lossFactor, double endFactor)
        : n(rods), columns(rods + 2), omega(2 * kPi * frequencyHz), endOmega(omega * endFactor),
          beta(omega / kSpeedOfLight / 1000),
          kappa(std::sqrt(Complex(1, -lossFactor))), v(n * columns), current(n * columns),
          tapVoltage{std::vector<Complex>(columns), std::vector<Complex>(columns)}, system(columns), rhs(columns)
    {
    }

    std::size_t n;
    std::size_t columns;
    double omega;
    double endOmega;  // omega times the open ends' dynamic factor
    double beta;      // per mm
    Complex kappa;
    std::vector<Complex> v, current;
    std::vector<std::size_t> live;
    std::array<std::vector<Complex>, 2> tapVoltage;
    Matrix<Complex> system;
    std::vector<Complex> rhs;
    std::size_t row = 0;
    std::vector<Complex> zi, yv;
};

// An open end's fringe to a neighbour: j omega C (V_end - V_neighbour)
// leaves the end's current and the neighbour's alike at their plane.
void DrawFringe(Sweep& w, const EndToNeighbour& e)
{
    const Complex load = kJ * w.endOmega * e.capacitance;
    for (std::size_t c = 0; c < w.columns; ++c) {
        const Complex across = load * (w.v[e.rod * w.columns + c] - w.v[e.neighbour * w.columns + c]);
        w.current[e.rod * w.columns + c] -= across;
        w.current[e.neighbour * w.columns + c] += across;
    }
}

// The rods' ends at plane y: the fringes of the ends ending here, before
// their condition is written; each ending rod's condition as a row; each
// starting rod's unknown; then the fringes of the ends starting here.
void EndsAt(Sweep& w, const LineNetworkLayout& layout, const std::vector<std::size_t>& fringes, double y)
{
    for (const std::size_t k : fringes) {
        if (layout.endCouplings[k].top)
            DrawFringe(w, layout.endCouplings[k]);
    }
    const std::size_t columns = w.columns;
    for (std::size_t r = 0; r < w.n; ++r) {
        const LineRod& rod = layout.rods[r];
        if (rod.top == y) {
            const Complex load = kJ * w.endOmega * rod.topCapacitance;
            for (std::size_t c = 0; c < columns; ++c)
                w.system(w.row, c) = rod.topEnd == RodEnd::Grounded
                                         ? w.v[r * columns + c]
                                         : w.current[r * columns + c] - load * w.v[r * columns + c];
            ++w.row;
        }
        if (rod.bottom == y) {
            w.live.push_back(r);
            if (rod.bottomEnd == RodEnd::Grounded) {
                w.current[r * columns + r] = 1;
            } else {
                w.v[r * columns + r] = 1;
                w.current[r * columns + r] = -kJ * w.endOmega * rod.bottomCapacitance;
            }
        }
    }
    for (const std::size_t k : fringes) {
        if (!layout.endCouplings[k].top)
            DrawFringe(w, layout.endCouplings[k]);
    }
}

// The series inductances at a plane: V drops by j omega L I across each.
void SeriesAt(Sweep& w, const LineNetworkLayout& layout, const std::vector<std::size_t>& series)
{
    const std::size_t columns = w.columns;
    for (const std::size_t k : series) {
        const SeriesInductance& l = layout.seriesInductances[k];
        w.zi.assign(l.rods.size() * columns, Complex{});
        for (std::size_t i = 0; i < l.rods.size(); ++i) {
            for (std::size_t j = 0; j < l.rods.size(); ++j) {
                const Complex z = kJ * w.omega * l.henry(i, j);
                for (const std::size_t c : w.live)
                    w.zi[i * columns + c] += z * w.current[l.rods[j] * columns + c];
            }
        }
        for (std::size_t i = 0; i < l.rods.size(); ++i) {
            for (const std::size_t c : w.live)
                w.v[l.rods[i] * columns + c] -= w.zi[i * columns + c];
        }
    }
}

// The section's place of a rod.
std::size_t LocalIndex(const LineSection& section, std::size_t rod)
{
    return static_cast<std::size_t>(std::find(section.rods.begin(), section.rods.end(), rod) - section.rods.begin());
}

// J times the state at the section's start: Zc I and Yc V.
void SectionProducts(Sweep& w, const LineSection& section)
{
    const std::size_t m = section.rods.size();
    const std::size_t columns = w.columns;
    w.zi.assign(m * columns, Complex{});
    w.yv.assign(m * columns, Complex{});
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            const double z = section.impedance(i, j);
            const double a = section.admittance(i, j);
            const Complex* ij = &w.current[section.rods[j] * columns];
            const Complex* vj = &w.v[section.rods[j] * columns];
            for (const std::size_t c : w.live) {
                w.zi[i * columns + c] += z * ij[c];
                w.yv[i * columns + c] += a * vj[c];
            }
        }
    }
}

// Each tap's voltage where it joins, over every unknown, before its current
// enters.
void TapVoltages(Sweep& w, const LineNetworkLayout& layout, const LineSection& section)
{
    for (const std::size_t k : section.taps) {
        const LineTap& tap = layout.taps[k];
        const std::size_t t = LocalIndex(section, tap.rod);
        const Complex theta = w.beta * (tap.y - section.from) * w.kappa;
        const Complex cosine = std::cos(theta);
        const Complex along = -kJ * std::sin(theta) * w.kappa;
        for (const std::size_t c : w.live)
            w.tapVoltage[k][c] = cosine * w.v[tap.rod * w.columns + c] + along * w.zi[t * w.columns + c];
        for (const std::size_t e : section.taps) {
            const LineTap& earlier = layout.taps[e];
            if (e != k && earlier.y <= tap.y)
                w.tapVoltage[k][w.n + e] = -kJ * std::sin(w.beta * (tap.y - earlier.y) * w.kappa) * w.kappa *
                                           section.impedance(t, LocalIndex(section, earlier.rod));
        }
    }
}

// The state carried to the section's end, then each tap's unit current from
// its height to that end.
void Propagate(Sweep& w, const LineNetworkLayout& layout, const LineSection& section)
{
    const std::size_t m = section.rods.size();
    const std::size_t columns = w.columns;
    const Complex theta = w.beta * (section.to - section.from) * w.kappa;
    const Complex cosine = std::cos(theta);
    const Complex alongZ = -kJ * std::sin(theta) * w.kappa;
    const Complex alongY = -kJ * std::sin(theta) / w.kappa;
    for (std::size_t i = 0; i < m; ++i) {
        Complex* vi = &w.v[section.rods[i] * columns];
        Complex* ii = &w.current[section.rods[i] * columns];
        for (const std::size_t c : w.live) {
            vi[c] = cosine * vi[c] + alongZ * w.zi[i * columns + c];
            ii[c] = alongY * w.yv[i * columns + c] + cosine * ii[c];
        }
    }
    for (const std::size_t k : section.taps) {
        const LineTap& tap = layout.taps[k];
        const std::size_t t = LocalIndex(section, tap.rod);
        const Complex rest = w.beta * (section.to - tap.y) * w.kappa;
        const Complex along = -kJ * std::sin(rest) * w.kappa;
        for (std::size_t i = 0; i < m; ++i)
            w.v[section.rods[i] * columns + w.n + k] = along * section.impedance(i, t);
        w.current[tap.rod * columns + w.n + k] = std::cos(rest);
        w.live.push_back(w.n + k);
    }
}

// The tap lines from the rods to the ports, as cosine and j sine of their
// electrical length.
struct TapLines {
    std::array<Complex, 2> cosine, sine;
};

// The ports' rows: V_P + R0 I_P = 2 sqrt(R0) a, with (V_P, I_P) the tap
// line's far end from (V_T, I_T) at the rod; port 1 driven.
TapLines PortRows(Sweep& w, const LineNetworkLayout& layout)
{
    const double r0 = layout.referenceImpedance;
    TapLines lines;
    for (std::size_t k = 0; k < 2; ++k) {
        const LineTap& tap = layout.taps[k];
        const double theta = w.beta * tap.lineLength;
        lines.cosine[k] = std::cos(theta);
        lines.sine[k] = kJ * std::sin(theta);
        const Complex onVoltage = lines.cosine[k] + r0 * lines.sine[k] / tap.lineImpedance;
        const Complex onCurrent = lines.sine[k] * tap.lineImpedance + r0 * lines.cosine[k];
        for (std::size_t c = 0; c < w.columns; ++c)
            w.system(w.row, c) = onVoltage * w.tapVoltage[k][c];
        w.system(w.row, w.n + k) += onCurrent;
        w.rhs[w.row] = k == 0 ? 2 * std::sqrt(r0) : 0.0;
        ++w.row;
    }
    return lines;
}

// The waves leaving both ports, from the solved unknowns.
response::SParameterSample PortWaves(const Sweep& w, const LineNetworkLayout& layout, const TapLines& lines,
                                     long double frequencyMHz)
{
    const double r0 = layout.referenceImpedance;
    std::array<Complex, 2> waves;
    for (std::size_t k = 0; k < 2; ++k) {
        const LineTap& tap = layout.taps[k];
        Complex vt = 0;
        for (std::size_t c = 0; c < w.columns; ++c)
            vt += w.tapVoltage[k][c] * w.rhs[c];
        const Complex it = w.rhs[w.n + k];
        const Complex vp = lines.cosine[k] * vt + lines.sine[k] * tap.lineImpedance * it;
        const Complex ip = lines.sine[k] / tap.lineImpedance * vt + lines.cosine[k] * it;
        waves[k] = (vp - r0 * ip) / (2 * std::sqrt(r0));
    }
    return {frequencyMHz, response::Complex(waves[0].real(), waves[0].imag()),
            response::Complex(waves[1].real(), waves[1].imag())};
}

}  // namespace

// The sweep up the planes: at each, the ends and the series inductances; in
// each section between two, the taps and the propagation; then the ports.
response::SParameterSample CoupledLineNetwork::Run(long double frequencyMHz, LineSolution* record) const
{
    const double f = static_cast<double>(frequencyMHz) * 1e6;
    Sweep w(layout_.rods.size(), f, LossAt(f), layout_.dynamicEnds ? DynamicEndFactor(f, layout_.depth) : 1.0);
    for (std::size_t p = 0; p < planes_.size(); ++p) {
        EndsAt(w, layout_, fringesAt_[p], planes_[p]);
        SeriesAt(w, layout_, seriesAt_[p]);
        if (p + 1 == planes_.size())
            break;
        const LineSection& section = sections_[p];
        if (record) {
            record->startV_.push_back(w.v);
            record->startI_.push_back(w.current);
        }
        if (section.rods.empty())
            continue;
        SectionProducts(w, section);
        TapVoltages(w, layout_, section);
        Propagate(w, layout_, section);
    }
    const TapLines lines = PortRows(w, layout_);
    SolveInPlace(w.system, w.rhs, 1);
    if (record)
        record->Settle(w.rhs, w.tapVoltage, w.beta, w.kappa);
    return PortWaves(w, layout_, lines, frequencyMHz);
}

void LineSolution::Settle(const std::vector<Complex>& x, const std::array<std::vector<Complex>, 2>& tapVoltage,
                          double beta, Complex kappa)
{
    const std::size_t columns = x.size();
    const std::vector<LineSection>& sections = network_->Sections();
    for (std::size_t p = 0; p < startV_.size(); ++p) {
        std::vector<Complex> v, i;
        for (const std::size_t r : sections[p].rods) {
            Complex vr = 0, ir = 0;
            for (std::size_t c = 0; c < columns; ++c) {
                vr += startV_[p][r * columns + c] * x[c];
                ir += startI_[p][r * columns + c] * x[c];
            }
            v.push_back(vr);
            i.push_back(ir);
        }
        startV_[p] = std::move(v);
        startI_[p] = std::move(i);
    }
    const std::size_t n = network_->Layout().rods.size();
    for (std::size_t k = 0; k < 2; ++k) {
        tapVoltage_[k] = 0;
        for (std::size_t c = 0; c < columns; ++c)
            tapVoltage_[k] += tapVoltage[k][c] * x[c];
        tapCurrent_[k] = x[n + k];
    }
    beta_ = beta;
    kappa_ = kappa;
}

void LineSolution::SectionAt(std::size_t index, double y, std::vector<Complex>& v, std::vector<Complex>& i) const
{
    const LineSection& section = network_->Sections().at(index);
    const std::size_t m = section.rods.size();
    const std::vector<Complex>& v0 = startV_[index];
    const std::vector<Complex>& i0 = startI_[index];
    const Complex theta = beta_ * (y - section.from) * kappa_;
    const Complex cosine = std::cos(theta);
    const Complex alongZ = -kJ * std::sin(theta) * kappa_;
    const Complex alongY = -kJ * std::sin(theta) / kappa_;
    v.assign(m, Complex{});
    i.assign(m, Complex{});
    for (std::size_t r = 0; r < m; ++r) {
        Complex zi = 0, yv = 0;
        for (std::size_t c = 0; c < m; ++c) {
            zi += section.impedance(r, c) * i0[c];
            yv += section.admittance(r, c) * v0[c];
        }
        v[r] = cosine * v0[r] + alongZ * zi;
        i[r] = alongY * yv + cosine * i0[r];
    }
    for (const std::size_t k : section.taps) {
        const LineTap& tap = network_->Layout().taps[k];
        if (!(tap.y < y))
            continue;
        const std::size_t t = static_cast<std::size_t>(std::find(section.rods.begin(), section.rods.end(), tap.rod) -
                                                       section.rods.begin());
        const Complex rest = beta_ * (y - tap.y) * kappa_;
        const Complex along = -kJ * std::sin(rest) * kappa_;
        for (std::size_t r = 0; r < m; ++r)
            v[r] += along * section.impedance(r, t) * tapCurrent_[k];
        i[t] += std::cos(rest) * tapCurrent_[k];
    }
}

Complex LineSolution::RodVoltage(std::size_t rod, double y) const
{
    const std::vector<LineSection>& sections = network_->Sections();
    for (std::size_t p = 0; p < sections.size(); ++p) {
        const LineSection& section = sections[p];
        const auto at = std::find(section.rods.begin(), section.rods.end(), rod);
        if (at == section.rods.end() || y < section.from || y > section.to)
            continue;
        std::vector<Complex> v, i;
        SectionAt(p, y, v, i);
        return v[static_cast<std::size_t>(at - section.rods.begin())];
    }
    throw std::invalid_argument("rod " + std::to_string(rod + 1) + " does not reach that height");
}

std::pair<Complex, Complex> LineSolution::TapLineAt(std::size_t k, double u) const
{
    const LineTap& tap = network_->Layout().taps.at(k);
    const double theta = beta_ * u;
    const Complex c = std::cos(theta);
    const Complex s = kJ * std::sin(theta);
    return {c * tapVoltage_[k] + s * tap.lineImpedance * tapCurrent_[k],
            s / tap.lineImpedance * tapVoltage_[k] + c * tapCurrent_[k]};
}

}  // namespace farrowick::asdrawn
