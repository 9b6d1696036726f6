// SPDX-License-Identifier: GPL-3.0-or-later
// The whole field-solver run's time left: none before there is enough to go
// on, exact on a steady run, moved little by one slow stage, never negative.

#include <gtest/gtest.h>

#include "app/RunEstimate.h"

namespace farrowick {
namespace {

TEST(RunEstimate, FollowsTheWholeRunSteadily)
{
    RunEstimate estimate;
    EXPECT_FALSE(estimate.update(0.01, 5));  // too little done
    EXPECT_FALSE(estimate.update(0.5, 1));   // too soon
    // A run of 100 s at a steady pace.
    for (double t = 5; t <= 95; t += 5)
        EXPECT_NEAR(*estimate.update(t / 100, t), 100 - t, 1e-9) << t;
}

TEST(RunEstimate, OneSlowStageMovesItLittle)
{
    RunEstimate estimate;
    for (double t = 5; t <= 50; t += 5)
        estimate.update(t / 100, t);
    // The fine mesh: half the bar's share, three times the pace's time. The
    // solver's own estimate would start again; this one moves by a share of it.
    const double before = *estimate.update(0.5, 50);
    const double after = *estimate.update(0.55, 65);
    EXPECT_GT(after, before - 15);  // not dropped as if the stage were done
    EXPECT_LT(after, before + 0.25 * (65 / 0.55 - 100) + 1e-9);
    // Past its own length the estimate stays at zero, not below.
    RunEstimate late;
    late.update(0.9, 10);
    EXPECT_GE(*late.update(0.9, 40), 0);
    EXPECT_EQ(*late.update(0.02, 100), 0);  // a reading too small keeps the last length
}

TEST(RunEstimate, DurationText)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "about 0 s"}, {59.4, "about 59 s"}, {60, "about 1 min 0 s"}, {250, "about 4 min 10 s"},
                 {7500, "about 2 h 5 min"}, {-3, "about 0 s"}};
    for (const auto& c : cases)
        EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace farrowick
