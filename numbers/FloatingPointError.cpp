// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers/FloatingPointError.h"

#if !FARROWICK_EXTENDED_MPFR
#include <cfenv>
#endif


namespace farrowick::inline FARROWICK_ARITHMETIC {

FloatingPointError::FloatingPointError(Kind kind) : std::runtime_error(text(kind)), kind_(kind) {}

const char* FloatingPointError::text(Kind kind) noexcept
{
    switch (kind) {
    case Kind::InvalidOperation: return "Invalid floating point operation";
    case Kind::DivisionByZero: return "Floating point division by zero";
    case Kind::Overflow: return "Floating point overflow";
    }
    return "Invalid floating point operation";
}

std::string ReportText(const std::exception& error)
{
    std::string text = error.what();
    if (text.empty() || text.back() != '.')
        text += '.';
    return text;
}

void ClearFloatingPointFaults() noexcept
{
#if FARROWICK_EXTENDED_MPFR
    ClearArithmeticFlags();
#else
    std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

void ThrowOnFloatingPointFault()
{
    // The arithmetic's own flags alone (on the x87 its status word): the
    // checks run after every operation, and the design never touches the SSE flags.
    const unsigned raised = ArithmeticFlags();
    if (raised == 0)
        return;
    ClearArithmeticFlags();
    if (raised & kInvalidFlag)
        throw FloatingPointError(FloatingPointError::Kind::InvalidOperation);
    if (raised & kZeroDivideFlag)
        throw FloatingPointError(FloatingPointError::Kind::DivisionByZero);
    throw FloatingPointError(FloatingPointError::Kind::Overflow);
}

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
