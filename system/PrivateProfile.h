// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace farrowick::system {

// Stand-in for GetPrivateProfileStringA. The value of `key` in `section` of
// the INI file at `path`, or `defaultValue` when the file, the section or the
// key is missing or the file cannot be read. Section and key names match
// without regard to ASCII case and to blanks around them; the first matching
// section and the first matching key in it win; keys before any section
// belong to none. Blanks around the value are dropped, and one pair of
// matching quotes around it. The result is cut to bufferSize - 1 characters,
// as the caller's buffer would cut it.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path,
                                    std::size_t bufferSize = 2048);

// Stand-in for WritePrivateProfileStringA, raising where that returns FALSE.
// Sets `key` in `section` to `value`: the value text of the first matching key
// is replaced in place; a missing key is added after the last non-blank line
// of the first matching section; a missing section is added at the end of the
// file, and a missing file is created. An absent value deletes the key, an
// absent key deletes the whole section, and all three absent (the cache flush)
// does nothing. Every other byte of the file is kept, line ends included; new
// lines take the file's line end (CR LF for a new file).
// The new contents go to a temporary file in the same directory, which then
// replaces the file, so a crash leaves either the old file or the new one.
// Throws std::runtime_error("Unable to write to " + path) when the file or
// its directory is not writable.
void WritePrivateProfileString(std::optional<std::string_view> section,
                               std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const std::string& path);

}  // namespace farrowick::system

// Their former home, until every caller names system::.
namespace farrowick::platform {
using system::GetPrivateProfileString;
using system::WritePrivateProfileString;
}  // namespace farrowick::platform
