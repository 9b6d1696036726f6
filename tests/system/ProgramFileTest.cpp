// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/ProgramFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/TempDirectory.h"
#include "support/RowName.h"

namespace farrowick::platform {
namespace {

using support::PrintTo;

using farrowick::testing::TempDirectory;
using farrowick::testing::WriteFile;

struct LookupCase {
    const char* name;
    std::vector<std::string> programFiles;  // a trailing "/" makes a directory
    std::vector<std::string> currentFiles;
    const char* wanted;
    const char* found;  // "program/..." or "current/...", or "" for none
};

class ProgramFileLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ProgramFileLookup, SearchesOwnDirectoryThenCurrent)
{
    const LookupCase& c = GetParam();
    TempDirectory root;
    const std::filesystem::path program = root.path() / "program";
    const std::filesystem::path current = root.path() / "current";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(current);
    auto make = [](const std::filesystem::path& directory, const std::string& name) {
        if (name.back() == '/')
            std::filesystem::create_directory(directory / name.substr(0, name.size() - 1));
        else
            WriteFile((directory / name).string(), "x");
    };
    for (const std::string& name : c.programFiles)
        make(program, name);
    for (const std::string& name : c.currentFiles)
        make(current, name);

    const std::string found = FindProgramFile(c.wanted, program.string(), current.string());

    EXPECT_EQ(found, *c.found ? (root.path() / c.found).string() : std::string());
}

const LookupCase kLookupCases[] = {
    {"OwnDirectoryBeforeCurrent", {"Farrowick.exe"}, {"Farrowick.exe"}, "Farrowick.exe", "program/Farrowick.exe"},
    {"OwnDirectoryWithoutSuffixBeforeCurrent", {"Farrowick"}, {"Farrowick.exe"}, "Farrowick.exe",
     "program/Farrowick"},
    {"NameAsGivenBeforeStripped", {"Farrowick", "Farrowick.exe"}, {}, "Farrowick.exe", "program/Farrowick.exe"},
    {"CurrentDirectoryWhenNotBeside", {}, {"Farrowick"}, "Farrowick.exe", "current/Farrowick"},
    {"SuffixCaseIgnored", {"Farrowick"}, {}, "Farrowick.EXE", "program/Farrowick"},
    {"NameWithoutSuffixNotExtended", {"Farrowick.exe"}, {}, "Farrowick", ""},
    {"DirectoryIsNotTheFile", {"Farrowick/"}, {"Farrowick"}, "Farrowick.exe", "current/Farrowick"},
    {"RenamedFileNotFound", {"Farrowick-old"}, {"farrowick"}, "Farrowick.exe", ""},
    {"EmptyName", {"Farrowick"}, {}, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Names, ProgramFileLookup, ::testing::ValuesIn(kLookupCases),
                         support::RowName());

TEST(ProgramFileLookup, NameWithDirectoryIsNotSearched)
{
    TempDirectory directory;
    WriteFile(directory / "Farrowick", "x");
    const std::string path = directory / "Farrowick.exe";
    EXPECT_EQ(FindProgramFile(path, "/nonexistent", "/nonexistent"), directory / "Farrowick");
    EXPECT_EQ(FindProgramFile(directory / "Other.exe", directory.path().string(), ""), "");
}

TEST(ProgramFileLookup, RunningExecutableIsThisTest)
{
    const std::string self = RunningExecutablePath();
    EXPECT_TRUE(std::filesystem::path(self).is_absolute());
    EXPECT_EQ(std::filesystem::path(self).filename(), "system_tests");
}

}  // namespace
}  // namespace farrowick::platform
