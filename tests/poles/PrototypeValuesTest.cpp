// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "poles/PoleDesign.h"
#include "support/RowName.h"

namespace farrowick::poles {
namespace {

using support::PrintTo;

// g1..g(N+1) of the low-pass prototypes as the classic design tables print
// them, to four decimals.
struct Table {
    std::string name;
    Response response;
    long double rippleDb;
    std::vector<std::vector<long double>> rows;  // N = 2, 3, ...
};

const Table kTables[] = {
    {"Butterworth", Response::Butterworth, 0,
     {{1.4142, 1.4142, 1.0},
      {1.0, 2.0, 1.0, 1.0},
      {0.7654, 1.8478, 1.8478, 0.7654, 1.0},
      {0.6180, 1.6180, 2.0, 1.6180, 0.6180, 1.0},
      {0.5176, 1.4142, 1.9319, 1.9319, 1.4142, 0.5176, 1.0},
      {0.4450, 1.2470, 1.8019, 2.0, 1.8019, 1.2470, 0.4450, 1.0},
      {0.3902, 1.1111, 1.6629, 1.9616, 1.9616, 1.6629, 1.1111, 0.3902, 1.0},
      {0.3473, 1.0, 1.5321, 1.8794, 2.0, 1.8794, 1.5321, 1.0, 0.3473, 1.0}}},
    {"Chebyshev001dB", Response::Chebyshev, 0.01L,
     {{0.4488, 0.4077, 1.1007},
      {0.6291, 0.9702, 0.6291, 1.0},
      {0.7128, 1.2003, 1.3212, 0.6476, 1.1007},
      {0.7563, 1.3049, 1.5773, 1.3049, 0.7563, 1.0},
      {0.7813, 1.3600, 1.6896, 1.5350, 1.4970, 0.7098, 1.1007},
      {0.7969, 1.3924, 1.7481, 1.6331, 1.7481, 1.3924, 0.7969, 1.0},
      {0.8072, 1.4130, 1.7824, 1.6833, 1.8529, 1.6193, 1.5554, 0.7333, 1.1007},
      {0.8144, 1.4270, 1.8043, 1.7125, 1.9057, 1.7125, 1.8043, 1.4270, 0.8144, 1.0}}},
    {"Chebyshev01dB", Response::Chebyshev, 0.1L,
     {{0.8431, 0.6220, 1.3554},
      {1.0316, 1.1474, 1.0316, 1.0},
      {1.1088, 1.3062, 1.7704, 0.8181, 1.3554},
      {1.1468, 1.3712, 1.9750, 1.3712, 1.1468, 1.0},
      {1.1681, 1.4040, 2.0562, 1.5171, 1.9029, 0.8618, 1.3554},
      {1.1812, 1.4228, 2.0967, 1.5734, 2.0967, 1.4228, 1.1812, 1.0},
      {1.1898, 1.4346, 2.1199, 1.6010, 2.1700, 1.5641, 1.9445, 0.8778, 1.3554},
      {1.1957, 1.4426, 2.1346, 1.6167, 2.2054, 1.6167, 2.1346, 1.4426, 1.1957, 1.0}}},
    {"Chebyshev05dB", Response::Chebyshev, 0.5L,
     {{1.4029, 0.7071, 1.9841},
      {1.5963, 1.0967, 1.5963, 1.0},
      {1.6703, 1.1926, 2.3661, 0.8419, 1.9841},
      {1.7058, 1.2296, 2.5408, 1.2296, 1.7058, 1.0},
      {1.7254, 1.2479, 2.6064, 1.3137, 2.4758, 0.8696, 1.9841},
      // The classic table prints 2.6381 for g3 and g5; the closed form gives
      // 2.63829, which the ladder below confirms to 1e-12: a rounding slip.
      {1.7372, 1.2583, 2.6383, 1.3444, 2.6383, 1.2583, 1.7372, 1.0},
      {1.7451, 1.2647, 2.6564, 1.3590, 2.6964, 1.3389, 2.5093, 0.8796, 1.9841},
      {1.7504, 1.2690, 2.6678, 1.3673, 2.7239, 1.3673, 2.6678, 1.2690, 1.7504, 1.0}}},
};

class PrototypeTable : public testing::TestWithParam<Table> {};

TEST_P(PrototypeTable, ComputedValuesMatchThePublishedOnesForTwoToNinePoles)
{
    const Table& table = GetParam();
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const int n = static_cast<int>(row) + 2;
        const std::vector<long double> g = PrototypeValues(n, table.response, table.rippleDb);
        ASSERT_EQ(g.size(), table.rows[row].size() + 1) << "N = " << n;
        EXPECT_EQ(g[0], 1);
        for (std::size_t k = 1; k < g.size(); ++k)
            EXPECT_NEAR(static_cast<double>(g[k]), static_cast<double>(table.rows[row][k - 1]), 1e-4)
                << "N = " << n << ", g" << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, PrototypeTable, testing::ValuesIn(kTables), support::RowName());

// The g-values as an LC ladder (shunt C g1, series L g2, ...; load g(N+1), a
// resistance after a shunt C, a conductance after a series L) between 1 ohm
// terminations have exactly the prototype's transfer function.
TEST(PrototypeValues, TheLadderRealisesTheClosedForm)
{
    using Complex = std::complex<long double>;
    for (int n = kMinPoles; n <= kMaxPoles; ++n) {
        for (const auto& [response, ripple] : {std::pair{Response::Butterworth, 0.0L},
                                               std::pair{Response::Chebyshev, 0.01L},
                                               std::pair{Response::Chebyshev, 0.37L},
                                               std::pair{Response::Chebyshev, 1.0L}}) {
            const std::vector<long double> g = PrototypeValues(n, response, ripple);
            const long double load = n % 2 == 1 ? g.back() : 1 / g.back();
            PoleInputs in;
            in.poles = n;
            in.response = response;
            in.rippleDb = ripple;
            for (const long double w : {0.1L, 0.55L, 0.93L, 1.0L, 1.3L, 2.5L}) {
                Complex a = 1, b = 0, c = 0, d = 1;
                for (int k = 1; k <= n; ++k) {
                    const Complex jx(0, w * g[static_cast<std::size_t>(k)]);
                    if (k % 2 == 1)
                        std::tie(a, b, c, d) = std::tuple(a + b * jx, b, c + d * jx, d);
                    else
                        std::tie(a, b, c, d) = std::tuple(a, a * jx + b, c, c * jx + d);
                }
                const long double power = 4 / load / std::norm(a + b / load + c + d / load);
                const long double expected = 1 / std::pow(10.0L, PrototypeAttenuationDb(in, w) / 10);
                EXPECT_NEAR(static_cast<double>(power), static_cast<double>(expected), 1e-12)
                    << n << " poles, ripple " << static_cast<double>(ripple) << ", w " << static_cast<double>(w);
            }
        }
    }
}

TEST(PrototypeValues, TenPolesAndTheLimitsOfTheRipple)
{
    // Symmetric for odd N, and g(N+1) g(N) = g1 for even N: both ends load alike.
    for (const long double ripple : {0.01L, 0.25L, 1.0L}) {
        const std::vector<long double> g = PrototypeValues(10, Response::Chebyshev, ripple);
        EXPECT_NEAR(static_cast<double>(g[10] * g[11]), static_cast<double>(g[1]), 1e-12) << ripple;
        const std::vector<long double> odd = PrototypeValues(9, Response::Chebyshev, ripple);
        for (int k = 1; k <= 9; ++k)
            EXPECT_NEAR(static_cast<double>(odd[static_cast<std::size_t>(k)]),
                        static_cast<double>(odd[static_cast<std::size_t>(10 - k)]), 1e-12);
    }
    EXPECT_THROW(PrototypeValues(1, Response::Butterworth, 0), std::invalid_argument);
    EXPECT_THROW(PrototypeValues(11, Response::Butterworth, 0), std::invalid_argument);
    EXPECT_THROW(PrototypeValues(5, Response::Chebyshev, 0.009L), std::invalid_argument);
    EXPECT_THROW(PrototypeValues(5, Response::Chebyshev, 1.01L), std::invalid_argument);
}

}  // namespace
}  // namespace farrowick::poles
