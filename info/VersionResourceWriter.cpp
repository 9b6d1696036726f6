// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/VersionResourceWriter.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace farrowick {

namespace {

constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedInfoVersion = 0x00010000;
constexpr std::uint32_t kFileFlagsMask = 0x3F;
constexpr std::uint32_t kFileOsWindows32 = 0x00040004;
constexpr std::uint32_t kFileTypeApplication = 1;
constexpr std::uint16_t kBinaryType = 0;
constexpr std::uint16_t kTextType = 1;

std::u16string Utf16FromUtf8(std::string_view text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0)
                extra = 1;
            else if ((lead & 0xF0) == 0xE0)
                extra = 2;
            else if ((lead & 0xF8) == 0xF0)
                extra = 3;
            else
                throw std::invalid_argument("not UTF-8");
        }
        if (extra > text.size() - i - 1)
            throw std::invalid_argument("not UTF-8");
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                throw std::invalid_argument("not UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            throw std::invalid_argument("not UTF-8");
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return out;
}

class BlockWriter {
public:
    void Put16(std::uint16_t value)
    {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void PutText(std::u16string_view text)
    {
        for (char16_t c : text)
            Put16(static_cast<std::uint16_t>(c));
        Put16(0);
    }
    void Align()
    {
        while (bytes_.size() % 4 != 0)
            bytes_.push_back(0);
    }
    std::size_t Size() const { return bytes_.size(); }

    // A node: header, key, value, then what `children` writes; its length is patched in last.
    template <typename Children>
    void Node(std::u16string_view key, std::uint16_t type, std::uint16_t valueLength,
              const std::vector<std::uint8_t>& value, Children children)
    {
        Align();
        const std::size_t start = bytes_.size();
        Put16(0);
        Put16(valueLength);
        Put16(type);
        PutText(key);
        Align();
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        children();
        const std::size_t length = bytes_.size() - start;
        if (length > 0xFFFF)
            throw std::length_error("version resource larger than 65535 bytes");
        bytes_[start] = static_cast<std::uint8_t>(length);
        bytes_[start + 1] = static_cast<std::uint8_t>(length >> 8);
    }

    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> LittleEndian(const std::vector<std::uint32_t>& words)
{
    std::vector<std::uint8_t> out;
    for (std::uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    return out;
}

std::vector<std::uint8_t> FixedFileInfo(const VersionResourceContent& content)
{
    auto high = [](const std::array<std::uint16_t, 4>& v) { return std::uint32_t{v[0]} << 16 | v[1]; };
    auto low = [](const std::array<std::uint16_t, 4>& v) { return std::uint32_t{v[2]} << 16 | v[3]; };
    return LittleEndian({kFixedInfoSignature, kFixedInfoVersion, high(content.fileVersion),
                         low(content.fileVersion), high(content.productVersion), low(content.productVersion),
                         kFileFlagsMask, 0, kFileOsWindows32, kFileTypeApplication, 0, 0, 0});
}

std::u16string TableName(std::uint16_t language, std::uint16_t codePage)
{
    char name[9];
    std::snprintf(name, sizeof name, "%04X%04X", language, codePage);
    return Utf16FromUtf8(name);
}

}  // namespace

std::array<std::uint16_t, 4> ParseVersionNumber(std::string_view text)
{
    std::array<std::uint16_t, 4> numbers{};
    std::size_t index = 0;
    const char* position = text.data();
    const char* end = text.data() + text.size();
    while (true) {
        unsigned value = 0;
        auto [next, error] = std::from_chars(position, end, value);
        if (error != std::errc() || value > 0xFFFF || index == numbers.size())
            throw std::invalid_argument("version number must be up to four numbers 0..65535 with dots: " +
                                        std::string(text));
        numbers[index++] = static_cast<std::uint16_t>(value);
        if (next == end)
            return numbers;
        if (*next != '.')
            throw std::invalid_argument("version number must be up to four numbers 0..65535 with dots: " +
                                        std::string(text));
        position = next + 1;
    }
}

VersionResourceContent StandardVersionResource(std::string_view version,
                                               std::vector<std::pair<std::string, std::string>> strings)
{
    VersionResourceContent content;
    content.fileVersion = ParseVersionNumber(version);
    content.productVersion = content.fileVersion;
    content.stringTables.push_back({0x0409, 0x04E4, std::move(strings)});
    content.translations.push_back({0x0409, 0x04E4});
    return content;
}

std::vector<std::uint8_t> BuildVersionResource(const VersionResourceContent& content)
{
    const std::vector<std::uint8_t> none;
    BlockWriter out;
    out.Node(u"VS_VERSION_INFO", kBinaryType, 52, FixedFileInfo(content), [&] {
        if (!content.stringTables.empty()) {
            out.Node(u"StringFileInfo", kTextType, 0, none, [&] {
                for (const VersionStringTable& table : content.stringTables) {
                    out.Node(TableName(table.language, table.codePage), kTextType, 0, none, [&] {
                        for (const auto& [key, text] : table.strings) {
                            std::u16string value = Utf16FromUtf8(text);
                            std::vector<std::uint8_t> bytes;
                            for (char16_t c : value) {
                                bytes.push_back(static_cast<std::uint8_t>(c));
                                bytes.push_back(static_cast<std::uint8_t>(c >> 8));
                            }
                            bytes.insert(bytes.end(), {0, 0});
                            if (value.size() + 1 > 0xFFFF)
                                throw std::length_error("version string too long");
                            // The value length counts characters, the terminator included.
                            out.Node(Utf16FromUtf8(key), kTextType, static_cast<std::uint16_t>(value.size() + 1),
                                     bytes, [] {});
                        }
                    });
                }
            });
        }
        if (!content.translations.empty()) {
            out.Node(u"VarFileInfo", kTextType, 0, none, [&] {
                std::vector<std::uint32_t> words;
                for (const auto& [language, codePage] : content.translations)
                    words.push_back(std::uint32_t{codePage} << 16 | language);
                std::vector<std::uint8_t> value = LittleEndian(words);
                if (value.size() > 0xFFFF)
                    throw std::length_error("too many translations");
                out.Node(u"Translation", kBinaryType, static_cast<std::uint16_t>(value.size()), value, [] {});
            });
        }
    });
    return out.Take();
}

std::string VersionResourceSource(const std::vector<std::uint8_t>& block, std::string_view sectionName)
{
    std::string source =
        "// Written by the build from the project version; do not edit.\n"
        "// The executable's version resource, found by name in its own section.\n"
        "alignas(4) __attribute__((section(\"" +
        std::string(sectionName) +
        "\"), used))\n"
        "static const unsigned char farrowick_version_resource[" +
        std::to_string(block.size()) + "] = {";
    char hex[8];
    for (std::size_t i = 0; i < block.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%02X,", block[i]);
        source += (i % 16 == 0 ? "\n    " : " ");
        source += hex;
    }
    source += "\n};\n";
    return source;
}

}  // namespace farrowick
