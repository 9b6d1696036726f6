// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the fuzz targets share: failing loudly, extended values from raw
// bytes, and a private temporary directory for targets that need files.

#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace farrowick::fuzz {

// A finding: the message, then abort(), which libFuzzer records with the input.
[[noreturn]] inline void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] inline void Fail(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::fputs("FUZZ PROPERTY FAILED: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    std::abort();
}

// The 80-bit pattern stored in 10 bytes, little-endian as in memory.
inline long double ExtendedFromBytes(const std::uint8_t* bytes)
{
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, bytes, 10);
    long double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

inline std::uint16_t SignExponent(long double value)
{
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &value, sizeof raw);
    return static_cast<std::uint16_t>(raw[8] | (raw[9] << 8));
}

inline std::uint64_t Significand(long double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return bits;
}

// Zero, a subnormal or a normal value: the encodings arithmetic produces. Not
// infinities, NaNs, unnormals, pseudo-denormals or pseudo-infinities.
inline bool IsCanonicalFinite(long double value)
{
    const int exponent = SignExponent(value) & 0x7FFF;
    const bool integerBit = (Significand(value) >> 63) != 0;
    if (exponent == 0)
        return !integerBit;
    return exponent != 0x7FFF && integerBit;
}

// The pattern as text, for messages.
inline std::string Hex(long double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%016llX", SignExponent(value),
                  static_cast<unsigned long long>(Significand(value)));
    return text;
}

inline std::string Printable(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

// One fresh directory per process under the system's temporary folder
// (TMPDIR when set), removed when the process ends normally.
class TempDirectory {
public:
    static const std::filesystem::path& Path()
    {
        static TempDirectory directory;
        return directory.path_;
    }

private:
    TempDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "farrowick-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            Fail("cannot make a temporary directory under %s", pattern.c_str());
        path_ = pattern;
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path path_;
};

inline void WriteWholeFile(const std::string& path, std::string_view contents)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        Fail("cannot write %s", path.c_str());
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    if (std::fclose(file) != 0 || !written)
        Fail("cannot write %s", path.c_str());
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        Fail("cannot read %s", path.c_str());
    std::string contents;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        contents.append(chunk, got);
    std::fclose(file);
    return contents;
}

}  // namespace farrowick::fuzz
