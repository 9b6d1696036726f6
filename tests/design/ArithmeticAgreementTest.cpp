// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>

#include "DesignRun.h"

namespace farrowick::agreement {
namespace {

// Every text, the verdict and the error text of 100,000 random designs are
// the same on the x87 and on its emulation. The logarithm and the arctangent
// of the x87 are not always correctly rounded, so a raw value may differ in
// its last bit: those are counted and shown, never hidden.
TEST(ArithmeticAgreement, EveryTextOfOneHundredThousandDesignsIsTheSame)
{
    const std::vector<DesignCase> cases = RandomCases(20261217, 100'000);
    Agreement tally;
    for (const DesignCase& c : cases)
        Compare(c, arithmetic_x87::RunDesignCase(c), arithmetic_mpfr::RunDesignCase(c), tally);

    EXPECT_EQ(tally.textDisagreements, 0u) << tally.firstDisagreement;
    // The table reaches every path: faults, the guard and designs shown.
    EXPECT_GT(tally.faults, 1000u);
    EXPECT_GT(tally.guarded, 1000u);
    EXPECT_GT(tally.designs - tally.faults - tally.guarded, 50'000u);

    std::printf("%zu designs (%zu faults, %zu below the guard): %zu with a raw value differing\n", tally.designs,
                tally.faults, tally.guarded, tally.designsWithRawDifferences);
    for (std::size_t i = 0; i < kRecordFields; ++i) {
        if (tally.rawDifferences[i] != 0)
            std::printf("  %-20s %zu\n", kRecordFieldNames[i], tally.rawDifferences[i]);
    }
    RecordProperty("designs_with_raw_differences", static_cast<int>(tally.designsWithRawDifferences));
}

}  // namespace
}  // namespace farrowick::agreement
