// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sched.h>

#include <thread>
#include <vector>

#include "fieldsolver/SolverThreads.h"

namespace farrowick::fieldsolver {
namespace {

// Half-box cells of the default design's levels (draft, normal, fine) and
// the largest full box solved (0.34 mm).
constexpr long long kDraft = 46'980, kNormal = 100'344, kFine = 205'056, kLargest = 794'880;

cpu_set_t MaskOf(const std::vector<int>& cores)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int core : cores) CPU_SET(core, &mask);
    return mask;
}

// The cores come from the mask, wherever its cores lie: a process pinned to
// cores 8 and 9 of sixteen has two.
TEST(SolverThreads, ShareFollowsTheAffinityMask)
{
    const struct {
        std::vector<int> mask;
        std::vector<long long> cells;
        CoreShare expected;
    } rows[] = {
        {{0}, {kDraft}, {1, 1}},
        {{0}, {kDraft, kNormal}, {1, 1}},
        {{8, 9}, {kDraft}, {1, 1}},
        {{8, 9}, {kDraft, kNormal}, {2, 1}},
        {{8, 9}, {kDraft, kNormal, kFine}, {2, 1}},
        {{0, 3, 5, 7}, {kDraft, kNormal}, {2, 1}},
        {{0, 3, 5, 7}, {kDraft, kNormal, kFine}, {3, 1}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {kDraft}, {1, 1}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {kDraft, kNormal, kFine}, {3, 1}},
        // Only the largest models take a second thread, and only with cores to spare.
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {kLargest}, {1, 2}},
        {{8, 9}, {kLargest}, {1, 2}},
        {{0}, {kLargest}, {1, 1}},
    };
    for (const auto& row : rows) {
        const cpu_set_t mask = MaskOf(row.mask);
        const int cores = CoresIn(mask);
        SCOPED_TRACE(::testing::Message() << cores << " cores, " << row.cells.size() << " meshes");
        EXPECT_EQ(cores, static_cast<int>(row.mask.size()));
        const CoreShare share = ShareCores(row.cells, cores);
        EXPECT_EQ(share.jobs, row.expected.jobs);
        EXPECT_EQ(share.threads, row.expected.threads);
    }
    cpu_set_t none;
    CPU_ZERO(&none);
    EXPECT_EQ(CoresIn(none), 1);
}

TEST(SolverThreads, TheUsersChoiceWins)
{
    const std::vector<long long> normal{kDraft, kNormal};
    // Two threads each on two cores leave room for one mesh at a time.
    EXPECT_EQ(ShareCores(normal, 2, 0, 2).jobs, 1);
    EXPECT_EQ(ShareCores(normal, 2, 0, 2).threads, 2);
    // One mesh at a time on sixteen cores: the table's threads for sixteen.
    EXPECT_EQ(ShareCores(normal, 16, 1, 0).jobs, 1);
    EXPECT_EQ(ShareCores(normal, 16, 1, 0).threads, 1);
    // More jobs than meshes run as many as there are meshes.
    EXPECT_EQ(ShareCores(normal, 16, 8, 3).jobs, 2);
    EXPECT_EQ(ShareCores(normal, 16, 8, 3).threads, 3);
}

// The process's own mask, narrowed for a moment: sched_getaffinity reads the
// calling thread's, which this test sets and puts back.
TEST(SolverThreads, UsableCoresReadsTheProcessMask)
{
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&saved));
    int first = -1, second = -1;
    for (int core = 0; core < CPU_SETSIZE && second < 0; ++core) {
        if (!CPU_ISSET(core, &saved)) continue;
        (first < 0 ? first : second) = core;
    }
    for (const std::vector<int>& cores : {std::vector<int>{first}, std::vector<int>{first, second}}) {
        if (cores.back() < 0) continue;  // a single core to run on
        const cpu_set_t mask = MaskOf(cores);
        ASSERT_EQ(::sched_setaffinity(0, sizeof mask, &mask), 0);
        EXPECT_EQ(UsableCores(), static_cast<int>(cores.size()));
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
}  // namespace farrowick::fieldsolver
