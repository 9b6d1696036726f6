// SPDX-License-Identifier: GPL-3.0-or-later
// The solver's status lines are outside input: a line is read as progress
// only when it has the whole shape, and nothing in it can throw.

#include <gtest/gtest.h>

#include <string>

#include "fieldsolver/SolverRun.h"
#include "support/RowName.h"

namespace farrowick::fieldsolver {
namespace {

using support::PrintTo;

struct ProgressCase {
    std::string name;
    std::string line;
    bool read;
    long long timestep = 0;
    double elapsedSeconds = 0;
    double energyDb = 0;
};

class ProgressLine : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLine, ReadsTheWholeShapeOrNothing)
{
    const ProgressCase& c = GetParam();
    RunProgress progress;
    progress.timestep = -1;
    ASSERT_EQ(ParseProgressLine(c.line, progress), c.read);
    if (!c.read) {
        EXPECT_EQ(progress.timestep, -1) << "a refused line changed the progress";
        return;
    }
    EXPECT_EQ(progress.timestep, c.timestep);
    EXPECT_DOUBLE_EQ(progress.elapsedSeconds, c.elapsedSeconds);
    EXPECT_DOUBLE_EQ(progress.energyDb, c.energyDb);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLine,
    ::testing::Values(
        // As openEMS prints it: padded fields, "~" before the energy, no blank before "dB".
        ProgressCase{"AtTheStart",
                     "[@        4s] Timestep:         2925 || Speed:   51.7 MC/s (1.373e-03 s/TS) || "
                     "Energy: ~3.52e-16 (- 0.00dB)",
                     true, 2925, 4, 0},
        ProgressCase{"HoursMinutesSeconds",
                     "[@ 1h02m04s] Timestep: 185380 || Speed: 140 MC/s || Energy: ~1.2e-19 (-31.25 dB)", true,
                     185380, 3724, -31.25},
        ProgressCase{"WithoutTilde", "[@ 10s] Timestep: 7 || Energy: 1e-3 (- 12.5dB)", true, 7, 10, -12.5},

        ProgressCase{"OtherOutput", "FDTD simulation size: 10x10x10 --> 1000 FDTD cells", false},
        ProgressCase{"Empty", "", false},
        ProgressCase{"CutAfterTimestep", "[@ 4s] Timestep: 2925", false},
        ProgressCase{"CutInsideTheEnergy", "[@ 4s] Timestep: 2925 || Energy: ~3.52e-16 (- 0.0", false},
        ProgressCase{"NoDigitsInTheTimestep", "[@ 4s] Timestep: || Energy: ~1 (- 1dB)", false},
        ProgressCase{"TimestepBeyondEveryInteger",
                     "[@ 4s] Timestep: 99999999999999999999999 || Energy: ~1 (- 1dB)", false},
        ProgressCase{"EnergyAboveItsPeak", "[@ 4s] Timestep: 5 || Energy: ~1 (+ 1dB)", false},
        ProgressCase{"TwoDecimalPoints", "[@ 4s] Timestep: 5 || Energy: ~1 (- 1.2.3dB)", false},
        ProgressCase{"UnclosedBracket", "[@ 4s Timestep: 5 || Energy: ~1 (- 1dB)", false}),
    support::RowName());

}  // namespace
}  // namespace farrowick::fieldsolver
