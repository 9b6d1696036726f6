// SPDX-License-Identifier: GPL-3.0-or-later
// ParseNumber on arbitrary bytes, with "." and with "," as the separator.
//
// - Only the overflow error ever escapes, and only for a number beyond the
//   extended range (or a mantissa too long to accumulate).
// - `complete` agrees with an independent reading of the syntax.
// - A text that is not complete yields the mantissa digits read so far as an
//   unsigned integer; a complete one yields the number it denotes: exactly the
//   nearest extended value for up to 19 significant digits and a scale within
//   +-27, within a few units in the last place otherwise (against strtold),
//   and 0 for a scale below the scaling's tables (10^-5120).
// - A complete, finite value written by FormatFixed with a display pair and
//   read back formats to the same text (the frequency write-back relies on it),
//   in the fixed and the exponent form; with (18, 18) in the fixed form.

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "numbers/FloatingPointError.h"
#include "numbers/NumberText.h"

namespace {

using namespace farrowick;
using fuzz::Fail;
using fuzz::Printable;

// The syntax of a decimal number, read independently of ParseNumber.
struct Reading {
    bool complete = false;
    bool negative = false;
    std::string digits;       // every mantissa digit read, integer and fraction
    long long scale = 0;      // exponent minus fraction digits, saturated
    bool scaleSaturated = false;
};

Reading Read(std::string_view text, char separator)
{
    Reading r;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto digit = [&](std::size_t at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
    while (i < n && text[i] == ' ')
        ++i;
    const std::size_t body = i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        r.negative = text[i++] == '-';
    while (digit(i))
        r.digits += text[i++];
    long long fraction = 0;
    if (i < n && text[i] == separator) {
        ++i;
        while (digit(i)) {
            r.digits += text[i++];
            ++fraction;
        }
    }
    long long exponent = 0;
    bool complete = i == n;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (digit(i)) {
            while (digit(i)) {
                if (exponent < 1000000000000LL)
                    exponent = exponent * 10 + (text[i] - '0');
                else
                    r.scaleSaturated = true;
                ++i;
            }
            complete = i == n;
            if (negativeExponent)
                exponent = -exponent;
        }
    }
    const std::string_view rest = text.substr(body);
    if (rest.empty() || rest == "+" || rest == "-")
        complete = false;
    r.complete = complete;
    r.scale = exponent - fraction;
    return r;
}

std::size_t SignificantDigits(const std::string& digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? 0 : digits.size() - first;
}

// The exact decimal number, correctly rounded by the C library.
long double Nearest(const std::string& digits, long long scale, bool negative)
{
    std::string text = negative ? "-" : "";
    text += digits.empty() ? "0" : digits;
    text += 'e';
    text += std::to_string(scale);
    return std::strtold(text.c_str(), nullptr);
}

std::optional<ParsedNumber> Parse(std::string_view text, char separator)
{
    try {
        return ParseNumber(text, separator);
    } catch (const FloatingPointError& error) {
        if (error.kind() != FloatingPointError::Kind::Overflow)
            Fail("ParseNumber(\"%s\") raised \"%s\"", Printable(text).c_str(), error.what());
        return std::nullopt;
    }
}

// Relative error allowed for n accumulated digits and three scaling steps.
long double Tolerance(std::size_t significant)
{
    return (static_cast<long double>(significant) + 16) * 0x1p-62L;
}

void CheckValue(std::string_view text, char separator, const Reading& reading,
                const std::optional<ParsedNumber>& parsed)
{
    const std::size_t significant = SignificantDigits(reading.digits);
    const bool scaled = reading.complete;
    const long long scale = scaled ? reading.scale : 0;
    const bool negative = scaled && reading.negative;
    const long double nearest = Nearest(reading.digits, scale, negative);
    const long double tolerance = Tolerance(significant);
    const std::string shown = Printable(text);

    if (!parsed) {
        // Overflow: the number is beyond the range, or cannot be accumulated.
        const bool beyond = std::isinf(nearest) || std::fabs(nearest) >= LDBL_MAX * (1 - tolerance) ||
                            significant > 4932 || (scaled && scale >= 5120) || reading.scaleSaturated;
        if (!beyond)
            Fail("ParseNumber(\"%s\", '%c') overflowed for %Lg", shown.c_str(), separator, nearest);
        return;
    }
    const long double value = parsed->value;
    if (parsed->complete != reading.complete)
        Fail("ParseNumber(\"%s\", '%c') complete=%d, the syntax says %d", shown.c_str(), separator,
             parsed->complete, reading.complete);
    if (std::isnan(value) || std::isinf(value))
        Fail("ParseNumber(\"%s\", '%c') gave %Lg", shown.c_str(), separator, value);
    if (!reading.complete && std::signbit(value))
        Fail("ParseNumber(\"%s\", '%c') gave a signed value for an incomplete text", shown.c_str(), separator);
    if (reading.scaleSaturated)
        return;
    // The scaling's tables end at 10^-5120: a smaller scale gives 0, as
    // ScaleByPowerOfTen says, whatever the mantissa (a long fraction's).
    if (scaled && scale <= -5120) {
        if (value != 0)
            Fail("ParseNumber(\"%s\", '%c') = %Lg for a scale below the tables'", shown.c_str(), separator, value);
        return;
    }

    if (significant <= 19 && scale >= -27 && scale <= 27) {
        if (fuzz::SignExponent(value) != fuzz::SignExponent(nearest) ||
            fuzz::Significand(value) != fuzz::Significand(nearest))
            Fail("ParseNumber(\"%s\", '%c') = %s, nearest is %s", shown.c_str(), separator,
                 fuzz::Hex(value).c_str(), fuzz::Hex(nearest).c_str());
        return;
    }
    if (std::isinf(nearest)) {
        if (std::fabs(value) < LDBL_MAX / (1 + tolerance))
            Fail("ParseNumber(\"%s\", '%c') = %Lg for a number beyond the range", shown.c_str(), separator, value);
        return;
    }
    const long double allowed = std::fabs(nearest) * tolerance + 2 * LDBL_TRUE_MIN;
    if (!(std::fabs(value - nearest) <= allowed))
        Fail("ParseNumber(\"%s\", '%c') = %.21Lg, the number is %.21Lg", shown.c_str(), separator, value, nearest);
}

struct Pair {
    int precision;
    int decimals;
    bool exponentFormStable;  // the display pairs promise it; (18, 18) only the fixed form
};

constexpr Pair kPairs[] = {{4, 2, true}, {4, 1, true}, {4, 4, true}, {8, 3, true}, {18, 18, false}};

void CheckReadBack(long double value, char separator)
{
    for (const Pair& pair : kPairs) {
        const std::string text = FormatFixed(value, pair.precision, pair.decimals, separator);
        if (text.size() > 38)
            Fail("FormatFixed(%s, %d, %d) is %zu characters", fuzz::Hex(value).c_str(), pair.precision,
                 pair.decimals, text.size());
        const bool exponentForm = text.find('E') != std::string::npos;
        if (text == "INF" || text == "-INF" || text == "NAN")
            Fail("FormatFixed of the finite %s gave %s", fuzz::Hex(value).c_str(), text.c_str());
        if (exponentForm && !pair.exponentFormStable)
            continue;
        const std::optional<ParsedNumber> back = Parse(text, separator);
        if (!back) {
            // Only a value that rounds up past the largest extended value.
            if (!exponentForm)
                Fail("reading back the fixed-form \"%s\" overflowed", text.c_str());
            continue;
        }
        if (!back->complete)
            Fail("\"%s\" written by FormatFixed(%s, %d, %d) is not complete", text.c_str(),
                 fuzz::Hex(value).c_str(), pair.precision, pair.decimals);
        const std::string again = FormatFixed(back->value, pair.precision, pair.decimals, separator);
        if (again != text)
            Fail("FormatFixed(%s, %d, %d) = \"%s\" reads back as %s, which formats as \"%s\"",
                 fuzz::Hex(value).c_str(), pair.precision, pair.decimals, text.c_str(),
                 fuzz::Hex(back->value).c_str(), again.c_str());
    }
}

// The command line's reader leaves out a fraction's padding and nothing else:
// where ParseNumber reads a value, it reads the same completeness, and an
// incomplete text keeps ParseNumber's value.
void CheckPaddingLeftOut(std::string_view text, char separator, const std::optional<ParsedNumber>& parsed)
{
    if (!parsed)
        return;
    std::optional<ParsedNumber> read;
    try {
        read = ParseNumberText(text, separator);
    } catch (const FloatingPointError&) {
        return;  // a number at the range's end, rounded the other way
    }
    if (read->complete != parsed->complete)
        Fail("ParseNumberText(\"%s\", '%c') changed the completeness", Printable(text).c_str(), separator);
    if (!parsed->complete && !(read->value == parsed->value))
        Fail("ParseNumberText(\"%s\", '%c') changed an incomplete text's value", Printable(text).c_str(),
             separator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char separator : {'.', ','}) {
        const Reading reading = Read(text, separator);
        const std::optional<ParsedNumber> parsed = Parse(text, separator);
        CheckValue(text, separator, reading, parsed);
        CheckPaddingLeftOut(text, separator, parsed);
        if (parsed && parsed->complete)
            CheckReadBack(parsed->value, separator);
    }
    return 0;
}
