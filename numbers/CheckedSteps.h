// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "numbers/Extended.h"
#include "numbers/FloatingPointError.h"

// The design's computations take one formula at a time: each step's faults
// are looked at when it is done, so a fault names the step that made it.
namespace farrowick::inline FARROWICK_ARITHMETIC {

// The value of one step, its faults thrown as FloatingPointError.
inline Extended Checked(Extended x)
{
    Settle(x);
    ThrowOnFloatingPointFault();
    return x;
}

// ln 10 by the same instruction as every other logarithm; it cannot fault.
inline const Extended kLn10 = Ln(10);

// log10 as the quotient of two natural logarithms.
inline Extended Log10(Extended x)
{
    return Ln(x) / kLn10;
}

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
