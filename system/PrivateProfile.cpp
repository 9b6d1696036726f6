// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/PrivateProfile.h"

#include "system/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace farrowick::system {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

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

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// One line of the file: its text is [begin, end), the line end (if any)
// follows up to next.
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t position = text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
    while (position < text.size()) {
        std::size_t newline = text.find('\n', position);
        std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
        if (end > position && text[end - 1] == '\r')
            --end;
        lines.push_back({position, end, next});
        position = next;
    }
    return lines;
}

// Built by appending rather than with operator+: GCC 12 at -O2 and above
// misreads the inlined insert of "[" + string as an overlapping copy (-Wrestrict).
std::string Joined(std::initializer_list<std::string_view> parts)
{
    std::size_t size = 0;
    for (std::string_view part : parts)
        size += part.size();
    std::string joined;
    joined.reserve(size);
    for (std::string_view part : parts)
        joined.append(part);
    return joined;
}

std::string_view LineText(std::string_view text, const Line& line)
{
    return text.substr(line.begin, line.end - line.begin);
}

// The section name when the line is a section header.
std::optional<std::string_view> SectionName(std::string_view line)
{
    std::string_view rest = Trim(line);
    if (rest.empty() || rest.front() != '[')
        return std::nullopt;
    rest.remove_prefix(1);
    return Trim(rest.substr(0, rest.find(']')));
}

std::optional<std::string_view> KeyName(std::string_view line)
{
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(0, equals));
}

struct Match {
    std::size_t sectionLine = SIZE_MAX;  // header line of the first matching section
    std::size_t sectionEnd = SIZE_MAX;   // first line after that section
    std::size_t keyLine = SIZE_MAX;      // first matching key line within it
};

Match Find(std::string_view text, const std::vector<Line>& lines, std::string_view section,
           std::optional<std::string_view> key)
{
    Match match;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::optional<std::string_view> name = SectionName(LineText(text, lines[i]));
        if (match.sectionLine != SIZE_MAX) {
            if (name) {
                match.sectionEnd = i;
                break;
            }
            std::optional<std::string_view> lineKey = KeyName(LineText(text, lines[i]));
            if (key && match.keyLine == SIZE_MAX && lineKey && EqualNoCase(*lineKey, Trim(*key)))
                match.keyLine = i;
        } else if (name && EqualNoCase(*name, Trim(section))) {
            match.sectionLine = i;
            match.sectionEnd = lines.size();
        }
    }
    return match;
}

std::optional<std::string> ReadWholeFile(const std::string& path, int& error)
{
    error = 0;
    // Not blocking on a named pipe; only a regular file has contents to read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = EINVAL;
        ::close(fd);
        return std::nullopt;
    }
    std::string contents;
    char chunk[8192];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        contents.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return contents;
}

[[noreturn]] void ThrowUnableToWrite(const std::string& path)
{
    throw std::runtime_error("Unable to write to " + path);
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path,
                                    std::size_t bufferSize)
{
    std::string_view result = defaultValue;
    int error = 0;
    std::optional<std::string> contents = ReadWholeFile(path, error);
    if (contents) {
        std::vector<Line> lines = SplitLines(*contents);
        Match match = Find(*contents, lines, section, key);
        if (match.keyLine != SIZE_MAX) {
            std::string_view text = LineText(*contents, lines[match.keyLine]);
            result = Trim(text.substr(text.find('=') + 1));
            if (result.size() >= 2 && (result.front() == '"' || result.front() == '\'') &&
                result.back() == result.front())
                result = result.substr(1, result.size() - 2);
        }
    }
    if (bufferSize == 0)
        return {};
    return std::string(result.substr(0, bufferSize - 1));
}

void WritePrivateProfileString(std::optional<std::string_view> section,
                               std::optional<std::string_view> key,
                               std::optional<std::string_view> value, const std::string& path)
{
    if (!section)
        return;  // the cache flush: nothing is cached here

    // The one output writer follows a symbolic link, keeps the mode and
    // refuses what is not a regular file; the file is read through the same
    // name, so a link is read where it will be written.
    if (OutputFileProblem(path))
        ThrowUnableToWrite(path);
    std::string contents;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        int error = 0;
        std::optional<std::string> existing = ReadWholeFile(path, error);
        if (!existing)
            ThrowUnableToWrite(path);
        contents = std::move(*existing);
    } else if (errno != ENOENT) {
        ThrowUnableToWrite(path);
    } else if (!key || !value) {
        return;  // nothing to delete in a missing file
    }

    std::size_t firstNewline = contents.find('\n');
    const std::string_view eol =
        (firstNewline != std::string::npos && (firstNewline == 0 || contents[firstNewline - 1] != '\r'))
            ? "\n"
            : "\r\n";
    std::vector<Line> lines = SplitLines(contents);
    Match match = Find(contents, lines, *section, key);

    // Puts a whole line after the line that ends at `at`, ending that line first if it is not.
    auto insertLine = [&](std::size_t at, std::string_view text) {
        std::string line;
        if (at > 0 && contents[at - 1] != '\n' && !(at == kUtf8Bom.size() && contents.substr(0, at) == kUtf8Bom))
            line += eol;
        line += text;
        line += eol;
        contents.insert(at, line);
    };

    if (!key) {
        if (match.sectionLine == SIZE_MAX)
            return;
        std::size_t from = lines[match.sectionLine].begin;
        std::size_t to = match.sectionEnd < lines.size() ? lines[match.sectionEnd].begin : contents.size();
        contents.erase(from, to - from);
    } else if (!value) {
        if (match.keyLine == SIZE_MAX)
            return;
        const Line& line = lines[match.keyLine];
        contents.erase(line.begin, line.next - line.begin);
    } else if (match.keyLine != SIZE_MAX) {
        // Only the value's own text changes; the key's spelling and the blanks stay.
        const Line& line = lines[match.keyLine];
        std::size_t from = contents.find('=', line.begin) + 1;
        while (from < line.end && IsBlank(contents[from]))
            ++from;
        std::size_t to = line.end;
        while (to > from && IsBlank(contents[to - 1]))
            --to;
        contents.replace(from, to - from, *value);
    } else if (match.sectionLine != SIZE_MAX) {
        std::size_t last = match.sectionLine;
        for (std::size_t i = match.sectionLine + 1; i < match.sectionEnd; ++i) {
            if (!Trim(LineText(contents, lines[i])).empty())
                last = i;
        }
        insertLine(lines[last].next, Joined({*key, "=", *value}));
    } else {
        insertLine(contents.size(), Joined({"[", *section, "]"}));
        insertLine(contents.size(), Joined({*key, "=", *value}));
    }
    try {
        WriteOutputFile(path, contents);
    } catch (const OutputFileError&) {
        ThrowUnableToWrite(path);
    }
}

}  // namespace farrowick::system
