// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>

#include "numbers/Mpfr80.h"
#include "numbers/X87.h"

// Each operation of the design's arithmetic at its edges, on the x87 and on
// its emulation: the same result bits and the same fault flags.
namespace farrowick {
namespace {

enum class Op { Add, Sub, Mul, Div, Sqrt, Ln, ArcTan };

struct EdgeCase {
    const char* name;
    Op op;
    long double a, b;
    unsigned flags;  // invalid, zero divide, overflow expected
};

constexpr unsigned kInv = x87::kInvalid, kDiv = x87::kZeroDivide, kOvf = x87::kOverflow;
constexpr long double kInf = __builtin_huge_vall();
constexpr long double kMax = LDBL_MAX;
constexpr long double kMinNormal = LDBL_MIN;
constexpr long double kMinSubnormal = 0x1p-16445L;

const EdgeCase kCases[] = {
    // Ties go to the even neighbour.
    {"AddTieToEvenDown", Op::Add, 1, 0x1p-64L, 0},
    {"AddTieToEvenUp", Op::Add, 1 + 0x1p-63L, 0x1p-64L, 0},
    {"SubTieBelowOne", Op::Sub, 1, 0x1p-65L, 0},
    {"MulTieToEven", Op::Mul, 1 + 0x1p-32L, 1 + 0x1p-32L, 0},
    {"MulTieUp", Op::Mul, 1 + 0x1p-32L, 1 + 0x1p-32L + 0x1p-63L, 0},
    {"DivOneThird", Op::Div, 1, 3, 0},
    {"DivTwoThirds", Op::Div, -2, 3, 0},
    {"SubExactZeroIsPositive", Op::Sub, 0.1L, 0.1L, 0},
    // The largest values and overflow.
    {"AddLargestOverflows", Op::Add, kMax, kMax, kOvf},
    {"AddLargestHalfUlpTiesUpToOverflow", Op::Add, kMax, 0x1p16319L, kOvf},
    {"AddLargestBelowHalfUlpStays", Op::Add, kMax, 0x1p16318L, 0},
    {"MulOverflowNegative", Op::Mul, -kMax, 2, kOvf},
    {"DivOverflow", Op::Div, kMax, 0.5L, kOvf},
    {"MulLargestByOneStays", Op::Mul, kMax, 1, 0},
    // The smallest normals and subnormals.
    {"SubToSubnormal", Op::Sub, kMinNormal, kMinSubnormal, 0},
    {"MulNormalToSubnormal", Op::Mul, kMinNormal, 0.5L, 0},
    {"MulSubnormalTieToZero", Op::Mul, kMinSubnormal, 0.5L, 0},
    {"MulSubnormalTieToTwo", Op::Mul, kMinSubnormal, 1.5L, 0},
    {"MulSubnormalRoundsUp", Op::Mul, 3 * kMinSubnormal, 0.75L, 0},
    {"DivToSmallestSubnormal", Op::Div, kMinNormal, 0x1p63L, 0},
    {"DivBelowSmallestSubnormal", Op::Div, kMinNormal, 0x1p64L, 0},
    {"DivSubnormalRounding", Op::Div, kMinNormal, 3, 0},
    {"AddSubnormalsToNormal", Op::Add, kMinNormal - kMinSubnormal, kMinSubnormal, 0},
    {"MulSubnormalByLarge", Op::Mul, kMinSubnormal, 0x1p16000L, 0},
    // Division by zero and invalid operations.
    {"DivByZero", Op::Div, 1, 0, kDiv},
    {"DivNegativeByZero", Op::Div, -1, 0, kDiv},
    {"DivByNegativeZero", Op::Div, 1, -0.0L, kDiv},
    {"DivInfinityByZeroIsQuiet", Op::Div, kInf, 0, 0},
    {"DivZeroByZero", Op::Div, 0, 0, kInv},
    {"DivInfinityByInfinity", Op::Div, kInf, -kInf, kInv},
    {"SubInfinities", Op::Sub, kInf, kInf, kInv},
    {"MulZeroByInfinity", Op::Mul, 0, kInf, kInv},
    {"AddInfinityStays", Op::Add, kInf, kMax, 0},
    // The square root: correctly rounded, as FSQRT.
    {"SqrtTwo", Op::Sqrt, 2, 0, 0},
    {"SqrtLargest", Op::Sqrt, kMax, 0, 0},
    {"SqrtSmallestSubnormal", Op::Sqrt, kMinSubnormal, 0, 0},
    {"SqrtSubnormal", Op::Sqrt, 3 * kMinSubnormal, 0, 0},
    {"SqrtNegativeZero", Op::Sqrt, -0.0L, 0, 0},
    {"SqrtNegative", Op::Sqrt, -1, 0, kInv},
    {"SqrtInfinity", Op::Sqrt, kInf, 0, 0},
    // The logarithm (FLDLN2, FYL2X).
    {"LnOne", Op::Ln, 1, 0, 0},
    {"LnTwo", Op::Ln, 2, 0, 0},
    {"LnPowerOfTwo", Op::Ln, 0x1p-1000L, 0, 0},
    {"LnTen", Op::Ln, 10, 0, 0},
    {"LnLargest", Op::Ln, kMax, 0, 0},
    {"LnSmallestNormal", Op::Ln, kMinNormal, 0, 0},
    {"LnSmallestSubnormal", Op::Ln, kMinSubnormal, 0, 0},
    {"LnZero", Op::Ln, 0, 0, kDiv},
    {"LnNegativeZero", Op::Ln, -0.0L, 0, kDiv},
    {"LnNegative", Op::Ln, -2, 0, kInv},
    {"LnInfinity", Op::Ln, kInf, 0, 0},
    // The arctangent (FPATAN of x over 1).
    {"ArcTanZero", Op::ArcTan, 0, 0, 0},
    {"ArcTanNegativeZero", Op::ArcTan, -0.0L, 0, 0},
    {"ArcTanOne", Op::ArcTan, 1, 0, 0},
    {"ArcTanLarge", Op::ArcTan, 1e30L, 0, 0},
    {"ArcTanInfinity", Op::ArcTan, -kInf, 0, 0},
    {"ArcTanSubnormal", Op::ArcTan, kMinSubnormal, 0, 0},
    {"ArcTanLargest", Op::ArcTan, kMax, 0, 0},
};

struct Result {
    std::string bits;
    unsigned flags;
};

std::string Bits(long double value)
{
    unsigned char raw[10];
    std::memcpy(raw, &value, sizeof raw);
    std::string text;
    static const char* const hex = "0123456789ABCDEF";
    for (int i = 9; i >= 0; --i) {
        text += hex[raw[i] >> 4];
        text += hex[raw[i] & 15];
    }
    return text;
}

Result OnX87(const EdgeCase& c)
{
    // Through memory, so the compiler folds nothing: the instructions run here.
    volatile long double a = c.a, b = c.b;
    x87::ClearFlags();
    long double r = 0;
    switch (c.op) {
    case Op::Add: r = a + b; break;
    case Op::Sub: r = a - b; break;
    case Op::Mul: r = a * b; break;
    case Op::Div: r = a / b; break;
    case Op::Sqrt: r = x87::Sqrt(a); break;
    case Op::Ln: r = x87::Ln(a); break;
    case Op::ArcTan: r = x87::ArcTan(a); break;
    }
    volatile long double settled = r;
    const unsigned flags = x87::StatusFlags() & (kInv | kDiv | kOvf);
    x87::ClearFlags();
    return {Bits(settled), flags};
}

Result OnMpfr(const EdgeCase& c)
{
    const mpfr80::Real a = c.a, b = c.b;
    mpfr80::ClearFlags();
    mpfr80::Real r;
    switch (c.op) {
    case Op::Add: r = a + b; break;
    case Op::Sub: r = a - b; break;
    case Op::Mul: r = a * b; break;
    case Op::Div: r = a / b; break;
    case Op::Sqrt: r = mpfr80::Sqrt(a); break;
    case Op::Ln: r = mpfr80::Ln(a); break;
    case Op::ArcTan: r = mpfr80::ArcTan(a); break;
    }
    const unsigned flags = mpfr80::StatusFlags();
    mpfr80::ClearFlags();
    return {Bits(static_cast<long double>(r)), flags};
}

class ArithmeticEdgeTest : public testing::TestWithParam<EdgeCase> {};

TEST_P(ArithmeticEdgeTest, SameBitsAndFlagsOnBoth)
{
    const EdgeCase& c = GetParam();
    const Result x87 = OnX87(c);
    const Result emulated = OnMpfr(c);
    EXPECT_EQ(x87.flags, c.flags);
    EXPECT_EQ(emulated.flags, c.flags);
    EXPECT_EQ(emulated.bits, x87.bits);
}

INSTANTIATE_TEST_SUITE_P(Operations, ArithmeticEdgeTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// Converting and rounding: integers exact, FISTP's ties to even.
TEST(ArithmeticEdge, IntegersConvertExactlyAndRoundTiesToEven)
{
    EXPECT_EQ(static_cast<long double>(mpfr80::Real(-9007199254740993LL)), -9007199254740993.0L);
    EXPECT_EQ(static_cast<long double>(mpfr80::Real(18446744073709551615ULL)), 18446744073709551615.0L);
    for (const long double v : {2.5L, 3.5L, -2.5L, 0x1p62L + 0.5L, 0.5L, -0.5L, 1e18L + 0.5L}) {
        EXPECT_EQ(mpfr80::ToInt64(v), x87::ToInt64(v)) << Bits(v);
    }
}

TEST(ArithmeticEdge, ComparisonsAreQuietAndOrderSignedZeros)
{
    const mpfr80::Real nan = mpfr80::Real(0) / 0;
    mpfr80::ClearFlags();
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < 1);
    EXPECT_TRUE(mpfr80::Real(-0.0L) == 0);
    EXPECT_TRUE(mpfr80::Real(-kMinSubnormal) < -0.0L);
    EXPECT_TRUE(mpfr80::Real(kMax) > 1e4000L);
    EXPECT_TRUE(mpfr80::Real(-2) < -1);
    EXPECT_EQ(mpfr80::StatusFlags(), 0u);
}

}  // namespace
}  // namespace farrowick
