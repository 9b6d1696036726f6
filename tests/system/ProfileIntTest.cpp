// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/ProfileInt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include "support/RowName.h"

namespace farrowick::platform {
namespace {

using support::PrintTo;

struct IntCase {
    const char* name;
    const char* text;
    std::int32_t expected;  // with 500 as the default
};

class ProfileTextToIntRule : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileTextToIntRule, ConvertsOrGivesDefault)
{
    EXPECT_EQ(ProfileTextToInt(GetParam().text, 500), GetParam().expected);
}

const IntCase kIntCases[] = {
    {"Decimal", "327", 327},
    {"Negative", "-8", -8},
    {"LeadingBlanksThenSign", " -8", -8},
    {"PlusSign", "+5", 5},
    {"LeadingZeros", "0012", 12},
    {"Zero", "0", 0},
    {"ZeroXPrefix", "0x20", 32},
    {"UpperZeroXPrefix", "0X1f", 31},
    {"DollarPrefix", "$20", 32},
    {"XPrefix", "x20", 32},
    {"UpperXPrefix", "X20", 32},
    {"SignedHex", "-$10", -16},
    {"ZeroXZero", "0x0", 0},
    {"Largest", "2147483647", 2147483647},
    {"Smallest", "-2147483648", INT32_MIN},
    {"HexLargestPositive", "$7FFFFFFF", 2147483647},
    {"HexAllOnesIsMinusOne", "$FFFFFFFF", -1},
    {"HexLeadingZerosAllowed", "$000000020", 32},
    {"Empty", "", 500},
    {"Letters", "abc", 500},
    {"OnlyBlanks", "   ", 500},
    {"TrailingText", "12a", 500},
    {"TrailingBlank", "12 ", 500},
    {"BlankAfterSign", "- 5", 500},
    {"TwoSigns", "--5", 500},
    {"SignOnly", "-", 500},
    {"DollarOnly", "$", 500},
    {"ZeroXTooShortToReplace", "0x", 500},
    {"ZeroXOnlyAtStart", " 0x20", 500},
    {"ZeroXAfterSign", "-0x20", 500},
    {"SignAfterZeroX", "0x-5", 500},
    {"HexDigitsWithoutPrefix", "1F", 500},
    {"DecimalAboveRange", "2147483648", 500},
    {"DecimalBelowRange", "-2147483649", 500},
    {"HugeDecimal", "99999999999999999999999", 500},
    {"HexAboveThirtyTwoBits", "$100000000", 500},
    {"DecimalPoint", "1.5", 500},
};

INSTANTIATE_TEST_SUITE_P(Texts, ProfileTextToIntRule, ::testing::ValuesIn(kIntCases),
                         support::RowName());

}  // namespace
}  // namespace farrowick::platform
