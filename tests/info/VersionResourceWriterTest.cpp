// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/VersionResourceWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

#include "VersionFixtures.h"
#include "support/RowName.h"

namespace farrowick {
namespace {

using support::PrintTo;

using namespace farrowick::testing;
using Numbers = std::array<std::uint16_t, 4>;

struct VersionTextCase {
    const char* name;
    const char* text;
    std::optional<Numbers> numbers;  // none: refused
};

class VersionText : public ::testing::TestWithParam<VersionTextCase> {};

TEST_P(VersionText, ParsesUpToFourNumbersOrRefuses)
{
    const VersionTextCase& c = GetParam();
    if (c.numbers) {
        EXPECT_EQ(ParseVersionNumber(c.text), *c.numbers);
        return;
    }
    try {
        ParseVersionNumber(c.text);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        // The message names the text, so a bad build setting is easy to find.
        EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VersionText,
    ::testing::Values(VersionTextCase{"Four", "2026.0.1.1", Numbers{2026, 0, 1, 1}},
                      VersionTextCase{"MissingTrailingAreZero", "7.3", Numbers{7, 3, 0, 0}},
                      VersionTextCase{"LargestNumbers", "65535.65535.65535.65535",
                                      Numbers{65535, 65535, 65535, 65535}},
                      VersionTextCase{"Empty", "", std::nullopt},
                      VersionTextCase{"Five", "1.2.3.4.5", std::nullopt},
                      VersionTextCase{"AboveSixteenBits", "2026.65536", std::nullopt},
                      VersionTextCase{"FarAboveSixteenBits", "99999999999", std::nullopt},
                      VersionTextCase{"Negative", "-1.0", std::nullopt},
                      VersionTextCase{"TrailingDot", "2026.0.", std::nullopt},
                      VersionTextCase{"DoubleDot", "2026..1", std::nullopt},
                      VersionTextCase{"Suffix", "2026.0.1-rc1", std::nullopt},
                      VersionTextCase{"Blank", " 2026", std::nullopt}),
    support::RowName());

// --- Blocks that cannot be written -------------------------------------------

struct RefusedCase {
    const char* name;
    std::function<void(VersionResourceContent&)> change;  // of the standard content
    bool tooLarge;  // std::length_error; otherwise std::invalid_argument (not UTF-8)
};

void SetValue(VersionResourceContent& content, std::string value)
{
    content.stringTables[0].strings[0].second = std::move(value);
}

class RefusedBlock : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedBlock, ThrowsInsteadOfWritingABrokenBlock)
{
    VersionResourceContent content = StandardVersionResource("2012.0.1.72", StandardStrings());
    GetParam().change(content);
    if (GetParam().tooLarge)
        EXPECT_THROW(BuildVersionResource(content), std::length_error);
    else
        EXPECT_THROW(BuildVersionResource(content), std::invalid_argument);
}

// The standard block takes 756 bytes; a value of n more characters adds 2n (UTF-16).
INSTANTIATE_TEST_SUITE_P(
    Contents, RefusedBlock,
    ::testing::Values(
        RefusedCase{"LoneContinuationByte", [](auto& c) { SetValue(c, "Ma\x80ker"); }, false},
        RefusedCase{"TruncatedSequence", [](auto& c) { SetValue(c, "Maker\xC3"); }, false},
        RefusedCase{"OverlongSlash", [](auto& c) { SetValue(c, "\xC0\xAF"); }, false},
        RefusedCase{"Surrogate", [](auto& c) { SetValue(c, "\xED\xA0\x80"); }, false},
        RefusedCase{"AboveUnicode", [](auto& c) { SetValue(c, "\xF4\x90\x80\x80"); }, false},
        RefusedCase{"FiveByteLead", [](auto& c) { SetValue(c, "\xF8\x88\x80\x80\x80"); }, false},
        RefusedCase{"BadKey", [](auto& c) { c.stringTables[0].strings[0].first = "Comp\xFF"; }, false},
        RefusedCase{"ValueOverflowsTheBlock", [](auto& c) { SetValue(c, std::string(33000, 'x')); }, true},
        RefusedCase{"ManyValuesOverflowTheTable",
                    [](auto& c) {
                        for (int i = 0; i < 40; ++i)
                            c.stringTables[0].strings.push_back({"Key" + std::to_string(i), std::string(1000, 'x')});
                    },
                    true},
        RefusedCase{"ManyTablesOverflowTheBlock",
                    [](auto& c) {
                        for (int i = 0; i < 200; ++i)
                            c.stringTables.push_back(c.stringTables[0]);
                    },
                    true}),
    support::RowName());

// Just under the limit still writes: the check is on the length field, not on
// some smaller guess.
TEST(RefusedBlock, LargestBlockIsWritten)
{
    VersionResourceContent content = StandardVersionResource("2012.0.1.72", StandardStrings());
    const std::size_t base = BuildVersionResource(content).size();
    std::string value = content.stringTables[0].strings[0].second;
    // Each added character adds two bytes; padding to 4 may add two more.
    value.append((0xFFFF - base) / 2 - 2, 'x');
    SetValue(content, value);
    const std::vector<std::uint8_t> block = BuildVersionResource(content);
    EXPECT_LE(block.size(), 0xFFFFu);
    EXPECT_GT(block.size(), 0xFFFFu - 8);
    EXPECT_EQ(block[0] | block[1] << 8, static_cast<int>(block.size()));
    value.append(4, 'x');
    SetValue(content, value);
    EXPECT_THROW(BuildVersionResource(content), std::length_error);
}

}  // namespace
}  // namespace farrowick
