// SPDX-License-Identifier: GPL-3.0-or-later
// FormatFixed on arbitrary 80-bit patterns (bytes 0-9; subnormals,
// infinities, NaNs, unnormals, pseudo-denormals alike), byte 10 choosing the
// separator, with every precision 0..30 and every number of decimals 0..18.
//
// - Never crashes; the text is 1 to 38 characters and has one of the three
//   shapes: INF/-INF/NAN, the fixed form with exactly `decimals` decimals, or
//   the exponent form with its exponent padded as documented.
// - The fixed form reads back with ParseNumber, complete, to a value that
//   formats to the same text; the exponent form reads back complete (or
//   overflows, for values that round up past the largest extended value).
// - For zero, subnormal and normal values the text is the value rounded to
//   the last digit shown, give or take the 18-digit intermediate.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "numbers/FloatingPointError.h"
#include "numbers/NumberText.h"

namespace {

using namespace farrowick;
using fuzz::Fail;

enum class Shape { Special, Fixed, Exponent };

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Checks the text's shape; for the fixed and exponent forms returns the
// decimal exponent E of its first significant digit (0.d1d2... * 10^E), or
// nothing for a zero text.
Shape CheckShape(const std::string& text, int P, int D, char separator, std::optional<int>& exponent,
                 const char* context)
{
    if (text == "INF" || text == "-INF" || text == "NAN")
        return Shape::Special;
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const std::size_t mark = text.find('E');
    if (mark == std::string::npos) {
        const std::size_t integerStart = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        const std::size_t integerDigits = i - integerStart;
        if (integerDigits == 0 || integerDigits > static_cast<std::size_t>(P) ||
            (integerDigits > 1 && text[integerStart] == '0'))
            Fail("%s: bad integer part in \"%s\"", context, text.c_str());
        std::size_t decimals = 0;
        if (i < text.size()) {
            if (text[i] != separator)
                Fail("%s: bad character in \"%s\"", context, text.c_str());
            for (++i; i < text.size() && IsDigit(text[i]); ++i)
                ++decimals;
            if (i != text.size() || decimals == 0)
                Fail("%s: bad decimals in \"%s\"", context, text.c_str());
        }
        if (decimals != static_cast<std::size_t>(D))
            Fail("%s: \"%s\" has %zu decimals", context, text.c_str(), decimals);
        // E from the first non-zero digit.
        const std::size_t first = text.find_first_of("123456789");
        if (first == std::string::npos) {
            if (text[0] == '-')
                Fail("%s: zero with a sign, \"%s\"", context, text.c_str());
            exponent.reset();
        } else if (first < integerStart + integerDigits) {
            exponent = static_cast<int>(integerStart + integerDigits - first);
        } else {
            exponent = -static_cast<int>(first - (integerStart + integerDigits + 1));
        }
        return Shape::Fixed;
    }
    // Exponent form: d[sep digits]E<power>, no trailing zeros, power >= P.
    if (i >= text.size() || text[i] < '1' || text[i] > '9')
        Fail("%s: bad leading digit in \"%s\"", context, text.c_str());
    ++i;
    if (text[i] == separator) {
        const std::size_t start = ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i == start || i - start > static_cast<std::size_t>(P - 1) || text[i - 1] == '0')
            Fail("%s: bad digits after the separator in \"%s\"", context, text.c_str());
    }
    if (i != mark)
        Fail("%s: bad exponent form \"%s\"", context, text.c_str());
    const std::string power = text.substr(mark + 1);
    if (power.empty() || power.size() > 5 || power.find_first_not_of("0123456789") != std::string::npos)
        Fail("%s: bad power in \"%s\"", context, text.c_str());
    const int value = std::stoi(power);
    const std::size_t width = std::to_string(value).size();
    const std::size_t padded = (D >= 1 && D <= 4) ? std::max<std::size_t>(width, D) : width;
    if (power.size() != padded)
        Fail("%s: power padded wrongly in \"%s\"", context, text.c_str());
    if (value < P)
        Fail("%s: exponent form for a number that fits, \"%s\"", context, text.c_str());
    exponent = value + 1;
    return Shape::Exponent;
}

// 10^k for the exponents a text can show, correctly rounded by the C library.
long double PowerOfTen(int k)
{
    static const std::vector<long double> table = [] {
        std::vector<long double> powers;
        for (int i = -40; i <= 4940; ++i)
            powers.push_back(std::strtold(("1e" + std::to_string(i)).c_str(), nullptr));
        return powers;
    }();
    if (k < -40 || k > 4940)
        Fail("no power of ten for %d", k);
    return table[static_cast<std::size_t>(k + 40)];
}

std::optional<ParsedNumber> ReadBack(const std::string& text, char separator, const char* context)
{
    try {
        return ParseNumber(text, separator);
    } catch (const FloatingPointError& error) {
        if (error.kind() != FloatingPointError::Kind::Overflow)
            Fail("%s: reading \"%s\" raised \"%s\"", context, text.c_str(), error.what());
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t bytes[11] = {};
    std::memcpy(bytes, data, std::min<std::size_t>(size, sizeof bytes));
    const long double value = fuzz::ExtendedFromBytes(bytes);
    const char separator = (bytes[10] & 1) ? ',' : '.';
    const int exponentField = fuzz::SignExponent(value) & 0x7FFF;
    // Infinities and NaNs with the integer bit set are the real ones.
    const bool canonical =
        fuzz::IsCanonicalFinite(value) || (exponentField == 0x7FFF && (fuzz::Significand(value) >> 63) != 0);
    const bool zeroExponent = exponentField == 0;

    for (int precision = 0; precision <= 30; ++precision) {
        for (int decimals = 0; decimals <= 18; ++decimals) {
            char context[96];
            std::snprintf(context, sizeof context, "FormatFixed(%s, %d, %d, '%c')", fuzz::Hex(value).c_str(),
                          precision, decimals, separator);
            const std::string text = FormatFixed(value, precision, decimals, separator);
            if (text.empty() || text.size() > 38)
                Fail("%s is %zu characters", context, text.size());
            const int P = std::clamp(precision, 2, 18);
            if (P != precision) {
                // Clamped: the same text as the precision it is clamped to, checked there.
                if (text != FormatFixed(value, P, decimals, separator))
                    Fail("%s = \"%s\" differs from precision %d", context, text.c_str(), P);
                continue;
            }
            std::optional<int> exponent;
            const Shape shape = CheckShape(text, P, decimals, separator, exponent, context);

            if (canonical) {
                const bool special = std::isinf(value) || std::isnan(value);
                if (special != (shape == Shape::Special))
                    Fail("%s = \"%s\"", context, text.c_str());
                if (std::isinf(value) && text != (std::signbit(value) ? "-INF" : "INF"))
                    Fail("%s = \"%s\"", context, text.c_str());
                if (std::isnan(value) && text != "NAN")
                    Fail("%s = \"%s\"", context, text.c_str());
            }
            if (zeroExponent && (shape != Shape::Fixed || exponent))
                Fail("%s = \"%s\", not zero", context, text.c_str());
            if (shape == Shape::Special)
                continue;

            const std::optional<ParsedNumber> back = ReadBack(text, separator, context);
            if (shape == Shape::Fixed) {
                if (!back || !back->complete)
                    Fail("%s = \"%s\" does not read back", context, text.c_str());
                const std::string again = FormatFixed(back->value, precision, decimals, separator);
                if (again != text)
                    Fail("%s = \"%s\" reads back as %s, which formats as \"%s\"", context, text.c_str(),
                         fuzz::Hex(back->value).c_str(), again.c_str());
            } else if (back && !back->complete) {
                Fail("%s = \"%s\" is not a complete number", context, text.c_str());
            }

            // Accuracy, for the values arithmetic produces.
            if (!fuzz::IsCanonicalFinite(value))
                continue;
            // The text's own value, correctly rounded by the C library.
            std::string plain = text;
            std::replace(plain.begin(), plain.end(), separator, '.');
            const long double shown = std::strtold(plain.c_str(), nullptr);
            const long double magnitude = std::fabs(value);
            if (!back) {
                if (!(std::fabs(shown) >= LDBL_MAX * (1 - 1e-15L)))
                    Fail("%s = \"%s\" overflows when read", context, text.c_str());
                continue;
            }
            if ((shown < 0) != (value < 0 && exponent.has_value()))
                Fail("%s = \"%s\" has the wrong sign", context, text.c_str());
            long double unit;
            if (exponent)
                unit = std::max(PowerOfTen(-decimals), PowerOfTen(*exponent - P));
            else
                unit = PowerOfTen(-decimals);
            if (shape == Shape::Exponent)
                unit = PowerOfTen(*exponent - P);
            const long double allowed = unit / 2 * (1 + 0x1p-60L) + magnitude * 2e-17L;
            if (!(std::fabs(shown - value) <= allowed))
                Fail("%s = \"%s\" is %Lg away from %.21Lg", context, text.c_str(), std::fabs(shown - value), value);
        }
    }
    return 0;
}
