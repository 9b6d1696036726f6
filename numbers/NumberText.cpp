// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numbers/FloatingPointError.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {
namespace {

#include "PowersOfTen.inc"

constexpr int kScaleLimit = 5120;
constexpr long long kExponentLimit = 1'000'000'000'000'000;
constexpr int kDigits = 18;
constexpr long long kTenToThe18 = 1000000000000000000;

// The decimal form: 0.d1d2d3... * 10^exponent; an empty digit string is zero.
struct DecimalForm {
    bool negative = false;
    int exponent = 0;
    int count = 0;  // digits in use, no trailing zeros after rounding
    std::array<char, kDigits> digits{};
};

// The integer (below 10^18) as exactly 18 digits, leading zeros kept; two
// halves of nine digits keep the arithmetic in 32 bits.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void WriteEighteenDigits(std::uint64_t integer, char* out) noexcept
{
    // Two digits a step: the conversion runs for every text the window shows.
    auto nine = [](std::uint32_t part, char* at) {
        for (int i = 7; i >= 1; i -= 2) {
            std::memcpy(at + i, kDigitPairs + 2 * (part % 100), 2);
            part /= 100;
        }
        at[0] = static_cast<char>('0' + part);
    };
    nine(static_cast<std::uint32_t>(integer / 1000000000u), out);
    nine(static_cast<std::uint32_t>(integer % 1000000000u), out + 9);
}

// Steps 1 to 7: returns false for infinities and NaNs, whose text is fixed.
bool ToDecimalForm(Extended value, int precision, int decimals, DecimalForm& form)
{
    const ExtendedBits bits = BitsOf(value);
    if (bits.biasedExponent == 0)
        return true;  // zero, negative zero, subnormal: empty digits, no sign
    if (bits.biasedExponent == 0x7FFF)
        return false;

    // 19728 / 65536 lies just below log10 2; the shift floors towards minus infinity.
    const int e = bits.biasedExponent - 16383;
    int exponent = ((e * 19728) >> 16) + 1;

    // The scaled magnitude lies below 2.4e18 (the estimate is never more than
    // one too low), so FISTP rounds it to an integer, ties to even, exactly as
    // rounding in extended would. Anything else comes from an unnormal or
    // pseudo-denormal pattern, which has no digits to show.
    const Extended scaled = ScaleByPowerOfTen(Abs(value), kDigits - exponent);
    if (!(scaled >= 0 && scaled < 0x1p63L))
        return false;
    long long integer = RoundToInt64(scaled);
    if (integer >= kTenToThe18) {
        integer = RoundToInt64(Extended(integer) / 10);
        ++exponent;
    }

    char all[kDigits];
    WriteEighteenDigits(static_cast<std::uint64_t>(integer), all);

    form.negative = bits.negative;
    form.exponent = exponent;
    int keep = exponent + decimals;
    if (keep < 0) {
        form = DecimalForm{};
        return true;
    }
    keep = std::min(keep, precision);
    std::copy(all, all + kDigits, form.digits.begin());
    if (keep < kDigits) {
        if (all[keep] >= '5') {
            // Half away from zero on the digit string, carrying to the left.
            int i = keep - 1;
            while (i >= 0 && form.digits[i] == '9')
                form.digits[i--] = '0';
            if (i >= 0) {
                ++form.digits[i];
            } else {
                form.digits[0] = '1';
                keep = 1;
                ++form.exponent;
            }
        }
    } else {
        keep = kDigits;
    }
    while (keep > 0 && form.digits[keep - 1] == '0')
        --keep;
    form.count = keep;
    if (keep == 0)
        form.negative = false;
    return true;
}

char Digit(const DecimalForm& form, int index)
{
    return index >= 0 && index < form.count ? form.digits[index] : '0';
}

}  // namespace

Extended ScaleByPowerOfTen(Extended x, int n) noexcept
{
    if (n == 0)
        return x;
    if (n >= kScaleLimit)
        return Infinity();
    if (n <= -kScaleLimit)
        return 0;
    const int m = n < 0 ? -n : n;
    const Extended small = kPow10Small[m % 32];
    const int medium = (m / 32) % 16;
    const int large = m / 512;
    if (n > 0) {
        x = x * small;
        if (medium != 0)
            x = x * kPow10Medium[medium];
        if (large != 0)
            x = x * kPow10Large[large];
    } else {
        x = x / small;
        if (medium != 0)
            x = x / kPow10Medium[medium];
        if (large != 0)
            x = x / kPow10Large[large];
    }
    return x;
}

std::size_t FormatFixedInto(char* out, Extended value, int precision, int decimals, char decimalSeparator)
{
    const int P = std::clamp(precision, 2, kDigits);
    const int D = std::clamp(decimals, 0, kDigits);
    char* at = out;
    auto put = [&at](char c) { *at++ = c; };

    DecimalForm form;
    if (!ToDecimalForm(value, P, D, form)) {
        const char* fixed = IsNaN(value) || !IsInf(value) ? "NAN" : (SignBit(value) ? "-INF" : "INF");
        const std::size_t length = std::strlen(fixed);
        std::memcpy(out, fixed, length);
        return length;
    }

    if (form.negative)
        put('-');
    const int E = form.exponent;
    if (E > P) {
        put(form.digits[0]);
        if (form.count > 1) {
            put(decimalSeparator);
            const int more = std::min(form.count - 1, P - 1);
            std::memcpy(at, form.digits.data() + 1, more);
            at += more;
        }
        put('E');
        char power[12];
        const int powerLength = std::snprintf(power, sizeof power, "%d", E - 1);
        for (int pad = D - powerLength; D >= 1 && D <= 4 && pad > 0; --pad)
            put('0');
        std::memcpy(at, power, powerLength);
        at += powerLength;
        return static_cast<std::size_t>(at - out);
    }

    if (E <= 0) {
        put('0');
    } else {
        for (int i = 0; i < E; ++i)
            put(Digit(form, i));
    }
    if (D > 0) {
        put(decimalSeparator);
        int written = 0;
        if (E < 0) {
            for (const int zeros = std::min(-E, D); written < zeros; ++written)
                put('0');
        }
        for (int i = std::max(E, 0); written < D; ++i, ++written)
            put(Digit(form, i));
    }
    return static_cast<std::size_t>(at - out);
}

std::string FormatFixed(Extended value, int precision, int decimals, char decimalSeparator)
{
    char text[kFormatFixedMaxLength];
    return std::string(text, FormatFixedInto(text, value, precision, decimals, decimalSeparator));
}

ParsedNumber ParseNumber(std::string_view text, char decimalSeparator)
{
    // Overflow anywhere in the conversion is an error; the arithmetic's own
    // flags say whether any step overflowed.
    ClearArithmeticFlags();

    Extended mantissa = 0;
    long long fractionDigits = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto isDigit = [&](std::size_t at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
    auto accumulate = [&] {
        mantissa = mantissa * 10;
        mantissa = mantissa + (text[i] - '0');
        ++i;
    };

    ParsedNumber result;
    bool negative = false;
    long long exponent = 0;
    bool complete = false;

    while (i < n && text[i] == ' ')
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    while (isDigit(i))
        accumulate();
    if (i < n && text[i] == decimalSeparator) {
        ++i;
        while (isDigit(i)) {
            accumulate();
            ++fractionDigits;
        }
    }
    if (i == n) {
        complete = true;
    } else if (text[i] == 'E' || text[i] == 'e') {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (isDigit(i)) {
            while (isDigit(i)) {
                // Saturates far beyond any power that still scales to a finite non-zero
                // value after the fraction digits of any text that fits in memory.
                exponent = std::min(exponent * 10 + (text[i] - '0'), kExponentLimit);
                ++i;
            }
            complete = i == n;
            if (negativeExponent)
                exponent = -exponent;
        }
    }

    // Blanks and a sign alone are not a number.
    if (complete && i == n) {
        const std::string_view body = text.substr(text.find_first_not_of(' ') == std::string_view::npos
                                                      ? n
                                                      : text.find_first_not_of(' '));
        if (body.empty() || body == "+" || body == "-")
            complete = false;
    }

    Extended value = mantissa;
    if (complete) {
        const long long scale = exponent - fractionDigits;
        const int clamped = static_cast<int>(std::clamp<long long>(scale, -kScaleLimit, kScaleLimit));
        value = ScaleByPowerOfTen(value, clamped);
        if (negative)
            value = -value;
    }

    const bool overflow = (ArithmeticFlags() & kOverflowFlag) != 0 || IsInf(value);
    ClearArithmeticFlags();
    if (overflow)
        throw FloatingPointError(FloatingPointError::Kind::Overflow);
    result.value = value;
    result.complete = complete;
    return result;
}

std::string WithoutFractionPadding(std::string_view text, char decimalSeparator)
{
    const std::size_t separator = text.find(decimalSeparator);
    if (separator == std::string_view::npos)
        return std::string(text);
    const std::size_t exponent = std::min(text.find_first_of("Ee", separator + 1), text.size());
    std::size_t end = exponent;
    while (end > separator + 1 && text[end - 1] == '0')
        --end;
    if (end == exponent)
        return std::string(text);
    std::string trimmed(text.substr(0, end));
    trimmed += text.substr(exponent);
    // Dropping the fraction's last digits never changes whether a text is
    // complete; an incomplete text's value is all its digits, so it keeps them.
    try {
        return ParseNumber(trimmed, decimalSeparator).complete ? trimmed : std::string(text);
    } catch (const FloatingPointError&) {
        return trimmed;  // beyond the range either way
    }
}

ParsedNumber ParseNumberText(std::string_view text, char decimalSeparator)
{
    return ParseNumber(WithoutFractionPadding(text, decimalSeparator), decimalSeparator);
}

std::string ShortestText(long double value)
{
    char text[64];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
