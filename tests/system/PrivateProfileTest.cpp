// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/PrivateProfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <ostream>
#include <string>

#include "support/TempDirectory.h"
#include "support/RowName.h"

namespace farrowick::platform {
namespace {

using support::PrintTo;

using namespace farrowick::testing;  // TempDirectory and its file helpers

std::optional<std::string_view> Optional(const char* text)
{
    return text ? std::optional<std::string_view>(text) : std::nullopt;
}

// --- Writing: the file before and after one write ---------------------------

struct WriteCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* section;  // nullptr: absent
    const char* key;
    const char* value;
    const char* after;  // nullptr: still no file
};

class PrivateProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PrivateProfileWrite, LeavesExactlyTheExpectedBytes)
{
    const WriteCase& c = GetParam();
    TempDirectory directory;
    const std::string path = directory / "Farset.ini";
    if (c.before)
        WriteFile(path, c.before);

    WritePrivateProfileString(Optional(c.section), Optional(c.key), Optional(c.value), path);

    std::optional<std::string> after = ReadFile(path);
    if (c.after) {
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(*after, c.after);
    } else {
        EXPECT_FALSE(after.has_value());
    }
    // Nothing left beside it: the temporary file is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), c.after ? 1 : 0);
}

const WriteCase kWriteCases[] = {
    {"CreatesMissingFile", nullptr, "Position", "Left", "327", "[Position]\r\nLeft=327\r\n"},
    {"EmptyFileGetsSection", "", "Position", "Left", "1", "[Position]\r\nLeft=1\r\n"},
    {"AppendsKeyToSection", "[Position]\r\nLeft=1\r\n", "Position", "Top", "2",
     "[Position]\r\nLeft=1\r\nTop=2\r\n"},
    {"ReplacesValueInPlace", "[Position]\r\nLeft=1\r\nTop=2\r\n", "Position", "Left", "-8",
     "[Position]\r\nLeft=-8\r\nTop=2\r\n"},
    {"MatchesNamesIgnoringCase", "[position]\r\nLEFT=1\r\n", "Position", "Left", "5", "[position]\r\nLEFT=5\r\n"},
    {"KeepsBlanksAroundReplacedValue", "[Position]\r\n  Left = 1  \r\n", "Position", "Left", "77",
     "[Position]\r\n  Left = 77  \r\n"},
    {"FillsEmptyValue", "[Position]\r\nLeft=\r\n", "Position", "Left", "3", "[Position]\r\nLeft=3\r\n"},
    {"KeepsForeignSectionsAndComments",
     "; window\r\n[Other]\r\nLeft=9\r\n\r\n[Position]\r\n; note\r\nLeft=1\r\n\r\n[Tail]\r\nx=y\r\n", "Position",
     "Top", "2", "; window\r\n[Other]\r\nLeft=9\r\n\r\n[Position]\r\n; note\r\nLeft=1\r\nTop=2\r\n\r\n[Tail]\r\nx=y\r\n"},
    {"LeavesSameKeyOfOtherSection", "[Other]\r\nLeft=9\r\n[Position]\r\nLeft=1\r\n", "Position", "Left", "2",
     "[Other]\r\nLeft=9\r\n[Position]\r\nLeft=2\r\n"},
    {"AppendsMissingSectionAtEnd", "[Other]\r\nx=1\r\n", "Position", "Left", "3",
     "[Other]\r\nx=1\r\n[Position]\r\nLeft=3\r\n"},
    {"EndsUnterminatedLastLineFirst", "[Other]\r\nx=1", "Position", "Left", "3",
     "[Other]\r\nx=1\r\n[Position]\r\nLeft=3\r\n"},
    {"AppendsToUnterminatedSection", "[Position]\r\nLeft=1", "Position", "Top", "2",
     "[Position]\r\nLeft=1\r\nTop=2\r\n"},
    {"KeepsLfLineEnds", "[Position]\nLeft=1\n", "Position", "Top", "2", "[Position]\nLeft=1\nTop=2\n"},
    {"KeepsUtf8Bom", "\xEF\xBB\xBF[Position]\r\nLeft=1\r\n", "Position", "Left", "2",
     "\xEF\xBB\xBF[Position]\r\nLeft=2\r\n"},
    {"BomOnlyFileGetsSectionAfterBom", "\xEF\xBB\xBF", "Position", "Left", "2",
     "\xEF\xBB\xBF[Position]\r\nLeft=2\r\n"},
    {"ChangesFirstOfDuplicates", "[Position]\r\nLeft=1\r\nLeft=2\r\n[Position]\r\nLeft=3\r\n", "Position", "Left",
     "9", "[Position]\r\nLeft=9\r\nLeft=2\r\n[Position]\r\nLeft=3\r\n"},
    {"IgnoresKeyBeforeAnySection", "Left=1\r\n[Position]\r\n", "Position", "Left", "2",
     "Left=1\r\n[Position]\r\nLeft=2\r\n"},
    {"CommentedKeyIsNotTheKey", "[Position]\r\n;Left=1\r\n", "Position", "Left", "2",
     "[Position]\r\n;Left=1\r\nLeft=2\r\n"},
    {"MatchesBlanksInsideBrackets", "[ Position ]\r\nLeft=1\r\n", "Position", "Left", "2",
     "[ Position ]\r\nLeft=2\r\n"},
    {"AbsentValueDeletesKey", "[Position]\r\nLeft=1\r\nTop=2\r\n", "Position", "Left", nullptr,
     "[Position]\r\nTop=2\r\n"},
    {"AbsentKeyDeletesSection", "[A]\r\nx=1\r\n[Position]\r\nLeft=1\r\n[B]\r\ny=2\r\n", "Position", nullptr,
     nullptr, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
    {"DeletingMissingKeyChangesNothing", "[Position]\r\nTop=2", "Position", "Left", nullptr,
     "[Position]\r\nTop=2"},
    {"DeletingInMissingFileCreatesNothing", nullptr, "Position", "Left", nullptr, nullptr},
    {"FlushChangesNothing", "[Position]\r\nLeft=1", nullptr, nullptr, nullptr, "[Position]\r\nLeft=1"},
    {"FlushCreatesNothing", nullptr, nullptr, nullptr, nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Files, PrivateProfileWrite, ::testing::ValuesIn(kWriteCases),
                         support::RowName());

// --- Reading: one value out of a file ---------------------------------------

struct ReadCase {
    const char* name;
    const char* file;  // nullptr: no file
    const char* section;
    const char* key;
    const char* expected;
    std::size_t bufferSize = 2048;
};

class PrivateProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PrivateProfileRead, GivesValueOrDefault)
{
    const ReadCase& c = GetParam();
    TempDirectory directory;
    const std::string path = directory / "Farset.ini";
    if (c.file)
        WriteFile(path, c.file);
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "dflt", path, c.bufferSize), c.expected);
}

const ReadCase kReadCases[] = {
    {"MissingFile", nullptr, "Position", "Left", "dflt"},
    {"MissingSection", "[Other]\r\nLeft=1\r\n", "Position", "Left", "dflt"},
    {"MissingKey", "[Position]\r\nTop=1\r\n", "Position", "Left", "dflt"},
    {"Found", "[Position]\r\nLeft=327\r\n", "Position", "Left", "327"},
    {"NamesIgnoreCase", "[POSITION]\r\nleft=327\r\n", "Position", "Left", "327"},
    {"BlanksDropped", "[Position]\r\n\t Left =  -8 \t\r\n", "Position", "Left", "-8"},
    {"PresentEmptyValueIsNotDefault", "[Position]\r\nLeft=\r\n", "Position", "Left", ""},
    {"DoubleQuotesDropped", "[Position]\r\nLeft=\" 5 \"\r\n", "Position", "Left", " 5 "},
    {"SingleQuotesDropped", "[Position]\r\nLeft='5'\r\n", "Position", "Left", "5"},
    {"UnmatchedQuotesKept", "[Position]\r\nLeft=\"5'\r\n", "Position", "Left", "\"5'"},
    {"SecondEqualsBelongsToValue", "[Position]\r\nLeft=a=b\r\n", "Position", "Left", "a=b"},
    {"FirstDuplicateKeyWins", "[Position]\r\nLeft=1\r\nLeft=2\r\n", "Position", "Left", "1"},
    {"FirstDuplicateSectionWins", "[Position]\r\nTop=1\r\n[Position]\r\nLeft=2\r\n", "Position", "Left", "dflt"},
    {"OtherSectionsKeyNotTaken", "[Other]\r\nLeft=9\r\n[Position]\r\nTop=1\r\n", "Position", "Left", "dflt"},
    {"KeyBeforeAnySectionIgnored", "Left=9\r\n[Position]\r\n", "Position", "Left", "dflt"},
    {"CommentedKeyIgnored", "[Position]\r\n;Left=9\r\n", "Position", "Left", "dflt"},
    {"LfLineEnds", "[Position]\nLeft=4\nTop=5\n", "Position", "Top", "5"},
    {"Utf8BomBeforeFirstSection", "\xEF\xBB\xBF[Position]\r\nLeft=6\r\n", "Position", "Left", "6"},
    {"UnterminatedLastLine", "[Position]\r\nLeft=7", "Position", "Left", "7"},
    {"CutToBuffer", "[Position]\r\nLeft=12345\r\n", "Position", "Left", "123", 4},
    {"DefaultCutToBuffer", nullptr, "Position", "Left", "df", 3},
};

INSTANTIATE_TEST_SUITE_P(Files, PrivateProfileRead, ::testing::ValuesIn(kReadCases),
                         support::RowName());

// --- Writes that cannot happen -----------------------------------------------

enum class Obstacle { PathIsDirectory, PathIsNamedPipe, ReadOnlyDirectory, ReadOnlyFile };

struct FailureCase {
    const char* name;
    Obstacle obstacle;
};

class PrivateProfileWriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PrivateProfileWriteFailure, RaisesWithFullPathAndChangesNothing)
{
    const FailureCase& c = GetParam();
    const bool permissions = c.obstacle == Obstacle::ReadOnlyDirectory || c.obstacle == Obstacle::ReadOnlyFile;
    if (permissions && RunningAsRoot())
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempDirectory directory;
    const std::string path = directory / "Farset.ini";
    const std::string before = "[Position]\r\nLeft=1\r\n";
    if (c.obstacle == Obstacle::PathIsDirectory) {
        std::filesystem::create_directory(path);
    } else if (c.obstacle == Obstacle::PathIsNamedPipe) {
        ::mkfifo(path.c_str(), 0644);  // neither read nor written: no wait for a writer
    } else {
        WriteFile(path, before);
        ::chmod((c.obstacle == Obstacle::ReadOnlyFile ? path : directory.path().string()).c_str(),
                c.obstacle == Obstacle::ReadOnlyFile ? 0444 : 0555);
    }

    try {
        WritePrivateProfileString("Position", "Left", "2", path);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), ("Unable to write to " + path).c_str());
    }

    ::chmod(directory.path().string().c_str(), 0755);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
    if (permissions) {
        EXPECT_EQ(ReadFile(path), before);
    }
    EXPECT_EQ(std::filesystem::is_fifo(path), c.obstacle == Obstacle::PathIsNamedPipe);
    // Reading quietly yields the default, as for a missing file, without waiting on the pipe.
    EXPECT_EQ(GetPrivateProfileString("Position", "Left", "10", path), c.obstacle == Obstacle::ReadOnlyFile ||
                                                                           c.obstacle == Obstacle::ReadOnlyDirectory
                                                                       ? "1"
                                                                       : "10");
}

INSTANTIATE_TEST_SUITE_P(Obstacles, PrivateProfileWriteFailure,
                         ::testing::Values(FailureCase{"PathIsDirectory", Obstacle::PathIsDirectory},
                                           FailureCase{"PathIsNamedPipe", Obstacle::PathIsNamedPipe},
                                           FailureCase{"ReadOnlyDirectory", Obstacle::ReadOnlyDirectory},
                                           FailureCase{"ReadOnlyFile", Obstacle::ReadOnlyFile}),
                         support::RowName());

// --- What replacing the file must not lose -----------------------------------

TEST(PrivateProfileReplace, KeepsPermissionBits)
{
    TempDirectory directory;
    const std::string path = directory / "Farset.ini";
    WriteFile(path, "[Position]\r\nLeft=1\r\n");
    ::chmod(path.c_str(), 0640);

    WritePrivateProfileString("Position", "Left", "2", path);

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(PrivateProfileReplace, WritesThroughSymbolicLink)
{
    TempDirectory directory;
    const std::string target = directory / "real.ini";
    const std::string link = directory / "Farset.ini";
    WriteFile(target, "[Position]\r\nLeft=1\r\n");
    std::filesystem::create_symlink(target, link);

    WritePrivateProfileString("Position", "Left", "2", link);

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "[Position]\r\nLeft=2\r\n");
}

}  // namespace
}  // namespace farrowick::platform
