// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "numbers/FloatingPointError.h"
#include "numbers/NumberText.h"
#include "support/RowName.h"

namespace farrowick {
namespace {

using support::PrintTo;

// An extended value from its sign/exponent word and 64-bit significand.
Extended FromBits(std::uint16_t signExponent, std::uint64_t significand)
{
    return ExtendedFromBits(significand, signExponent);
}

struct FormatCase {
    const char* name;
    Extended value;
    int precision;
    int decimals;
    const char* text;  // with "." as the separator
};

class FormatFixedTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatFixedTest, WritesTheTextWithEitherSeparator)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatFixed(c.value, c.precision, c.decimals, '.'), c.text);
    std::string comma = c.text;
    for (char& ch : comma)
        if (ch == '.')
            ch = ',';
    EXPECT_EQ(FormatFixed(c.value, c.precision, c.decimals, ','), comma);
}

// 0.7 * 19.05 in extended: 13.33499999999999999917, just below the half.
const Extended kDefaultEndClearance = Extended(0.7L) * 19.05L;

INSTANTIATE_TEST_SUITE_P(
    Examples, FormatFixedTest,
    testing::Values(
        FormatCase{"Frequency", 435, 8, 3, "435.000"},
        FormatCase{"SixDigitFrequency", 123456.789L, 8, 3, "123456.790"},
        FormatCase{"QuarterWave", 172.29482758620689655804L, 4, 2, "172.30"},
        FormatCase{"RodLength", 163.68008620689655173430L, 4, 2, "163.70"},
        FormatCase{"HalfBelowOnBinaryRoundsUpOnDigits", kDefaultEndClearance, 4, 2, "13.34"},
        FormatCase{"TwoPointSixSevenFive", 2.675L, 4, 2, "2.68"},
        FormatCase{"EighthRoundsAwayFromZero", 0.125L, 4, 2, "0.13"},
        FormatCase{"NegativeEighth", -0.125L, 4, 2, "-0.13"},
        FormatCase{"NegativeRoundingToZeroHasNoSign", -0.004L, 4, 2, "0.00"},
        FormatCase{"Zero", 0, 4, 2, "0.00"},
        FormatCase{"NegativeZero", -0.0L, 4, 2, "0.00"},
        FormatCase{"PrecisionLimitsDigits", 1234.5L, 4, 2, "1235.00"},
        FormatCase{"FractionalBandwidth", 0.03678160919540229885L, 4, 4, "0.0368"},
        FormatCase{"TinyFraction", 0.00004L, 4, 4, "0.0000"},
        FormatCase{"Whole", 31, 4, 1, "31.0"},
        FormatCase{"NegativeBandEdge", -16.25L, 4, 1, "-16.3"},
        FormatCase{"FourDigitsKeepDecimalsZero", 9999.4L, 4, 1, "9999.0"},
        FormatCase{"CarryIntoFifthDigitGoesExponent", 9999.96L, 4, 1, "1E4"},
        FormatCase{"FiveDigitsExponent", 10337, 4, 1, "1.034E4"},
        FormatCase{"ExponentPaddedToDecimals", 12345.678L, 4, 2, "1.235E04"},
        FormatCase{"ExponentPaddedToFour", 20000, 4, 4, "2E0004"},
        FormatCase{"HundredMillion", 100000000, 8, 3, "1E008"},
        FormatCase{"NineDigits", 123456789.5L, 8, 3, "1.2345679E008"},
        FormatCase{"WriteBackRoundsDown", 20.0004L, 8, 3, "20.000"},
        FormatCase{"WriteBackRoundsUp", 20.0005L, 8, 3, "20.001"},
        FormatCase{"CommaExample", 435.5L, 8, 3, "435.500"},
        FormatCase{"PrecisionClampedToTwo", 123.4L, 0, 1, "1.2E2"},
        FormatCase{"PrecisionClampedToEighteen", 0.1L, 40, 18, "0.100000000000000000"},
        FormatCase{"ExponentNotPaddedBeyondFourDecimals", 123456, 2, 5, "1.2E5"},
        FormatCase{"SubnormalIsZero", FromBits(0x0000, 1), 4, 2, "0.00"},
        FormatCase{"Infinity", HUGE_VALL, 4, 2, "INF"},
        FormatCase{"NegativeInfinity", -HUGE_VALL, 4, 2, "-INF"},
        FormatCase{"NotANumber", std::nanl(""), 4, 2, "NAN"},
        FormatCase{"LargestExtendedIsExponentForm", FromBits(0x7FFE, ~0ULL), 4, 2, "1.19E4932"},
        FormatCase{"LongestText", -123456789012345678.0L, 18, 18,
                   "-123456789012345678.000000000000000000"}),
    support::RowName());

struct ParseCase {
    const char* name;
    std::string text;
    char separator;
    long double value;
    bool complete;
    bool overflows = false;  // the overflow error instead of a value
};

const std::string k99999Zeros(99999, '0');

class ParseNumberTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTest, ReadsValueAndCompleteness)
{
    const ParseCase& c = GetParam();
    if (c.overflows) {
        try {
            ParseNumber(c.text, c.separator);
            ADD_FAILURE() << "did not overflow";
        } catch (const FloatingPointError& e) {
            EXPECT_EQ(e.kind(), FloatingPointError::Kind::Overflow);
            EXPECT_STREQ(e.what(), "Floating point overflow");
        }
        return;
    }
    const ParsedNumber parsed = ParseNumber(c.text, c.separator);
    EXPECT_EQ(parsed.value, c.value);
    EXPECT_EQ(parsed.complete, c.complete);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumberTest,
    testing::Values(
        ParseCase{"Decimals", "435.000", '.', 435, true},
        ParseCase{"Integer", "435", '.', 435, true},
        ParseCase{"LeadingSeparator", ".5", '.', 0.5L, true},
        ParseCase{"TrailingSeparator", "5.", '.', 5, true},
        ParseCase{"Exponent", "1E3", '.', 1000, true},
        ParseCase{"LowerCaseNegativeExponent", "1.5e-3", '.', 0.0015L, true},
        ParseCase{"PlusSignedExponent", "2E+2", '.', 200, true},
        ParseCase{"Negative", "-435.000", '.', -435, true},
        ParseCase{"PlusSign", "+7", '.', 7, true},
        ParseCase{"LeadingBlank", " 435", '.', 435, true},
        ParseCase{"ExponentWithoutMantissa", "E5", '.', 0, true},
        ParseCase{"SeparatorAlone", ".", '.', 0, true},
        ParseCase{"CommaSeparator", "435,5", ',', 435.5L, true},
        ParseCase{"NineteenDigits", "1234567890123456789", '.', 1234567890123456789.0L, true},
        ParseCase{"NearestToTenth", "0.1", '.', 0.1L, true},
        ParseCase{"Empty", "", '.', 0, false},
        ParseCase{"Blanks", "   ", '.', 0, false},
        ParseCase{"SignAlone", "-", '.', 0, false},
        ParseCase{"BlanksAndSign", "  +", '.', 0, false},
        ParseCase{"TrailingLetter", "12a", '.', 12, false},
        ParseCase{"NegativeIncompleteLosesSign", "-5x", '.', 5, false},
        ParseCase{"SecondSeparator", "1.2.3", '.', 12, false},
        ParseCase{"DanglingExponentIgnoresScale", "435.000E", '.', 435000, false},
        ParseCase{"DanglingExponentSign", "1E-", '.', 1, false},
        ParseCase{"OtherSeparator", "435,000", '.', 435, false},
        ParseCase{"TrailingBlank", "435 ", '.', 435, false},
        ParseCase{"Tab", "\t435", '.', 0, false},
        ParseCase{"TinyBecomesZero", "1E-6000", '.', 0, true},
        ParseCase{"Subnormal", "1E-4940", '.', ScaleByPowerOfTen(1, -4940), true},
        ParseCase{"BeyondTheExtendedRange", "2E4932", '.', 0, false, true},
        ParseCase{"FarBeyondTheExtendedRange", "1E6000", '.', 0, false, true},
        ParseCase{"NegativeBeyondTheExtendedRange", "-2E4932", '.', 0, false, true},
        ParseCase{"ZeroWithAHugeExponent", "0E6000", '.', 0, false, true},
        ParseCase{"TenThousandDigitsOverflowWhileAccumulating", std::string(10000, '9'), '.', 0, false, true},
        // A long exponent is offset by the fraction digits before it counts; it
        // once saturated first, at 100000, so such texts read as 0 or 1.
        ParseCase{"LongExponentOffsetByEveryFractionDigit", "0." + k99999Zeros + "1E100005", '.', 100000, true},
        ParseCase{"LongExponentBeyondTheRangeAfterTheOffset", "0." + k99999Zeros + "1E200000", '.', 0, false, true}),
    support::RowName());

// The command line's and the files' reader: a fraction's padding is not
// accumulated, so it never overflows; everything else reads as ParseNumber
// reads it (the window's entry keeps ParseNumber, which overflows).
TEST(ParseNumberText, PaddedFractionsReadAsTheirNumber)
{
    const std::string padded = "435." + std::string(4930, '0');
    EXPECT_THROW(ParseNumber(padded, '.'), FloatingPointError);
    struct Row {
        std::string text;
        char separator;
        long double value;
        bool complete;
    };
    const Row rows[] = {
        {padded, '.', 435, true},
        {"-" + padded + "E2", '.', -43500, true},
        {"435," + std::string(6000, '0'), ',', 435, true},
        {"0." + std::string(6000, '0'), '.', 0, true},
        {"435.500", '.', 435.5L, true},
        // Incomplete texts keep every digit, padding included.
        {"435.000E", '.', 435000, false},
        {"1.200E-", '.', 1200, false},
    };
    for (const Row& row : rows) {
        const ParsedNumber parsed = ParseNumberText(row.text, row.separator);
        EXPECT_EQ(parsed.value, row.value) << row.text.substr(0, 20);
        EXPECT_EQ(parsed.complete, row.complete) << row.text.substr(0, 20);
    }
    EXPECT_THROW(ParseNumberText("2.000E4932", '.'), FloatingPointError);
}

// The largest finite values still read.
TEST(ParseNumberOverflow, LargestFiniteValuesRead)
{
    EXPECT_TRUE(std::isfinite(ParseNumber("1.18E4932", '.').value));
    EXPECT_TRUE(std::isfinite(ParseNumber("-1.18E4932", '.').value));
}

TEST(ScaleByPowerOfTen, UsesTheThreeTablesAndItsLimits)
{
    EXPECT_EQ(ScaleByPowerOfTen(3, 0), 3);
    EXPECT_EQ(ScaleByPowerOfTen(1, 27), 1e27L);  // exact
    EXPECT_TRUE(std::isfinite(ScaleByPowerOfTen(1e-300L, 5119)));
    EXPECT_TRUE(std::isinf(ScaleByPowerOfTen(0, 5120)));
    EXPECT_EQ(ScaleByPowerOfTen(1e300L, -5120), 0);
    EXPECT_EQ(ScaleByPowerOfTen(435, -3), 0.435L);
}

// Reading back a text the display wrote, and writing it again, gives the same
// text: otherwise the frequency write-back would recalculate without end.
struct PairCase {
    int precision;
    int decimals;
};

class ReadBackTest : public testing::TestWithParam<PairCase> {};

TEST_P(ReadBackTest, FormatReadFormatIsStable)
{
    const auto [precision, decimals] = GetParam();
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-8, 14);
    for (int i = 0; i < 40000; ++i) {
        long double value = mantissa(random);
        value = ScaleByPowerOfTen(value, exponent(random));
        if (i % 3 == 0)
            value = -value;
        for (const char sep : {'.', ','}) {
            const std::string text = FormatFixed(value, precision, decimals, sep);
            const ParsedNumber back = ParseNumber(text, sep);
            ASSERT_TRUE(back.complete) << text;
            ASSERT_EQ(FormatFixed(back.value, precision, decimals, sep), text) << "value " << static_cast<double>(value);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DisplayPairs, ReadBackTest,
                         testing::Values(PairCase{4, 2}, PairCase{4, 1}, PairCase{4, 4}, PairCase{8, 3}),
                         [](const testing::TestParamInfo<PairCase>& info) {
                             // Appended, not concatenated: GCC 12 at -O3 warns
                             // (-Wrestrict) on the latter.
                             std::string name = "P";
                             name += std::to_string(info.param.precision);
                             name += 'D';
                             name += std::to_string(info.param.decimals);
                             return name;
                         });

}  // namespace
}  // namespace farrowick
