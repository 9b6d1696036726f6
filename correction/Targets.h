// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "asdrawn/AsDrawnModel.h"
#include "poles/PoleDesign.h"

// What "the filter as drawn gives the prototype's response" means, and the
// check of an as-drawn model against it.
namespace farrowick::correction {

// The prototype's |S11| counts only where its return loss is under this;
// deeper, the curve is a reflection zero's flank that no cut holds, and a
// model deeper than this counts as this deep.
inline constexpr long double kReflectionFloorDb = 30;

struct Tolerances {
    long double centrePercent = 0.1L;            // of the design frequency
    long double edgePercentOfBandwidth = 2;      // each -3 dB edge, of the prototype's -3 dB width
    long double reflectionDb = 2;                // |S11| against the prototype's
    long double rippleDb = 1;                    // Chebyshev: each ripple peak's return loss
};

// The prototype's |S11|^2 and its variable w' = (f/F - F/f) / FBW.
long double NormalisedFrequency(const poles::PoleDesign& design, long double frequencyMHz);
// The prototype's upper -3 dB edge in w' (1 for Butterworth, above 1 for
// Chebyshev, whose w' = 1 is the ripple's edge).
long double PrototypeEdge(const poles::PoleDesign& design);

// Where the worst return loss is read, model and solver alike: the central
// 80 % of the band, as a normalised frequency.
inline constexpr long double kCentralBand = 0.8L;
long double FrequencyAt(const poles::PoleDesign& design, long double normalised);
long double PrototypeReflection(const poles::PoleDesign& design, long double frequencyMHz);

// The return loss of the Chebyshev prototype's ripple peaks, dB.
long double RippleReturnLossDb(const poles::PoleDesign& design);

// One figure of the check: how far the model is off, and how far it may be.
struct Figure {
    std::string name;      // "centre", "lower -3 dB edge", ..., as printed
    std::string unit;      // "%", "% of width" (the prototype's -3 dB width), "dB", "zeros"
    long double error = 0;  // >= 0, +infinity where the figure cannot be found
    long double limit = 0;
    std::optional<long double> atMHz;  // where it is worst, for a figure along the curve

    bool Met() const noexcept { return error <= limit; }
};

// The -3 dB edges of a sampled curve (elements with f, MHz rising, and s21 =
// |S21|^2): out from its highest |S21|^2, when above 1/2, to the first sample
// at or under 1/2 on each side; each edge then found by between(inside,
// outside) from that sample and the one inside it. The centre is their
// geometric mean.
struct HalfPowerEdges {
    std::optional<long double> lower3dBMHz;
    std::optional<long double> upper3dBMHz;
    std::optional<long double> centreMHz;
};

template <class Grid, class Between>
HalfPowerEdges FindHalfPowerEdges(const Grid& grid, Between&& between)
{
    HalfPowerEdges edges;
    std::size_t peak = 0;
    for (std::size_t i = 1; i < grid.size(); ++i)
        if (grid[i].s21 > grid[peak].s21)
            peak = i;
    if (grid.empty() || !(grid[peak].s21 > 0.5L))
        return edges;
    for (std::size_t i = peak; i-- > 0;) {
        if (grid[i].s21 <= 0.5L) {
            edges.lower3dBMHz = between(grid[i + 1].f, grid[i].f);
            break;
        }
    }
    for (std::size_t i = peak + 1; i < grid.size(); ++i) {
        if (grid[i].s21 <= 0.5L) {
            edges.upper3dBMHz = between(grid[i - 1].f, grid[i].f);
            break;
        }
    }
    if (edges.lower3dBMHz && edges.upper3dBMHz)
        edges.centreMHz = std::sqrt(*edges.lower3dBMHz * *edges.upper3dBMHz);
    return edges;
}

struct Assessment {
    std::optional<long double> centreMHz;  // geometric mean of the -3 dB edges
    std::optional<long double> lower3dBMHz;
    std::optional<long double> upper3dBMHz;
    std::vector<long double> reflectionZerosMHz;  // between the -3 dB edges
    // The lowest return loss in the central band: |NormalisedFrequency| <=
    // kCentralBand (F +- 0.8 B).
    long double worstCentralReturnLossDb = 0;
    std::vector<Figure> figures;

    bool Met() const noexcept;
    std::vector<Figure> Shortfalls() const;
    // How far the worst figure is off, as a share of its limit (1 just
    // meets it); a count that must be exact, one more for each missing.
    double Worst() const noexcept;
};

// What the correction aims at, as every output of its dimensions says it:
// "Dimensions corrected against the filter as drawn: centre within 0.1 % of
// 435.000 MHz, -3 dB edges within 2 % of the width, |S11| within 2 dB of the
// 4-pole Butterworth's" (a Chebyshev adds its zeros and ripple). No full stop.
std::string TargetText(const poles::PoleDesign& design, const Tolerances& tolerances, char separator);

// The figures that fall short, worst named first as checked: "centre 0.512 %
// off (limit 0.100); reflection zeros 2 zeros off (limit 0)"; "" when all are met.
std::string ShortfallText(const Assessment& assessment);

// Where Assess reads the curve, low to high (between them it reads only
// where it bisects for a -3 dB edge).
std::vector<long double> CheckFrequencies(const poles::PoleDesign& design);

// The lossless model against the design's prototype.
Assessment Assess(const asdrawn::AsDrawnModel& model, const poles::PoleDesign& design,
                  const Tolerances& tolerances = {});

}  // namespace farrowick::correction
