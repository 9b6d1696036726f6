// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string_view>

#include "response/SParameterCurve.h"

namespace farrowick::response {

// A Touchstone text that cannot be read: the text names the line.
class TouchstoneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a v1 two-port file as TouchstoneText writes it, and as other tools
// do: the option line "# <HZ|KHZ|MHZ|GHZ> S <DB|MA|RI> R 50" (defaults GHZ,
// MA, 50 ohm), '!' comments, then per frequency S11, S21, S12, S22 on one
// line. Keeps S11 and S21. Throws TouchstoneError, and TouchstoneError for a
// curve that CheckCurve refuses.
SParameterCurve ParseTouchstone(std::string_view text);

}  // namespace farrowick::response
