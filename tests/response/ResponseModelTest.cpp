// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/DrawnDesigns.h"
#include "design/DesignComputation.h"
#include "response/ResponseFigures.h"
#include "response/DesignResponse.h"
#include "response/ResponseModel.h"
#include "response/UnloadedQ.h"

namespace farrowick::response {
namespace {

constexpr auto Design = designs::ComputedDesign;

constexpr long double kNoLoss = std::numeric_limits<long double>::infinity();

struct NamedDesign {
    const char* name;
    poles::PoleDesign design;
};

// The default design, a narrow one on 2 m and a wide one on 23 cm. Built on
// first use: the design core's constants are not ready during static start-up.
const std::vector<NamedDesign>& Designs()
{
    static const std::vector<NamedDesign> designs = {
        {"435MHz_8MHz", Design(435, 8, 19.05L, 9.52L)},
        {"144MHz_1MHz", Design(144, 1, 25, 6)},
        {"1296MHz_10MHz", Design(1296, 10, 20, 8)},
    };
    return designs;
}

long double ButterworthDb(long double f, long double centre, long double w)
{
    const long double x = (f / centre - centre / f) / w;
    return -10 * std::log10(1 + std::pow(x, 8.0L));
}

TEST(ResponseModel, LosslessCurveIsTheFourPoleButterworthWithinATenthOfADecibel)
{
    // The rounded prototype constants (0.84, 0.542, 0.766 against 0.8409,
    // 0.5412, 0.7654) are all that separates the two.
    long double largest = 0;
    for (const NamedDesign& named : Designs()) {
        const poles::PoleDesign& design = named.design;
        const ResponseModel model(ResonatorsOf(design), kNoLoss);
        const long double centre = design.inputs.centreFrequency;
        long double worst = 0;
        long double worstAt = 0;
        for (int i = 0; i <= 4000; ++i) {
            const long double f = centre * (0.5L + i / 4000.0L);
            const long double difference =
                std::fabs(MagnitudeDb(model.Evaluate(f).s21) - ButterworthDb(f, centre, design.fractionalBandwidth));
            if (difference > worst) {
                worst = difference;
                worstAt = f;
            }
        }
        EXPECT_LT(worst, 0.1L) << named.name << " at " << static_cast<double>(worstAt) << " MHz";
        largest = std::max(largest, worst);
        ::testing::Test::RecordProperty(std::string("largest_difference_db_") + named.name,
                                        std::to_string(static_cast<double>(worst)));
    }
    std::printf("largest difference from the Butterworth closed form: %.4f dB\n", static_cast<double>(largest));
}

TEST(ResponseModel, CentreLossAgreesWithTheClassicalEstimateWhereWQuExceedsTwenty)
{
    for (const NamedDesign& named : Designs()) {
        const long double w = named.design.fractionalBandwidth;
        for (const long double wQu : {20.0L, 35.0L, 70.0L, 200.0L, 1000.0L}) {
            const ResponseModel model(ResonatorsOf(named.design), wQu / w);
            const ResponseFigures figures = FiguresOf(model, SampleCurve(model, DefaultRange(named.design)));
            const long double estimate = 4.343L * 5.226L / wQu;
            ASSERT_TRUE(figures.insertionLossDb) << named.name;
            EXPECT_NEAR(*figures.insertionLossDb, estimate, 0.1L * estimate)
                << named.name << " w.Qu " << static_cast<double>(wQu);
        }
    }
}

TEST(ResponseModel, PowerIsConservedWithoutLossAndLostWithIt)
{
    for (const NamedDesign& named : Designs()) {
        const FrequencyRange range = DefaultRange(named.design);
        const long double qu = RodUnloadedQ(named.design.inputs.boxDepth, named.design.rodDiameter,
                                            named.design.inputs.centreFrequency, 5.8e7L);
        const SParameterCurve lossless = SampleCurve(ResponseModel(ResonatorsOf(named.design), kNoLoss), range);
        const SParameterCurve lossy = SampleCurve(ResponseModel(ResonatorsOf(named.design), qu), range);
        for (std::size_t i = 0; i < lossless.size(); ++i) {
            const SParameterSample& a = lossless[i];
            const SParameterSample& b = lossy[i];
            ASSERT_NEAR(std::norm(a.s11) + std::norm(a.s21), 1.0L, 1e-9L)
                << named.name << " at " << static_cast<double>(a.frequencyMHz);
            ASSERT_LT(std::norm(b.s11) + std::norm(b.s21), 1.0L)
                << named.name << " at " << static_cast<double>(b.frequencyMHz);
        }
    }
}

// The Qu a measured loss implies: the model's own loss inverted, which for a
// high Qu is the classic estimate |S21|^2 = exp(-sum(g) / (FBW Qu)).
TEST(ResponseModel, UnloadedQForALossInvertsTheModelAndMeetsTheClassicEstimate)
{
    const CoupledResonators resonators = ResonatorsOf(Design(435, 8, 19.05L, 9.52L));
    for (long double qu : {150.0L, 1500.0L, 20000.0L}) {
        const std::optional<long double> back = UnloadedQForLoss(resonators, DissipatedAtCentre(resonators, qu));
        ASSERT_TRUE(back) << qu;
        EXPECT_NEAR(*back / qu, 1, 1e-4L) << qu;
    }
    const long double sumG = 4 * (std::sin(std::numbers::pi_v<long double> / 8) +
                                  std::sin(3 * std::numbers::pi_v<long double> / 8));  // four-pole Butterworth
    const long double qu = 20000;
    const long double classic = 1 - std::exp(-sumG / (resonators.fractionalBandwidth * qu));
    EXPECT_NEAR(*UnloadedQForLoss(resonators, classic) / qu, 1, 0.005L);

    EXPECT_EQ(UnloadedQForLoss(resonators, 0), kNoLoss);
    EXPECT_EQ(UnloadedQForLoss(resonators, -1e-4L), kNoLoss);  // a solver's noise on a lossless run
    EXPECT_FALSE(UnloadedQForLoss(resonators, 1));
}

TEST(ResponseModel, GroupDelayIsThePhaseSlopeAndMatchesThePrototypeAtTheCentre)
{
    for (const NamedDesign& named : Designs()) {
        const poles::PoleDesign& design = named.design;
        const ResponseModel model(ResonatorsOf(design), kNoLoss);
        // Four-pole Butterworth: sum of sin((2k-1) pi / 8) = 2.6131 over pi times the full bandwidth.
        const long double prototype = 2.6131259L / (std::numbers::pi_v<long double> * 2 * design.inputs.bandwidth) * 1000;
        EXPECT_NEAR(model.GroupDelayNs(design.inputs.centreFrequency), prototype, 0.01L * prototype) << named.name;

        for (const long double offset : {-1.2L, -0.5L, 0.0L, 0.7L, 1.5L}) {
            const long double f = design.inputs.centreFrequency + offset * design.inputs.bandwidth;
            const long double h = design.inputs.bandwidth * 1e-5L;
            const long double step = std::arg(model.Evaluate(f + h).s21 * std::conj(model.Evaluate(f - h).s21));
            const long double slope = -step / (2 * std::numbers::pi_v<long double> * 2 * h) * 1000;
            EXPECT_NEAR(model.GroupDelayNs(f), slope, 1e-5L * std::fabs(slope))
                << named.name << " offset " << static_cast<double>(offset);
        }
    }
}

TEST(ResponseModel, RefusesADesignThatWasNotComputed)
{
    const poles::PoleDesign raw = poles::FromRecord(designs::WithInputs(435, 8, 19.05L, 9.52L));
    EXPECT_THROW(ResonatorsOf(raw), std::invalid_argument);
    EXPECT_THROW(DefaultRange(raw), std::invalid_argument);
    EXPECT_THROW(ResponseModel(CoupledResonators{435, 0.0368L, {0, 0, 0}, 20}, kNoLoss), std::invalid_argument);
    EXPECT_THROW(ResponseModel(ResonatorsOf(Designs()[0].design), 0), std::invalid_argument);
    EXPECT_THROW(SevenHalfBandwidths(435, 0), std::invalid_argument);
}

TEST(ResponseModel, DefaultRangeShowsTheSkirtsBelowSixtyDecibels)
{
    for (const NamedDesign& named : Designs()) {
        const FrequencyRange range = DefaultRange(named.design);
        EXPECT_EQ(range.points, 1001);
        const ResponseModel model(ResonatorsOf(named.design), kNoLoss);
        EXPECT_LT(MagnitudeDb(model.Evaluate(range.fromMHz).s21), -60) << named.name;
        EXPECT_LT(MagnitudeDb(model.Evaluate(range.toMHz).s21), -60) << named.name;
        EXPECT_GT(range.fromMHz, 0) << named.name;
    }
    // A fractional bandwidth near the top of what computes still starts above 0 MHz.
    const FrequencyRange wide = DefaultRange(Design(21, 8, 100, 1));
    EXPECT_GT(wide.fromMHz, 0);
    EXPECT_LT(wide.fromMHz, 21);
}

TEST(ResponseModel, SweepEndsExactlyOnItsLimits)
{
    const ResponseModel model(ResonatorsOf(Designs()[0].design), kNoLoss);
    const SParameterCurve curve = SampleCurve(model, {400.1L, 470.3L, 7});
    ASSERT_EQ(curve.size(), 7u);
    EXPECT_EQ(curve.front().frequencyMHz, 400.1L);
    EXPECT_EQ(curve.back().frequencyMHz, 470.3L);
}

TEST(ResponseModel, RangeProblemsAreRefusedWithTheirReason)
{
    struct Row {
        const char* name;
        FrequencyRange range;
        const char* reason;  // empty for a good range
    };
    const long double inf = std::numeric_limits<long double>::infinity();
    const Row rows[] = {
        {"two points", {400, 470, 2}, ""},
        {"the largest sweep", {400, 470, kMaxPoints}, ""},
        {"one point", {400, 470, 1}, "number of points"},
        {"too many points", {400, 470, kMaxPoints + 1}, "number of points"},
        {"zero start", {0, 470, 11}, "lowest frequency"},
        {"negative start", {-5, 470, 11}, "lowest frequency"},
        {"reversed", {470, 400, 11}, "highest frequency"},
        {"empty", {400, 400, 11}, "highest frequency"},
        {"infinite end", {400, inf, 11}, "highest frequency"},
    };
    for (const Row& row : rows) {
        if (*row.reason == '\0') {
            EXPECT_NO_THROW(CheckRange(row.range)) << row.name;
            continue;
        }
        try {
            CheckRange(row.range);
            ADD_FAILURE() << row.name << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(row.reason), std::string::npos) << row.name << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace farrowick::response
