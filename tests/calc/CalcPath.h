// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <string>

namespace farrowick::testing {

// The calculator under test: the one this build made, or the one FARROWICK_CALC
// names (the arm64 stage runs these tests natively on the cross-built one).
inline std::string CalcPath()
{
    const char* named = std::getenv("FARROWICK_CALC");
    return named != nullptr && *named != '\0' ? named : FARROWICK_CALC_PATH;
}

}  // namespace farrowick::testing
