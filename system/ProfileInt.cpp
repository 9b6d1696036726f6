// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/ProfileInt.h"

#include <cstdint>

namespace farrowick::system {

namespace {

int DigitValue(char c, unsigned base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

}  // namespace

std::int32_t ProfileTextToInt(std::string_view text, std::int32_t defaultValue) noexcept
{
    // "0x" counts as "$" only at the very start, as the reader replaces it there.
    bool replacedPrefix = false;
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        replacedPrefix = true;
    }

    std::size_t i = 0;
    if (!replacedPrefix) {
        while (i < text.size() && text[i] == ' ')
            ++i;
    }
    bool negative = false;
    if (!replacedPrefix && i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hexadecimal = replacedPrefix;
    if (!hexadecimal && i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hexadecimal = true;
        ++i;
    }
    if (i == text.size())
        return defaultValue;

    const unsigned base = hexadecimal ? 16 : 10;
    const std::uint64_t limit = hexadecimal ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i], base);
        if (digit < 0)
            return defaultValue;
        magnitude = magnitude * base + static_cast<unsigned>(digit);
        if (magnitude > limit)
            return defaultValue;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (negative)
        bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

}  // namespace farrowick::system
