// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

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
    const ProcessResult result =
        RunProcess(FARROWICK_CALC_PATH, {"simulate", "--mesh", "draft", "--keep", (dir / "run").string(), "-o", s2p});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::cout << result.out;  // the figures, for the test log

    const double centre = Figure(result.out, "Simulated centre:");
    const double width = Figure(result.out, "Simulated bandwidth:");
    const double returnLoss = Figure(result.out, "Return loss:");
    EXPECT_NEAR(centre, 435, 435 * 0.08);
    EXPECT_NEAR(width, 16, 16 * 0.25);
    EXPECT_GT(returnLoss, 6);
    EXPECT_NE(result.out.find("Tuning screws are not modelled."), std::string::npos);

    // The Touchstone file is whole, and the kept model can be opened again.
    std::ifstream file(s2p);
    std::string line;
    int points = 0;
    bool option = false;
    while (std::getline(file, line)) {
        if (line.starts_with("#")) option = line == "# MHZ S DB R 50";
        else if (!line.starts_with("!")) ++points;
    }
    EXPECT_TRUE(option);
    EXPECT_EQ(points, 801);
    EXPECT_TRUE(fs::exists(dir / "run" / "model.xml"));
    EXPECT_TRUE(fs::exists(dir / "run" / "port_ut_1"));
}

}  // namespace
}  // namespace farrowick::testing
