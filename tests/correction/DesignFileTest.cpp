// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's design file: read back to the last bit, a version it does
// not know and anything not whole refused with its reason.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "correction/DesignFile.h"

namespace farrowick::correction {
namespace {

// Checks that DesignFileText and ParseDesignFile undo each other, and that text the parser turns
// down raises a DesignFileError whose message names the trouble. Chebyshev supplies the inputs and
// Confirmed the optional set of dimensions, and both tests build their sample from them. The first
// compares whole structs after a round trip, the second spoils a good text case by case, so both
// depend on the exact keys and spacing that DesignFileText writes.
DesignFile Chebyshev()
{
    DesignFile file;
    // Values with no short binary form.
    file.inputs = {1296.1L, 7.3L, 19.05L, 6.35L, 7, poles::Response::Chebyshev, 0.043L};
    file.metal = "silver";
    file.useCorrected = true;
    return file;
}

HandedDimensions Confirmed(std::size_t rods)
{
    HandedDimensions set;
    set.dimensions.rodLengths.assign(rods, 168.55L);
    // One spacing lies between two neighbouring rods. The count is unsigned, so rods must be at
    // least 1: with 0 the subtraction would wrap to a huge size.
    set.dimensions.spacings.assign(rods - 1, 26.75L);
    set.dimensions.endClearance = 13.33L;
    set.dimensions.tapHeight = 23.85L;
    // A single depth goes with seven rods here, and must still read back as a single depth.
    set.dimensions.screws = geometry::ScrewSetting{"M6", {3.17L}, 0.5L};
    set.calibration = {1.0274, -1.95, 1, asdrawn::TapConductor::SolverStrip};
    set.confirmed = true;
    return set;
}

TEST(DesignFile, ReadsBackEveryBit)
{
    DesignFile file = Chebyshev();
    std::string text = DesignFileText(file);
    EXPECT_EQ(text.substr(0, text.find('\n')), "farrowick design 1");
    EXPECT_NE(text.find("centre frequency = 1296.1\nbandwidth = 7.3\n"), std::string::npos) << text;
    // The comparison is exact, so where long double is wider than double, a parser that went
    // through double would fail on 1296.1.
    EXPECT_TRUE(ParseDesignFile(text) == file) << text;

    // With the confirmed set, and written on another system's line ends.
    file.confirmed = Confirmed(7);
    text = DesignFileText(file);
    EXPECT_NE(text.find("farrowick corrected dimensions 1\n"), std::string::npos) << text;
    EXPECT_TRUE(ParseDesignFile(text) == file) << text;
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(ParseDesignFile(crlf) == file);

    // As a text editor leaves it: a byte order mark, spaces and tabs around keys and values, a blank line.
    std::string edited = "\xEF\xBB\xBF" + text;
    // Each pair edits the first match only. "design 1\n" meets just the top heading, since the
    // heading of the confirmed set ends in "dimensions 1".
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"design 1\n", "design 1  \n\n"},
                                   {"poles = 7", "poles=7"},
                                   {"ripple = 0.043", "  ripple =\t0.043 "},
                                   {"metal = silver", "metal  =  silver\t"}}) {
        ASSERT_NE(edited.find(from), std::string::npos) << from;
        edited.replace(edited.find(from), from.size(), to);
    }
    EXPECT_TRUE(ParseDesignFile(edited) == file) << edited;

    EXPECT_TRUE(ParseDesignFile(DesignFileText(DesignFile{})) == DesignFile{});
}

TEST(DesignFile, RefusesWhatItCannotRead)
{
    DesignFile withSet = Chebyshev();
    withSet.confirmed = Confirmed(7);
    const std::string good = DesignFileText(withSet);
    // Changes the first match in a fresh copy, so cases don't build on one another. A phrase that
    // is absent makes find return npos and replace throw, rather than passing the good text off as
    // a spoilt one.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // With 6 poles each half still reads by itself; only comparing the inputs with the seven
    // confirmed rods shows the mismatch. The null byte is built as a counted string because a
    // literal would end at it, and the padding of the last case exceeds the limit by the length of
    // the good text.
    const struct {
        std::string text;
        const char* reason;  // part of what the error says
    } cases[] = {
        {"", "not a design file"},
        {replaced("farrowick design 1", "farrowick design 2"), "version 2, and this program reads version 1 only"},
        {replaced("farrowick design 1", "farrowick design 1.5"), "is not a whole number"},
        {replaced("farrowick design", "[Design]"), "not a design file"},
        {replaced("box depth = 19.05\n", ""), "it has no box depth"},
        {replaced("poles = 7\n", "poles = 7\npoles = 7\n"), "poles twice"},
        {replaced("ripple", "colour = red\nripple"), "unknown entry \"colour\""},
        {replaced("1296.1", "1296,1"), "centre frequency \"1296,1\" is not a number"},
        {replaced("19.05", "nan"), "box depth \"nan\" is not a number"},
        {replaced("poles = 7", "poles = 11"), "from 2 to 10"},
        {replaced("poles = 7", "poles = 7.0"), "poles \"7.0\""},
        {replaced("chebyshev", "elliptic"), "neither butterworth nor chebyshev"},
        {replaced("0.043", "3"), "ripple 3 dB is not from"},
        {replaced("silver", "3.5e7"), "metal \"3.5e7\" is none"},
        {replaced("use corrected = yes", "use corrected = true"), "neither yes nor no"},
        {replaced("bandwidth = ", "bandwidth "), "is not \"key = value\""},
        {replaced("confirmed = yes", "confirmed = maybe"), "confirmed dimensions are not whole"},
        {replaced("farrowick corrected dimensions 1", "farrowick corrected dimensions 2"), "not whole"},
        {replaced("poles = 7", "poles = 6"), "7 rods for 6 poles"},
        {good.substr(0, 20) + std::string(1, '\0') + good.substr(20), "not a text file"},
        {good + std::string(kLargestDesignFile, ' '), "larger than any design file"},
    };
    for (const auto& c : cases) {
        try {
            ParseDesignFile(c.text);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "read: " << c.text;
        } catch (const DesignFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace farrowick::correction
