// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace farrowick {

// What "--version" prints, for the window program and the calculator alike:
// "PROGRAM VERSION" and the licence in three lines, each ending in a newline.
std::string VersionNotice(std::string_view program, std::string_view version);

}  // namespace farrowick
