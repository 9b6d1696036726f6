// SPDX-License-Identifier: GPL-3.0-or-later
// The private-profile layer on arbitrary file contents: the settings file as
// another program, an editor or a damaged disk may leave it.
//
// - Reading any section and key never crashes, respects the buffer size, and
//   gives what the documented rules give: the first matching section, the
//   first matching key in it, blanks and one pair of quotes dropped; the
//   settings number rule on that text agrees with its documented form.
// - One write (or deletion) leaves exactly the documented bytes: the value
//   text of the first matching key replaced in place, or the key added after
//   the last non-blank line of the first matching section, or the section
//   and key appended, new lines in the file's line end; every other byte kept.
// - Afterwards the key reads back as written and every other key reads as
//   before, and no temporary file is left beside the settings file.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "system/PrivateProfile.h"
#include "system/ProfileInt.h"

namespace {

using namespace farrowick;
using fuzz::Fail;
using fuzz::Printable;

// Builds an in-memory account of an INI file and holds the platform's profile functions to it,
// byte for byte. The fuzzer input is split into one operation and the file's starting contents.
// Model parses those contents once, then answers reads and predicts the bytes after a write
// without touching the disk. The entry function reads a list of section and key pairs, performs
// the operation, compares the file with the prediction and reads the pairs again. Model must hold
// the contents from before the write, since both the predicted bytes and the earlier readings come
// from it. ProfileNumber plays the same part for number parsing.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
// "Position" and "POSITION" differ only in case, as do "Left" and "LEFT" below, so a write under
// one spelling has to be found under the other.
constexpr const char* kSections[] = {"Position", "POSITION", "Other", "Tail"};
constexpr const char* kKeys[] = {"Left", "Top", "Width", "Height", "LEFT", "x"};
constexpr char kMissing[] = "\n";  // no value read from a file can hold a line feed

// A line feed is not blank because it separates lines. A carriage return is, so extra ones before
// a line end are trimmed away with the spaces.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Blanks around either name are ignored and only the letters A to Z are folded, so " LEFT" equals
// "Left" while bytes outside ASCII must match exactly.
bool SameName(std::string_view a, std::string_view b)
{
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The file as lines: each line's text excludes its line end (LF or CR LF).
struct Line {
    // Offsets into Model::bytes. For "a=1\r\n" at offset 0 they are 0, 3 and 5; a last line
    // without a line feed has next equal to the file size.
    std::size_t begin, end, next;
    // At most one of the two names is set. A blank line, or text with neither a leading '[' nor a
    // '=', has none.
    std::optional<std::string> section;  // a header's name
    std::optional<std::string> key;      // a key line's name
};

// The line offsets fit only the bytes they were computed from, so the editing methods are const
// and return a new string instead of changing the model.
struct Model {
    std::string bytes;
    std::vector<Line> lines;

    explicit Model(std::string contents) : bytes(std::move(contents))
    {
        // Parsing starts behind a byte order mark, otherwise a header on the first line would not
        // begin with '['. Offsets still count the mark, so that line begins at 3.
        std::size_t at = bytes.compare(0, kBom.size(), kBom) == 0 ? kBom.size() : 0;
        // Each pass consumes at least one byte, so the loop ends. A file that ends in a line feed
        // gets no extra empty line.
        while (at < bytes.size()) {
            const std::size_t lf = bytes.find('\n', at);
            Line line;
            line.begin = at;
            line.end = lf == std::string::npos ? bytes.size() : lf;
            line.next = lf == std::string::npos ? bytes.size() : lf + 1;
            if (line.end > line.begin && bytes[line.end - 1] == '\r')
                --line.end;
            const std::string_view text = Trim(Text(line));
            // The bracket is tested before '=', so "[a=b" is a header and not a key. The name
            // stops at the first ']' or, when there is none, runs to the end of the line: "[ Other
            // ] x" gives "Other".
            if (!text.empty() && text.front() == '[') {
                const std::string_view inside = text.substr(1);
                line.section = std::string(Trim(inside.substr(0, inside.find(']'))));
            } else if (const std::size_t equals = Text(line).find('='); equals != std::string_view::npos) {
                // The key is whatever stands before the first '='. A leading semicolon has no
                // special meaning here: ";Left=1" has the key ";Left", and "=1" has an empty one.
                line.key = std::string(Trim(Text(line).substr(0, equals)));
            }
            lines.push_back(std::move(line));
            at = lines.back().next;
        }
    }

    // The view points into bytes, so it must not outlive the model.
    std::string_view Text(const Line& line) const
    {
        return std::string_view(bytes).substr(line.begin, line.end - line.begin);
    }

    // [header, end) of the first section of that name.
    std::optional<std::pair<std::size_t, std::size_t>> Section(std::string_view name) const
    {
        // A section runs to the next header of any name. Lines above the first header belong to no
        // section, and a later section of the same name is not consulted.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].section && SameName(*lines[i].section, name)) {
                std::size_t end = i + 1;
                while (end < lines.size() && !lines[end].section)
                    ++end;
                return std::make_pair(i, end);
            }
        }
        return std::nullopt;
    }

    std::optional<std::size_t> Key(std::string_view section, std::string_view key) const
    {
        // The search stays within the first matching section, even if a repeated section further
        // down has the key.
        const auto range = Section(section);
        if (!range)
            return std::nullopt;
        for (std::size_t i = range->first + 1; i < range->second; ++i) {
            if (lines[i].key && SameName(*lines[i].key, key))
                return i;
        }
        return std::nullopt;
    }

    std::string Read(std::string_view section, std::string_view key) const
    {
        const std::optional<std::size_t> line = Key(section, key);
        if (!line)
            return kMissing;
        std::string_view text = Text(lines[*line]);
        text = Trim(text.substr(text.find('=') + 1));
        // The length test keeps a lone quote from counting as both ends of a pair. Quotes must be
        // of the same kind, and blanks inside them survive: a value written as " 12 " in double
        // quotes reads with both its spaces.
        if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
            text = text.substr(1, text.size() - 2);
        return std::string(text);
    }

    std::string LineEnd() const
    {
        // The first line feed decides for the whole file, and a file without one gets CR LF. The
        // test for offset 0 prevents looking at the byte before the start.
        const std::size_t lf = bytes.find('\n');
        return lf != std::string::npos && (lf == 0 || bytes[lf - 1] != '\r') ? "\n" : "\r\n";
    }

    // The file after adding a whole line at `at`, the line there ended first.
    std::string InsertLines(std::size_t at, const std::string& text) const
    {
        // An offset right behind a byte order mark counts as the start of a line. Elsewhere an
        // unfinished last line is closed first: adding "Top=5\n" to "[Other]\nx=1" gives
        // "[Other]\nx=1\nTop=5\n".
        const bool ended = at == 0 || bytes[at - 1] == '\n' || (at == kBom.size() && bytes.compare(0, at, kBom) == 0);
        return bytes.substr(0, at) + (ended ? "" : LineEnd()) + text + bytes.substr(at);
    }

    // The documented result of one write; nothing when no file should exist.
    std::string Write(std::string_view section, std::optional<std::string_view> key,
                      std::optional<std::string_view> value) const
    {
        const auto range = Section(section);
        // No key means the whole section goes: its header and everything up to the next header or
        // the end of the file, blank lines included. A second section of that name stays.
        if (!key) {
            if (!range)
                return bytes;
            const std::size_t from = lines[range->first].begin;
            const std::size_t to = range->second < lines.size() ? lines[range->second].begin : bytes.size();
            return bytes.substr(0, from) + bytes.substr(to);
        }
        const std::optional<std::size_t> found = Key(section, *key);
        if (!value) {
            if (!found)
                return bytes;
            const Line& line = lines[*found];
            // The line goes together with its line end. A later duplicate of the key stays and
            // becomes the one that is read.
            return bytes.substr(0, line.begin) + bytes.substr(line.next);
        }
        if (found) {
            const Line& line = lines[*found];
            // A line with a key contains a '=', so this search succeeds. Blanks on both sides of
            // the old value are kept and its quotes are replaced with it: writing 25 into "Left =
            // 10 \r\n" gives "Left =  25 \r\n".
            std::size_t from = bytes.find('=', line.begin) + 1;
            while (from < line.end && IsBlank(bytes[from]))
                ++from;
            // Stopping at from keeps the range valid when the old value is empty or all blanks;
            // the new value then goes in at the line's end.
            std::size_t to = line.end;
            while (to > from && IsBlank(bytes[to - 1]))
                --to;
            return bytes.substr(0, from) + std::string(*value) + bytes.substr(to);
        }
        const std::string eol = LineEnd();
        const std::string keyLine = std::string(*key) + "=" + std::string(*value) + eol;
        if (range) {
            // Starting from the header places the key directly below it when the section has no
            // other text. Trailing blank lines stay behind the new key.
            std::size_t last = range->first;
            for (std::size_t i = range->first + 1; i < range->second; ++i) {
                if (!Trim(Text(lines[i])).empty())
                    last = i;
            }
            return InsertLines(lines[last].next, keyLine);
        }
        return InsertLines(bytes.size(), "[" + std::string(section) + "]" + eol + keyLine);
    }
};

// The settings number rule as documented, written independently.
std::int32_t ProfileNumber(std::string_view text, std::int32_t fallback)
{
    std::string s(text);
    // The prefix counts only at the very start and with something after it. "0x1F" becomes "$1F",
    // which is 31, while "0x", " 0x1F" and "-0x1F" stay as they are and end in the fallback at the
    // 'x'.
    if (s.size() >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s = "$" + s.substr(2);
    std::size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos)
        return fallback;
    bool negative = false;
    // The sign comes before the base mark, so "-$10" is -16 but "$-10" gives the fallback.
    if (s[i] == '+' || s[i] == '-')
        negative = s[i++] == '-';
    unsigned base = 10;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    }
    if (i == s.size())
        return fallback;
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return fallback;
        magnitude = magnitude * base + digit;
        // Checking after each digit keeps the magnitude within 32 bits before the next
        // multiplication, so the 64-bit sum cannot overflow however long the text is.
        if (magnitude > 0xFFFFFFFFull)
            return fallback;
    }
    if (base == 16) {
        // Hexadecimal values use all 32 bits and wrap: "$FFFFFFFF" is -1 and so is "-$1". Decimal
        // values below must fit the signed range instead.
        const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
        return static_cast<std::int32_t>(bits);
    }
    // The negative side reaches one further: "-2147483648" is accepted, while "2147483648" gives
    // the fallback. Negating in 64 bits avoids overflow at that limit.
    if (negative)
        return magnitude <= 0x80000000ull ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude)) : fallback;
    return magnitude <= 0x7FFFFFFFull ? static_cast<std::int32_t>(magnitude) : fallback;
}

// Keeps a missing file, which gives no value, apart from an empty one, which gives an empty
// string.
std::optional<std::string> FileBytes(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::nullopt;
    return fuzz::ReadWholeFile(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string section = kSections[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kSections) - 1)];
    const std::string key = kKeys[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)];
    const int operation = input.ConsumeIntegralInRange<int>(0, 9);  // 0: delete key, 1: delete section, else write
    std::string value;
    if (input.ConsumeBool()) {
        value = std::to_string(input.ConsumeIntegral<std::int32_t>());
    } else {
        static constexpr char kAlphabet[] = "0123456789-$xAz";
        for (int n = input.ConsumeIntegralInRange<int>(0, 8); n > 0; --n)
            value += kAlphabet[input.ConsumeIntegralInRange<std::size_t>(0, sizeof kAlphabet - 2)];
    }
    const std::size_t bufferSize = input.ConsumeIntegralInRange<std::size_t>(0, 2100);
    const bool fileExists = input.ConsumeBool() || input.remaining_bytes() > 0;
    const std::string contents = input.ConsumeRemainingBytesAsString();

    const std::filesystem::path& directory = fuzz::TempDirectory::Path();
    const std::string path = (directory / "Farset.ini").string();
    std::filesystem::remove(path);
    if (fileExists)
        fuzz::WriteWholeFile(path, contents);
    const Model before(fileExists ? contents : std::string());

    // Every key the file names, and the program's own.
    std::vector<std::pair<std::string, std::string>> probes;
    for (const char* s : kSections)
        for (const char* k : kKeys)
            probes.emplace_back(s, k);
    std::string currentSection;
    for (const Line& line : before.lines) {
        if (probes.size() >= std::size(kSections) * std::size(kKeys) + 16)
            break;
        if (line.section)
            currentSection = *line.section;
        else if (line.key)
            probes.emplace_back(currentSection, *line.key);
    }

    std::vector<std::string> readBefore;
    for (const auto& [s, k] : probes) {
        const std::string got = system::GetPrivateProfileString(s, k, kMissing, path, bufferSize);
        const std::string expected = before.Read(s, k);
        const std::string cut = bufferSize == 0 ? std::string() : expected.substr(0, bufferSize - 1);
        if (got != cut)
            Fail("reading [%s] %s from \"%s\" gave \"%s\", not \"%s\"", Printable(s).c_str(), Printable(k).c_str(),
                 Printable(contents).c_str(), Printable(got).c_str(), Printable(cut).c_str());
        if (expected != kMissing) {
            const std::int32_t number = system::ProfileTextToInt(expected, 500);
            if (number != ProfileNumber(expected, 500))
                Fail("ProfileTextToInt(\"%s\") = %d, the rule gives %d", Printable(expected).c_str(), number,
                     ProfileNumber(expected, 500));
        }
        readBefore.push_back(expected.substr(0, 2047));
    }

    std::optional<std::string_view> writtenKey = key;
    std::optional<std::string_view> writtenValue = value;
    if (operation == 0)
        writtenValue.reset();
    if (operation == 1) {
        writtenKey.reset();
        writtenValue.reset();
    }
    try {
        system::WritePrivateProfileString(section, writtenKey, writtenValue, path);
    } catch (const std::exception& error) {
        Fail("writing into \"%s\" raised \"%s\"", Printable(contents).c_str(), error.what());
    }

    const std::optional<std::string> after = FileBytes(path);
    const bool created = !fileExists && writtenKey && writtenValue;
    if (!fileExists && !created) {
        if (after)
            Fail("a deletion created the file");
    } else {
        const std::string expected = before.Write(section, writtenKey, writtenValue);
        if (!after || *after != expected)
            Fail("writing [%s] %s=%s (operation %d) into \"%s\" left \"%s\", not \"%s\"", section.c_str(),
                 key.c_str(), value.c_str(), operation, Printable(contents).c_str(),
                 after ? Printable(*after).c_str() : "(no file)", Printable(expected).c_str());
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory))
        ++entries;
    if (entries != (after ? 1u : 0u))
        Fail("%zu files left in the directory", entries);

    // The target key as written; every other key as before.
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const auto& [s, k] = probes[i];
        const std::string got = system::GetPrivateProfileString(s, k, kMissing, path);
        const bool target = SameName(s, section) && (!writtenKey || SameName(k, key));
        if (!target && got != readBefore[i])
            Fail("writing [%s] %s changed [%s] %s from \"%s\" to \"%s\" in \"%s\"", section.c_str(), key.c_str(),
                 Printable(s).c_str(), Printable(k).c_str(), Printable(readBefore[i]).c_str(),
                 Printable(got).c_str(), Printable(contents).c_str());
        // After a deletion a duplicate key may still answer; the bytes were checked above.
        if (target && writtenValue) {
            const std::string wanted(*writtenValue);
            if (got != wanted)
                Fail("[%s] %s reads \"%s\" after writing \"%s\"", Printable(s).c_str(), Printable(k).c_str(),
                     Printable(got).c_str(), Printable(wanted).c_str());
        }
    }
    // The direct number rule on raw bytes as well.
    const std::string_view raw(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 24));
    if (system::ProfileTextToInt(raw, -7) != ProfileNumber(raw, -7))
        Fail("ProfileTextToInt(\"%s\") = %d, the rule gives %d", Printable(raw).c_str(),
             system::ProfileTextToInt(raw, -7), ProfileNumber(raw, -7));
    return 0;
}
