// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace farrowick {

// The executable's fixed name for its version and date; a bare name, looked
// up as FindProgramFile looks it up.
inline constexpr char kExecutableFileName[] = "Farrowick.exe";

// The packed date that stands for "unavailable".
inline constexpr std::int32_t kNoFileDate = -1;

// " Ver " and the 8th to 17th characters of the file version (counting from
// 1), fewer when it is shorter: "2012.0.1.72" gives " Ver 1.72".
std::string VersionLabelText(std::string_view fileVersion);

// Local date and time in the MS-DOS packed form: the date (years since 1980,
// month, day) in the high 16 bits, the time (hours, minutes, seconds / 2) in
// the low 16. kNoFileDate for a year before 1980 or after 2107.
std::int32_t PackFileDate(const std::tm& local);

// The last-write time of the program file `fileName`, in local time, packed;
// kNoFileDate when it is missing or not a regular file.
std::int32_t ExeFileDate(const std::string& fileName);

// The date part of a packed date written with a short-date pattern: d, dd,
// M, MM, yy and yyyy (y for the year without century and leading zero),
// ddd/dddd and MMM/MMMM with English names, text in single quotes ('' for a
// quote) and any other character as itself. Empty for kNoFileDate or an
// impossible date.
std::string FormatShortDate(std::int32_t packedDate, std::string_view pattern);

// The About box text: six lines separated by CR.
std::string AboutMessage(std::string_view creditLine, std::string_view contactAddress,
                         std::string_view fileVersion, std::string_view dateText);

// The build-time texts of the About box's first two lines.
std::string_view CreditLine();
std::string_view ContactAddress();

}  // namespace farrowick
