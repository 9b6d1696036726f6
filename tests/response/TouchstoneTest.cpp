// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "response/ResponseWriters.h"
#include "response/Touchstone.h"
#include "support/Curves.h"

namespace farrowick::response {
namespace {

SParameterCurve CopperCurve()
{
    return designs::DefaultCurve(5.8e7L, {380, 490, 221});  // skirts past -60 dB and the pass band
}

TEST(Touchstone, WhatTheWriterWritesReadsBackToTheCurve)
{
    const SParameterCurve curve = CopperCurve();
    const SParameterCurve read = ParseTouchstone(TouchstoneText(curve, {"a comment", "! and another"}));
    ASSERT_EQ(read.size(), curve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(read[i].frequencyMHz), static_cast<double>(curve[i].frequencyMHz), 1e-6);
        for (const auto& [got, want] : {std::pair(read[i].s11, curve[i].s11), std::pair(read[i].s21, curve[i].s21)}) {
            // The writer's decimals: a relative error of about 1e-6 in magnitude and angle.
            EXPECT_NEAR(static_cast<double>(std::abs(got - want) / std::abs(want)), 0, 1e-5)
                << static_cast<double>(curve[i].frequencyMHz) << " MHz";
        }
    }
}

// Two frequencies, S11 = 0.1 at 90 degrees and S21 = 0.5 at -45 degrees at
// the first, 0.2 at 0 and 0.8 at 180 at the second, in every way a file may
// put them; the one-port rows keep S11 only.
struct Variant {
    const char* name;
    const char* text;
    int ports;
};

const Variant kVariants[] = {
    {"MHz, MA", "# MHZ S MA R 50\n435 0.1 90 0.5 -45 0.5 -45 0.1 90\n440 0.2 0 0.8 180 0.8 180 0.2 0\n", 2},
    {"Hz, DB, lower case", "# hz s db r 50\n435e6 -20 90 -6.020599913 -45 -6.020599913 -45 -20 90\n"
                           "440000000 -13.97940009 0 -1.93820026 180 -1.93820026 180 -13.97940009 0\n", 2},
    {"kHz, RI", "# KHz S RI R 50\n435000 0 0.1 0.3535533906 -0.3535533906 0.3535533906 -0.3535533906 0 0.1\n"
                "440000 0.2 0 -0.8 0 -0.8 0 0.2 0\n", 2},
    {"GHz by default, comments, blank lines, tabs, CRLF",
     "! analyser export\r\n\r\n!\tsweep 2 points\r\n0.435\t0.1 90  0.5 -45 0.5 -45 0.1 90 ! first\r\n"
     "\r\n! between\r\n0.44 0.2 0 0.8 180 0.8 180 0.2 0\r\n", 2},
    {"a record wrapped onto two lines", "# MHZ S MA R 50\n435 0.1 90 0.5 -45\n 0.5 -45 0.1 90\n"
                                        "440 0.2 0 0.8 180\n0.8 180 0.2 0\n", 2},
    {"one path, S12 and S22 zeros", "# MHZ S MA R 50\n435 0.1 90 0.5 -45 0 0 0 0\n440 0.2 0 0.8 180 0 0 0 0\n", 2},
    {"noise data after the S-parameters",
     "# MHZ S MA R 50\n435 0.1 90 0.5 -45 0.5 -45 0.1 90\n440 0.2 0 0.8 180 0.8 180 0.2 0\n"
     "435 1.2 0.3 45 0.2\n440 1.3 0.3 50 0.2\n", 2},
    {"Touchstone 2.0, 12_21",
     "[Version] 2.0\n# MHz S MA R 50\n[Number of Ports] 2\n[Two-Port Data Order] 12_21\n"
     "[Number of Frequencies] 2\n[Reference] 50 50\n[Network Data]\n"
     "435 0.1 90 0.5 -45 0.5 -45 0.1 90\n440 0.2 0 0.8 180 0.8 180 0.2 0\n[End]\n", 2},
    {"Touchstone 2.0, 21_12, information, references on the next line",
     "[Version] 2.0\n# MHz S MA\n[Number of Ports] 2\n[Two-Port Data Order] 21_12\n[Reference]\n50\n50\n"
     "[Begin Information]\nanything [at all]\n[End Information]\n[Matrix Format] Full\n[Network Data]\n"
     "435 0.1 90 0.5 -45 0.5 -45 0.1 90\n440 0.2 0 0.8 180 0.8 180 0.2 0\n[End]\ntrailing text\n", 2},
    {"one port", "# MHZ S MA R 50\n435 0.1 90\n440 0.2 0\n", 1},
    {"one port, Touchstone 2.0", "[Version] 2.0\n# MHZ S RI R 50\n[Number of Ports] 1\n[Network Data]\n"
                                 "435 0 0.1\n440 0.2 0\n[End]\n", 1},
};

TEST(Touchstone, EveryVariantGivesTheSameSamples)
{
    const Complex s11[] = {std::polar(0.1L, std::numbers::pi_v<long double> / 2), 0.2L};
    const Complex s21[] = {std::polar(0.5L, -std::numbers::pi_v<long double> / 4), -0.8L};
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        TouchstoneData data;
        ASSERT_NO_THROW(data = ReadTouchstone(v.text)) << v.text;
        EXPECT_EQ(data.ports, v.ports);
        ASSERT_EQ(data.curve.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(static_cast<double>(data.curve[i].frequencyMHz), i == 0 ? 435 : 440, 1e-9);
            EXPECT_NEAR(static_cast<double>(std::abs(data.curve[i].s11 - s11[i])), 0, 1e-9);
            EXPECT_NEAR(static_cast<double>(std::abs(data.curve[i].s21 - (v.ports == 2 ? s21[i] : 0))), 0, 1e-9);
        }
    }
    EXPECT_TRUE(ReadTouchstone(kVariants[5].text).onePath);
    EXPECT_FALSE(ReadTouchstone(kVariants[2].text).onePath);
}

TEST(Touchstone, RenormalisesAnotherReferenceTo50Ohm)
{
    // A 50 ohm quarter-wave line measured in 75 ohm: S11 = (50/75 - 75/50) /
    // (50/75 + 75/50) = -0.384615..., S21 = 2 / (j 2.1666...); in 50 ohm it
    // is matched, S21 = -j. And a 50 ohm load seen from 75 ohm reflects -0.2.
    const TouchstoneData line = ReadTouchstone(
        "# MHZ S RI R 75\n100 -0.38461538462 0 0 -0.92307692308 0 -0.92307692308 -0.38461538462 0\n"
        "200 -0.38461538462 0 0 -0.92307692308 0 -0.92307692308 -0.38461538462 0\n");
    EXPECT_NEAR(static_cast<double>(std::abs(line.curve[0].s11)), 0, 1e-10);
    EXPECT_NEAR(static_cast<double>(std::abs(line.curve[0].s21 - Complex(0, -1))), 0, 1e-10);
    // The one-path analyser's zeros taken as the symmetric filter's S22 and S12.
    const TouchstoneData onePath = ReadTouchstone(
        "# MHZ S RI R 75\n100 -0.38461538462 0 0 -0.92307692308 0 0 0 0\n200 -0.38461538462 0 0 -0.92307692308 0 0 0 0\n");
    EXPECT_NEAR(static_cast<double>(std::abs(onePath.curve[1].s21 - Complex(0, -1))), 0, 1e-10);
    const TouchstoneData load = ReadTouchstone("# MHZ S RI R 75\n100 -0.2 0\n200 -0.2 0\n", 1);
    EXPECT_NEAR(static_cast<double>(std::abs(load.curve[1].s11)), 0, 1e-15);
}

std::string ManyRows(std::size_t rows)
{
    std::string text = "# HZ S RI R 50\n";
    for (std::size_t i = 1; i <= rows; ++i) text += std::to_string(i) + " 0 0\n";
    return text;
}

TEST(Touchstone, RefusesWhatItCannotRead)
{
    const struct {
        std::string text;
        const char* complaint;
    } cases[] = {
        {"", "fewer than two frequencies"},
        {"! nothing but a comment\n# MHZ S DB R 50\n", "fewer than two frequencies"},
        {"# MHZ S DB R 50\n430 -20 x 0 0 0 0 -20 0\n431 -20 0 0 0 0 0 -20 0\n", "line 2: \"x\" is not a number"},
        {"# MHZ S DB R 50\n430 -20 nan 0 0 0 0 -20 0\n431 -20 0 0 0 0 0 -20 0\n", "line 2: \"nan\" is not a finite"},
        {"# MHZ S DB R 50\n430 -20 0 0 0 0 0 -20 0\n431 -20 0 0 0\n", "line 3: the file ends inside a record of 9"},
        {"# MHZ S DB R 50\n430 -20 0 0 0 0 0 -20 0\n431 -20 0 0 0 0 0 -20 0 7\n",
         "line 3: a 2-port record has 9 numbers; this line has more"},
        {"# MHZ S DB R 50\n430 -20 0 0 0 0 0 -20 0 7\n", "line 2: a first record of 10 numbers is neither"},
        {"# MHZ S DB R 50\n430 -20\n", "line 2: a first record of 2 numbers is neither"},
        {"# MHZ S DB R 50\n431 0 0 0 0 0 0 0 0\n430 0 0 0 0 0 0 0 0\n", "line 3: the frequency does not rise"},
        {"# MHZ S DB R 50\n430 0 0\n430 0 0\n", "line 3: the frequency does not rise"},
        {"# MHZ S DB R 50\n0 0 0\n430 0 0\n", "line 2: frequency must be above 0"},
        {"# MHZ S DB R 50\n430 0 0\n431 1e5000 0\n", "line 3: \"1e5000\" is not a"},
        {"# MHZ S DB R 50\n430 0 0\n431 200000 0\n", "line 3: a value too large"},
        {ManyRows(kTouchstoneMaxFrequencies + 1), "more than 200001 frequencies"},
        {std::string("# MHZ S DB R 50\n430 0 0\n\x7F" "ELF\x02\x01", 27), "line 3: byte 0x7F: not a text file"},
        {std::string("430 0 0\n431 0\0 0\n", 17), "line 2: byte 0x00: not a text file"},
        {"# MHZ S DB R 0\n", "must be above 0 ohm"},
        {"# MHZ Y DB R 50\n", "\"Y\" is not read"},
        {"# MHZ S DB R 50\n# MHZ S DB R 50\n", "line 2: a second option line"},
        {"430 0 0\n# MHZ S DB R 50\n431 0 0\n", "line 2: an option line after the data"},
        {"[Version] 3.0\n", "version 3.0 is not read"},
        {"[Number of Ports] 2\n", "without [Version] 2.0 first"},
        {"[Version] 2.0\n[Number of Ports] 4\n", "a 4-port file is not read"},
        {"[Version] 2.0\n[Number of Ports] 2\n[Two-Port Data Order] 12-21\n", "12_21 or 21_12"},
        {"[Version] 2.0\n[Number of Ports] 2\n[Reference] 50 75\n", "the ports' references differ"},
        {"[Version] 2.0\n[Number of Ports] 2\n[Matrix Format] Lower\n", "only [Matrix Format] Full"},
        {"[Version] 2.0\n[Number of Ports] 1\n430 0 0\n", "data before [Network Data]"},
        {"[Version] 2.0\n[Network Data]\n", "[Network Data] before [Number of Ports]"},
        {"[Version] 2.0\n[Mixed-Mode Order] D2,1\n", "keyword [MIXED-MODE ORDER] is not read"},
        {"[Version] 2.0\n[Number of Ports] 1\n[Number of Frequencies] 3\n[Network Data]\n430 0 0\n431 0 0\n",
         "2 frequencies where [Number of Frequencies] says 3"},
    };
    for (const auto& c : cases) {
        try {
            ReadTouchstone(c.text);
            ADD_FAILURE() << "read: " << c.text.substr(0, 200);
        } catch (const TouchstoneError& e) {
            EXPECT_NE(std::string(e.what()).find(c.complaint), std::string::npos) << e.what();
        }
    }
}

TEST(Touchstone, TheFileNameSaysThePorts)
{
    EXPECT_EQ(TouchstonePortsOfName("filter.s1p"), 1);
    EXPECT_EQ(TouchstonePortsOfName("/a/B.S2P"), 2);
    EXPECT_EQ(TouchstonePortsOfName("filter.s3p"), std::nullopt);
    EXPECT_EQ(TouchstonePortsOfName("p"), std::nullopt);
    // A one-port file where the name or the caller wants two ports: its
    // records are a two-port's, wrapped, and the file ends inside one.
    EXPECT_THROW(ReadTouchstone("# MHZ S MA R 50\n435 0.1 90\n440 0.2 0\n", 2), TouchstoneError);
    EXPECT_THROW(ParseTouchstone("# MHZ S MA R 50\n435 0.1 90\n440 0.2 0\n"), TouchstoneError);
}

}  // namespace
}  // namespace farrowick::response
