// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/VersionApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "VersionFixtures.h"
#include "support/RowName.h"

namespace farrowick::platform {
namespace {

using support::PrintTo;

using namespace farrowick::testing;

// The middle part is the language 0409 followed by the code page 04E4, four hex digits each.
constexpr char kFileVersionPath[] = "\\StringFileInfo\\040904E4\\FileVersion";

// The buffer GetFileVersionInfo fills for a file, empty when there is none.
std::vector<std::uint8_t> LoadBuffer(const std::string& path)
{
    // Starts at a value other than 0, so the check below proves that the size call writes the
    // handle, even for a file without version information.
    std::uint32_t handle = 7;
    const std::uint32_t size = GetFileVersionInfoSize(path, &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<std::uint8_t> buffer(size, 0);
    if (size != 0) {
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(GetFileVersionInfo(path, handle, size, buffer.data()));
    } else {
        // A file reported as size 0 must also be refused by the fill call. It gets a real buffer
        // here, so a null pointer cannot be the cause of the refusal.
        std::uint8_t unused[8] = {};
        EXPECT_FALSE(GetFileVersionInfo(path, handle, sizeof unused, unused));
    }
    return buffer;
}

// Keeps a missing key apart from an empty text: the first gives nullopt, the second an empty
// string. The buffer is not const because a query may write converted text into the room behind
// the block.
std::optional<std::string> QueryText(std::vector<std::uint8_t>& buffer, std::string_view path)
{
    const void* value = nullptr;
    std::uint32_t length = 0;
    if (!VerQueryValue(buffer.data(), buffer.size(), path, &value, &length))
        return std::nullopt;
    // Copies up to the terminating zero and ignores `length`, so this relies on the returned text
    // being terminated.
    return std::string(static_cast<const char*>(value));
}

// --- Finding the block in files of every shape -----------------------------

struct FileCase {
    const char* name;
    std::function<std::string()> make;
    bool found;
};

class VersionSectionLookup : public ::testing::TestWithParam<FileCase> {};

TEST_P(VersionSectionLookup, FindsOnlyAWellFormedBlock)
{
    TempDirectory directory;
    const std::string path = directory / "Farrowick";
    WriteFile(path, GetParam().make());

    std::vector<std::uint8_t> buffer = LoadBuffer(path);

    // A refused file must report size 0, which leaves the buffer empty. For an accepted one the
    // text is read as well, since a size alone would not show that the right bytes were loaded.
    EXPECT_EQ(!buffer.empty(), GetParam().found);
    if (GetParam().found) {
        EXPECT_EQ(QueryText(buffer, kFileVersionPath), "2012.0.1.72");
    }
}

std::string Block()
{
    return AsString(StandardBlock());
}

// Gives four section headers: 0 is empty, 1 is .text, 2 the resource and 3 the name table. The
// rows below use these numbers directly, so another section here would shift them.
ElfImage Standard()
{
    return MakeElf({{".text", "code"}, {kVersionSectionName, Block()}});
}

// A standard file changed by `change`; the resource is section 2.
std::function<std::string()> Changed(std::function<void(ElfImage&)> change)
{
    // Builds a new image on each call, so one row's damage never reaches another.
    return [change] {
        ElfImage image = Standard();
        change(image);
        return image.bytes;
    };
}

// A section count of 0 sends the reader to the size field of header 0, and a names index of 0xFFFF
// to its link field; that is how ELF stores numbers too large for the file header, hence the 4 and
// 3 put there. The two Wraps rows defeat a plain "offset + size <= file size" test: the table
// offset is 2^64 - 9, and adding four headers of 64 bytes wraps round to 247, which lies inside
// the file.
const FileCase kFileCases[] = {
    {"Elf64LittleEndian", [] { return ElfWithVersionSection(Block()); }, true},
    {"Elf32LittleEndian", [] { return MakeElf({{kVersionSectionName, Block()}}, false, false).bytes; }, true},
    {"Elf64BigEndian", [] { return MakeElf({{kVersionSectionName, Block()}}, true, true).bytes; }, true},
    {"Elf32BigEndian", [] { return MakeElf({{kVersionSectionName, Block()}}, false, true).bytes; }, true},
    {"AfterOtherSections", [] { return Standard().bytes; }, true},
    {"PaddingAfterBlock", [] { return ElfWithVersionSection(Block() + std::string(16, '\0')); }, true},
    {"CountInFirstEntry", Changed([](ElfImage& e) { e.SetSectionCount(0); e.SetSize(0, 4); }), true},
    {"NamesIndexInFirstEntry", Changed([](ElfImage& e) { e.SetNamesIndex(0xFFFF); e.SetLink(0, 3); }), true},
    {"NoVersionSection", [] { return MakeElf({{".text", "code"}, {".farrowick.other", Block()}}).bytes; }, false},
    {"NotElf", [] { return std::string("[Position]\r\nLeft=1\r\n"); }, false},
    {"EmptyFile", [] { return std::string(); }, false},
    {"IdentOnly", [] { return Standard().bytes.substr(0, 16); }, false},
    {"CutBeforeSectionTable", [] { ElfImage e = Standard(); return e.bytes.substr(0, e.sectionTable + 10); }, false},
    {"UnknownClass", Changed([](ElfImage& e) { e.bytes[4] = 3; }), false},
    {"SectionTableBeyondEnd", Changed([](ElfImage& e) { e.SetSectionTableOffset(e.bytes.size()); }), false},
    {"SectionTableOffsetWraps", Changed([](ElfImage& e) { e.SetSectionTableOffset(~0ull - 8); }), false},
    {"SectionCountBeyondEnd", Changed([](ElfImage& e) { e.SetSectionCount(0xFFFE); }), false},
    {"EntrySizeTooSmall", Changed([](ElfImage& e) { e.SetEntrySize(16); }), false},
    {"NamesIndexOutOfRange", Changed([](ElfImage& e) { e.SetNamesIndex(9); }), false},
    {"HugeCountInFirstEntry", Changed([](ElfImage& e) { e.SetSectionCount(0); e.SetSize(0, 1ull << 40); }), false},
    {"NamesTableBeyondEnd", Changed([](ElfImage& e) { e.SetSize(3, e.bytes.size()); }), false},
    {"NameOffsetBeyondTable", Changed([](ElfImage& e) { e.SetName(2, 0x7FFFFFFF); }), false},
    {"NameUnterminated", Changed([](ElfImage& e) { e.bytes[e.namesOffset + e.namesSize - 1] = 'X'; }), false},
    {"SectionBeyondEnd", Changed([](ElfImage& e) { e.SetSize(2, e.bytes.size()); }), false},
    {"SectionOffsetWraps", Changed([](ElfImage& e) { e.SetOffset(2, ~0ull - 15); }), false},
    {"SectionHoldsNoBytes", Changed([](ElfImage& e) { e.SetType(2, 8); }), false},
    {"SectionShorterThanHeader", [] { return ElfWithVersionSection("\x40\x00"); }, false},
    {"BlockCutShort", [] { return ElfWithVersionSection(Block().substr(0, Block().size() / 2)); }, false},
    {"BlockLengthBelowHeader", [] { std::string b = Block(); b[0] = 4; b[1] = 0; return ElfWithVersionSection(b); }, false},
    {"RootKeyNotVersionInfo", [] { std::string b = Block(); b[6] = 'W'; return ElfWithVersionSection(b); }, false},
};

INSTANTIATE_TEST_SUITE_P(Files, VersionSectionLookup, ::testing::ValuesIn(kFileCases),
                         support::RowName());

// Can share its name with the parameterized suite because that one is registered under the prefix
// "Files/". The directory stays empty, so the name without ".exe" finds nothing either.
TEST(VersionSectionLookup, MissingFileHasNoSize)
{
    TempDirectory directory;
    EXPECT_TRUE(LoadBuffer(directory / "Farrowick.exe").empty());
}

// --- Looking up blocks by path ---------------------------------------------

class VersionQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(directory / "Farrowick", ElfWithVersionSection(Block()));
        buffer = LoadBuffer(directory / "Farrowick");
        // A fatal failure in SetUp keeps the test body from running, which matters because several
        // tests read buffer[0] and buffer[1] at once.
        ASSERT_FALSE(buffer.empty());
    }
    TempDirectory directory;
    std::vector<std::uint8_t> buffer;
};

TEST_F(VersionQuery, RootIsTheFixedFileInformation)
{
    const void* value = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(VerQueryValue(buffer.data(), buffer.size(), "\\", &value, &length));
    // 13 words of four bytes each.
    ASSERT_EQ(length, 52u);
    std::uint32_t words[13];
    // Copied out because the value is only a byte position in the buffer and need not be aligned
    // for 32-bit reads. The words are then taken in the machine's own byte order, so the numbers
    // below hold on a little-endian one.
    std::memcpy(words, value, sizeof words);
    EXPECT_EQ(words[0], 0xFEEF04BDu);           // signature
    // Each word packs two parts of 2012.0.1.72, the earlier part in the upper half: 2012 and 0
    // give 0x07DC0000, 1 and 72 give 0x00010048.
    EXPECT_EQ(words[2], (2012u << 16) | 0u);   // file version, high
    EXPECT_EQ(words[3], (1u << 16) | 72u);     // file version, low
    EXPECT_EQ(words[4], words[2]);             // product version
    EXPECT_EQ(words[5], words[3]);
}

TEST_F(VersionQuery, TranslationIsLanguageThenCodePage)
{
    const void* value = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(VerQueryValue(buffer.data(), buffer.size(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    // Both numbers are stored low byte first, so 0x0409 appears as 09 04 and 0x04E4 as E4 04,
    // while the table's key spells them high digit first as 040904E4. Comparing bytes keeps the
    // check independent of the machine's byte order.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{0x09, 0x04, 0xE4, 0x04}));
}

struct PathCase {
    const char* name;
    const char* path;
    // nullopt means that the query itself must fail.
    std::optional<std::string> text;
};

// Takes the loaded buffer from VersionQuery and adds only the parameter, hence WithParamInterface
// and not a second TestWithParam base.
class VersionQueryPath : public VersionQuery, public ::testing::WithParamInterface<PathCase> {};

TEST_P(VersionQueryPath, FindsTextByKeyIgnoringCase)
{
    EXPECT_EQ(QueryText(buffer, GetParam().path), GetParam().text);
}

// Apart from case, a component must match a key in full: neither "File" nor "FileVersionX" may
// find FileVersion. A path that goes on below a string must fail too, not give the text of the
// last key it passed.
const PathCase kPathCases[] = {
    {"ExactPath", "\\StringFileInfo\\040904E4\\FileVersion", "2012.0.1.72"},
    {"CaseOfEveryComponentIgnored", "\\stringfileinfo\\040904e4\\FILEVERSION", "2012.0.1.72"},
    {"KeySpelledOtherwise", "\\StringFileInfo\\040904E4\\LegalCopyRight", "(C) 2012"},
    {"LastKeyOfTable", "\\StringFileInfo\\040904E4\\Comments", "Note"},
    {"MissingKey", "\\StringFileInfo\\040904E4\\SpecialBuild", std::nullopt},
    {"PrefixOfKey", "\\StringFileInfo\\040904E4\\File", std::nullopt},
    {"KeyWithMore", "\\StringFileInfo\\040904E4\\FileVersionX", std::nullopt},
    {"OtherTranslation", "\\StringFileInfo\\040704B0\\FileVersion", std::nullopt},
    {"TooDeep", "\\StringFileInfo\\040904E4\\FileVersion\\More", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Paths, VersionQueryPath, ::testing::ValuesIn(kPathCases),
                         support::RowName());

struct TextCase {
    const char* name;
    const char* utf8;
    const char* singleByte;
};

class VersionQueryText : public ::testing::TestWithParam<TextCase> {};

TEST_P(VersionQueryText, GivesWindows1252Text)
{
    TempDirectory directory;
    // The table holds this one key, so nothing but the row's text can be returned.
    WriteFile(directory / "Farrowick", ElfWithVersionSection(AsString(StandardBlock({{"Comments", GetParam().utf8}}))));
    std::vector<std::uint8_t> buffer = LoadBuffer(directory / "Farrowick");
    EXPECT_EQ(QueryText(buffer, "\\StringFileInfo\\040904E4\\Comments"), GetParam().singleByte);
}

const TextCase kTextCases[] = {
    {"Ascii", "Note 1", "Note 1"},
    {"Empty", "", ""},
    {"Latin1", "\xC2\xA9 \xC3\x9C", "\xA9 \xDC"},
    {"Windows1252Extras", "\xE2\x82\xAC\xE2\x80\x93", "\x80\x96"},
    {"Unmappable", "\xE6\x97\xA5", "?"},
    {"SurrogatePairIsOneCharacter", "a\xF0\x9F\x98\x80z", "a?z"},
};

INSTANTIATE_TEST_SUITE_P(Texts, VersionQueryText, ::testing::ValuesIn(kTextCases),
                         support::RowName());

// --- Hostile buffers ---------------------------------------------------------

const char* const kAllPaths[] = {
    "\\",
    "\\VarFileInfo\\Translation",
    "\\StringFileInfo\\040904E4\\CompanyName",
    "\\StringFileInfo\\040904E4\\FileVersion",
    "\\StringFileInfo\\040904E4\\Comments",
    "\\StringFileInfo\\040904E4\\Missing",
};

// Every answer must lie inside the buffer; the sanitizer build also catches
// any read or write outside it on the way.
void QueryEverything(std::vector<std::uint8_t>& buffer)
{
    // The paths share one buffer, so whatever an earlier query wrote into it is still there for
    // the later ones.
    for (const char* path : kAllPaths) {
        const void* value = nullptr;
        std::uint32_t length = 0;
        // Failing is a fine answer for a damaged buffer; only a success has something to check.
        if (!VerQueryValue(buffer.data(), buffer.size(), path, &value, &length))
            continue;
        const auto* begin = buffer.data();
        const auto* at = static_cast<const std::uint8_t*>(value);
        // A position right at the end is allowed, but the next check then leaves room for length 0
        // only. That check compares with the bytes left, so no pointer past the buffer is ever
        // formed.
        ASSERT_TRUE(at >= begin && at <= begin + buffer.size()) << path;
        ASSERT_LE(length, static_cast<std::size_t>(begin + buffer.size() - at)) << path;
    }
}

TEST_F(VersionQuery, EveryTruncationStaysInside)
{
    // The stored root length stays unchanged, so every cut inside the block leaves a root that
    // claims more bytes than the buffer has.
    for (std::size_t size = 0; size <= buffer.size(); ++size) {
        // A vector of its own for each size, so the bytes behind the cut are not simply there to
        // be read unnoticed.
        std::vector<std::uint8_t> cut(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
        QueryEverything(cut);
    }
}

// The cut block claims to be whole and has nothing after it, so a child
// running past its parent would be read beyond the allocation.
TEST_F(VersionQuery, EveryCutWithMatchingRootLengthStaysInside)
{
    // The block begins with its own length in two bytes, low byte first. The buffer is longer than
    // that, as it also has room for converted texts.
    const std::size_t blockSize = buffer[0] | (buffer[1] << 8);
    // Starts at 6 because a block opens with three 16-bit words, and a shorter cut would not hold
    // even those.
    for (std::size_t size = 6; size <= blockSize; ++size) {
        std::vector<std::uint8_t> cut(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
        // Size 300, which is 0x012C, is stored as 2C 01. Two bytes are enough, since `blockSize`
        // was itself read from two.
        cut[0] = static_cast<std::uint8_t>(size);
        cut[1] = static_cast<std::uint8_t>(size >> 8);
        QueryEverything(cut);
    }
}

TEST_F(VersionQuery, EveryCorruptByteStaysInside)
{
    const std::size_t blockSize = buffer[0] | (buffer[1] << 8);
    for (std::size_t i = 0; i < blockSize; ++i) {
        // In the low byte of a length with a zero high byte, 0, 1 and 5 fall below the six bytes
        // of a block header; 0x7F and 0xFF push lengths and offsets upwards instead.
        for (std::uint8_t corrupt : {0x00, 0x01, 0x05, 0x7F, 0xFF}) {
            // Starts from the intact buffer each time, so exactly one position is damaged per
            // round.
            std::vector<std::uint8_t> copy = buffer;
            copy[i] = corrupt;
            QueryEverything(copy);
        }
    }
}

TEST_F(VersionQuery, ChildLongerThanItsParentEndsTheSearch)
{
    // FileVersion's string claims to run to the end of the block.
    std::vector<std::uint8_t> copy = buffer;
    // Keys are stored as UTF-16 with the low byte first. The 22 is needed, 11 letters of two bytes
    // each, because without it the string would end at the first zero.
    const std::string key("F\0i\0l\0e\0V\0e\0r\0s\0i\0o\0n\0", 22);
    auto at = std::search(copy.begin(), copy.end(), key.begin(), key.end());
    ASSERT_NE(at, copy.end());
    // Steps back from the key over the three 16-bit words before it, to where the string's length
    // is stored.
    const std::size_t node = static_cast<std::size_t>(at - copy.begin()) - 6;
    // Together the two bytes read 0x7FF0, or 32752, far more than the table around the string
    // holds.
    copy[node] = 0xF0;
    copy[node + 1] = 0x7F;

    // CompanyName comes before the damaged string and is still found. Comments comes after it and
    // is lost, because the search needs a string's length to reach the next one.
    EXPECT_EQ(QueryText(copy, "\\StringFileInfo\\040904E4\\CompanyName"), "Maker");
    EXPECT_EQ(QueryText(copy, kFileVersionPath), std::nullopt);
    EXPECT_EQ(QueryText(copy, "\\StringFileInfo\\040904E4\\Comments"), std::nullopt);
}

TEST_F(VersionQuery, BufferWithoutRoomForTextsGivesNoText)
{
    const std::size_t blockSize = buffer[0] | (buffer[1] << 8);
    // Keeps the block whole and drops only the room behind it. A text query then has nowhere to
    // put its converted text and must fail, although the key is present.
    std::vector<std::uint8_t> blockOnly(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(blockSize));
    EXPECT_EQ(QueryText(blockOnly, kFileVersionPath), std::nullopt);
}

}  // namespace
}  // namespace farrowick::platform
