#include "design/FloatingPointError.h"

#include <cfenv>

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

void ClearFloatingPointFaults() noexcept
{
    std::feclearexcept(FE_ALL_EXCEPT);
}

void ThrowOnFloatingPointFault()
{
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    if (raised == 0)
        return;
    std::feclearexcept(FE_ALL_EXCEPT);
    if (raised & FE_INVALID)
        throw FloatingPointError(FloatingPointError::Kind::InvalidOperation);
    if (raised & FE_DIVBYZERO)
        throw FloatingPointError(FloatingPointError::Kind::DivisionByZero);
    throw FloatingPointError(FloatingPointError::Kind::Overflow);
}

}  // namespace farrowick
