// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Targets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numbers/FixedText.h"
#include "poles/PoleText.h"

namespace farrowick::correction {
namespace {

constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
// The check's span and grid in w': the skirts down to where both curves
// reflect nearly everything, finely enough to see each ripple.
constexpr long double kSpan = 3;
constexpr int kGridPoints = 1201;

long double CheckPoint(int i) { return -kSpan + 2 * kSpan * i / (kGridPoints - 1); }

long double PowerDb(long double power) { return 10 * std::log10(std::max(power, 1e-40L)); }

// |S21|^2 = 1/2 between a and b, where |S21|^2 - 1/2 changes sign.
long double HalfPowerBetween(const asdrawn::AsDrawnModel& model, long double a, long double b)
{
    const auto excess = [&model](long double f) { return std::norm(model.Evaluate(f).s21) - 0.5L; };
    long double fa = excess(a);
    for (int i = 0; i < 60 && std::abs(b - a) > 1e-9L * b; ++i) {
        const long double m = (a + b) / 2;
        const long double fm = excess(m);
        if ((fm > 0) == (fa > 0)) {
            a = m;
            fa = fm;
        } else {
            b = m;
        }
    }
    return (a + b) / 2;
}

struct Sample {
    long double f = 0;
    long double s11Db = 0;    // 10 log10 |S11|^2
    long double s21 = 0;      // |S21|^2
};

// Local minima (zeros) and maxima (ripple peaks) of |S11| between the edges.
void FindExtremes(const std::vector<Sample>& grid, const Assessment& result, std::vector<long double>& peaksDb,
                  std::vector<long double>& zeros)
{
    if (!result.lower3dBMHz || !result.upper3dBMHz)
        return;
    std::vector<std::pair<long double, long double>> peaks;  // f, level
    for (std::size_t i = 1; i + 1 < grid.size(); ++i) {
        if (grid[i].f <= *result.lower3dBMHz || grid[i].f >= *result.upper3dBMHz)
            continue;
        const long double level = grid[i].s11Db;
        if (level < grid[i - 1].s11Db && level <= grid[i + 1].s11Db)
            zeros.push_back(grid[i].f);
        if (level > grid[i - 1].s11Db && level >= grid[i + 1].s11Db)
            peaks.emplace_back(grid[i].f, level);
    }
    for (const auto& [f, level] : peaks)
        if (!zeros.empty() && f > zeros.front() && f < zeros.back())
            peaksDb.push_back(-level);
}

}  // namespace

long double NormalisedFrequency(const poles::PoleDesign& design, long double frequencyMHz)
{
    const long double F = design.inputs.centreFrequency;
    return (frequencyMHz / F - F / frequencyMHz) / design.fractionalBandwidth;
}

long double PrototypeEdge(const poles::PoleDesign& design)
{
    return NormalisedFrequency(design, design.band.edges[0].highMHz);
}

long double FrequencyAt(const poles::PoleDesign& design, long double normalised)
{
    const long double half = normalised * design.fractionalBandwidth / 2;
    return design.inputs.centreFrequency * (half + std::sqrt(half * half + 1));
}

long double PrototypeReflection(const poles::PoleDesign& design, long double frequencyMHz)
{
    const long double attenuation = poles::PrototypeAttenuationDb(design.inputs, NormalisedFrequency(design, frequencyMHz));
    return -std::expm1(-attenuation * std::log(10.0L) / 10);
}

long double RippleReturnLossDb(const poles::PoleDesign& design)
{
    return -PowerDb(-std::expm1(-design.inputs.rippleDb * std::log(10.0L) / 10));
}

bool Assessment::Met() const noexcept
{
    return std::all_of(figures.begin(), figures.end(), [](const Figure& f) { return f.Met(); });
}

double Assessment::Worst() const noexcept
{
    double worst = 0;
    for (const Figure& f : figures)
        worst = std::max(worst, static_cast<double>(f.limit > 0 ? f.error / f.limit : (f.error > 0 ? 1 + f.error : 0)));
    return worst;
}

std::vector<Figure> Assessment::Shortfalls() const
{
    std::vector<Figure> shortfalls;
    for (const Figure& f : figures)
        if (!f.Met())
            shortfalls.push_back(f);
    return shortfalls;
}

std::vector<long double> CheckFrequencies(const poles::PoleDesign& design)
{
    std::vector<long double> frequencies;
    frequencies.reserve(kGridPoints);
    for (int i = 0; i < kGridPoints; ++i)
        frequencies.push_back(FrequencyAt(design, CheckPoint(i)));
    return frequencies;
}

Assessment Assess(const asdrawn::AsDrawnModel& model, const poles::PoleDesign& design, const Tolerances& tolerances)
{
    Assessment result;
    std::vector<Sample> grid;
    grid.reserve(kGridPoints);
    long double deviation = 0;
    long double deviationAt = design.inputs.centreFrequency;
    result.worstCentralReturnLossDb = kInfinity;
    const std::vector<long double> frequencies = CheckFrequencies(design);
    for (int i = 0; i < kGridPoints; ++i) {
        const long double w = CheckPoint(i);
        const long double f = frequencies[static_cast<std::size_t>(i)];
        const response::SParameterSample s = model.Evaluate(f);
        const Sample sample{f, PowerDb(std::norm(s.s11)), std::norm(s.s21)};
        grid.push_back(sample);
        const long double prototypeDb = PowerDb(PrototypeReflection(design, f));
        // A model deeper than the floor counts as at the floor: a reflection
        // zero a hair away from the prototype's is no fault.
        const long double off = std::abs(std::max(sample.s11Db, -kReflectionFloorDb) - prototypeDb);
        if (prototypeDb > -kReflectionFloorDb && off > deviation) {
            deviation = off;
            deviationAt = f;
        }
        if (std::abs(w) <= kCentralBand)
            result.worstCentralReturnLossDb = std::min(result.worstCentralReturnLossDb, -sample.s11Db);
    }
    const HalfPowerEdges found = FindHalfPowerEdges(
        grid, [&model](long double inside, long double outside) { return HalfPowerBetween(model, inside, outside); });
    result.lower3dBMHz = found.lower3dBMHz;
    result.upper3dBMHz = found.upper3dBMHz;
    result.centreMHz = found.centreMHz;
    std::vector<long double> peaksDb;
    FindExtremes(grid, result, peaksDb, result.reflectionZerosMHz);

    const long double F = design.inputs.centreFrequency;
    const poles::BandEdge& edges = design.band.edges[0];
    const long double width = edges.highMHz - edges.lowMHz;
    const auto percentOff = [](const std::optional<long double>& value, long double target, long double scale) {
        return value ? 100 * std::abs(*value - target) / scale : kInfinity;
    };
    result.figures.push_back({"centre", "%", percentOff(result.centreMHz, F, F), tolerances.centrePercent, result.centreMHz});
    result.figures.push_back({"lower -3 dB edge", "% of width", percentOff(result.lower3dBMHz, edges.lowMHz, width),
                              tolerances.edgePercentOfBandwidth, result.lower3dBMHz});
    result.figures.push_back({"upper -3 dB edge", "% of width", percentOff(result.upper3dBMHz, edges.highMHz, width),
                              tolerances.edgePercentOfBandwidth, result.upper3dBMHz});
    result.figures.push_back({"|S11| against the prototype", "dB", deviation, tolerances.reflectionDb, deviationAt});
    if (design.inputs.response == poles::Response::Chebyshev) {
        const long double poles = static_cast<long double>(design.Poles());
        result.figures.push_back({"reflection zeros", "zeros",
                                  std::abs(static_cast<long double>(result.reflectionZerosMHz.size()) - poles), 0, std::nullopt});
        long double ripple = peaksDb.empty() ? kInfinity : 0;
        for (const long double rl : peaksDb)
            ripple = std::max(ripple, std::abs(rl - RippleReturnLossDb(design)));
        result.figures.push_back({"equiripple return loss", "dB", ripple, tolerances.rippleDb, std::nullopt});
    }
    return result;
}

std::string TargetText(const poles::PoleDesign& design, const Tolerances& tolerances, char separator)
{
    const auto number = [separator](long double value, int decimals) { return FixedText(value, decimals, separator); };
    std::string text = "Dimensions corrected against the filter as drawn: centre within " +
                       number(tolerances.centrePercent, 1) + " % of " + number(design.inputs.centreFrequency, 3) +
                       " MHz, -3 dB edges within " + number(tolerances.edgePercentOfBandwidth, 0) +
                       " % of the width, |S11| within " + number(tolerances.reflectionDb, 0) + " dB of the " +
                       std::to_string(design.Poles()) + "-pole " + poles::ResponseText(design.inputs, separator) +
                       "'s";
    if (design.inputs.response == poles::Response::Chebyshev)
        text += ", its " + std::to_string(design.Poles()) + " reflection zeros and ripple within " +
                number(tolerances.rippleDb, 0) + " dB";
    return text;
}

std::string ShortfallText(const Assessment& assessment)
{
    std::string text;
    for (const Figure& f : assessment.Shortfalls()) {
        const int decimals = f.unit == "zeros" ? 0 : 3;
        text += text.empty() ? "" : "; ";
        text += std::isfinite(f.error) ? f.name + " " + FixedText(f.error, decimals) + " " + f.unit + " off (limit " +
                                             FixedText(f.limit, decimals) + ")"
                                       : f.name + " not found";
    }
    return text;
}

}  // namespace farrowick::correction
