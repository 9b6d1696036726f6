// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ostream>
#include <string_view>

namespace farrowick::calc {

inline constexpr std::string_view kProgram = "farrowick-calc";

// Every line the calculator writes to its error output: "farrowick-calc: "
// and the parts, as they print, then the line's end. A script can then tell
// the calculator's own lines from a child's.
template <class... Parts>
void ReportLine(std::ostream& err, const Parts&... parts)
{
    err << kProgram << ": ";
    (err << ... << parts);
    err << '\n';
}

}  // namespace farrowick::calc
