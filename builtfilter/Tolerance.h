// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "builtfilter/BandFigures.h"
#include "builtfilter/CutGeometry.h"
#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"

// How many filters cut to a tolerance come out right: a Monte Carlo run of
// the lossless as-drawn model, every cut dimension drawn within its
// tolerance, and each sample tuned back as far as its screws reach.
namespace farrowick::builtfilter {

enum class Distribution {
    Uniform,  // anywhere within +-tolerance
    Normal,   // the tolerance as 3 sigma (and beyond it, 0.27 % of the time)
};

struct Tolerances {
    long double lengthsMm = 0.05L;   // each rod's length
    long double spacingsMm = 0.05L;  // the spacings and end clearances
    long double tapsMm = 0.05L;      // the taps' heights
    long double otherMm = 0.05L;     // the box's depth, the rod diameter

    long double Of(DimensionKind kind) const noexcept;
};

// How far one rod's screw can move its open end's capacitance from where
// the drawing puts it (F, lower <= 0 <= upper), for the tuning.
struct ScrewReach {
    double lowerF = 0;
    double upperF = 0;
};

struct ToleranceOptions {
    Tolerances tolerances;
    Distribution distribution = Distribution::Uniform;
    std::uint64_t seed = 1;
    std::size_t samples = 1000;
    unsigned threads = 0;  // 0: every core
    // A filter passes with at least this worst return loss over the central
    // 80 % of the band.
    long double requiredReturnLossDb = 18;
    // The least gap a screw may leave to its rod's end (the deepest it goes).
    long double minimumScrewGapMm = geometry::kDefaultMinimumScrewGapMm;
    // Each rod's screw reach by its index, in place of the screws' own: from
    // the depth drawn (flush, the default thread, where the drawing has no
    // screws) out to flush and in to the minimum gap, in the sample as cut.
    std::function<ScrewReach(std::size_t)> screwReach;
    // Called from the calling thread with the samples done so far.
    std::function<void(std::size_t)> progress;
    const std::atomic<bool>* stop = nullptr;  // set to end the run early (ToleranceStopped)
};

struct ToleranceStopped : std::runtime_error {
    ToleranceStopped() : std::runtime_error("the tolerance run was stopped") {}
};

struct ToleranceSample {
    BandFigures cut;                 // as cut
    bool tunable = false;            // every resonator's offset within its screw's reach
    // After tuning (each rod brought back as far as its screw goes); one
    // that passes as cut is left as it is.
    long double tunedReturnLossDb = 0;
    bool laidOut = true;             // false: the dimensions drawn do not fit (rods touching, ...)
};

struct Percentiles {
    long double p5 = 0;
    long double p50 = 0;
    long double p95 = 0;
};

struct VarianceShare {
    std::string dimension;
    long double centre = 0;      // share of the centre's variance
    long double returnLoss = 0;  // of the worst return loss's, as cut
};

struct ToleranceResult {
    std::size_t samples = 0;
    std::uint64_t seed = 0;
    BandFigures nominal;              // the drawing, uncut
    long double yieldBefore = 0;      // fraction meeting the return loss as cut
    long double yieldAfter = 0;       // fraction tunable and meeting it tuned
    long double tunableFraction = 0;
    Percentiles centreMHz, widthMHz, worstReturnLossDb, tunedReturnLossDb;
    std::vector<VarianceShare> shares;  // ranked by the centre's share
    long double centreSpreadMHz = 0;     // standard deviation of the centre
    std::vector<ToleranceSample> all;    // in sample order
};

// The samples spread across `threads`; the same figures for the same seed
// whatever the machine or thread count. Throws ToleranceStopped when
// options.stop is set, std::invalid_argument for no samples.
ToleranceResult RunTolerance(const poles::PoleDesign& design, const geometry::FilterGeometry& drawn,
                             const ToleranceOptions& options);

// Sample `index`'s deviations, mm, in CutDimensionsOf's order.
std::vector<long double> DrawDeviations(const std::vector<CutDimension>& dimensions, const ToleranceOptions& options,
                                        std::uint64_t index);

// The linear estimate of the centre's spread: the root sum of squares of
// each dimension's sensitivity (central differences of stepMm) times its
// sigma (the tolerance / sqrt 3 uniform, / 3 normal), MHz.
long double LinearCentreSpread(const poles::PoleDesign& design, const geometry::FilterGeometry& drawn,
                               const ToleranceOptions& options, long double stepMm);

// Type 7 (linear between order statistics), of values not sorted.
Percentiles PercentilesOf(std::vector<long double> values);

}  // namespace farrowick::builtfilter
