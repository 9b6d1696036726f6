// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/ReadVersionInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "VersionFixtures.h"
#include "support/RowName.h"

namespace farrowick {
namespace {

using support::PrintTo;

using namespace farrowick::testing;

// The braces fill the record by position and all ten parameters are strings, so two swapped
// arguments still compile and show only as a failed comparison.
TFileVersionInfo Fields(std::string company, std::string description, std::string fileVersion,
                        std::string internalName, std::string copyright, std::string trademarks,
                        std::string originalName, std::string product, std::string productVersion,
                        std::string comments)
{
    return {company, description, fileVersion, internalName, copyright, trademarks, originalName, product,
            productVersion, comments};
}

// Matches what StandardStrings() puts in a resource, so a change there needs the same change here.
// It must stay above kReadCases: both are set up at run time in order of definition, and the rows
// copy it.
const TFileVersionInfo kStandardFields = Fields("Maker", "Designer", "2012.0.1.72", "Farrowick", "(C) 2012", "None",
                                                "Farrowick.exe", "Farrowick", "2012.0.1.72", "Note");

// A resource of any shape, written from `content`.
std::function<std::string()> Resource(std::function<void(VersionResourceContent&)> change)
{
    // Captures `change` by value because the file is built later, inside the test, when the
    // argument of Resource() is long gone.
    return [change] {
        VersionResourceContent content = StandardVersionResource("2012.0.1.72", StandardStrings());
        change(content);
        return ElfWithVersionSection(AsString(BuildVersionResource(content)));
    };
}

Strings Without(const std::string& key)
{
    Strings strings = StandardStrings();
    // The comparison is exact, case included, so a misspelled key removes nothing and the full
    // table comes back.
    std::erase_if(strings, [&](const auto& entry) { return entry.first == key; });
    return strings;
}

struct ReadCase {
    const char* name;
    std::function<std::string()> file;  // nullptr: no file
    TFileVersionInfo expected;
};

// Each case reads over a record already filled from another file, so a
// field the read fails to overwrite shows.
class ReadVersionInfoFile : public ::testing::TestWithParam<ReadCase> {};

// The file is written as "Farrowick" but asked for as "Farrowick.exe", so the rows that expect
// values also need the read to find the program without its suffix.
TEST_P(ReadVersionInfoFile, OverwritesAllTenFields)
{
    TempDirectory directory;
    Strings stale = StandardStrings();
    // Each stale value carries its own key, for example "stale Comments", so a field left over
    // from the first read names itself in the failure message.
    for (auto& entry : stale)
        entry.second = "stale " + entry.first;
    WriteFile(directory / "Earlier", ElfWithVersionSection(AsString(StandardBlock(stale))));
    if (GetParam().file)
        WriteFile(directory / "Farrowick", GetParam().file());
    TFileVersionInfo info;
    ReadVersionInfo(directory / "Earlier", info);
    // Guards the rows that expect an empty record: had the first read filled nothing, they would
    // pass without showing that the second read clears anything.
    ASSERT_EQ(info.Comments, "stale Comments");

    ReadVersionInfo(directory / "Farrowick.exe", info);

    EXPECT_EQ(info, GetParam().expected);
}

const ReadCase kReadCases[] = {
    {"StandardResource", Resource([](auto&) {}), kStandardFields},
    {"KeyMissingFromTable", Resource([](auto& c) { c.stringTables[0].strings = Without("Comments"); }),
     Fields("Maker", "Designer", "2012.0.1.72", "Farrowick", "(C) 2012", "None", "Farrowick.exe", "Farrowick",
            "2012.0.1.72", "")},
    {"KeysStoredInOtherCase",
     Resource([](auto& c) {
         // The cast to unsigned char comes first because std::toupper is undefined for negative
         // values other than EOF.
         for (auto& entry : c.stringTables[0].strings)
             for (char& ch : entry.first)
                 ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
     }),
     kStandardFields},
    {"FirstTranslationOnly",
     Resource([](auto& c) {
         // Put in front, this translation is the one that counts. Its table has two keys, so the
         // other eight fields must be empty and not borrowed from the standard table.
         c.translations.insert(c.translations.begin(), {0x0407, 0x04B0});
         c.stringTables.push_back({0x0407, 0x04B0, {{"FileVersion", "3.0.0.7"}, {"CompanyName", "Hersteller"}}});
     }),
     Fields("Hersteller", "", "3.0.0.7", "", "", "", "", "", "", "")},
    {"StringsOnlyUnderAnotherTranslation", Resource([](auto& c) { c.translations = {{0x0407, 0x04B0}}; }),
     TFileVersionInfo{}},
    {"TranslationDigitsZeroPadded",
     Resource([](auto& c) {
         // The table's key has to be spelled 00090000. Printed without padding, the two numbers
         // would give 90 and no table would match.
         c.translations = {{0x0009, 0x0000}};
         c.stringTables[0].language = 0x0009;
         c.stringTables[0].codePage = 0x0000;
     }),
     kStandardFields},
    {"CodePageAboveSignBit",
     Resource([](auto& c) {
         // 0xFDE9 has the top bit of its 16 bits set. Widened as a signed number it would print as
         // FFFFFDE9 and miss the table 0C0AFDE9.
         c.translations = {{0x0C0A, 0xFDE9}};
         c.stringTables[0].language = 0x0C0A;
         c.stringTables[0].codePage = 0xFDE9;
     }),
     kStandardFields},
    {"NoTranslationTable", Resource([](auto& c) { c.translations.clear(); }), TFileVersionInfo{}},
    {"TruncatedResource",
     [] {
         // The length stored at the start of the block still counts the 40 bytes cut off here, so
         // the block claims more than its section holds. The whole record must then be empty, not
         // partly filled.
         std::string block = AsString(StandardBlock());
         return ElfWithVersionSection(block.substr(0, block.size() - 40));
     },
     TFileVersionInfo{}},
    {"NoResource", [] { return MakeElf({{".text", "code"}}).bytes; }, TFileVersionInfo{}},
    {"NotAnExecutable", [] { return std::string("[Position]\r\n"); }, TFileVersionInfo{}},
    {"MissingFile", nullptr, TFileVersionInfo{}},
};

INSTANTIATE_TEST_SUITE_P(Files, ReadVersionInfoFile, ::testing::ValuesIn(kReadCases),
                         support::RowName());

// --- The built executable's own resource -----------------------------------

TFileVersionInfo OwnFields()
{
    // The two macros have to be string literals, since the year is joined to its neighbours by
    // literal concatenation. A new version or year needs no edit here, but a changed text in the
    // resource does.
    return Fields("Farrowick contributors", "Interdigital band-pass filter designer", FARROWICK_TEST_PROJECT_VERSION,
                  "Farrowick", "Copyright (C) " FARROWICK_TEST_PROJECT_YEAR " Farrowick contributors", "None",
                  "Farrowick.exe", "Farrowick", FARROWICK_TEST_PROJECT_VERSION,
                  "Four-pole interdigital band-pass filter calculator");
}

TEST(ReadVersionInfoOwn, EmptyNameReadsTheRunningExecutable)
{
    TFileVersionInfo info;
    // The running executable is this test program, so it must itself be linked with the resource.
    ReadVersionInfo("", info);
    EXPECT_EQ(info, OwnFields());
}

TEST(ReadVersionInfoOwn, BareNameFindsTheProgramInTheCurrentDirectory)
{
    TempDirectory directory;
    std::filesystem::copy_file("/proc/self/exe", directory / "Farrowick");
    // Declared after `directory` so that its destructor runs first, while the temporary directory
    // still stands.
    CurrentDirectory inside(directory.path());

    TFileVersionInfo info;
    ReadVersionInfo("Farrowick.exe", info);

    EXPECT_EQ(info.FileVersion, FARROWICK_TEST_PROJECT_VERSION);
}

TEST(ReadVersionInfoOwn, RenamedProgramGivesEmptyFields)
{
    TempDirectory directory;
    std::filesystem::copy_file("/proc/self/exe", directory / "Farrowick-2");
    CurrentDirectory inside(directory.path());
    TFileVersionInfo info;
    // Fills the record from the running program first. The empty result below then shows both that
    // a failed search clears old values and that it does not fall back to the program's own
    // resource.
    ReadVersionInfo("", info);

    ReadVersionInfo("Farrowick.exe", info);

    EXPECT_EQ(info, TFileVersionInfo{});
}

}  // namespace
}  // namespace farrowick
