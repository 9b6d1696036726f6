// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuning/BuiltFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "asdrawn/TuningScrew.h"
#include "numbers/GoldenSection.h"

namespace farrowick::tuning {
namespace {

using asdrawn::LineNetworkLayout;
using asdrawn::LineRod;
using asdrawn::RodEnd;

constexpr double kPi = std::numbers::pi;

bool OpenAtTop(const LineRod& rod) { return rod.topEnd == RodEnd::Open; }

double& OpenCapacitance(LineRod& rod) { return OpenAtTop(rod) ? rod.topCapacitance : rod.bottomCapacitance; }

// The open end's whole capacitance: to its wall, and its fringe to the rods beside it.
double WholeEndCapacitance(const LineNetworkLayout& layout, std::size_t rod)
{
    LineRod copy = layout.rods[rod];
    double c = OpenCapacitance(copy);
    for (const asdrawn::EndToNeighbour& e : layout.endCouplings)
        if (e.rod == rod) c += e.capacitance;
    return c;
}

double Beta(double frequencyMHz) { return 2 * kPi * frequencyMHz * 1e6 / asdrawn::kSpeedOfLight; }

// S11's phase slope as omega tau / 4 = -f dphi/df / 4, by a central difference.
double GroupDelayQ(const asdrawn::CoupledLineNetwork& network, double f)
{
    const double h = f * 1e-6;
    // The argument of the ratio is the phase step itself, free of the jump where the phase wraps,
    // as long as the step stays within half a turn.
    const double step = static_cast<double>(std::arg(network.Evaluate(f + h).s11 / network.Evaluate(f - h).s11));
    return -f * step / (2 * h) / 4;
}

// The peak of q on [a, b]: the best of a scan, then golden sections about it.
double PeakOf(const asdrawn::CoupledLineNetwork& network, double a, double b)
{
    // Golden sections close in on one peak only, so 401 scan points first pick the highest
    // neighbourhood. The search may look one step outside [a, b].
    constexpr int kScan = 400;
    const double step = (b - a) / kScan;
    double best = a;
    for (int i = 0; i <= kScan; ++i)
        if (GroupDelayQ(network, a + step * i) > GroupDelayQ(network, best))
            best = a + step * i;
    const auto q = [&network](double f) { return GroupDelayQ(network, f); };
    return q(numbers::GoldenSectionSearch(q, best - step, best + step, true, 0.0, 40));
}

// Moves the rods across the box by the spacing deviations and lengthens or
// shortens the taps' lines with their rods. The open ends' fringes to their
// neighbours and the taps' shadows stay the drawing's: second order beside
// the coupling of the lines themselves. False for a rod pushed into a wall.
bool Respace(LineNetworkLayout& layout, const std::vector<double>& spacingMm)
{
    if (spacingMm.empty())
        return true;
    if (spacingMm.size() + 1 != layout.rods.size())
        return false;
    double total = 0;
    for (const double s : spacingMm) total += s;
    // Each shift is the previous one plus the spacing between. For three rods with deviations of
    // 0.2 and 0 mm the shifts are -0.1, 0.1 and 0.1, so the outer rods move equally far in
    // opposite directions.
    std::vector<double> shift{-total / 2};
    for (const double s : spacingMm) shift.push_back(shift.back() + s);
    // Must run before the rods move, as the drawn position decides the side. A shift to the right
    // lengthens the line of a rod in the left half and shortens one in the right half.
    for (asdrawn::LineTap& tap : layout.taps)
        tap.lineLength += layout.rods[tap.rod].x < layout.width / 2 ? shift[tap.rod] : -shift[tap.rod];
    for (std::size_t i = 0; i < layout.rods.size(); ++i) {
        LineRod& rod = layout.rods[i];
        rod.x += shift[i];
        // The negated test refuses a NaN too. The layout may be partly changed when false comes
        // back; Layout then drops its copy.
        if (!(rod.x - rod.radius > 0 && rod.x + rod.radius < layout.width))
            return false;
    }
    for (const asdrawn::LineTap& tap : layout.taps)
        if (!(tap.lineLength >= 0))
            return false;
    return true;
}

}  // namespace

double EndCapacitanceFor(double impedance, double lengthMm, double frequencyMHz)
{
    // A rod a quarter wave long needs no capacitance, as the cotangent is 0 there; a shorter one
    // needs a positive value, and a slightly longer one gives a negative value.
    return 1 / std::tan(Beta(frequencyMHz) * lengthMm * 1e-3) / (2 * kPi * frequencyMHz * 1e6 * impedance);
}

BuiltFilter::BuiltFilter(const asdrawn::AsDrawnModel& drawn) : drawn_(drawn.Network().Layout())
{
    // Layout models a change of Qu by scaling the conductivity, which needs a positive value to
    // scale.
    if (!(drawn_.conductivity > 0))
        throw std::invalid_argument("the filter as built is fitted in a lossy metal");
    impedances_ = drawn.RodImpedances();
    for (std::size_t i = 0; i < drawn_.rods.size(); ++i) {
        lengthsMm_.push_back(drawn_.rods[i].top - drawn_.rods[i].bottom);
        endCapacitances_.push_back(WholeEndCapacitance(drawn_, i));
        // The same single-line formula that EndCapacitanceFor inverts, so an offset of 0 gives no
        // extra capacitance beyond rounding.
        ownMHz_.push_back(asdrawn::LoadedLineResonanceMHz(lengthsMm_[i], impedances_[i], endCapacitances_[i]));
    }
}

double BuiltFilter::ExtraEndCapacitance(std::size_t rod, double offsetMHz) const
{
    return EndCapacitanceFor(impedances_[rod], lengthsMm_[rod], ownMHz_[rod] + offsetMHz) - endCapacitances_[rod];
}

double BuiltFilter::OffsetForExtraCapacitance(std::size_t rod, double capacitance) const
{
    // Taking away more than the whole drawn capacitance counts as taking away all of it, so past
    // that point this no longer undoes ExtraEndCapacitance.
    const double whole = std::max(0.0, endCapacitances_[rod] + capacitance);
    return asdrawn::LoadedLineResonanceMHz(lengthsMm_[rod], impedances_[rod], whole) - ownMHz_[rod];
}

std::optional<LineNetworkLayout> BuiltFilter::Layout(const Deviations& d) const
{
    LineNetworkLayout layout = drawn_;
    for (std::size_t i = 0; i < layout.rods.size(); ++i) {
        double& c = OpenCapacitance(layout.rods[i]);
        // The extra is worked out against the whole end capacitance but added to the wall's part
        // alone. With 0.8 pF to the wall and 0.2 pF to the neighbours, an extra of -0.9 leaves
        // -0.1 and is refused, though the whole is still positive.
        c += ExtraEndCapacitance(i, d.resonatorMHz[i]);
        if (!(c >= 0) || !std::isfinite(c))
            return std::nullopt;
    }
    for (std::size_t k = 0; k < layout.taps.size(); ++k) {
        asdrawn::LineTap& tap = layout.taps[k];
        const LineRod& rod = layout.rods[tap.rod];
        const double moved = tap.y + (OpenAtTop(rod) ? 1 : -1) * d.tapMm[k];
        if (!(moved > rod.bottom + 0.1 && moved < rod.top - 0.1))
            return std::nullopt;
        // Shadows are found by having exactly the tap's old height, so this has to run before
        // tap.y changes.
        for (asdrawn::SeriesInductance& shadow : layout.seriesInductances)
            if (shadow.y == tap.y) shadow.y = moved;
        tap.y = moved;
    }
    if (!(d.unloadedQScale > 0) || !Respace(layout, d.spacingMm))
        return std::nullopt;
    // Skin-effect loss makes Q follow the square root of the conductivity: half the Qu takes a
    // quarter of the conductivity.
    layout.conductivity *= d.unloadedQScale * d.unloadedQScale;
    return layout;
}

std::optional<asdrawn::CoupledLineNetwork> BuiltFilter::Network(const Deviations& d) const
{
    const std::optional<LineNetworkLayout> layout = Layout(d);
    if (!layout)
        return std::nullopt;
    // A layout the network refuses is reported like one Layout could not build, so callers test
    // for one empty result.
    try {
        return asdrawn::CoupledLineNetwork(*layout);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

response::SParameterSample BuiltFilter::Measured(const asdrawn::CoupledLineNetwork& network, const Deviations& d,
                                                 double frequencyMHz)
{
    response::SParameterSample s = network.Evaluate(frequencyMHz);
    const long double omegaNs = 2 * std::numbers::pi_v<long double> * frequencyMHz * 1e-3L;  // rad per ns
    // The reflected wave passes its cable twice, the transmitted one each cable once. At 1000 MHz
    // omega is 2 pi rad per ns, so a delay of 0.25 ns turns S11 by -pi and flips its sign.
    // Magnitudes do not change.
    s.s11 *= std::polar(1.0L, -2 * omegaNs * d.portDelayNs[0]);
    s.s21 *= std::polar(1.0L, -omegaNs * (d.portDelayNs[0] + d.portDelayNs[1]));
    return s;
}

response::SParameterCurve BuiltFilter::Curve(const Deviations& d, const std::vector<double>& frequenciesMHz) const
{
    const std::optional<asdrawn::CoupledLineNetwork> network = Network(d);
    if (!network)
        throw std::invalid_argument("the deviations cannot be built");
    response::SParameterCurve curve;
    for (const double f : frequenciesMHz)
        curve.push_back(Measured(*network, d, f));
    return curve;
}

double BuiltFilter::ExternalQ(const Deviations& d, int port, double nearMHz) const
{
    Deviations alone = d;
    const std::size_t rod = port == 0 ? 0 : Rods() - 1;
    // Lowered by 30 %, a rod at 1000 MHz goes to 700, below the window of 0.88 to 1.12 times
    // nearMHz when that lies close to the rods' own resonances.
    for (std::size_t i = 0; i < Rods(); ++i)
        if (i != rod) alone.resonatorMHz[i] = -0.3 * ownMHz_[i];
    std::optional<LineNetworkLayout> layout = Layout(alone);
    if (!layout)
        return 0;
    // The peak is read from S11, so for the output the layout is mirrored to put that port first.
    // The cable delays play no part, since Measured is not used.
    const asdrawn::CoupledLineNetwork network(port == 0 ? *layout : Mirrored(*layout));
    return PeakOf(network, 0.88 * nearMHz, 1.12 * nearMHz);
}

double BuiltFilter::UnloadedQ(const Deviations& d, double frequencyMHz) const
{
    const std::optional<asdrawn::CoupledLineNetwork> network = Network(d);
    return network ? network->UnloadedQ(frequencyMHz) : 0;
}

std::vector<double> BuiltFilter::Couplings(const Deviations& d) const
{
    const std::optional<asdrawn::CoupledLineNetwork> network = Network(d);
    if (!network)
        return {};
    const std::vector<asdrawn::LineSection>& sections = network->Sections();
    const auto widest = std::max_element(sections.begin(), sections.end(), [](const auto& a, const auto& b) {
        return a.rods.size() < b.rods.size();
    });
    // Only a section holding every rod has all the neighbouring pairs; without one the result is
    // empty.
    if (widest == sections.end() || widest->rods.size() != Rods())
        return {};
    const asdrawn::Matrix<double>& c = widest->capacitance;
    std::vector<double> k;
    // Mutual terms of a capacitance matrix are negative, hence the magnitude: -2 between 16 and 25
    // gives 2 / 20 = 0.1.
    for (std::size_t i = 0; i + 1 < Rods(); ++i)
        k.push_back(std::abs(c(i, i + 1)) / std::sqrt(c(i, i) * c(i + 1, i + 1)));
    return k;
}

LineNetworkLayout Mirrored(const LineNetworkLayout& layout)
{
    LineNetworkLayout m = layout;
    const std::size_t n = layout.rods.size();
    // With three rods, 0 becomes 2 and 1 stays. Everything that names a rod has to go through
    // this, or it would point at the wrong one.
    const auto other = [n](std::size_t i) { return n - 1 - i; };
    for (std::size_t i = 0; i < n; ++i) {
        m.rods[other(i)] = layout.rods[i];
        m.rods[other(i)].x = layout.width - layout.rods[i].x;
    }
    m.taps = {layout.taps[1], layout.taps[0]};
    for (asdrawn::LineTap& tap : m.taps)
        tap.rod = other(tap.rod);
    for (asdrawn::EndToNeighbour& e : m.endCouplings) {
        e.rod = other(e.rod);
        e.neighbour = other(e.neighbour);
    }
    for (asdrawn::SeriesInductance& l : m.seriesInductances) {
        const std::size_t k = l.rods.size();
        // A copy to read from, since the loop overwrites entries it still needs.
        const asdrawn::Matrix<double> henry = l.henry;
        for (std::size_t p = 0; p < k; ++p) {
            l.rods[p] = other(l.rods[p]);
            for (std::size_t q = 0; q < k; ++q)
                l.henry(p, q) = henry(k - 1 - p, k - 1 - q);
        }
        // Reversed to match the matrix, whose two indices were reversed above. Rods 0 and 1 of
        // three become 2 and 1, then 1 and 2; the new henry(0, 0) is the old (1, 1), still the
        // middle rod's own.
        std::reverse(l.rods.begin(), l.rods.end());
    }
    return m;
}

}  // namespace farrowick::tuning
