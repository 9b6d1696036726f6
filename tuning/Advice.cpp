// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuning/Advice.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "asdrawn/TuningScrew.h"
#include "numbers/FixedText.h"

namespace farrowick::tuning {
namespace {

// One rod's screw as the model sees it: its capacitance against depth and
// what that does to the rod's own resonance.
struct ScrewScale {
    double radius = 0, gap = 0, impedance = 0, diameter = 0, pitch = 0;
    // bare is the end capacitance with the screw's own share taken off, so a trial depth's
    // capacitance can be added without counting the screw twice.
    double nominal = 0, deepest = 0, bare = 0, length = 0;

    double Capacitance(double depth) const
    {
        depth = std::clamp(depth, 0.0, deepest);
        return depth > 0 ? asdrawn::ScrewCapacitance(radius, gap, impedance, diameter, depth) : 0;
    }

    // The depth in [0, deepest] whose capacitance is c (it rises with depth).
    double Depth(double c) const
    {
        // Sixty halvings of the range. A capacitance below zero runs to 0 and one above the
        // deepest screw's runs to deepest, so a c that no depth reaches gives the nearer end.
        double lo = 0, hi = deepest;
        for (int i = 0; i < 60; ++i)
            (Capacitance((lo + hi) / 2) < c ? lo : hi) = (lo + hi) / 2;
        return (lo + hi) / 2;
    }

    double ResonanceMHz(double depth) const
    {
        return asdrawn::LoadedLineResonanceMHz(length, impedance, bare + Capacitance(depth));
    }

    // A difference over a window 2h wide, 0.02 mm at most. Near an end the window slides inward
    // instead of shrinking: with deepest at 5 mm and the screw there, it runs from 4.98 to 5.00. A
    // rod with no room for a screw gives 0, not a division by zero.
    double MhzPerTurn(double depth) const
    {
        const double h = std::min(0.01, deepest / 2);
        if (!(h > 0))
            return 0;
        const double lo = std::clamp(depth - h, 0.0, deepest - 2 * h);
        return (ResonanceMHz(lo + 2 * h) - ResonanceMHz(lo)) / (2 * h) * pitch;
    }
};

ScrewScale ScaleOf(const asdrawn::AsDrawnModel& drawn, const geometry::FilterGeometry& g, std::size_t i, double minimumGapMm)
{
    const geometry::Rod& rod = g.rods[i];
    // A rod past the end of the screw list gets the default thread and a nominal depth of 0.
    const bool fitted = i < g.screws.size();
    const geometry::ScrewThread thread =
        fitted ? g.screws[i].thread : *geometry::FindScrewThread(geometry::kDefaultScrewThread);
    ScrewScale s;
    s.radius = static_cast<double>(rod.diameter) / 2;
    s.gap = static_cast<double>(geometry::OpenGapOf(g, rod));
    s.impedance = drawn.RodImpedances()[i];
    s.diameter = static_cast<double>(thread.ElectricalDiameter());
    s.pitch = static_cast<double>(thread.pitch);
    s.nominal = fitted ? static_cast<double>(g.screws[i].depth) : 0.0;
    s.deepest = std::max(0.0, s.gap - minimumGapMm);
    s.bare = drawn.EndCapacitances()[i] - drawn.ScrewCapacitances()[i];
    s.length = static_cast<double>(rod.length);
    return s;
}

// Halves round away from zero: 0.3 turns is 2.4 eighths and gives 0.25; 0.1875 is 1.5 eighths and
// gives 0.25 too.
double Eighths(double turns) { return std::round(turns * 8) / 8; }

std::string Mhz(double f) { return FixedText(std::abs(f), 2, '.'); }

// The screw's advice from the fit's extra end capacitance dC: where the
// screw stands for it, and how far back to the nominal depth's capacitance.
ScrewAdvice Advise(const BuiltFilter& built, const ScrewScale& s, std::size_t i, double offsetMHz, double& afterMHz)
{
    const double extra = built.ExtraEndCapacitance(i, offsetMHz);
    // What the screw would supply if it alone caused the shift. This can be negative or above the
    // deepest screw's capacitance; fittedMm then stops at the nearer end.
    const double seen = s.Capacitance(s.nominal) + extra;
    ScrewAdvice a;
    a.rod = static_cast<int>(i + 1);
    a.nominalMm = s.nominal;
    a.deepestMm = s.deepest;
    a.fittedMm = s.Depth(seen);
    a.mhzPerTurn = s.MhzPerTurn(a.fittedMm);
    // With seen in range, the first and last terms cancel and the target is the nominal depth.
    // Otherwise the screw must also make up for what its range could not explain: with 0.10 pF at
    // nominal and seen at -0.05 pF, fittedMm is 0 and wanted is 0.15 pF, deeper than nominal.
    const double wanted = s.Capacitance(a.fittedMm) + s.Capacitance(s.nominal) - seen;
    double target = s.Depth(wanted);
    // Depth only closes in on 0 by halving, so flush is set exactly.
    if (wanted < 0) target = 0;
    a.turns = Eighths((target - a.fittedMm) / s.pitch);
    a.mm = a.turns * s.pitch;
    // Worked from the rounded turn, so afterMHz holds what the rounding leaves as well as what the
    // screw cannot reach.
    const double moved = extra + s.Capacitance(a.fittedMm + a.mm) - s.Capacitance(a.fittedMm);
    afterMHz = built.OffsetForExtraCapacitance(i, moved);
    // Beyond the screw only by more than an eighth of a turn does.
    if (std::abs(afterMHz) <= std::abs(a.mhzPerTurn) / 8)
        return a;
    if (wanted < 0)
        a.beyond = "out to flush and still " + Mhz(afterMHz) + " MHz low: the rod is long";
    else if (wanted > s.Capacitance(s.deepest))
        a.beyond = "in to the minimum gap and still " + Mhz(afterMHz) + " MHz high: the rod is short";
    return a;
}

TapAdvice AdviseTap(const MeasurementFit& fit, int port)
{
    TapAdvice t;
    t.externalQ = fit.externalQ[port];
    t.drawnExternalQ = fit.drawnExternalQ[port];
    // The move undoes the fitted shift: a tap found 0.63 mm towards the open end gives -0.6.
    t.moveMm = -std::round(fit.deviations.tapMm[port] * 10) / 10;
    const bool off = std::abs(t.externalQ / t.drawnExternalQ - 1) > kTapQTolerance;
    // Reflection alone hardly shows the output tap, so a one-port fit gives no advice for port 1.
    // moveMm keeps its value even then, so readers must go by advised.
    t.advised = off && t.moveMm != 0 && !(fit.onePort && port == 1);
    return t;
}

constexpr double kSignificantInSigmas = 3;  // an offset this many uncertainties from the drawing is real

SpacingAdvice AdviseSpacing(const SpacingFit& fit, std::size_t gap)
{
    SpacingAdvice a;
    a.rods[0] = static_cast<int>(gap + 1);
    a.rods[1] = static_cast<int>(gap + 2);
    a.told = fit.told;
    a.offsetMm = std::round(fit.offsetMm * 20) / 20;
    a.uncertaintyMm = fit.uncertaintyMm;
    a.couplingChange = fit.couplingChange;
    // Tested before rounding: an offset of 0.30 mm passes with an uncertainty of 0.08 mm (limit
    // 0.24) and fails with 0.12 mm (limit 0.36).
    const bool significant = std::abs(fit.offsetMm) >= kSignificantInSigmas * fit.uncertaintyMm;
    a.advised = fit.told && significant && std::abs(fit.couplingChange) > kCouplingTolerance && a.offsetMm != 0;
    return a;
}

// Needs a count of zero or more, since the remainder indexes the table. 10 gives "1 1/4", 16 gives
// "2", and 0 gives an empty string, which TurnsText avoids by returning first.
std::string Fraction(int eighths)
{
    static const char* const kParts[] = {"", "1/8", "1/4", "3/8", "1/2", "5/8", "3/4", "7/8"};
    const int whole = eighths / 8;
    const std::string part = kParts[eighths % 8];
    if (whole == 0) return part;
    return std::to_string(whole) + (part.empty() ? "" : " " + part);
}

}  // namespace

Advice AdviseFrom(const BuiltFilter& built, const asdrawn::AsDrawnModel& drawn, const geometry::FilterGeometry& geometry,
                  const MeasurementFit& fit)
{
    const std::size_t n = built.Rods();
    if (geometry.rods.size() != n || fit.deviations.resonatorMHz.size() != n)
        throw std::invalid_argument("the fit is of another layout");
    Advice advice;
    // Starts as the fitted filter. Resonator offsets are then replaced and advised taps moved,
    // while loss, delays and spacings stay as fitted because no advice here changes them.
    advice.after = fit.deviations;
    for (std::size_t i = 0; i < n; ++i) {
        const ScrewScale scale = ScaleOf(drawn, geometry, i, static_cast<double>(geometry::kDefaultMinimumScrewGapMm));
        advice.screws.push_back(Advise(built, scale, i, fit.deviations.resonatorMHz[i], advice.after.resonatorMHz[i]));
    }
    for (int port = 0; port < 2; ++port) {
        advice.taps[port] = AdviseTap(fit, port);
        if (advice.taps[port].advised)
            advice.after.tapMm[port] += advice.taps[port].moveMm;
    }
    for (std::size_t gap = 0; gap < fit.spacings.size(); ++gap)
        advice.spacings.push_back(AdviseSpacing(fit.spacings[gap], gap));
    advice.order.resize(n);
    std::iota(advice.order.begin(), advice.order.end(), std::size_t{0});
    // Stable, so equal turns keep the layout's order; in and out count alike.
    std::stable_sort(advice.order.begin(), advice.order.end(), [&advice](std::size_t a, std::size_t b) {
        return std::abs(advice.screws[a].turns) > std::abs(advice.screws[b].turns);
    });
    return advice;
}

std::string TurnsText(double turns, double pitchMm)
{
    // 1.25 turns is 10 eighths. Exactly 8 is one whole turn and keeps the singular.
    const int eighths = static_cast<int>(std::lround(std::abs(turns) * 8));
    if (eighths == 0)
        return "leave it";
    const std::string way = turns > 0 ? "in " : "out ";
    const std::string unit = eighths > 8 ? " turns" : " turn";
    return way + Fraction(eighths) + unit + " (" + FixedText(eighths / 8.0 * pitchMm, 2, '.') + " mm)";
}

std::string TapText(const TapAdvice& tap)
{
    if (!tap.advised)
        return "leave it";
    return "move the tap " + FixedText(std::abs(tap.moveMm), 1, '.') + " mm towards " +
           (tap.moveMm < 0 ? "the grounded wall" : "the open end");
}

}  // namespace farrowick::tuning

namespace farrowick::tuning {

std::string SpacingText(const SpacingAdvice& spacing)
{
    const std::string pair = "rods " + std::to_string(spacing.rods[0]) + " and " + std::to_string(spacing.rods[1]);
    // Asked before advised, which is false for an untold spacing too and would report it as drawn.
    if (!spacing.told)
        return "the measurement cannot tell (" + FixedText(spacing.offsetMm, 2, '.') + " \u00b1 " +
               FixedText(spacing.uncertaintyMm, 2, '.') + " mm)";
    if (!spacing.advised)
        return "as drawn";
    const long percent = std::lround(std::abs(spacing.couplingChange) * 100);
    return FixedText(std::abs(spacing.offsetMm), 2, '.') + " mm too " + (spacing.offsetMm > 0 ? "far apart" : "close") +
           " (coupling " + std::to_string(percent) + " % " + (spacing.couplingChange < 0 ? "weak" : "strong") +
           "): no screw here changes it; the box would need a coupling screw between " + pair;
}

}  // namespace farrowick::tuning
