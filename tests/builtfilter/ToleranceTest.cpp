// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/Tolerance.h"

#include <atomic>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "CorrectedDesign.h"

namespace farrowick::builtfilter {
namespace {

ToleranceOptions NoTolerance()
{
    ToleranceOptions options;
    options.tolerances = {0, 0, 0, 0};
    return options;
}

TEST(Tolerance, ZeroToleranceGivesTheNominalEverywhere)
{
    const CorrectedDesign& c = FivePoles();
    ToleranceOptions options = NoTolerance();
    options.samples = 20;
    const ToleranceResult result = RunTolerance(c.design, c.geometry, options);
    ASSERT_TRUE(result.nominal.centreMHz);
    for (const ToleranceSample& s : result.all) {
        ASSERT_TRUE(s.laidOut);
        EXPECT_EQ(s.cut.centreMHz, result.nominal.centreMHz);
        EXPECT_EQ(s.cut.worstReturnLossDb, result.nominal.worstReturnLossDb);
        EXPECT_TRUE(s.tunable);
    }
    EXPECT_EQ(result.centreMHz.p5, result.centreMHz.p95);
    EXPECT_NEAR(static_cast<double>(result.centreSpreadMHz), 0, 1e-12);
    for (const VarianceShare& share : result.shares)
        EXPECT_EQ(share.centre, 0) << share.dimension;
}

// One dimension alone, uniform within +-t, spreads the centre by its
// sensitivity times t / sqrt(3); normal with t as 3 sigma by t / 3. They
// take the whole of the variance between them.
TEST(Tolerance, OneDimensionSpreadsAsItsSensitivity)
{
    const CorrectedDesign& c = FivePoles();
    for (const Distribution distribution : {Distribution::Uniform, Distribution::Normal}) {
        ToleranceOptions options = NoTolerance();
        options.tolerances.lengthsMm = 0.02L;  // the rods' lengths alone
        options.distribution = distribution;
        options.samples = 400;
        const ToleranceResult result = RunTolerance(c.design, c.geometry, options);
        const long double linear = LinearCentreSpread(c.design, c.geometry, options, 0.01L);
        EXPECT_NEAR(static_cast<double>(result.centreSpreadMHz / linear), 1, 0.1);
        long double shares = 0;
        for (const VarianceShare& share : result.shares)
            shares += share.centre;
        EXPECT_NEAR(static_cast<double>(shares), 1, 0.25);  // r^2 of 400 samples, five of them
        EXPECT_EQ(result.shares.back().centre, 0);  // the diameter was not cut off
    }
}

TEST(Tolerance, SameSeedSameFiguresOnAnyThreadCount)
{
    const CorrectedDesign& c = FivePoles();
    ToleranceOptions options;
    options.tolerances = {0.1L, 0.1L, 0.1L, 0.1L};
    options.samples = 48;
    options.seed = 12345;
    options.threads = 1;
    const ToleranceResult one = RunTolerance(c.design, c.geometry, options);
    options.threads = 5;
    const ToleranceResult many = RunTolerance(c.design, c.geometry, options);
    ASSERT_EQ(one.all.size(), many.all.size());
    for (std::size_t i = 0; i < one.all.size(); ++i) {
        EXPECT_EQ(one.all[i].cut.centreMHz, many.all[i].cut.centreMHz) << i;
        EXPECT_EQ(one.all[i].tunedReturnLossDb, many.all[i].tunedReturnLossDb) << i;
    }
    EXPECT_EQ(one.yieldBefore, many.yieldBefore);
    EXPECT_EQ(one.centreMHz.p50, many.centreMHz.p50);
    options.seed = 12346;
    EXPECT_NE(RunTolerance(c.design, c.geometry, options).centreMHz.p50, one.centreMHz.p50);
}

// Tuning never loses a filter, and a coarse cut needs it: screws that reach
// both ways bring back what the rods' lengths put off frequency. Screws
// drawn flush only lower a rod: a rod cut long stays low.
TEST(Tolerance, TuningOnlyRaisesTheYield)
{
    const CorrectedDesign& c = FivePoles();
    ToleranceOptions options;
    options.tolerances = {0.1L, 0.05L, 0.05L, 0.05L};
    options.samples = 60;
    options.requiredReturnLossDb = 14;
    options.screwReach = [](std::size_t) { return ScrewReach{-0.2e-12, 0.2e-12}; };
    const ToleranceResult result = RunTolerance(c.design, c.geometry, options);
    EXPECT_LT(result.yieldBefore, 1);
    EXPECT_GT(result.yieldAfter, result.yieldBefore);
    EXPECT_GT(result.tunableFraction, 0.9);
    for (const ToleranceSample& s : result.all)
        EXPECT_GE(s.tunedReturnLossDb, s.cut.worstReturnLossDb);
    EXPECT_GT(result.tunedReturnLossDb.p50, result.worstReturnLossDb.p50);

    const auto yieldWith = [&](std::function<ScrewReach(std::size_t)> reach) {
        options.screwReach = std::move(reach);
        const ToleranceResult r = RunTolerance(c.design, c.geometry, options);
        EXPECT_LE(r.yieldBefore, r.yieldAfter);
        return r;
    };
    const ToleranceResult fixed = yieldWith([](std::size_t) { return ScrewReach{0, 0}; });
    EXPECT_EQ(fixed.yieldAfter, fixed.yieldBefore);
    EXPECT_EQ(fixed.tunableFraction, 0);
    const ToleranceResult flush = yieldWith(nullptr);  // the screws' own reach: in only
    EXPECT_LT(flush.tunableFraction, 0.2);
}

// A drawing with its screws in cuts their depths too, and tunes both ways.
TEST(Tolerance, ScrewsDrawnInAreCutAndReachBothWays)
{
    const CorrectedDesign& c = FivePoles();
    geometry::FilterGeometry drawn = c.geometry;
    geometry::FitScrews(drawn, {std::string(geometry::kDefaultScrewThread), {2.0L}, geometry::kDefaultMinimumScrewGapMm});
    const std::vector<CutDimension> dimensions = CutDimensionsOf(drawn);
    EXPECT_EQ(dimensions.size(), CutDimensionsOf(c.geometry).size() + drawn.rods.size());
    EXPECT_EQ(dimensions.back().name, "rod 5 screw depth");
    ToleranceOptions options;
    options.tolerances = {0.1L, 0.05L, 0.05L, 0.05L};
    options.samples = 40;
    const ToleranceResult result = RunTolerance(c.design, drawn, options);
    EXPECT_GT(result.tunableFraction, 0.9);
}

TEST(Tolerance, RefusesAndStops)
{
    const CorrectedDesign& c = FivePoles();
    ToleranceOptions options;
    options.samples = 0;
    EXPECT_THROW(RunTolerance(c.design, c.geometry, options), std::invalid_argument);
    const std::atomic<bool> stop{true};
    options.samples = 10;
    options.stop = &stop;
    EXPECT_THROW(RunTolerance(c.design, c.geometry, options), ToleranceStopped);
}

TEST(Tolerance, PercentilesInterpolateBetweenOrderStatistics)
{
    const Percentiles p = PercentilesOf({5, 1, 4, 2, 3});  // sorted 1..5: h = 0.2, 2, 3.8
    EXPECT_DOUBLE_EQ(static_cast<double>(p.p5), 1.2);
    EXPECT_DOUBLE_EQ(static_cast<double>(p.p50), 3);
    EXPECT_DOUBLE_EQ(static_cast<double>(p.p95), 4.8);
}

}  // namespace
}  // namespace farrowick::builtfilter
