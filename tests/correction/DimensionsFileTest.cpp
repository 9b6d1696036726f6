// SPDX-License-Identifier: GPL-3.0-or-later
// The dimensions one program hands another: read back to the last bit, and
// anything not whole refused.

#include <gtest/gtest.h>

#include <string>

#include "correction/DimensionsFile.h"

namespace farrowick::correction {
namespace {

// Checks the text form of HandedDimensions, written by DimensionsFileText and read by
// ParseDimensionsFile, which answers bad text with an empty optional instead of a reason. Set
// gives four rods, three spacings and no screws; the first test varies copies of it and expects
// equality after reading, the second damages its text. The replacements match literal fragments,
// so a change to the written layout has to be followed here.
HandedDimensions Set()
{
    // Values with no short binary form, and a calibration fitted to a run.
    return {{{168.55L, 167.01L, 167.02L, 168.31L}, {26.75L, 29.43L, 26.74L}, 13.33L, 23.85L, {}},
            {1.0274, -1.95, 1, asdrawn::TapConductor::SolverStrip},
            true};
}

TEST(DimensionsFile, ReadsBackEveryBit)
{
    const HandedDimensions set = Set();
    const std::string text = DimensionsFileText(set);
    EXPECT_EQ(text.substr(0, text.find('\n')), "farrowick corrected dimensions 1");
    EXPECT_NE(text.find("rod lengths = 168.55 167.01 167.02 168.31\n"), std::string::npos) << text;
    const std::optional<HandedDimensions> back = ParseDimensionsFile(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_TRUE(*back == set);
    // The same lengths with a default calibration and no confirmation, so the reader must bring
    // back that state too.
    HandedDimensions model = set;
    model.calibration = {};
    model.confirmed = false;
    EXPECT_TRUE(ParseDimensionsFile(DimensionsFileText(model)) == model);
    // The derived terms by name, where the model had them.
    HandedDimensions terms = set;
    terms.calibration.tapWireBesideWall = terms.calibration.dynamicEnds = true;
    const std::string withTerms = DimensionsFileText(terms);
    // The flags follow the conductor's word on the calibration line, one word each, and the match
    // runs into the next key to show that nothing comes after them.
    EXPECT_NE(withTerms.find(" 1 strip wall dynamic\nconfirmed"), std::string::npos) << withTerms;
    EXPECT_TRUE(ParseDimensionsFile(withTerms) == terms);
    // The screws where they are in.
    HandedDimensions screwed = set;
    screwed.dimensions.screws = geometry::ScrewSetting{"10-32", {3.17L, 4.38L, 4.38L, 3.16L}, 0.5L};
    const std::string withScrews = DimensionsFileText(screwed);
    // The file puts the 0.5 before the depths, unlike the struct, so the list of depths can run to
    // the end of the line.
    EXPECT_NE(withScrews.find("screws = 10-32 0.5 3.17 4.38 4.38 3.16\n"), std::string::npos) << withScrews;
    EXPECT_TRUE(ParseDimensionsFile(withScrews) == screwed);
    // Cuts the last six characters, " 3.16\n", and puts the line end back. This counts on the
    // screws being the last line and the last depth having four characters.
    EXPECT_FALSE(ParseDimensionsFile(withScrews.substr(0, withScrews.size() - 6) + "\n"));  // three depths
    std::string unknown = withScrews;
    // Only the screw's name changes; the four depths stay valid, so the refusal comes from the
    // name alone.
    unknown.replace(unknown.find("10-32"), 5, "M7");
    EXPECT_FALSE(ParseDimensionsFile(unknown));
}

TEST(DimensionsFile, RefusesWhatIsNotWhole)
{
    const std::string good = DimensionsFileText(Set());
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Several cases read well up to a point: "13.33mm" starts with a number, and "inf" is one to
    // the standard conversions, so the parser has to check both the rest of the word and
    // finiteness. The repeated key is appended, which relies on the good text ending in a line
    // end.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"a later version", replaced("dimensions 1", "dimensions 2")},
        {"another heading", replaced("farrowick", "something")},
        {"a key missing", replaced("tap height = 23.85\n", "")},
        {"a key twice", good + "tap height = 1\n"},
        {"an unknown key", replaced("confirmed = yes", "confirmed = yes\ncolour = red")},
        {"a number that does not read", replaced("13.33", "13,33")},
        {"a number with more after it", replaced("13.33", "13.33mm")},
        {"not finite", replaced("13.33", "inf")},
        {"two end clearances", replaced("13.33", "13.33 14")},
        {"spacings not one fewer", replaced("26.75 29.43 26.74", "26.75 29.43")},
        {"no rods", replaced("168.55 167.01 167.02 168.31", "")},
        {"an unknown tap conductor", replaced("strip", "rope")},
        {"a short calibration", replaced("1 strip", "strip")},
        {"an unknown term", replaced("1 strip", "1 strip magic")},
        {"a term twice", replaced("1 strip", "1 strip wall wall")},
        {"confirmed neither yes nor no", replaced("confirmed = yes", "confirmed = maybe")},
        {"a line without its equals sign", replaced("tap height = ", "tap height ")},
    };
    // The name goes into the message because the text alone says little, above all for the empty
    // case.
    for (const auto& c : cases)
        EXPECT_FALSE(ParseDimensionsFile(c.text).has_value()) << c.name << ":\n" << c.text;
}

}  // namespace
}  // namespace farrowick::correction
