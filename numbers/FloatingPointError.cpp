// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers/FloatingPointError.h"

#include <cfenv>

#include "numbers/X87.h"

namespace farrowick {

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
    std::feclearexcept(FE_ALL_EXCEPT);
}

void ThrowOnFloatingPointFault()
{
    // The status word alone: the checks run after every operation, and the
    // design arithmetic never touches the SSE flags.
    const unsigned raised = x87::StatusFlags() & (x87::kInvalid | x87::kZeroDivide | x87::kOverflow);
    if (raised == 0)
        return;
    x87::ClearFlags();
    if (raised & x87::kInvalid)
        throw FloatingPointError(FloatingPointError::Kind::InvalidOperation);
    if (raised & x87::kZeroDivide)
        throw FloatingPointError(FloatingPointError::Kind::DivisionByZero);
    throw FloatingPointError(FloatingPointError::Kind::Overflow);
}

}  // namespace farrowick
