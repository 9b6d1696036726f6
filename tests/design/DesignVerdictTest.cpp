// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "design/DesignComputation.h"
#include "design/DesignVerdict.h"
#include "support/Designs.h"
#include "support/RowName.h"

namespace farrowick {
namespace {

using support::PrintTo;

constexpr const char* kValid = "Design is VALID for these Parameters";
constexpr const char* kTooWide = "Design is NOT VALID ... bandwidth is too large";
constexpr const char* kCritical = "Construction is VERY CRITICAL for these Parameters";
constexpr const char* kRod = "Design is NOT VALID ... Rod size is too large for box depth";

struct VerdictCase {
    const char* name;
    long double f, b, h, d;
    const char* text;
    VerdictColour colour;
    VerdictColour note;
};

class DesignVerdictTest : public testing::TestWithParam<VerdictCase> {};

TEST_P(DesignVerdictTest, JudgesTheComputedDesign)
{
    const VerdictCase& c = GetParam();
    const Verdict verdict = JudgeDesign(designs::Computed(c.f, c.b, c.h, c.d));
    EXPECT_EQ(verdict.text, c.text);
    EXPECT_EQ(verdict.colour, c.colour);
    EXPECT_EQ(verdict.noteColour, c.note);
}

using C = VerdictColour;
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignVerdictTest,
    testing::Values(
        VerdictCase{"Defaults", 435, 8, 19.05L, 9.52L, kValid, C::Teal, C::Black},
        VerdictCase{"TenPercentIsValid", 160, 8, 19.05L, 9.52L, kValid, C::Teal, C::Black},
        VerdictCase{"OnePercentIsValid", 1600, 8, 19.05L, 9.52L, kValid, C::Teal, C::Black},
        VerdictCase{"AboveTenPercent", 159, 8, 19.05L, 9.52L, kTooWide, C::Red, C::Red},
        VerdictCase{"BelowOnePercent", 1601, 8, 19.05L, 9.52L, kCritical, C::Fuchsia, C::Fuchsia},
        VerdictCase{"RodAtDepthLessOne", 435, 8, 20, 19, kRod, C::Red, C::Black},
        VerdictCase{"RodJustThinnerIsJudgedOnBandwidth", 435, 8, 20, 18.99L, kValid, C::Teal, C::Black},
        VerdictCase{"FittedRodIsTooLarge", 435, 8, 10, 12, kRod, C::Red, C::Black},
        VerdictCase{"OneMillimetreRodInOneMillimetreBox", 435, 8, 1, 1, kRod, C::Red, C::Black},
        VerdictCase{"TooWideAndRodTooLarge", 159, 8, 20, 19, kRod, C::Red, C::Red},
        VerdictCase{"CriticalAndRodTooLarge", 1601, 8, 20, 19, kRod, C::Red, C::Fuchsia}),
    support::RowName());

TEST(GuardVerdict, RedAndLeavesTheNoteAlone)
{
    const Verdict verdict = GuardVerdict();
    EXPECT_EQ(verdict.text, "Design is NOT VALID ... frequency too small");
    EXPECT_EQ(verdict.colour, VerdictColour::Red);
    EXPECT_FALSE(verdict.noteColour.has_value());
}

TEST(VerdictColours, NamesAndValues)
{
    EXPECT_EQ(ColourRgb(VerdictColour::Red), (Rgb{255, 0, 0}));
    EXPECT_EQ(ColourRgb(VerdictColour::Fuchsia), (Rgb{255, 0, 255}));
    EXPECT_EQ(ColourRgb(VerdictColour::Teal), (Rgb{0, 128, 128}));
    EXPECT_EQ(ColourRgb(VerdictColour::Black), (Rgb{0, 0, 0}));
    EXPECT_EQ(ColourName(VerdictColour::Fuchsia), "fuchsia");
}

}  // namespace
}  // namespace farrowick
