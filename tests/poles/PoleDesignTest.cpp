// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "design/DesignComputation.h"
#include "design/ResultText.h"
#include "numbers/FloatingPointError.h"
#include "poles/PoleDesign.h"
#include "poles/PoleText.h"
#include "support/Designs.h"
#include "support/RowName.h"

namespace farrowick::poles {
namespace {

using support::PrintTo;

PoleInputs Inputs(long double f, long double b, long double h, long double d, int n = 4,
                  Response response = Response::Butterworth, long double ripple = 0.1L)
{
    PoleInputs in;
    in.centreFrequency = f;
    in.bandwidth = b;
    in.boxDepth = h;
    in.rodDiameter = d;
    in.poles = n;
    in.response = response;
    in.rippleDb = ripple;
    return in;
}

struct WindowCase {
    std::string name;
    long double f, b, h, d;
};

// The window's worked designs, the rod fitted into a shallow box, the box of
// 1 mm, negative spacings, and the bandwidth at which the tap faults.
const WindowCase kWindowCases[] = {
    {"Default", 435, 8, 19.05L, 9.52L},
    {"TwoMetres", 144, 1, 25, 6},
    {"TwentyThreeCentimetres", 1296, 10, 20, 8},
    {"RodFittedIntoShallowBox", 435, 8, 10, 12},
    {"BoxOfOneMillimetre", 435, 8, 1, 9.52L},
    {"NegativeSpacings", 435, 300, 100, 1},
    {"JustAboveTheGuard", 20.001L, 8, 19.05L, 9.52L},
    {"TapFault", 435, 234, 19.05L, 9.52L},
};

class WindowTexts : public testing::TestWithParam<WindowCase> {};

// Four Butterworth poles are the window's design: every field the window's
// record holds to the last bit, and read exactly as the window's fields,
// character for character, with either decimal separator; a fault is the
// window's fault.
TEST_P(WindowTexts, FourButterworthPolesAreTheWindowsDesign)
{
    const WindowCase& c = GetParam();
    FilterDesign record = designs::WithInputs(c.f, c.b, c.h, c.d);
    std::optional<std::string> windowFault;
    try {
        ComputeDesign(record);
    } catch (const FloatingPointError& fault) {
        windowFault = ReportText(fault);
    }
    const PoleDesign design = Design(Inputs(c.f, c.b, c.h, c.d));
    EXPECT_EQ(design.fault, windowFault);
    if (windowFault) {
        EXPECT_EQ(design.validity.standing, Standing::Refused);
        ASSERT_FALSE(design.validity.reasons.empty());
        EXPECT_NE(design.validity.reasons.front().find("tap"), std::string::npos);
        EXPECT_TRUE(TextsOf(design, '.').quarterWave.empty());
        return;
    }
    for (const char sep : {'.', ','}) {
        const DimensionTexts t = TextsOf(design, sep);
        auto window = [&](ResultField field) { return ResultText(record, field, sep); };
        EXPECT_EQ(t.quarterWave, window(ResultField::Panel2));
        EXPECT_EQ(t.rodLength, window(ResultField::Panel20));
        EXPECT_EQ(t.endClearance, window(ResultField::Panel13));
        EXPECT_EQ(t.spacings, (std::vector<std::string>{window(ResultField::Panel14), window(ResultField::Panel15),
                                                        window(ResultField::Panel16)}));
        EXPECT_EQ(t.tapHeight, window(ResultField::Panel18));
        EXPECT_EQ(t.boxWidth, window(ResultField::Panel23));
        EXPECT_EQ(t.boxDepth, window(ResultField::Panel26));
        EXPECT_EQ(t.rodDiameter, window(ResultField::Panel35));
        EXPECT_EQ(t.fractionalBandwidth, window(ResultField::Panel21));
    }
    PoleDesign window = FromRecord(record);
    window.inputs.rodDiameter = design.inputs.rodDiameter;  // the record holds the rod as fitted
    EXPECT_TRUE(window == design);
}

INSTANTIATE_TEST_SUITE_P(Designs, WindowTexts, testing::ValuesIn(kWindowCases), support::RowName());

// Corrected dimensions are cut to 0.01 mm: past four digits the window's rule
// would round away what the correction moved.
TEST(MillimetreTexts, HundredthsKeepWhatTheWindowRuleRounds)
{
    struct Row {
        long double mm;
        Millimetres rule;
        char sep;
        const char* text;
    };
    const Row rows[] = {
        {168.32L, Millimetres::WindowRule, '.', "168.30 mm"},
        {168.32L, Millimetres::Hundredths, '.', "168.32 mm"},
        {1234.567L, Millimetres::Hundredths, ',', "1234,57 mm"},
        {26.654L, Millimetres::WindowRule, '.', "26.65 mm"},
        {26.654L, Millimetres::Hundredths, '.', "26.65 mm"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MillimetreText(r.mm, r.sep, r.rule), r.text) << static_cast<double>(r.mm);
    // Every length to its hundredth, the quarter wave as much as the rods.
    const PoleDesign design = Design(Inputs(435, 8, 19.05L, 9.52L));
    const DimensionTexts cut = TextsOf(design, '.', Millimetres::Hundredths);
    EXPECT_EQ(cut.quarterWave, MillimetreText(design.quarterWave, '.', Millimetres::Hundredths));
    EXPECT_EQ(cut.boxDepth, "19.05 mm");
    EXPECT_EQ(cut.rodLength, MillimetreText(design.rodLength, '.', Millimetres::Hundredths));
    EXPECT_NE(cut.rodLength, TextsOf(design, '.').rodLength);
}

// One unit reader and one length text for the tables and the sheets:
// inches to three decimals everywhere.
TEST(LengthTexts, EveryUnitReadsAndWritesOneWay)
{
    EXPECT_EQ(ParseLengthUnit("mm"), LengthUnit::Millimetres);
    EXPECT_EQ(ParseLengthUnit("in"), LengthUnit::Inches);
    for (const char* other : {"cm", "MM", "", "in "})
        EXPECT_FALSE(ParseLengthUnit(other)) << other;
    EXPECT_EQ(LengthWithUnit(26.654L, LengthUnit::Millimetres, '.'), "26.65 mm");
    EXPECT_EQ(LengthWithUnit(26.654L, LengthUnit::Inches, '.'), "1.049 in");
    EXPECT_EQ(LengthWithUnit(26.654L, LengthUnit::Inches, ','), "1,049 in");
    EXPECT_EQ(InchText(25.4L, '.'), "1.000");
}

// A ripple reads with every digit it was designed with (0.014 dB designs
// other rods than 0.01 dB), at least two decimals; the bandwidth of a
// Chebyshev is the half-width of its ripple band, not of a -3 dB band.
TEST(PrototypeTexts, RippleKeepsItsDigitsAndNamesTheBand)
{
    struct Row {
        long double rippleDb;
        char sep;
        const char* ripple;
        const char* band;
    };
    const Row rows[] = {
        {0.1L, '.', "0.10", "0.10 dB ripple"},    {0.014L, '.', "0.014", "0.014 dB ripple"},
        {0.01L, ',', "0,01", "0,01 dB ripple"},   {1, '.', "1.00", "1.00 dB ripple"},
        {0.123456L, '.', "0.123456", "0.123456 dB ripple"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(RippleText(r.rippleDb, r.sep), r.ripple);
        const PoleInputs in = Inputs(435, 8, 19.05L, 9.52L, 5, Response::Chebyshev, r.rippleDb);
        EXPECT_EQ(BandwidthBandName(in, r.sep), r.band);
        EXPECT_EQ(ResponseText(in, r.sep), std::string("Chebyshev ") + r.ripple + " dB");
    }
    EXPECT_EQ(BandwidthBandName(Inputs(435, 8, 19.05L, 9.52L, 5), '.'), "-3 dB");
}

// Any other prototype: its exact couplings and external Q, every dimension by
// the window's rules, the rods alternating from the bottom wall.
TEST(PoleDesign, FivePoleChebyshevFollowsTheWindowsRules)
{
    const PoleDesign d = Design(Inputs(1296, 10, 20, 8, 5, Response::Chebyshev, 0.1L));
    ASSERT_EQ(d.validity.standing, Standing::Valid);
    const long double w = d.fractionalBandwidth;
    ASSERT_EQ(d.couplings.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(static_cast<double>(d.couplings[i]), static_cast<double>(w / std::sqrt(d.g[i + 1] * d.g[i + 2])),
                    1e-15);
    EXPECT_NEAR(static_cast<double>(d.externalQ), static_cast<double>(d.g[1] / w), 1e-12);
    EXPECT_EQ(d.spacings[0], d.spacings[3]);
    EXPECT_EQ(d.spacings[1], d.spacings[2]);
    const long double h = 20, rod = 8;
    for (std::size_t i = 0; i < 4; ++i) {
        const long double rule = ((rod / h) * 0.91L - std::log10(d.couplings[i]) - 0.048L) * (h / 1.37L);
        EXPECT_NEAR(static_cast<double>(d.spacings[i]), static_cast<double>(rule), 1e-12);
    }
    // What does not depend on the prototype is the window's own value.
    const FilterDesign window = designs::Computed(1296, 10, 20, 8);
    EXPECT_EQ(d.quarterWave, window.QuarterWave);
    EXPECT_EQ(d.rodLength, window.RodLength);
    EXPECT_EQ(d.endClearance, window.EndClearance);
    EXPECT_EQ(d.rodImpedance, window.RodImpedance);

    ASSERT_EQ(d.rods.size(), 5u);
    long double x = d.endClearance;
    for (std::size_t i = 0; i < 5; ++i) {
        if (i > 0)
            x += d.spacings[i - 1];
        EXPECT_EQ(d.rods[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(d.rods[i].position, x);
        EXPECT_EQ(d.rods[i].groundedIn, i % 2 == 0 ? Wall::Bottom : Wall::Top);
    }
    EXPECT_NEAR(static_cast<double>(d.boxWidth), static_cast<double>(x + d.endClearance), 1e-12);
    EXPECT_EQ(TextsOf(d, '.').spacings.size(), 4u);
}

struct VerdictCase {
    std::string name;
    PoleInputs inputs;
    Standing standing;
    std::string says;  // part of one reason; empty for a valid design
};

const VerdictCase kVerdicts[] = {
    {"Valid", Inputs(435, 8, 19.05L, 9.52L, 7, Response::Chebyshev, 0.5L), Standing::Valid, ""},
    {"NarrowIsCritical", Inputs(1601, 8, 19.05L, 9.52L, 6, Response::Chebyshev), Standing::Critical,
     "below 0.01"},
    {"WideIsNotValid", Inputs(435, 100, 19.05L, 9.52L, 3), Standing::NotValid, "(0.4598) is above 0.1"},
    {"RodTooLarge", Inputs(435, 8, 10, 12, 5), Standing::NotValid, "the rod (9.00 mm) is too large"},
    {"RodsTooClose", Inputs(100, 20, 3, 1.9L, 2), Standing::NotValid, "rods 1 and 2 are 0.46 mm apart"},
    {"BoxTooLong", Inputs(50, 0.25L, 100, 10, 10), Standing::NotValid, "more than 1000 mm"},
    {"OnePole", Inputs(435, 8, 19.05L, 9.52L, 1), Standing::Refused, "from 2 to 10"},
    {"ElevenPoles", Inputs(435, 8, 19.05L, 9.52L, 11), Standing::Refused, "from 2 to 10"},
    {"RippleTooSmall", Inputs(435, 8, 19.05L, 9.52L, 5, Response::Chebyshev, 0.005L), Standing::Refused,
     "0.01 to 1 dB"},
    {"RippleTooLarge", Inputs(435, 8, 19.05L, 9.52L, 5, Response::Chebyshev, 1.5L), Standing::Refused,
     "0.01 to 1 dB"},
    {"AtTheGuard", Inputs(20, 1, 19.05L, 9.52L, 5), Standing::Refused, "above 20 MHz"},
    {"NoBandwidth", Inputs(435, 0, 19.05L, 9.52L, 5), Standing::Refused, "bandwidth"},
    {"TapBeyondTheRod", Inputs(435, 150, 19.05L, 18, 2), Standing::Refused, "tap"},
};

class Verdicts : public testing::TestWithParam<VerdictCase> {};

TEST_P(Verdicts, StandingAndReason)
{
    const VerdictCase& c = GetParam();
    const PoleDesign d = Design(c.inputs);
    EXPECT_EQ(d.validity.standing, c.standing);
    if (c.says.empty()) {
        EXPECT_TRUE(d.validity.reasons.empty());
        return;
    }
    const std::vector<std::string>& reasons = d.validity.reasons;
    EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(),
                            [&](const std::string& r) { return r.find(c.says) != std::string::npos; }))
        << (reasons.empty() ? std::string("no reason") : reasons.front());
    EXPECT_EQ(d.validity.HasDimensions(), c.standing != Standing::Refused);
    EXPECT_EQ(d.rods.empty(), c.standing == Standing::Refused);
}

INSTANTIATE_TEST_SUITE_P(Designs, Verdicts, testing::ValuesIn(kVerdicts), support::RowName());

// Each edge lies where the prototype's attenuation reaches its level, mapped
// geometrically about the centre; the -3 dB band of Butterworth is 2B wide.
TEST(BandFigures, EdgesLieOnThePrototypesAttenuation)
{
    for (const PoleInputs& in : {Inputs(435, 8, 19.05L, 9.52L, 4), Inputs(1296, 10, 20, 8, 5, Response::Chebyshev),
                                 Inputs(144, 1, 25, 6, 9, Response::Chebyshev, 0.01L)}) {
        const PoleDesign d = Design(in);
        const long double f = in.centreFrequency, w = d.fractionalBandwidth;
        for (const BandEdge& edge : d.band.edges) {
            EXPECT_NEAR(static_cast<double>(edge.lowMHz * edge.highMHz), static_cast<double>(f * f), 1e-6);
            const long double normalised = (edge.highMHz / f - f / edge.highMHz) / w;
            const long double db = PrototypeAttenuationDb(in, normalised);
            EXPECT_NEAR(static_cast<double>(db), edge.attenuationDb == 3 ? 3.0103 : static_cast<double>(edge.attenuationDb),
                        1e-4)
                << in.poles << " poles, " << edge.attenuationDb << " dB";
        }
        EXPECT_EQ(d.band.rippleDb, in.response == Response::Chebyshev ? in.rippleDb : 0);
    }
    const PoleDesign butterworth = Design(Inputs(435, 8, 19.05L, 9.52L, 7));
    EXPECT_NEAR(static_cast<double>(butterworth.band.edges[0].highMHz - butterworth.band.edges[0].lowMHz), 16, 1e-9);
}

}  // namespace
}  // namespace farrowick::poles
