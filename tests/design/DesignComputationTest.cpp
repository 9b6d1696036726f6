// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "design/DesignComputation.h"
#include "design/DesignInputs.h"
#include "numbers/FloatingPointError.h"
#include "support/Designs.h"
#include "support/RowName.h"

namespace farrowick {
namespace {

using support::PrintTo;

// Six significant digits, as the worked examples are given.
std::string Six(long double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6Lg", value);
    return text;
}

using designs::Computed;
using designs::WithInputs;

// The sine of the tap angle is not stored; it follows from the angle.
long double TapSine(const FilterDesign& design)
{
    return std::sin(design.TapAngle * 0.017453292519943295769L);
}

struct Example {
    const char* name;
    long double f, b, h, d;
    std::vector<std::string> expected;  // d, w, B40, k12, k23, Qe, S12, S23, end, width,
                                        // quarter wave, rod, Z0, I, theta, tap line, tap height
};

class WorkedExampleTest : public testing::TestWithParam<Example> {};

TEST_P(WorkedExampleTest, EveryDerivedQuantity)
{
    const Example& e = GetParam();
    const FilterDesign r = Computed(e.f, e.b, e.h, e.d);
    const std::vector<std::string> actual = {
        Six(r.RodDiameter), Six(r.FractionalBandwidth), Six(r.Bandwidth40dB), Six(r.Coupling12),
        Six(r.Coupling23),  Six(r.ExternalQ),           Six(r.Spacing12),     Six(r.Spacing23),
        Six(r.EndClearance), Six(r.BoxWidth),           Six(r.QuarterWave),   Six(r.RodLength),
        Six(r.RodImpedance), Six(TapSine(r)),           Six(r.TapAngle),      Six(r.TapLine),
        Six(r.TapHeight)};
    EXPECT_EQ(actual, e.expected);
    EXPECT_EQ(r.Spacing34, r.Spacing12);
}

INSTANTIATE_TEST_SUITE_P(
    Designs, WorkedExampleTest,
    testing::Values(
        Example{"Defaults", 435, 8, 19.05L, 9.52L,
                {"9.52", "0.0367816", "31", "0.0308966", "0.0199356", "20.8256", "26.654", "29.2999",
                 "13.335", "109.278", "172.295", "163.68", "54.9472", "0.18525", "10.6757", "168.849",
                 "20.0287"}},
        Example{"TwoMetres", 144, 1, 25, 6,
                {"6", "0.0138889", "3.875", "0.0116667", "0.00752778", "55.152", "38.3842", "41.8564",
                 "17.5", "153.625", "520.474", "494.45", "98.9044", "0.084848", "4.86728", "510.064",
                 "27.5848"}},
        Example{"TwentyThreeCentimetres", 1296, 10, 20, 8,
                {"8", "0.0154321", "38.75", "0.012963", "0.0083642", "49.6368", "32.1649", "34.9427",
                 "14", "127.273", "57.8304", "54.9389", "68.2893", "0.107635", "6.17898", "56.6738",
                 "3.89096"}},
        Example{"RodWiderThanBoxIsFitted", 435, 8, 10, 12,
                {"9", "0.0367816", "31", "0.0308966", "0.0199356", "20.8256", "16.6503", "18.0392", "7",
                 "65.3398", "172.295", "163.68", "19.6881", "0.309477", "18.0277", "168.849",
                 "33.8218"}}),
    support::RowName());

TEST(DesignComputation, DefaultEndClearanceIsHeldJustBelowTheHalf)
{
    const FilterDesign r = Computed(435, 8, 19.05L, 9.52L);
    char text[64];
    std::snprintf(text, sizeof text, "%.22Lf", static_cast<long double>(r.EndClearance));
    EXPECT_STREQ(text, "13.3349999999999999991673");
}

// Designs at the edges, checked on the quantities that show the edge.
struct SpotCheck {
    const char* name;
    long double f, b, h, d;
    std::vector<std::pair<Extended FilterDesign::*, const char*>> expected;  // six digits
    const char* tapSine = nullptr;                                           // null: not checked
    std::optional<long double> rod = std::nullopt;                           // the fitted rod, exactly
};

class SpotCheckTest : public testing::TestWithParam<SpotCheck> {};

TEST_P(SpotCheckTest, QuantitiesAtTheEdge)
{
    const SpotCheck& c = GetParam();
    const FilterDesign r = Computed(c.f, c.b, c.h, c.d);
    for (const auto& [quantity, text] : c.expected)
        EXPECT_EQ(Six(r.*quantity), text);
    if (c.tapSine != nullptr) {
        EXPECT_EQ(Six(TapSine(r)), c.tapSine);
    }
    if (c.rod) {
        EXPECT_EQ(r.RodDiameter, *c.rod);
    }
}

using D = FilterDesign;
INSTANTIATE_TEST_SUITE_P(
    Edges, SpotCheckTest,
    testing::Values(
        SpotCheck{"OneMillimetreBoxMakesTheRodOneMillimetre", 435, 8, 1, 9.52L,
                  {{&D::RodImpedance, "13.3736"}, {&D::Spacing12, "1.73145"}, {&D::Spacing23, "1.87034"},
                   {&D::BoxWidth, "6.73325"}, {&D::TapAngle, "22.0551"}, {&D::TapHeight, "41.3775"}},
                  nullptr, 1},
        SpotCheck{"SpacingsMayBeNegative", 435, 300, 100, 1,
                  {{&D::Spacing12, "-7.50666"}, {&D::Spacing34, "-7.50666"}, {&D::Spacing23, "6.38239"},
                   {&D::BoxWidth, "131.369"}}},
        SpotCheck{"Bandwidth233GivesANearlyQuarterWaveTap", 435, 233, 19.05L, 9.52L, {{&D::TapAngle, "88.7172"}},
                  "0.999749"}),
    support::RowName());

TEST(DesignComputation, FrequencyGuardIsExclusiveAtTwenty)
{
    FilterDesign design;
    design.CentreFrequency = 20;
    EXPECT_FALSE(PassesFrequencyGuard(design));
    design.CentreFrequency = 20.001L;
    EXPECT_TRUE(PassesFrequencyGuard(design));
    EXPECT_EQ(Six(Computed(20.001L, 8, 19.05L, 9.52L).FractionalBandwidth), "0.79996");
}

TEST(DesignComputation, FractionalBandwidthHitsTheThresholdsExactly)
{
    EXPECT_EQ(Computed(160, 8, 19.05L, 9.52L).FractionalBandwidth, 0.1L);
    EXPECT_EQ(Computed(1600, 8, 19.05L, 9.52L).FractionalBandwidth, 0.01L);
}

TEST(DesignComputation, BandwidthEntersOnlyThroughTheFractionalBandwidth)
{
    const FilterDesign narrow = Computed(435, 2, 19.05L, 9.52L);
    const FilterDesign wide = Computed(435, 20, 19.05L, 9.52L);
    EXPECT_EQ(narrow.QuarterWave, wide.QuarterWave);
    EXPECT_EQ(narrow.RodLength, wide.RodLength);
    EXPECT_EQ(narrow.TapLine, wide.TapLine);
    EXPECT_EQ(narrow.EndClearance, wide.EndClearance);
    EXPECT_EQ(narrow.RodImpedance, wide.RodImpedance);
}

struct FaultCase {
    const char* name;
    long double f, b, h, d;
    const char* error;  // null: computes
};

class FaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, ReportsTheFaultOfTheFirstFailingStep)
{
    const FaultCase& c = GetParam();
    FilterDesign design = WithInputs(c.f, c.b, c.h, c.d);
    if (c.error == nullptr) {
        EXPECT_NO_THROW(ComputeDesign(design));
        return;
    }
    try {
        ComputeDesign(design);
        ADD_FAILURE() << "no fault";
    } catch (const FloatingPointError& e) {
        EXPECT_STREQ(e.what(), c.error);
    }
    // The input stays as it was given.
    EXPECT_EQ(design.Bandwidth, c.b);
}

INSTANTIATE_TEST_SUITE_P(
    Bandwidths, FaultTest,
    testing::Values(
        FaultCase{"Bandwidth233Computes", 435, 233, 19.05L, 9.52L, nullptr},
        FaultCase{"Bandwidth234IsInvalid", 435, 234, 19.05L, 9.52L, "Invalid floating point operation"},
        FaultCase{"HugeFrequencyOverflowsTheExternalQ", 1e4930L, 0.01L, 19.05L, 9.52L, "Floating point overflow"},
        // The last bandwidth below the boundary, then the first of the three
        // whose tap sine rounds to exactly 1: the root under it is 0 and the
        // tangent divides by it. One step further the root turns invalid.
        FaultCase{"TapSineJustBelowOneComputes", 435, 0xe.91de8c0f8061adcp+4L, 19.05L, 9.52L, nullptr},
        FaultCase{"TapSineOfExactlyOneDividesByZero", 435, 0xe.91de8c0f8061addp+4L, 19.05L, 9.52L,
                  "Floating point division by zero"},
        FaultCase{"TapSineAboveOneIsInvalid", 435, 0xe.91de8c0f8061aep+4L, 19.05L, 9.52L,
                  "Invalid floating point operation"},
        // w = 0 exactly, so the external Q is 0.766 / 0.
        FaultCase{"ZeroBandwidthDividesByZeroInTheExternalQ", 435, 0, 19.05L, 9.52L,
                  "Floating point division by zero"},
        // The rod is fitted to -1 mm; d / h divides by zero and the spacing's
        // -inf * 0 is invalid in the same step: the invalid operation wins.
        FaultCase{"ZeroBoxDepthReportsInvalidOverDivisionByZero", 435, 8, 0, 9.52L,
                  "Invalid floating point operation"}),
    support::RowName());

// Between 233 and 234 MHz the fault sets in at one sharp bandwidth: every
// bandwidth below it computes, every one above it faults.
TEST(DesignComputation, FaultBoundaryIsSharp)
{
    FilterDesign design = WithInputs(435, 0, 19.05L, 9.52L);
    Extended lo = 233, hi = 234;
    for (int i = 0; i < 200; ++i) {
        const Extended mid = lo + (hi - lo) / 2;
        if (mid == lo || mid == hi)
            break;
        design.Bandwidth = mid;
        try {
            ComputeDesign(design);
            lo = mid;
        } catch (const FloatingPointError&) {
            hi = mid;
        }
    }
    design.Bandwidth = hi;
    EXPECT_THROW(ComputeDesign(design), FloatingPointError);
    design.Bandwidth = lo;
    EXPECT_NO_THROW(ComputeDesign(design));
}

}  // namespace
}  // namespace farrowick
