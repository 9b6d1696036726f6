// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "design/DesignInputs.h"
#include "numbers/FloatingPointError.h"
#include "support/RowName.h"

namespace farrowick {
namespace {

using support::PrintTo;

TEST(DesignInputs, DefaultsAreTheNearestExtendedValues)
{
    FilterDesign design;
    LoadDefaultDesign(design);
    EXPECT_EQ(design.CentreFrequency, 435);
    EXPECT_EQ(design.Bandwidth, 8);
    EXPECT_EQ(design.BoxDepth, 19.05L);
    EXPECT_EQ(design.RodDiameter, 9.52L);
}

struct StepCase {
    const char* name;
    SpinInput input;
    long double start;
    int clicks;  // negative: down-clicks
    long double expected;
};

Extended FilterDesign::*FieldOf(SpinInput input)
{
    switch (input) {
    case SpinInput::BoxDepthCoarse:
    case SpinInput::BoxDepthFine: return &FilterDesign::BoxDepth;
    case SpinInput::RodDiameterCoarse:
    case SpinInput::RodDiameterFine: return &FilterDesign::RodDiameter;
    default: return &FilterDesign::Bandwidth;
    }
}

class SpinStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(SpinStepTest, StepsInExtendedAndAppliesTheFloor)
{
    const StepCase& c = GetParam();
    FilterDesign design;
    design.*FieldOf(c.input) = c.start;
    for (int i = 0; i < std::abs(c.clicks); ++i) {
        if (c.clicks > 0)
            StepUp(design, c.input);
        else
            StepDown(design, c.input);
    }
    EXPECT_EQ(design.*FieldOf(c.input), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SpinStepTest,
    testing::Values(
        // Five fine steps accumulate rounding: one unit in the last place below 19.
        StepCase{"FineDepthAccumulatesRounding", SpinInput::BoxDepthFine, 19.05L, -5, 19 - 0x1p-59L},
        StepCase{"CoarseDepthFloorsAtOne", SpinInput::BoxDepthCoarse, 1.5L, -1, 1},
        StepCase{"DepthOfOneStaysOne", SpinInput::BoxDepthCoarse, 1, -1, 1},
        StepCase{"FineDepthOfOneStaysOne", SpinInput::BoxDepthFine, 1, -1, 1},
        StepCase{"RodOfOneStaysOne", SpinInput::RodDiameterCoarse, 1, -1, 1},
        StepCase{"FineRodFloorsAtOne", SpinInput::RodDiameterFine, 1.005L, -1, 1},
        StepCase{"CoarseRodUp", SpinInput::RodDiameterCoarse, 9.52L, 1, 9.52L + 1},
        StepCase{"FineBandwidthFloors", SpinInput::BandwidthFine, 0.05L, -1, 0.01L},
        StepCase{"CoarseBandwidthDown", SpinInput::BandwidthCoarse, 8, -1, 7},
        StepCase{"CoarseBandwidthFromOneFloors", SpinInput::BandwidthCoarse, 1, -1, 0.01L},
        // Eighty fine steps leave a tiny positive remainder, which the floor turns into 0.01.
        StepCase{"EightyFineBandwidthStepsFloor", SpinInput::BandwidthFine, 8, -80, 0.01L},
        StepCase{"UpHasNoCeiling", SpinInput::BandwidthCoarse, 1e30L, 1, 1e30L + 1}),
    support::RowName());

struct EntryCase {
    const char* name;
    const char* text;
    long double expected;
};

class FrequencyEntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(FrequencyEntryTest, ValueOfTheTextWithItsFloor)
{
    FilterDesign design;
    LoadDefaultDesign(design);
    ApplyFrequencyText(design, GetParam().text, '.');
    EXPECT_EQ(design.CentreFrequency, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FrequencyEntryTest,
    testing::Values(EntryCase{"Plain", "435.000", 435}, EntryCase{"Empty", "", 0.00001L},
                    EntryCase{"Zero", "0", 0.00001L}, EntryCase{"Negative", "-435", 0.00001L},
                    EntryCase{"SignAlone", "-", 0.00001L},
                    EntryCase{"IncompleteNegativeReadsDigits", "-5x", 5},
                    EntryCase{"DanglingExponent", "435.000E", 435000}),
    support::RowName());

TEST(FrequencyEntry, OverflowStoresNothing)
{
    FilterDesign design;
    LoadDefaultDesign(design);
    EXPECT_THROW(ApplyFrequencyText(design, "2E4932", '.'), FloatingPointError);
    EXPECT_EQ(design.CentreFrequency, 435);
}

}  // namespace
}  // namespace farrowick
