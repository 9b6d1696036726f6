// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace farrowick::system {

// The settings file's number rule. A text of at least 3 characters that
// begins with "0x" or "0X" has those two replaced by "$". The text must then
// be: leading spaces, at most one sign, and either decimal digits within the
// 32-bit signed range, or "$", "x" or "X" and hexadecimal digits of a 32-bit
// pattern ("$FFFFFFFF" is -1). Anything else, the empty text included, gives
// defaultValue.
std::int32_t ProfileTextToInt(std::string_view text, std::int32_t defaultValue) noexcept;

}  // namespace farrowick::system

// Their former home, until every caller names system::.
namespace farrowick::platform {
using system::ProfileTextToInt;
}  // namespace farrowick::platform
