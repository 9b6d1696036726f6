// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace farrowick {

// Writes VS_VERSIONINFO blocks: used at build time to embed the program's
// version resource, and by tests to make resources of any shape.

// One StringTable: its name is the language and code page as eight hex digits.
struct VersionStringTable {
    std::uint16_t language = 0x0409;
    std::uint16_t codePage = 0x04E4;
    std::vector<std::pair<std::string, std::string>> strings;  // key, value; UTF-8
};

struct VersionResourceContent {
    std::array<std::uint16_t, 4> fileVersion{};     // major, minor, patch, build
    std::array<std::uint16_t, 4> productVersion{};
    std::vector<VersionStringTable> stringTables;   // none: no StringFileInfo
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;  // language, code page; none: no VarFileInfo
};

// "2026.0.1.1" to its four numbers; missing trailing numbers are 0. Throws
// std::invalid_argument for anything else, or a number above 65535.
std::array<std::uint16_t, 4> ParseVersionNumber(std::string_view text);

// The program's resource: both versions from `version`, one string table and
// one translation, 0x0409 / 0x04E4 (US English, Windows-1252).
VersionResourceContent StandardVersionResource(std::string_view version,
                                               std::vector<std::pair<std::string, std::string>> strings);

// The little-endian block, children aligned to 4 bytes from its start. Throws
// std::length_error when it would exceed 65535 bytes and std::invalid_argument
// for text that is not UTF-8.
std::vector<std::uint8_t> BuildVersionResource(const VersionResourceContent& content);

// C++ source that places the block in the executable's version section.
std::string VersionResourceSource(const std::vector<std::uint8_t>& block, std::string_view sectionName);

}  // namespace farrowick
