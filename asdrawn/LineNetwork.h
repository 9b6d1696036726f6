// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

#include "asdrawn/CrossSection.h"
#include "response/SParameterCurve.h"

namespace farrowick::asdrawn {

enum class RodEnd { Grounded, Open };

// One rod of the network: where it lies across the box, where its two ends
// are along it, and what each end meets.
struct LineRod {
    double x = 0;       // mm, as in SectionRod
    double radius = 0;  // mm
    double bottom = 0;  // mm along the rods, bottom < top
    double top = 0;
    RodEnd bottomEnd = RodEnd::Grounded;
    RodEnd topEnd = RodEnd::Open;
    double bottomCapacitance = 0;  // F, an open end's fringing capacitance to the wall it faces
    double topCapacitance = 0;
};

// A port: the tap conductor from the connector to a rod, as a short line.
struct LineTap {
    std::size_t rod = 0;           // index into rods
    double y = 0;                  // mm along the rods, strictly between the rod's ends
    double lineImpedance = 50;     // ohm
    double lineLength = 0;         // mm, 0 for a tap straight onto the rod
};

// The fringe of a rod's open end that reaches a neighbour passing beside it
// (towards the neighbour's grounded base) rather than the wall: a
// capacitance between the end and the neighbour at the end's plane.
struct EndToNeighbour {
    std::size_t rod = 0;        // the rod whose open end it is
    bool top = true;            // which end
    std::size_t neighbour = 0;  // a rod present at that plane
    double capacitance = 0;     // F
};

// A series inductance across the rods at one plane, V above = V below -
// j omega L I (a conductor's magnetic shadow there: TapShadowInductance).
struct SeriesInductance {
    double y = 0;                   // mm along the rods, strictly inside each rod named
    std::vector<std::size_t> rods;  // ascending
    Matrix<double> henry;           // over those rods, H
};

struct LineNetworkLayout {
    double width = 0;  // mm: the box's inside length across the rods
    double depth = 0;  // mm: between the covers
    std::vector<LineRod> rods;
    std::vector<EndToNeighbour> endCouplings;
    std::vector<SeriesInductance> seriesInductances;
    std::array<LineTap, 2> taps{};   // port 1, port 2
    double referenceImpedance = 50;  // ohm, both ports
    double conductivity = 0;         // S/m of every metal; +infinity or 0 for none lost
    // Every open end's capacitances (to its wall and to its neighbours)
    // grow with frequency by DynamicEndFactor; false: static, as given.
    bool dynamicEnds = false;
};

// One stretch of the rods between two neighbouring planes where the set of
// rods changes (an end): uniform coupled lines, the taps on it as nodes.
struct LineSection {
    double from = 0;  // mm along the rods
    double to = 0;
    std::vector<std::size_t> rods;  // the rods present, ascending
    Matrix<double> capacitance;     // F/m, of those rods
    Matrix<double> impedance;       // Zc = (c0 C)^-1, ohm
    Matrix<double> admittance;      // Yc = c0 C, S
    std::vector<std::size_t> taps;  // the taps on it, by ascending height
};

// The filter as coupled TEM lines in air, by the telegrapher's equations in
// each section (homogeneous medium: L' = C'^-1 / c0^2, so every mode travels
// at c0 and a section of length l is, with theta = omega l / c0,
//     V(l) = cos(theta) V(0) - j sin(theta) Zc I(0),
//     I(l) = -j sin(theta) Yc V(0) + cos(theta) I(0)).
// Each rod starts at its bottom end with one unknown (its current when
// grounded, its voltage when open, the end capacitance drawing
// I = -j omega C V), the state is carried plane by plane through the
// sections (a tap adds its current at its plane), and each top end gives one
// condition (V = 0, or I = j omega C V). An open end's fringe to a
// neighbour (EndToNeighbour) draws j omega C (V_end - V_neighbour) from the
// end and gives it to the neighbour at that plane; a series inductance
// (SeriesInductance) lowers the voltage at its plane by j omega L I. The
// two taps' lines and
// the matched ports add two unknowns and two conditions; one solve of N + 2
// unknowns gives the waves at both ports. This is the nodal analysis of the
// sections with the inner nodes eliminated in the order of the planes.
//
// A section's transfer is cos(theta) I + sin(theta) J with J^2 = -I
// (Zc Yc = I), so the state crosses a section in one step however many taps
// it holds; a tap's own current enters at its height as cos/sin of the rest.
//
// Loss by Wheeler's incremental-inductance rule: receding every surface by
// half the skin depth delta raises L' by dL' = R' / omega. The section
// holding the most rods gives the mean rho = tr(dL' L'^-1) / n, taken for
// every section, so Z' = j omega L' (1 - j rho) and theta, Zc grow by
// sqrt(1 - j rho) (rho falls as 1/sqrt(f) with delta). The wall each rod
// is shorted to carries the rod's current as the surface current of the
// line's magnetic field there, and dissipates (Rs / 2) I^T L'_wall I / mu0
// (response::ShortedWallQ), L'_wall of the rods grounded in it; against the
// energy a rod of length l stores, (1/2) L' I0^2 (l/2 + sin(2 beta l) / 4 beta),
// it adds Rs L'_wall,ii / (omega mu0 L'_ii (l/2 + ...)) to rho, spread along
// the rod as the rest is: the resonators' Q is what the response feels.
class CoupledLineNetwork;

// The network's voltages and currents at one frequency, port 1 driven by an
// incident wave of 1 (peak phasors: V + R0 I = 2 sqrt(R0) at the port,
// 0.5 W incident from a matched source), port 2 matched. Holds on to the
// network it came from, which must outlive it.
class LineSolution {
public:
    using Complex = std::complex<double>;

    const response::SParameterSample& Sample() const noexcept { return sample_; }

    // The rods of section `index` (in its order) at height y, mm, inside
    // it: voltages (V) and currents (A, upwards along the rods).
    void SectionAt(std::size_t index, double y, std::vector<Complex>& v, std::vector<Complex>& i) const;
    // One rod's voltage at y along it. Throws std::invalid_argument where
    // the rod does not reach.
    Complex RodVoltage(std::size_t rod, double y) const;
    // Tap k's line u mm from the rod towards its port: voltage, and current
    // towards the rod.
    std::pair<Complex, Complex> TapLineAt(std::size_t k, double u) const;

private:
    friend class CoupledLineNetwork;
    void Settle(const std::vector<Complex>& x, const std::array<std::vector<Complex>, 2>& tapVoltage, double beta,
                Complex kappa);

    const CoupledLineNetwork* network_ = nullptr;
    response::SParameterSample sample_;
    // Each section's state at its start: the unknowns' rows while solving,
    // then the values over the section's rods.
    std::vector<std::vector<Complex>> startV_, startI_;
    std::array<Complex, 2> tapVoltage_{}, tapCurrent_{};
    double beta_ = 0;  // rad/mm
    Complex kappa_ = 1;
};

class CoupledLineNetwork {
public:
    // Each section's cross-section by `solve` where given (the loss's
    // receded one always by RecededCapacitanceMatrix). Throws
    // std::invalid_argument for a layout that cannot be solved (a tap off
    // its rod, rods that touch, no rods).
    explicit CoupledLineNetwork(const LineNetworkLayout& layout, const SectionSolver& solve = {});

    response::SParameterSample Evaluate(long double frequencyMHz) const;
    // The same solve, with the voltages and currents everywhere.
    LineSolution Solve(long double frequencyMHz) const;

    // The same network with each rod's open end (rods in the layout's
    // order) drawing this capacitance to its wall instead, F: a rod tuned,
    // without solving the cross-sections again. Throws
    // std::invalid_argument for a wrong count or a negative capacitance.
    CoupledLineNetwork WithOpenEndCapacitances(const std::vector<double>& capacitances) const;

    const LineNetworkLayout& Layout() const noexcept { return layout_; }
    const std::vector<LineSection>& Sections() const noexcept { return sections_; }

    // The unloaded Q that the loss gives a line at f, 1 / rho, the shorted
    // walls' included; +infinity without loss.
    double UnloadedQ(long double frequencyMHz) const;
    // The Q the shorted walls alone give, the mean of the rods' loss.
    double ShortedWallQ(long double frequencyMHz) const;

private:
    struct ShortedEnd {
        double inductanceShare = 1;  // the rod's L' at its wall over its L' among every rod
        double length = 0;           // mm, of the rod
    };
    void FindShortedEnds(const LineSection& fullest);
    double LossAt(double frequencyHz) const;
    double WallLossAt(double frequencyHz) const;
    response::SParameterSample Run(long double frequencyMHz, LineSolution* record) const;

    LineNetworkLayout layout_;
    std::vector<LineSection> sections_;
    std::vector<double> planes_;
    std::vector<std::vector<std::size_t>> fringesAt_;  // endCouplings ending at each plane
    std::vector<std::vector<std::size_t>> seriesAt_;   // seriesInductances at each plane
    double referenceRecession_ = 0;  // mm
    double lossAtReference_ = 0;     // rho at that recession
    std::vector<ShortedEnd> shortedEnds_;
};

}  // namespace farrowick::asdrawn
