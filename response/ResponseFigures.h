// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include "response/ResponseModel.h"
#include "response/SParameterCurve.h"

namespace farrowick::response {

// Where the worst return loss is read: between the outermost reflection
// zeros (the dips of |S11| below -10 dB inside the -3 dB band) where they
// spread over half the band or more, as in an equal-ripple response; else
// (a maximally flat response gathers its zeros at the centre) over the
// central 80 % of the -3 dB band. Not at the -3 dB edges, where half the
// power returns whatever the design.
enum class ReturnLossSpan { ReflectionZeros, CentralBand };

// What a builder reads off a response curve. The band edges are where
// |S21| falls to half power (3.01 dB) and 40 dB below its highest sample,
// searched outwards from that sample; an edge beyond the curve is absent.
struct ResponseFigures {
    std::optional<long double> centreMHz;  // geometric mean of the -3 dB edges
    std::optional<long double> lower3dBMHz;
    std::optional<long double> upper3dBMHz;
    std::optional<long double> lower40dBMHz;
    std::optional<long double> upper40dBMHz;
    std::optional<long double> insertionLossDb;    // -20 log10 |S21| at the centre
    std::optional<long double> worstReturnLossDb;  // lowest -20 log10 |S11| over the span below
    std::optional<ReturnLossSpan> returnLossSpan;
    std::optional<long double> returnLossFromMHz;  // the span's ends
    std::optional<long double> returnLossToMHz;
    std::optional<long double> groupDelayNs;       // at the centre
    std::optional<long double> unloadedQ;          // the model's; +infinity without loss
};

inline constexpr long double kHalfPowerDb = 3.0102999566398119521L;  // 10 log10 2
inline constexpr long double kReflectionZeroDb = -10;  // |S11| a dip must reach to count as a zero
inline constexpr long double kCentralBandShare = 0.8L;
inline constexpr long double kZeroSpreadShare = 0.5L;  // of the -3 dB band

// "between the outermost reflection zeros" or "over the central 80 % of the -3 dB band".
const char* ReturnLossSpanName(ReturnLossSpan span);

// From the samples alone (a simulated or measured curve): edges and values
// interpolated linearly in dB between neighbouring samples, the delay from
// the phase step across the centre. The centre needs both -3 dB edges; the
// values at the centre need it. Throws std::invalid_argument for a curve
// that CheckCurve refuses.
ResponseFigures FiguresOf(const SParameterCurve& curve);

// A model the figures are solved on, between any samples: its response and
// its group delay (ns) at a frequency in MHz.
struct FigureModel {
    std::function<SParameterSample(long double)> evaluate;
    std::function<long double(long double)> delayNs;
    SParameterSample Evaluate(long double frequencyMHz) const { return evaluate(frequencyMHz); }
};

// A model's figures are searched over the design's band and skirts, this
// many half-bandwidths each side in f/F - F/f (the widest default range of
// any prototype), on a grid of their own: a coarse or wide sweep neither
// misses the band nor reads it off a neighbouring response.
inline constexpr long double kFigureReach = 12;
inline constexpr int kFigureGridPoints = 1001;

// That span within the curve's ends, kFigureGridPoints points; empty when
// the curve misses it.
std::optional<FrequencyRange> FigureSpan(long double centreMHz, long double fractionalBandwidth,
                                        const SParameterCurve& curve);

// -d(arg S21)/d(omega) in ns, by the phase turn across +-1 ppm of f.
long double DelayOfPhaseNs(const std::function<SParameterSample(long double)>& evaluate, long double frequencyMHz);

// The figures solved on the model, whatever the curve's sampling: the
// model's samples over FigureSpan (the design centre among them) locate
// the peak of |S21|, pinned down between them, and each edge, which the
// model then pins down by bisection; the values at the
// centre and the delay come from the model itself. The curve gives only the
// span's ends: an edge beyond it is absent, and a curve that misses the
// band has no figures. Throws std::invalid_argument for a curve that
// CheckCurve refuses.
ResponseFigures FiguresOf(const FigureModel& model, long double centreMHz, long double fractionalBandwidth,
                          const SParameterCurve& curve);

// FiguresOf in two steps, for a caller that reads more off the grid: the
// model's samples over FigureSpan with the design centre among them (empty
// when the curve misses the span), then the figures solved on them.
SParameterCurve FigureGrid(const FigureModel& model, long double centreMHz, long double fractionalBandwidth,
                           const SParameterCurve& curve);
ResponseFigures FiguresOnGrid(const FigureModel& model, const SParameterCurve& grid);

// |S21| and |S11| in dB at any frequency within the curve, linear in dB
// between the neighbouring samples (a chart's readout); none outside it.
struct LevelsDb {
    long double s21Db = 0;
    long double s11Db = 0;
};
std::optional<LevelsDb> LevelsAt(const SParameterCurve& curve, long double frequencyMHz);

// The same for the coupled resonators, with their unloaded Q.
ResponseFigures FiguresOf(const ResponseModel& model, const SParameterCurve& curve);

}  // namespace farrowick::response
