// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Sensitivity.h"

#include <cmath>

#include <gtest/gtest.h>

#include "correction/Correction.h"

namespace farrowick::correction {
namespace {

long double CentreOf(const poles::PoleDesign& design, const Dimensions& d)
{
    return Assess(ModelOf(design, d), design).centreMHz.value();
}

// Each row's sign against a difference taken here, at half the step, on the
// corrected default design.
TEST(Sensitivity, SignsAgreeWithFiniteDifferences)
{
    const poles::PoleDesign design = poles::Design(poles::DefaultInputs());
    const Dimensions corrected = Correct(design).corrected;
    const SensitivityTable table = SensitivityOf(design, corrected);
    ASSERT_EQ(table.rows.size(), Named(corrected).size());
    EXPECT_NEAR(static_cast<double>(table.centreMHz), 435, 0.435);
    const long double base = CentreOf(design, corrected);

    Dimensions rod2 = corrected;
    rod2.rodLengths[1] += 0.05L;
    Dimensions spacing = corrected;
    spacing.spacings[0] += 0.05L;
    Dimensions tap = corrected;
    tap.tapHeight += 0.05L;
    const struct {
        std::size_t row;
        Dimensions moved;
    } probes[] = {{1, rod2}, {4, spacing}, {8, tap}};
    for (const auto& probe : probes) {
        const Sensitivity& row = table.rows[probe.row];
        const long double difference = CentreOf(design, probe.moved) - base;
        // Where the table shows no shift (under a kilohertz), the sign is
        // second order: the difference must be as small.
        if (std::abs(row.centreShiftPlusMHz) < 1e-3L) {
            EXPECT_LT(std::abs(difference), 1e-3L) << row.dimension;
            continue;
        }
        EXPECT_EQ(row.centreShiftPlusMHz > 0, difference > 0) << row.dimension;
        EXPECT_EQ(row.centreShiftMinusMHz > 0, difference < 0) << row.dimension;
    }
    // A longer inner rod resonates lower and takes the band with it (the
    // end rods, held by their ports, mostly reshape it).
    for (std::size_t i = 1; i + 1 < corrected.rodLengths.size(); ++i) {
        EXPECT_LT(table.rows[i].centreShiftPlusMHz, 0) << table.rows[i].dimension;
        EXPECT_GT(table.rows[i].centreShiftMinusMHz, 0) << table.rows[i].dimension;
    }
    // Off the optimum the match only worsens.
    for (const Sensitivity& row : table.rows)
        EXPECT_LE(std::min(row.worstReturnLossPlusDb, row.worstReturnLossMinusDb), table.worstReturnLossDb + 0.5L)
            << row.dimension;
}

}  // namespace
}  // namespace farrowick::correction
