// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <cstdlib>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "response/SParameterCurve.h"
#include "response/Touchstone.h"
#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace farrowick::testing {
namespace {

namespace fs = std::filesystem;

// The number after a label of the summary ("Simulated centre:       432.92 MHz").
double Figure(const std::string& out, const std::string& label)
{
    const std::size_t at = out.find(label);
    EXPECT_NE(at, std::string::npos) << label << " not in\n" << out;
    if (at == std::string::npos)
        return NAN;
    char* end = nullptr;
    const double value = std::strtod(out.c_str() + at + label.size(), &end);
    EXPECT_NE(end, out.c_str() + at + label.size()) << "no number after " << label << " in\n" << out;
    return value;
}

// The real solver on the draft mesh, for the default design (435 MHz, +/- 8 MHz).
TEST(SimulateEndToEnd, DraftMeshFindsThePassBandNearTheDesign)
{
    const TempDirectory temp;
    const fs::path& dir = temp.path();
    const std::string s2p = (dir / "filter.s2p").string();
    const std::string chart = (dir / "chart.svg").string();
    const ProcessResult result = RunProcess(FARROWICK_CALC_PATH, {"simulate", "--mesh", "draft", "--keep",
                                                                  (dir / "run").string(), "-o", s2p, "--plot", chart});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::cout << result.out;  // the figures, for the test log

    const double centre = Figure(result.out, "Simulated centre:");
    const double width = Figure(result.out, "Simulated bandwidth:");
    const double returnLoss = Figure(result.out, "Return loss:");
    EXPECT_NEAR(centre, 435, 435 * 0.08);
    EXPECT_NEAR(width, 16, 16 * 0.25);
    EXPECT_GT(returnLoss, 6);
    EXPECT_NE(result.out.find("\nTuning screws:          out (flush with the walls)\n"), std::string::npos) << result.out;

    // The Touchstone file is whole.
    const std::string text = ReadFile(s2p).value_or("");
    EXPECT_NE(text.find("\n# MHZ S DB R 50\n"), std::string::npos);
    const response::SParameterCurve curve = response::ParseTouchstone(text);
    EXPECT_EQ(curve.size(), 801u);

    // The chart puts the three answers side by side: the ideal prediction,
    // the filter as drawn and the solver's.
    const std::string drawing = ReadFile(chart).value_or("");
    for (const char* legend : {"predicted", "as drawn", "simulated"})
        EXPECT_NE(drawing.find(legend), std::string::npos) << legend << " not in the chart's legend";

    // Energy: perfect conductors lose nothing. Before the cut-off ringing was
    // extended the sum reached 1.10, and before the port's probes measured its
    // own edges and the probes' ringing was fitted together, 1.02 to 1.04.
    // The summary checks the sum as solved; the file is passive whatever it was.
    long double fileWorst = 0;
    for (const response::SParameterSample& s : curve)
        fileWorst = std::max(fileWorst, std::norm(s.s11) + std::norm(s.s21));
    EXPECT_LE(fileWorst, 1.0L);
    EXPECT_NE(result.out.find("(passed: at most 1.005"), std::string::npos) << result.out;
    EXPECT_GE(Figure(result.out, "Insertion loss:"), 0);
    const double worst = Figure(result.out, "|S11|^2 + |S21|^2 at most ");
    EXPECT_LE(worst, 1.005);
    if (worst > 1.0001) {
        EXPECT_NE(text.find("! Made passive: "), std::string::npos) << text.substr(0, 600);
    }

    // The low skirt falls steadily, with no ripple from a cut run, from the
    // -3 dB edge to below -60 dB.
    std::size_t k = 0;
    while (k + 1 < curve.size() && curve[k].frequencyMHz < 435 - 8) ++k;
    while (k > 0 && response::MagnitudeDb(curve[k].s21) > -3) --k;
    for (; k > 0 && response::MagnitudeDb(curve[k].s21) > -60; --k)
        ASSERT_LT(response::MagnitudeDb(curve[k - 1].s21), response::MagnitudeDb(curve[k].s21))
            << static_cast<double>(curve[k - 1].frequencyMHz) << " MHz";
    EXPECT_LT(response::MagnitudeDb(curve[k].s21), -60) << "the skirt stops above -60 dB";

    // Solved in half the box: the whole box's curve, stored, within what
    // two runs of one model differ by (up to 0.07 dB at -40 dB, where the
    // ring-down's fit decides) beside the half box's own 0.06 to 0.08 dB.
    EXPECT_NE(result.out.find("cells (half box)"), std::string::npos) << result.out;
    const response::SParameterCurve whole = response::ParseTouchstone(
        ReadFile(std::string(FARROWICK_FIELDSOLVER_DATA) + "/full-box-draft/default.s2p").value_or(""));
    ASSERT_EQ(whole.size(), curve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        auto near = [&](const char* name, std::complex<long double> half, std::complex<long double> full) {
            const long double h = response::MagnitudeDb(half), f = response::MagnitudeDb(full);
            if (std::max(h, f) > -40) {
                EXPECT_NEAR(static_cast<double>(h), static_cast<double>(f), 0.15)
                    << name << " at " << static_cast<double>(curve[i].frequencyMHz) << " MHz";
            }
        };
        near("|S21|", curve[i].s21, whole[i].s21);
        near("|S11|", curve[i].s11, whole[i].s11);
    }
    EXPECT_NEAR(centre, 445.18, 445.18 * 0.0002) << "the whole box's centre";

    EXPECT_TRUE(fs::exists(dir / "run" / "mesh-1" / "model.xml"));
    EXPECT_TRUE(fs::exists(dir / "run" / "mesh-1" / "port_ut_1"));

    // The same figures as JSON, from the kept probes played back by a stand-in
    // for the solver (no second run).
    const fs::path replay = dir / "replay-openEMS";
    {
        std::ofstream script(replay);
        script << "#!/bin/sh\ncp '" << (dir / "run" / "mesh-1").string() << "'/port_* .\n";
    }
    fs::permissions(replay, fs::perms::owner_all);
    ProcessOptions options;
    options.environment = {{"FARROWICK_OPENEMS", replay.string()}};
    const ProcessResult json = RunProcess(FARROWICK_CALC_PATH, {"simulate", "--json"}, options);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json figures = nlohmann::json::parse(json.out);
    EXPECT_NEAR(figures["powerSum"]["worst"].get<double>(), worst, 1e-4);
    EXPECT_EQ(figures["powerSum"]["limit"].get<double>(), 1.005);
    EXPECT_TRUE(figures["powerSum"]["passed"].get<bool>());
    EXPECT_NEAR(figures["centreMHz"].get<double>(), centre, 0.01);
    // Unrounded, a loss this close to none may come out a hair below zero,
    // within what the power check allows.
    EXPECT_GE(figures["insertionLossDb"].get<double>(), -10 * std::log10(1.005));
    EXPECT_FALSE(figures["corrected"].get<bool>());
    EXPECT_TRUE(figures["correctionTarget"].is_null());

    // On the corrected dimensions (the same probes played back), the JSON
    // names the correction's target in the summary's own words.
    const ProcessResult table = RunProcess(FARROWICK_CALC_PATH, {"simulate", "--corrected"}, options);
    const ProcessResult corrected = RunProcess(FARROWICK_CALC_PATH, {"simulate", "--corrected", "--json"}, options);
    ASSERT_EQ(table.exitCode, 0) << table.err;
    ASSERT_EQ(corrected.exitCode, 0) << corrected.err;
    const nlohmann::json target = nlohmann::json::parse(corrected.out);
    EXPECT_TRUE(target["corrected"].get<bool>());
    const std::string sentence = target["correctionTarget"].get<std::string>();
    EXPECT_EQ(sentence,
              "Dimensions corrected against the filter as drawn: centre within 0.1 % of 435.000 MHz, -3 dB edges "
              "within 2 % of the width, |S11| within 2 dB of the 4-pole Butterworth's");
    EXPECT_NE(table.out.find("\n" + sentence + ".\n"), std::string::npos) << table.out;
}

}  // namespace
}  // namespace farrowick::testing
