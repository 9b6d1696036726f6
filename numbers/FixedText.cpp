// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers/FixedText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace farrowick {
namespace {

// std::to_chars never reads the locale; the largest extended value needs
// some 4950 characters in fixed notation.
template <typename... Format>
std::string ToChars(long double value, Format... format)
{
    std::vector<char> buffer(128);
    for (;;) {
        const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
        if (error == std::errc())
            return std::string(buffer.data(), end);
        buffer.resize(buffer.size() * 8);
    }
}

std::string NoDigits(long double value)
{
    return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
}

}  // namespace

std::string FixedText(long double value, int decimals, char decimalSeparator)
{
    if (!std::isfinite(value))
        return NoDigits(value);
    std::string text = ToChars(value, std::chars_format::fixed, std::clamp(decimals, 0, 18));
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text[point] = decimalSeparator;
    return text;
}

std::string SignificantText(long double value, int digits)
{
    if (!std::isfinite(value))
        return NoDigits(value);
    return ToChars(value, std::chars_format::general, std::clamp(digits, 1, 18));
}

}  // namespace farrowick
