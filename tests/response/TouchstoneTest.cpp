// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

TEST(Touchstone, ReadsOtherUnitsAndFormats)
{
    const SParameterCurve ri = ParseTouchstone("# GHz S RI R 50\n0.4 0.5 -0.5 0 1 0 1 0.5 -0.5\n0.5 1 0 0 0 0 0 1 0\n");
    ASSERT_EQ(ri.size(), 2u);
    EXPECT_DOUBLE_EQ(static_cast<double>(ri[0].frequencyMHz), 400);
    EXPECT_DOUBLE_EQ(static_cast<double>(ri[0].s11.imag()), -0.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(ri[0].s21.imag()), 1);

    // Without an option line: GHz, magnitude and angle.
    const SParameterCurve ma = ParseTouchstone("! none\n0.435 0.1 90 0.9 0 0.9 0 0.1 90\n0.44 0.1 90 0.9 0 0.9 0 0.1 90\n");
    EXPECT_DOUBLE_EQ(static_cast<double>(ma[0].frequencyMHz), 435);
    EXPECT_NEAR(static_cast<double>(ma[0].s11.imag()), 0.1, 1e-15);
}

TEST(Touchstone, RefusesWhatItCannotRead)
{
    const struct {
        const char* text;
        const char* complaint;
    } cases[] = {
        {"# MHZ S DB R 50\n430 -20 x 0 0 0 0 -20 0\n431 -20 0 0 0 0 0 -20 0\n", "line 2: \"x\" is not a number"},
        {"# MHZ S DB R 50\n430 -20 0 0 0\n", "line 2: a two-port line has 9 numbers, not 5"},
        {"# MHZ S DB R 75\n", "option \"R\""},
        {"# MHZ Y DB R 50\n", "option \"Y\""},
        {"# MHZ S DB R 50\n# MHZ S DB R 50\n", "line 2: a second option line"},
        {"# MHZ S DB R 50\n431 0 0 0 0 0 0 0 0\n430 0 0 0 0 0 0 0 0\n", "Touchstone curve"},
        {"", "Touchstone curve"},
    };
    for (const auto& c : cases) {
        try {
            ParseTouchstone(c.text);
            ADD_FAILURE() << "read: " << c.text;
        } catch (const TouchstoneError& e) {
            EXPECT_NE(std::string(e.what()).find(c.complaint), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace farrowick::response
