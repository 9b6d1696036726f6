// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/BandFigures.h"

#include <cmath>
#include <limits>
#include <vector>

#include "correction/Targets.h"

namespace farrowick::builtfilter {
namespace {

// Measures how a coupled-line network passes and reflects power near the design's band. GridOf
// samples it evenly in the prototype's variable. MeasureBand hands that grid to the half-power
// edge search, which calls back into HalfPowerBetween, and then to WorstReturnLossDb, which
// sharpens each local maximum with PeakReflection. MeasureReturnLoss runs the second half alone on
// a shorter grid, and PrototypeWorstReturnLossDb samples the design itself without a network.
// Reflection stays a power ratio until ReturnLossDb, so the worst case is the largest ratio and
// the smallest dB figure.
constexpr long double kSpan = 3;

struct Point {
    long double f = 0;
    long double s11 = 0;  // |S11|^2
    long double s21 = 0;  // |S21|^2
};

// |S21|^2 = 1/2 between a and b, where |S21|^2 - 1/2 changes sign: regula
// falsi with the Illinois step (the curve is smooth there), to 1e-10 of f.
long double HalfPowerBetween(const asdrawn::CoupledLineNetwork& network, long double a, long double b)
{
    const auto excess = [&network](long double f) { return std::norm(network.Evaluate(f).s21) - 0.5L; };
    long double fa = excess(a), fb = excess(b);
    int side = 0;
    // The ends may come in either order, so the width is taken without its sign.
    for (int i = 0; i < 60 && std::abs(b - a) > 1e-10L * b; ++i) {
        // Where the chord crosses zero: excesses of 0.3 at a and -0.1 at b put m three quarters of
        // the way to b. The two stored values keep opposite signs, so the divisor cannot be zero.
        const long double m = (a * fb - b * fa) / (fb - fa);
        const long double fm = excess(m);
        if (fm == 0)
            return m;
        if ((fm > 0) == (fa > 0)) {
            a = m;
            fa = fm;
            // The same end has moved twice running, so the other end's value is stale and holds
            // the chord back. Halving it pulls the next m towards that end: with 0.1 and -0.4 the
            // chord crosses a fifth of the way along, with -0.2 a third.
            if (side == -1)
                fb /= 2;
            side = -1;
        } else {
            b = m;
            fb = fm;
            if (side == 1)
                fa /= 2;
            side = 1;
        }
        if (std::abs(fm) < 1e-12L)
            return m;
    }
    return (a * fb - b * fa) / (fb - fa);
}

// The peak of |S11|^2 around the grid's local maximum at m between a and b,
// by successive parabolic interpolation (the peak is smooth, and three
// steps bring it to well under 0.01 dB); only a peak inside [low, high]
// counts.
long double PeakReflection(const asdrawn::CoupledLineNetwork& network, Point a, Point m, Point b, long double low,
                           long double high)
{
    // A grid maximum outside the band adds nothing itself, but the search from it may still step
    // inside.
    long double best = m.f >= low && m.f <= high ? m.s11 : 0;
    for (int step = 0; step < 4; ++step) {
        const long double p = (m.f - a.f) * (m.s11 - b.s11);
        const long double q = (m.f - b.f) * (m.s11 - a.s11);
        const long double den = p - q;
        if (!(std::abs(den) > 0))
            break;
        // The vertex of the parabola through the three points. Values 0.1, 0.4 and 0.3 at 0, 1 and
        // 2 give p = 0.1, q = -0.3 and x = 1.25.
        const long double x = m.f - ((m.f - a.f) * p - (m.f - b.f) * q) / (2 * den);
        // Stops when the vertex leaves the bracket or has settled; the negated test also stops on
        // a NaN.
        if (!(x > a.f && x < b.f) || std::abs(x - m.f) < 1e-9L * m.f)
            break;
        const Point px{x, std::norm(network.Evaluate(x).s11), 0};
        // Keeps a < m < b with m the highest: a higher x becomes the middle and the old middle the
        // end on its far side, while a lower x becomes the end on its own side.
        if (px.s11 >= m.s11) {
            (x < m.f ? b : a) = m;
            m = px;
        } else {
            (x < m.f ? a : b) = px;
        }
        if (m.f >= low && m.f <= high)
            best = std::max(best, m.s11);
    }
    return best;
}

// The floor keeps the logarithm finite and caps the result at 300 dB; a ratio of 0.01 gives 20 dB.
long double ReturnLossDb(long double s11) { return -10 * std::log10(std::max(s11, 1e-30L)); }

long double WorstReturnLossDb(const asdrawn::CoupledLineNetwork& network, const std::vector<Point>& grid,
                              long double low, long double high)
{
    // The band's limits are evaluated directly, since they need not fall on grid points and the
    // reflection may be largest there.
    long double worst = std::max(std::norm(network.Evaluate(low).s11), std::norm(network.Evaluate(high).s11));
    for (std::size_t i = 1; i + 1 < grid.size(); ++i) {
        if (grid[i].f <= low || grid[i].f >= high)
            continue;
        worst = std::max(worst, grid[i].s11);
        // Equality counts as a maximum, so a flat top between two equal samples is not missed.
        if (grid[i].s11 >= grid[i - 1].s11 && grid[i].s11 >= grid[i + 1].s11)
            worst = std::max(worst, PeakReflection(network, grid[i - 1], grid[i], grid[i + 1], low, high));
    }
    return ReturnLossDb(worst);
}

std::vector<Point> GridOf(const asdrawn::CoupledLineNetwork& network, const poles::PoleDesign& design, long double span,
                          int points)
{
    std::vector<Point> grid;
    grid.reserve(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) {
        // Both ends are included, so points must be at least 2. A span of 3 with 81 points steps
        // by 0.075 and reaches 0 at i = 40.
        const long double f = correction::FrequencyAt(design, -span + 2 * span * i / (points - 1));
        const response::SParameterSample s = network.Evaluate(f);
        grid.push_back({f, std::norm(s.s11), std::norm(s.s21)});
    }
    return grid;
}

long double CentralLow(const poles::PoleDesign& design)
{
    return correction::FrequencyAt(design, -correction::kCentralBand);
}

long double CentralHigh(const poles::PoleDesign& design)
{
    return correction::FrequencyAt(design, correction::kCentralBand);
}

}  // namespace

std::optional<long double> BandFigures::WidthMHz() const
{
    // With either edge missing there is no width, rather than a width of zero.
    if (!lower3dBMHz || !upper3dBMHz)
        return std::nullopt;
    return *upper3dBMHz - *lower3dBMHz;
}

BandFigures MeasureBand(const asdrawn::CoupledLineNetwork& network, const poles::PoleDesign& design)
{
    const std::vector<Point> grid = GridOf(network, design, kSpan, kBandGridPoints);
    BandFigures result;
    const correction::HalfPowerEdges edges = correction::FindHalfPowerEdges(
        grid, [&network](long double inside, long double outside) { return HalfPowerBetween(network, inside, outside); });
    result.lower3dBMHz = edges.lower3dBMHz;
    result.upper3dBMHz = edges.upper3dBMHz;
    result.centreMHz = edges.centreMHz;
    result.worstReturnLossDb = WorstReturnLossDb(network, grid, CentralLow(design), CentralHigh(design));
    return result;
}

long double PrototypeWorstReturnLossDb(const poles::PoleDesign& design)
{
    long double worst = 0;
    constexpr int kPoints = 801;
    for (int i = 0; i < kPoints; ++i) {
        // Runs from one limit of the central band to the other, both included, with 0 at i = 400.
        // The samples are dense enough here to do without peak refinement.
        const long double w = correction::kCentralBand * (-1 + 2.0L * i / (kPoints - 1));
        worst = std::max(worst, correction::PrototypeReflection(design, correction::FrequencyAt(design, w)));
    }
    return ReturnLossDb(worst);
}

long double MeasureReturnLoss(const asdrawn::CoupledLineNetwork& network, const poles::PoleDesign& design)
{
    // The same spacing as MeasureBand's grid, over the central band alone.
    constexpr long double kStep = 2 * kSpan / (kBandGridPoints - 1);
    // One extra point closes the last interval and two more carry the grid at least a step past
    // each limit, so a maximum near the limit has neighbours. A central band of 0.8 gives 22 + 3 =
    // 25 points and a span of 0.9.
    const int points = static_cast<int>(std::ceil(2 * correction::kCentralBand / kStep)) + 3;
    const long double span = kStep * (points - 1) / 2;
    return WorstReturnLossDb(network, GridOf(network, design, span, points), CentralLow(design), CentralHigh(design));
}

}  // namespace farrowick::builtfilter
