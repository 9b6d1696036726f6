// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/VersionLabel.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "system/ProgramFile.h"

namespace farrowick {

namespace {

constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

std::string Number(unsigned value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", width, value);
    return text;
}

}  // namespace

std::string VersionLabelText(std::string_view fileVersion)
{
    std::string label = " Ver ";
    if (fileVersion.size() >= 8)
        label += fileVersion.substr(7, 10);
    return label;
}

std::int32_t PackFileDate(const std::tm& local)
{
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107)
        return kNoFileDate;
    const std::uint32_t date = static_cast<std::uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const std::uint32_t time = static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return static_cast<std::int32_t>(date << 16 | time);
}

std::int32_t ExeFileDate(const std::string& fileName)
{
    const std::string path = system::FindProgramFile(fileName);
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return kNoFileDate;
    std::tm local{};
    const std::time_t written = info.st_mtime;
    if (::localtime_r(&written, &local) == nullptr)
        return kNoFileDate;
    return PackFileDate(local);
}

std::string FormatShortDate(std::int32_t packedDate, std::string_view pattern)
{
    if (packedDate == kNoFileDate)
        return {};
    const std::uint32_t date = static_cast<std::uint32_t>(packedDate) >> 16;
    const std::chrono::year_month_day ymd{std::chrono::year{static_cast<int>(1980 + (date >> 9))},
                                          std::chrono::month{(date >> 5) & 15}, std::chrono::day{date & 31}};
    if (!ymd.ok())
        return {};
    const unsigned year = static_cast<unsigned>(static_cast<int>(ymd.year()));
    const unsigned month = static_cast<unsigned>(ymd.month());
    const unsigned day = static_cast<unsigned>(ymd.day());
    const unsigned weekday = std::chrono::weekday{std::chrono::sys_days{ymd}}.c_encoding();

    std::string text;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            // Quoted text as it stands; two quotes make one, inside quotes or out.
            std::size_t j = i + 1;
            if (j < pattern.size() && pattern[j] == '\'') {
                text += '\'';
                i = j + 1;
                continue;
            }
            while (j < pattern.size()) {
                if (pattern[j] == '\'') {
                    if (j + 1 < pattern.size() && pattern[j + 1] == '\'') {
                        text += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += pattern[j++];
            }
            i = j + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (c == 'd') {
            text += run == 1 ? Number(day, 1)
                  : run == 2 ? Number(day, 2)
                  : run == 3 ? std::string(kDayNames[weekday], 3)
                             : std::string(kDayNames[weekday]);
        } else if (c == 'M') {
            text += run == 1 ? Number(month, 1)
                  : run == 2 ? Number(month, 2)
                  : run == 3 ? std::string(kMonthNames[month - 1], 3)
                             : std::string(kMonthNames[month - 1]);
        } else if (c == 'y') {
            text += run == 1 ? Number(year % 100, 1) : run == 2 ? Number(year % 100, 2) : Number(year, 4);
        } else {
            text.append(run, c);
        }
        i += run;
    }
    return text;
}

std::string AboutMessage(std::string_view creditLine, std::string_view contactAddress,
                         std::string_view fileVersion, std::string_view dateText)
{
    std::string message;
    message += creditLine;
    message += "\r     ";
    message += contactAddress;
    message += "\r\rBuild .. ";
    message += fileVersion;
    message += "\r\rDate ..  ";
    message += dateText;
    return message;
}

}  // namespace farrowick
