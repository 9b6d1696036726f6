// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "response/SParameterCurve.h"
#include "response/Touchstone.h"
#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace farrowick::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The corrected default design (435 MHz, +/- 8 MHz, Butterworth) through the
// real solver on the draft mesh: the solver, not the model, must put the
// centre on the design frequency and match the central half of the band
// (the ideal Butterworth has 24 dB there, the uncorrected design about 6).
TEST(CorrectConfirmEndToEnd, DraftMeshConfirmsTheCorrectedDefaultDesign)
{
    const TempDirectory temp;
    const fs::path s2p = temp.path() / "filter.s2p";
    const ProcessResult result =
        RunProcess(FARROWICK_CALC_PATH, {"correct", "--confirm", "--mesh", "draft", "--json", "-o", s2p.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::cout << result.out;  // the figures, for the test log
    const Json confirmation = Json::parse(result.out).at("confirmation");
    const Json& runs = confirmation.at("runs");
    ASSERT_GE(runs.size(), 1u);
    ASSERT_LE(runs.size(), 2u);
    EXPECT_EQ(runs.size() == 2, confirmation.contains("fit")) << "a second run only after a fit";
    for (const Json& run : runs) {
        for (const char* figure : {"centreMHz", "widthMHz", "worstReturnLossDb"})
            EXPECT_NEAR(run.at("difference").at(figure).get<double>(),
                        run.at("solver").at(figure).get<double>() - run.at("model").at(figure).get<double>(), 1e-9)
                << figure;
    }
    const double centre = runs.back().at("solver").at("centreMHz").get<double>();
    EXPECT_NEAR(centre, 435, 435 * 0.005);

    // The solver's own curve, written beside the model's.
    const response::SParameterCurve solved =
        response::ParseTouchstone(ReadFile((temp.path() / "filter.solver.s2p").string()).value_or(""));
    const response::SParameterCurve model = response::ParseTouchstone(ReadFile(s2p.string()).value_or(""));
    ASSERT_FALSE(model.empty());
    double worst = INFINITY;
    for (const response::SParameterSample& s : solved) {
        if (std::abs(static_cast<double>(s.frequencyMHz) - 435) <= 4)
            worst = std::min(worst, static_cast<double>(-response::MagnitudeDb(s.s11)));
    }
    // The ideal Butterworth has 24 dB there and the design as drawn none (its
    // band lies 10 MHz high); the draft mesh's second run reaches 23.7 dB
    // (see the performance notes).
    EXPECT_GE(worst, 15) << "worst return loss over 431 ... 439 MHz";
}

}  // namespace
}  // namespace farrowick::testing
