// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "support/DrawnDesigns.h"
#include "design/DesignComputation.h"
#include "response/ResponseFigures.h"
#include "response/DesignResponse.h"
#include "response/ResponseModel.h"

namespace farrowick::response {
namespace {

constexpr auto Design = designs::ComputedDesign;

constexpr long double kNoLoss = std::numeric_limits<long double>::infinity();

// Where the four-pole Butterworth is x^8 = level - 1 below its peak.
long double ButterworthEdge(long double centre, long double w, long double x)
{
    const long double offset = x * w;
    return centre * (offset + std::sqrt(offset * offset + 4)) / 2;
}

poles::PoleDesign DefaultDesign()
{
    return Design(435, 8, 19.05L, 9.52L);
}

TEST(ResponseFigures, ModelFiguresOfTheLosslessDefaultAreTheButterworthBand)
{
    const poles::PoleDesign kDefault = DefaultDesign();
    const ResponseModel model(ResonatorsOf(kDefault), kNoLoss);
    const ResponseFigures figures = FiguresOf(model, SampleCurve(model, DefaultRange(kDefault)));
    const long double w = kDefault.fractionalBandwidth;
    const long double x40 = std::pow(9999.0L, 0.125L);
    ASSERT_TRUE(figures.lower3dBMHz && figures.upper3dBMHz && figures.lower40dBMHz && figures.upper40dBMHz);
    // Within 0.2 % of the bandwidth: the prototype constants are rounded.
    EXPECT_NEAR(*figures.lower3dBMHz, ButterworthEdge(435, w, -1), 0.03L);
    EXPECT_NEAR(*figures.upper3dBMHz, ButterworthEdge(435, w, 1), 0.03L);
    EXPECT_NEAR(*figures.lower40dBMHz, ButterworthEdge(435, w, -x40), 0.03L);
    EXPECT_NEAR(*figures.upper40dBMHz, ButterworthEdge(435, w, x40), 0.03L);
    // Synchronous tuning: the edges lie geometrically about the design centre.
    EXPECT_NEAR(*figures.centreMHz, 435, 1e-9L);
    // The rounded constants leave a -51 dB reflection at the centre.
    EXPECT_NEAR(*figures.insertionLossDb, 0, 1e-4L);
    // Maximally flat: every reflection zero at the centre, so the return loss
    // is read over the central 80 % of the band, where |S11|^2 = x^8 / (1 + x^8)
    // reaches x = 0.8 (about; the variable is f/F - F/f, the span arithmetic).
    ASSERT_EQ(figures.returnLossSpan, ReturnLossSpan::CentralBand);
    const long double width = *figures.upper3dBMHz - *figures.lower3dBMHz;
    EXPECT_NEAR(*figures.returnLossFromMHz, *figures.lower3dBMHz + 0.1L * width, 1e-9L);
    EXPECT_NEAR(*figures.returnLossToMHz, *figures.upper3dBMHz - 0.1L * width, 1e-9L);
    const long double x8 = std::pow(0.8L, 8);
    EXPECT_NEAR(*figures.worstReturnLossDb, 10 * std::log10((1 + x8) / x8), 0.15L);
    EXPECT_NEAR(*figures.groupDelayNs, 2.6131259L / (3.14159265L * 16) * 1000, 0.5L);
    EXPECT_TRUE(std::isinf(*figures.unloadedQ));
}

// An equal-ripple curve, sampled: four reflection zeros spread over the band.
// The worst return loss is the ripple's, read between the outermost zeros,
// not the 3 dB of the band edges.
TEST(ResponseFigures, EqualRippleReturnLossIsReadBetweenTheOutermostZeros)
{
    const long double ripple = std::pow(10.0L, 0.05L) - 1;  // 0.5 dB
    SParameterCurve curve;
    for (int i = -200; i <= 200; ++i) {
        const long double x = i / 100.0L;
        const long double t = 8 * std::pow(x, 4) - 8 * x * x + 1;  // Chebyshev T4
        const long double power = 1 / (1 + ripple * t * t);
        curve.push_back({435 + 10 * x, std::sqrt(1 - power), std::sqrt(power)});
    }
    const ResponseFigures figures = FiguresOf(curve);
    ASSERT_EQ(figures.returnLossSpan, ReturnLossSpan::ReflectionZeros);
    const long double outer = std::cos(3.14159265358979L / 8);  // the outermost zero of T4
    EXPECT_NEAR(*figures.returnLossFromMHz, 435 - 10 * outer, 0.05L);  // the nearest sample, 0.1 MHz apart
    EXPECT_NEAR(*figures.returnLossToMHz, 435 + 10 * outer, 0.05L);
    EXPECT_NEAR(*figures.worstReturnLossDb, 10 * std::log10((1 + ripple) / ripple), 0.01L);
    EXPECT_STREQ(ReturnLossSpanName(*figures.returnLossSpan), "between the outermost reflection zeros");
}

TEST(ResponseFigures, SampledFiguresFollowTheModelWithinTheSampleSpacing)
{
    // A design run at 440 MHz stands for a simulated filter that came out high.
    const poles::PoleDesign shifted = Design(440, 8, 19.05L, 9.52L);
    const ResponseModel model(ResonatorsOf(shifted), 900);
    const SParameterCurve curve = SampleCurve(model, DefaultRange(shifted));
    const ResponseFigures exact = FiguresOf(model, curve);
    const ResponseFigures sampled = FiguresOf(curve);
    const long double spacing = curve[1].frequencyMHz - curve[0].frequencyMHz;

    ASSERT_TRUE(sampled.centreMHz && sampled.lower40dBMHz && sampled.upper40dBMHz);
    EXPECT_NEAR(*sampled.centreMHz, 440, 0.05L * spacing);
    EXPECT_NEAR(*sampled.lower3dBMHz, *exact.lower3dBMHz, 0.1L * spacing);
    EXPECT_NEAR(*sampled.upper3dBMHz, *exact.upper3dBMHz, 0.1L * spacing);
    EXPECT_NEAR(*sampled.lower40dBMHz, *exact.lower40dBMHz, 0.1L * spacing);
    EXPECT_NEAR(*sampled.upper40dBMHz, *exact.upper40dBMHz, 0.1L * spacing);
    EXPECT_NEAR(*sampled.insertionLossDb, *exact.insertionLossDb, 0.001L);
    EXPECT_NEAR(*sampled.worstReturnLossDb, *exact.worstReturnLossDb, 0.05L);
    EXPECT_NEAR(*sampled.groupDelayNs, *exact.groupDelayNs, 0.01L * *exact.groupDelayNs);
    EXPECT_FALSE(sampled.unloadedQ);  // a curve alone does not know its Q
}

TEST(ResponseFigures, ModelFindsTheBandFromASweepThatMissesIt)
{
    // Two samples, both deep in the skirts: the model's own centre is the peak.
    const poles::PoleDesign kDefault = DefaultDesign();
    const ResponseModel model(ResonatorsOf(kDefault), 1000);
    const ResponseFigures coarse = FiguresOf(model, SampleCurve(model, {380, 500, 2}));
    const ResponseFigures fine = FiguresOf(model, SampleCurve(model, DefaultRange(kDefault)));
    ASSERT_TRUE(coarse.lower3dBMHz && coarse.upper3dBMHz && coarse.lower40dBMHz && coarse.upper40dBMHz);
    EXPECT_NEAR(*coarse.lower3dBMHz, *fine.lower3dBMHz, 1e-9L);
    EXPECT_NEAR(*coarse.upper3dBMHz, *fine.upper3dBMHz, 1e-9L);
    EXPECT_NEAR(*coarse.lower40dBMHz, *fine.lower40dBMHz, 1e-9L);
    EXPECT_NEAR(*coarse.upper40dBMHz, *fine.upper40dBMHz, 1e-9L);
    EXPECT_NEAR(*coarse.insertionLossDb, *fine.insertionLossDb, 1e-9L);
}

TEST(ResponseFigures, EdgesBeyondTheCurveAreAbsent)
{
    const poles::PoleDesign kDefault = DefaultDesign();
    const ResponseModel model(ResonatorsOf(kDefault), kNoLoss);
    // 430 to 470 MHz: the lower -3 dB edge (427 MHz) lies below the curve.
    const ResponseFigures cut = FiguresOf(model, SampleCurve(model, {430, 470, 401}));
    EXPECT_FALSE(cut.lower3dBMHz);
    EXPECT_TRUE(cut.upper3dBMHz);
    EXPECT_FALSE(cut.lower40dBMHz);
    EXPECT_TRUE(cut.upper40dBMHz);
    // Without both half-power edges there is no centre to read values at.
    EXPECT_FALSE(cut.centreMHz);
    EXPECT_FALSE(cut.insertionLossDb);
    EXPECT_FALSE(cut.groupDelayNs);

    // Inside the pass band only: no edge at all.
    const ResponseFigures inside = FiguresOf(SampleCurve(model, {433, 437, 5}));
    EXPECT_FALSE(inside.lower3dBMHz || inside.upper3dBMHz || inside.lower40dBMHz || inside.upper40dBMHz);
}

TEST(ResponseFigures, MalformedCurvesAreRefused)
{
    const poles::PoleDesign kDefault = DefaultDesign();
    const ResponseModel model(ResonatorsOf(kDefault), kNoLoss);
    const SParameterCurve good = SampleCurve(model, {400, 470, 5});
    struct Row {
        const char* name;
        void (*spoil)(SParameterCurve&);
    };
    const Row rows[] = {
        {"one sample", [](SParameterCurve& c) { c.resize(1); }},
        {"empty", [](SParameterCurve& c) { c.clear(); }},
        {"repeated frequency", [](SParameterCurve& c) { c[2].frequencyMHz = c[1].frequencyMHz; }},
        {"falling frequency", [](SParameterCurve& c) { std::swap(c[1], c[3]); }},
        {"zero frequency", [](SParameterCurve& c) { c[0].frequencyMHz = 0; }},
        {"not a number", [](SParameterCurve& c) { c[2].s21 = {std::nanl(""), 0}; }},
    };
    for (const Row& row : rows) {
        SParameterCurve curve = good;
        row.spoil(curve);
        EXPECT_THROW(FiguresOf(curve), std::invalid_argument) << row.name;
    }
    EXPECT_NO_THROW(FiguresOf(good));
}

}  // namespace
}  // namespace farrowick::response
