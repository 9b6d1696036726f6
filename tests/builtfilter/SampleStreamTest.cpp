// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/SampleStream.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace farrowick::builtfilter {
namespace {

// The draws must not change between builds, machines or library versions:
// the first of (seed 1, sample 0) is pinned.
TEST(SampleStream, DrawsArePinned)
{
    // Both draws are kept so that the second stream is checked past its first value. The same seed
    // and sample must replay the same sequence, whatever other streams have drawn meanwhile.
    SampleStream stream(1, 0);
    const std::uint64_t first = stream.Next();
    const std::uint64_t second = stream.Next();
    SampleStream again(1, 0);
    EXPECT_EQ(again.Next(), first);
    EXPECT_EQ(again.Next(), second);
    // Comparing two streams cannot show a change that alters both alike; only the literal does.
    EXPECT_EQ(first, 0x55c55969ed403149U) << std::hex << first;
    SampleStream other(1, 1);
    EXPECT_NE(other.Next(), first);
    SampleStream reseeded(2, 0);
    EXPECT_NE(reseeded.Next(), first);
}

TEST(SampleStream, PortableLogMatchesTheLibrary)
{
    for (const double x : {1e-300, 1e-8, 0.01, 0.5, 0.70710678118654752, 0.7071067811865476, 1.0, 1.0000001, 2.0,
                           3.14159, 10.0, 12345.678, 1e300}) {
        const double expected = std::log(x);
        // The allowance is two steps between neighbouring doubles at the expected value. At x = 1
        // the logarithm is 0 and that step is subnormal, so the 1e-300 term sets the bound.
        EXPECT_LE(std::abs(PortableLog(x) - expected), 2 * std::abs(std::nextafter(expected, 2 * expected + 1) - expected) + 1e-300)
            << x;
    }
}

TEST(SampleStream, DistributionsHaveTheirMoments)
{
    constexpr int kDraws = 40000;
    double uniformSum = 0, uniformSquares = 0, normalSum = 0, normalSquares = 0, normalFourth = 0;
    double lowest = 1, highest = -1;
    for (int i = 0; i < kDraws; ++i) {
        // A fresh stream for each sample number tests the spread across samples, so neighbouring
        // numbers giving related draws would show in the sums.
        SampleStream stream(7, static_cast<std::uint64_t>(i));
        const double u = stream.Symmetric();
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
        uniformSum += u;
        uniformSquares += u * u;
        const double z = stream.Normal();
        normalSum += z;
        normalSquares += z * z;
        normalFourth += z * z * z * z;
    }
    EXPECT_GE(lowest, -1);
    EXPECT_LT(highest, 1);
    // The mean of 40000 such draws has a standard error of 0.577 / 200, about 0.003. The seed is
    // fixed, so the outcome does not vary from run to run.
    EXPECT_NEAR(uniformSum / kDraws, 0, 0.01);
    EXPECT_NEAR(uniformSquares / kDraws, 1.0 / 3, 0.01);
    EXPECT_NEAR(normalSum / kDraws, 0, 0.02);
    EXPECT_NEAR(normalSquares / kDraws, 1, 0.03);
    // The fourth moment tells a normal from other shapes of unit variance: a uniform one would
    // give 1.8.
    EXPECT_NEAR(normalFourth / kDraws, 3, 0.15);
}

}  // namespace
}  // namespace farrowick::builtfilter
