// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers/FloatingPointError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include "support/RowName.h"

namespace farrowick {
namespace {

using support::PrintTo;

// Each raises its flags with a real operation of the arithmetic; Settle keeps
// the compiler from folding it away.
Extended Operand(Extended x)
{
    Settle(x);
    return x;
}
const Extended largest = ExtendedFromBits(~0ULL, 0x7FFE);
const Extended smallest = ExtendedFromBits(1ULL << 63, 0x0001);

void Raise(Extended a, Extended b, bool multiply)
{
    Extended sink = multiply ? Operand(a) * Operand(b) : Operand(a) / Operand(b);
    Settle(sink);
}
void RaiseInvalid() { Raise(0, 0, false); }
void RaiseDivisionByZero() { Raise(1, 0, false); }
void RaiseOverflow() { Raise(largest, largest, true); }
void RaiseUnderflowAndInexact() { Raise(smallest, smallest, true); }

using Kind = FloatingPointError::Kind;

struct PrecedenceCase {
    const char* name;
    bool invalid, divisionByZero, overflow, underflow;
    std::optional<Kind> thrown;
};

class Precedence : public testing::TestWithParam<PrecedenceCase> {};

TEST_P(Precedence, InvalidThenDivisionByZeroThenOverflow)
{
    const PrecedenceCase& c = GetParam();
    ClearFloatingPointFaults();
    // Raised in the reverse of the reporting order, so that order of raising cannot decide.
    if (c.underflow)
        RaiseUnderflowAndInexact();
    if (c.overflow)
        RaiseOverflow();
    if (c.divisionByZero)
        RaiseDivisionByZero();
    if (c.invalid)
        RaiseInvalid();
    std::optional<Kind> thrown;
    try {
        ThrowOnFloatingPointFault();
    } catch (const FloatingPointError& e) {
        thrown = e.kind();
        EXPECT_STREQ(e.what(), FloatingPointError::text(e.kind()));
    }
    EXPECT_EQ(thrown, c.thrown);
    // The report clears every flag: the next check starts clean.
    EXPECT_NO_THROW(ThrowOnFloatingPointFault());
}

INSTANTIATE_TEST_SUITE_P(
    Flags, Precedence,
    testing::Values(PrecedenceCase{"None", false, false, false, false, std::nullopt},
                    PrecedenceCase{"UnderflowAndInexactPassQuietly", false, false, false, true, std::nullopt},
                    PrecedenceCase{"OverflowAlone", false, false, true, false, Kind::Overflow},
                    PrecedenceCase{"DivisionByZeroAlone", false, true, false, false, Kind::DivisionByZero},
                    PrecedenceCase{"InvalidAlone", true, false, false, false, Kind::InvalidOperation},
                    PrecedenceCase{"DivisionByZeroBeatsOverflow", false, true, true, true, Kind::DivisionByZero},
                    PrecedenceCase{"InvalidBeatsOverflow", true, false, true, false, Kind::InvalidOperation},
                    PrecedenceCase{"InvalidBeatsDivisionByZero", true, true, false, false, Kind::InvalidOperation},
                    PrecedenceCase{"InvalidBeatsAll", true, true, true, true, Kind::InvalidOperation}),
    support::RowName());

TEST(FloatingPointError, ClearForgetsRaisedFlags)
{
    RaiseInvalid();
    RaiseDivisionByZero();
    ClearFloatingPointFaults();
    EXPECT_NO_THROW(ThrowOnFloatingPointFault());
}

}  // namespace
}  // namespace farrowick
