// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

#include "numbers/Extended.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {

// An invalid operation, a division by zero or an overflow in the extended
// arithmetic. The text carries no full stop: the top-level report adds it.
class FloatingPointError : public std::runtime_error {
public:
    enum class Kind { InvalidOperation, DivisionByZero, Overflow };

    explicit FloatingPointError(Kind kind);

    Kind kind() const noexcept { return kind_; }
    static const char* text(Kind kind) noexcept;

private:
    Kind kind_;
};

// The text of an error as the top-level report shows it: its own text with a
// full stop appended unless it already ends in one.
std::string ReportText(const std::exception& error);

// Forgets every pending floating-point exception flag.
void ClearFloatingPointFaults() noexcept;

// Throws for a pending invalid operation, division by zero or overflow, in
// that order of precedence; underflow and inexact results pass quietly.
void ThrowOnFloatingPointFault();

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
