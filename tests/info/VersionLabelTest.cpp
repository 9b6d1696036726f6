// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/VersionLabel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "support/TempDirectory.h"
#include "support/RowName.h"

namespace farrowick {
namespace {

using support::PrintTo;

using namespace farrowick::testing;

// --- The label's cut -----------------------------------------------------------

struct LabelCase {
    const char* name;
    const char* fileVersion;
    const char* label;
};

class VersionLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(VersionLabel, CutsCharactersEightToSeventeen)
{
    EXPECT_EQ(VersionLabelText(GetParam().fileVersion), GetParam().label);
}

const LabelCase kLabelCases[] = {
    {"OneDigitMinor", "2012.0.1.72", " Ver 1.72"},
    {"TwoDigitMinor", "2012.0.10.172", " Ver 10.172"},
    {"ExactlyEightCharacters", "12.3.4.5", " Ver 5"},
    {"SevenCharacters", "1.2.3.4", " Ver "},
    {"Empty", "", " Ver "},
    {"AtMostTenCharacters", "2026.0.12345.67890", " Ver 12345.6789"},
};

INSTANTIATE_TEST_SUITE_P(Versions, VersionLabel, ::testing::ValuesIn(kLabelCases),
                         support::RowName());

// --- Dates -------------------------------------------------------------------

constexpr std::int32_t Packed(int year, int month, int day, int hour, int minute, int second)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>((year - 1980) << 9 | month << 5 | day) << 16 |
                                     static_cast<std::uint32_t>(hour << 11 | minute << 5 | second / 2));
}

// Pins the time zone the file dates are converted with.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

struct FileDateCase {
    const char* name;
    const char* zone;
    std::time_t written;  // UTC seconds
    std::int32_t packed;
};

class ExeFileDateOf : public ::testing::TestWithParam<FileDateCase> {};

TEST_P(ExeFileDateOf, PacksLocalLastWriteTime)
{
    TimeZone zone(GetParam().zone);
    TempDirectory directory;
    CurrentDirectory inside(directory.path());
    WriteFile(directory / "Farrowick", "x");
    const struct timespec times[2] = {{GetParam().written, 0}, {GetParam().written, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "Farrowick", times, 0), 0);

    EXPECT_EQ(ExeFileDate(kExecutableFileName), GetParam().packed);
}

constexpr std::time_t k14Dec2012At153043Utc = 1355499043;

const FileDateCase kFileDateCases[] = {
    {"Utc", "UTC0", k14Dec2012At153043Utc, Packed(2012, 12, 14, 15, 30, 42)},
    {"EastOfUtc", "XST-2", k14Dec2012At153043Utc, Packed(2012, 12, 14, 17, 30, 42)},
    {"LocalDayBefore", "XST16", k14Dec2012At153043Utc, Packed(2012, 12, 13, 23, 30, 42)},
    {"EarliestPackable", "UTC0", 315532800, Packed(1980, 1, 1, 0, 0, 0)},
    {"BeforeNineteenEighty", "UTC0", 315532799, kNoFileDate},
};

INSTANTIATE_TEST_SUITE_P(Files, ExeFileDateOf, ::testing::ValuesIn(kFileDateCases),
                         support::RowName());

TEST(ExeFileDateOf, UnavailableForMissingFileOrDirectory)
{
    TempDirectory directory;
    CurrentDirectory inside(directory.path());
    EXPECT_EQ(ExeFileDate(kExecutableFileName), kNoFileDate);
    std::filesystem::create_directory(directory / "Farrowick.exe");
    EXPECT_EQ(ExeFileDate(kExecutableFileName), kNoFileDate);
    EXPECT_EQ(ExeFileDate(directory.path().string()), kNoFileDate);
}

struct DateCase {
    const char* name;
    std::int32_t packed;
    const char* pattern;
    const char* text;
};

class ShortDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(ShortDate, FollowsThePattern)
{
    EXPECT_EQ(FormatShortDate(GetParam().packed, GetParam().pattern), GetParam().text);
}

constexpr std::int32_t k14Dec2012 = Packed(2012, 12, 14, 15, 30, 42);
constexpr std::int32_t k5Jan2009 = Packed(2009, 1, 5, 0, 0, 0);

const DateCase kDateCases[] = {
    {"DayMonthYear", k14Dec2012, "dd/MM/yyyy", "14/12/2012"},
    {"MonthDayYear", k14Dec2012, "MM/dd/yyyy", "12/14/2012"},
    {"UnpaddedShortYear", k5Jan2009, "M/d/yy", "1/5/09"},
    {"PaddedDots", k5Jan2009, "dd.MM.yyyy", "05.01.2009"},
    {"IsoOrder", k5Jan2009, "yyyy-MM-dd", "2009-01-05"},
    {"YearWithoutCentury", k5Jan2009, "d/M/y", "5/1/9"},
    {"AbbreviatedNames", k14Dec2012, "ddd d MMM yyyy", "Fri 14 Dec 2012"},
    {"FullNames", k5Jan2009, "dddd, MMMM d, yyyy", "Monday, January 5, 2009"},
    {"QuotedText", k5Jan2009, "d 'de' MMMM", "5 de January"},
    {"QuotedQuote", k5Jan2009, "yy''MM 'l''d'", "09'01 l'd"},
    {"TimeIgnored", Packed(2012, 12, 14, 23, 59, 58), "dd/MM/yyyy", "14/12/2012"},
    {"Unavailable", kNoFileDate, "dd/MM/yyyy", ""},
    {"ImpossibleDate", Packed(2012, 2, 30, 0, 0, 0), "dd/MM/yyyy", ""},
};

INSTANTIATE_TEST_SUITE_P(Patterns, ShortDate, ::testing::ValuesIn(kDateCases),
                         support::RowName());

// --- The About box's text ----------------------------------------------------

struct AboutCase {
    const char* name;
    const char* fileVersion;
    std::int32_t packed;
    const char* pattern;
    const char* message;
};

class AboutText : public ::testing::TestWithParam<AboutCase> {};

TEST_P(AboutText, SixLinesSeparatedByCarriageReturns)
{
    const AboutCase& c = GetParam();
    EXPECT_EQ(AboutMessage("Made by us", "us@example.org", c.fileVersion, FormatShortDate(c.packed, c.pattern)),
              c.message);
}

const AboutCase kAboutCases[] = {
    {"DayMonthYear", "2012.0.1.72", k14Dec2012, "dd/MM/yyyy",
     "Made by us\r     us@example.org\r\rBuild .. 2012.0.1.72\r\rDate ..  14/12/2012"},
    {"MonthDayYear", "2012.0.1.72", k14Dec2012, "MM/dd/yyyy",
     "Made by us\r     us@example.org\r\rBuild .. 2012.0.1.72\r\rDate ..  12/14/2012"},
    {"NoVersionNoDate", "", kNoFileDate, "dd/MM/yyyy",
     "Made by us\r     us@example.org\r\rBuild .. \r\rDate ..  "},
};

INSTANTIATE_TEST_SUITE_P(Settings, AboutText, ::testing::ValuesIn(kAboutCases),
                         support::RowName());

}  // namespace
}  // namespace farrowick
