// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers/FixedText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace farrowick {
namespace {

TEST(FixedText, RoundsWithTheSeparatorGivenAndNoNegativeZero)
{
    struct Row {
        long double value;
        int decimals;
        char separator;
        const char* text;
    };
    const Row rows[] = {
        {435, 3, '.', "435.000"},
        {-0.0004L, 3, '.', "0.000"},
        {-0.0006L, 3, '.', "-0.001"},
        {1874.4L, 0, '.', "1874"},
        {-179.99996L, 4, '.', "-180.0000"},
        {1e-30L, 2, '.', "0.00"},
        {-400, 6, '.', "-400.000000"},
        {427.07051L, 3, ',', "427,071"},  // clear of the halfway point in every long double format
        {-0.0004L, 1, ',', "0,0"},
        {16, 0, ',', "16"},
        // Far beyond any buffer of a few dozen characters, still digits.
        {1e200L, 2, '.', nullptr},
        {std::numeric_limits<long double>::infinity(), 2, '.', "inf"},
        {-std::numeric_limits<long double>::infinity(), 2, ',', "-inf"},
        {std::numeric_limits<long double>::quiet_NaN(), 2, '.', "nan"},
    };
    for (const Row& row : rows) {
        const std::string text = FixedText(row.value, row.decimals, row.separator);
        if (row.text) {
            EXPECT_EQ(text, row.text) << static_cast<double>(row.value);
        } else {
            EXPECT_GE(text.size(), 200u + 3u) << text.substr(0, 20);
            EXPECT_EQ(text.find_first_not_of("0123456789"), text.size() - 3) << text.substr(0, 20);
            EXPECT_TRUE(text.ends_with(".00")) << text.substr(0, 20);
        }
    }
}

// What printf's "%.*g" gives in the C locale, whatever locale is set.
TEST(SignificantText, ShortestOfFixedAndExponentForm)
{
    struct Row {
        long double value;
        int digits;
        const char* text;
    };
    const Row rows[] = {
        {0.95L, 2, "0.95"},   {0.68L, 2, "0.68"},      {0.001L, 9, "0.001"},         {435e6L, 9, "435000000"},
        {1.5e-5L, 9, "1.5e-05"}, {109.28L, 9, "109.28"}, {-2.5L, 2, "-2.5"},           {1234567, 2, "1.2e+06"},
        {0, 9, "0"},           {100, 9, "100"},          {1.0L / 3, 9, "0.333333333"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SignificantText(row.value, row.digits), row.text) << static_cast<double>(row.value);
}

}  // namespace
}  // namespace farrowick
