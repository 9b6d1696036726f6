// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/ExpectedError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "correction/Calibration.h"

namespace farrowick::correction {
namespace {

// The table's rows against the default model: each design corrected as its
// run was (screws out, or the builder's), the model's centre and -3 dB width
// for those dimensions against the solver's figures as stored from the runs
// (tests/correction/CalibrationTest.cpp keeps the same). A model change that
// moves them fails here until the table is updated.
TEST(CalibrationTable, RowsAreTheDefaultModelsErrorOnTheStoredRuns)
{
    using poles::Response;
    const struct {
        const char* design;
        poles::PoleInputs inputs;
        ScrewMode screws;
        SolvedBand solver;
    } runs[] = {
        {"144 4 19.05 9.52", {144, 4, 19.05L, 9.52L}, ScrewMode::Out, {143.972L, 8.239L}},
        {"435 8 19.05 9.52", poles::DefaultInputs(), ScrewMode::Out, {434.879L, 16.240L}},
        {"902 18 25.4 9.52", {902, 18, 25.4L, 9.52L}, ScrewMode::Out, {900.913L, 35.983L}},
        {"1296 20 12.7 6.35", {1296, 20, 12.7L, 6.35L}, ScrewMode::Out, {1294.446L, 41.923L}},
        {"1296 30 19.05 6.35", {1296, 30, 19.05L, 6.35L}, ScrewMode::Out, {1292.990L, 61.190L}},
        {"1296 20 25 8, 5 poles Chebyshev 0.1 dB", {1296, 20, 25, 8, 5, Response::Chebyshev, 0.1L},
         ScrewMode::Nominal, {1292.296L, 47.267L}},
        {"1296 40 19.05 6.35, 6 poles Chebyshev 0.1 dB", {1296, 40, 19.05L, 6.35L, 6, Response::Chebyshev, 0.1L},
         ScrewMode::Nominal, {1292.988L, 91.864L}},
        {"2304 40 12.7 6.35", {2304, 40, 12.7L, 6.35L}, ScrewMode::Nominal, {2295.160L, 85.863L}},
        {"2400 60 12.7 4.23", {2400, 60, 12.7L, 4.23L}, ScrewMode::Out, {2391.553L, 121.206L}},
        {"3400 100 10 5, 5 poles Chebyshev 0.04 dB", {3400, 100, 10, 5, 5, Response::Chebyshev, 0.04L},
         ScrewMode::Nominal, {3387.036L, 257.897L}},
    };
    ASSERT_EQ(std::size(runs), std::size(kCalibrationTable));
    for (const auto& run : runs) {
        const auto row = std::find_if(std::begin(kCalibrationTable), std::end(kCalibrationTable),
                                      [&](const CalibrationRow& r) { return std::string(r.design) == run.design; });
        ASSERT_NE(row, std::end(kCalibrationTable)) << run.design;
        EXPECT_EQ(row->frequencyMHz, static_cast<double>(run.inputs.centreFrequency)) << run.design;
        const poles::PoleDesign design = poles::Design(run.inputs);
        CorrectionOptions asRun = run.screws == ScrewMode::Out ? CorrectionOptions{} : CorrectionOptions{{}, 60, {}, kBuildersScrews};
        asRun.screws.mode = run.screws;
        const Correction corrected = Correct(design, asRun);
        const SolvedBand model = ModelBand(design, corrected.corrected, {});
        const double centre = static_cast<double>(100 * (model.centreMHz / run.solver.centreMHz - 1));
        const double width = static_cast<double>(100 * (model.widthMHz / run.solver.widthMHz - 1));
        EXPECT_NEAR(row->centreErrorPct, centre, 0.005) << run.design;
        EXPECT_NEAR(row->widthErrorPct, width, 0.05) << run.design;
    }
}

// A fixture table: the envelope takes each frequency's largest error and
// runs straight between frequencies in log f, flat below the lowest, and
// beyond the highest says it does not know.
TEST(ExpectedError, EnvelopeOfTheTable)
{
    const CalibrationRow table[] = {
        {"a", 100, 0.1, -1, false},
        {"b", 1000, -0.2, 3, false},
        {"c", 1000, 0.4, -2, true},
        {"d", 4000, 0.8, 5, true},
    };
    const struct {
        double f;
        double centre, width;
        bool beyond;
    } cases[] = {
        {50, 0.1, 1, false},
        {100, 0.1, 1, false},
        {std::sqrt(100.0 * 1000), 0.25, 2, false},  // half way in log f
        {1000, 0.4, 3, false},
        {2000, 0.6, 4, false},
        {4000, 0.8, 5, false},
        {5000, 0.8, 5, true},
    };
    for (const auto& c : cases) {
        const ExpectedError e = ExpectedErrorAt(c.f, table);
        EXPECT_NEAR(e.centrePct, c.centre, 1e-12) << c.f;
        EXPECT_NEAR(e.widthPct, c.width, 1e-12) << c.f;
        EXPECT_EQ(e.beyondTable, c.beyond) << c.f;
    }
    EXPECT_NEAR(*ErrorReachesRangeAtMHz(0.6, table), 2000, 1e-9);
    EXPECT_EQ(*ErrorReachesRangeAtMHz(0.05, table), 100);
    EXPECT_FALSE(ErrorReachesRangeAtMHz(1.0, table).has_value());
    EXPECT_TRUE(ExpectedErrorAt(435, {}).beyondTable);
}

// The default design with its screws: the expected error lies within their
// 1 % either way, so no confirmation is asked; with the screws out it
// cannot tune upwards at all, and above the table nothing is known.
TEST(ExpectedError, TrustOfCorrectedDesigns)
{
    const poles::PoleDesign design = poles::Design(poles::DefaultInputs());
    CorrectionOptions builders;
    builders.screws = kBuildersScrews;
    const Correction screwed = Correct(design, builders);
    const Trust trust = TrustOf(design, screwed);
    EXPECT_GE(trust.screwRangePct, 1.0 - 1e-6);
    EXPECT_FALSE(trust.confirm);
    EXPECT_NE(TrustText(design, trust, "--confirm", ',').find("within the tuning screws' \u00b11,0"), std::string::npos)
        << TrustText(design, trust, "--confirm", ',');

    const Trust out = TrustOf(design, Correct(design));
    EXPECT_EQ(out.screwRangePct, 0);
    EXPECT_TRUE(out.confirm);
    EXPECT_NE(TrustText(design, out, "--confirm", '.').find("confirm with --confirm"), std::string::npos);

    const poles::PoleDesign high = poles::Design({5000, 100, 8, 4});
    const Trust beyond = TrustOf(high, screwed);
    EXPECT_TRUE(beyond.expected.beyondTable);
    EXPECT_TRUE(beyond.confirm);
}

}  // namespace
}  // namespace farrowick::correction
