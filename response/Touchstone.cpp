// SPDX-License-Identifier: GPL-3.0-or-later
#include "response/Touchstone.h"

#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace farrowick::response {
namespace {

enum class Format { Db, Ma, Ri };

struct Options {
    long double toMHz = 1000;  // GHZ
    Format format = Format::Ma;
};

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

std::string Upper(std::string_view word)
{
    std::string text(word);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

[[noreturn]] void Refuse(std::size_t line, const std::string& why)
{
    throw TouchstoneError("Touchstone line " + std::to_string(line) + ": " + why);
}

Options ReadOptions(const std::vector<std::string_view>& words, std::size_t line)
{
    Options o;
    for (std::size_t k = 1; k < words.size(); ++k) {
        const std::string w = Upper(words[k]);
        if (w == "HZ") o.toMHz = 1e-6L;
        else if (w == "KHZ") o.toMHz = 1e-3L;
        else if (w == "MHZ") o.toMHz = 1;
        else if (w == "GHZ") o.toMHz = 1000;
        else if (w == "DB") o.format = Format::Db;
        else if (w == "MA") o.format = Format::Ma;
        else if (w == "RI") o.format = Format::Ri;
        else if (w == "S") continue;
        else if (w == "R" && k + 1 < words.size() && words[k + 1] == "50") ++k;
        else {
            std::string text = "option \"";
            text.append(words[k]);
            text.append("\" is not read (only S-parameters, 50 ohm)");
            Refuse(line, text);
        }
    }
    return o;
}

long double Number(std::string_view word, std::size_t line)
{
    long double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
        // Appended, not concatenated: GCC 12 at -O3 warns on the temporaries.
        std::string text = "\"";
        text.append(word);
        text.append("\" is not a number");
        Refuse(line, text);
    }
    return value;
}

Complex Value(long double first, long double second, Format format)
{
    const long double radians = second * std::numbers::pi_v<long double> / 180;
    switch (format) {
    case Format::Db: return std::polar(std::pow(10.0L, first / 20), radians);
    case Format::Ma: return std::polar(first, radians);
    case Format::Ri: return {first, second};
    }
    return {};
}

}  // namespace

SParameterCurve ParseTouchstone(std::string_view text)
{
    Options options;
    bool optionSeen = false;
    SParameterCurve curve;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = line.substr(0, line.find('!'));
        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) continue;
        if (words[0].starts_with('#')) {
            if (optionSeen || !curve.empty()) Refuse(number, "a second option line");
            optionSeen = true;
            options = ReadOptions(words, number);
            continue;
        }
        if (words.size() != 9) Refuse(number, "a two-port line has 9 numbers, not " + std::to_string(words.size()));
        std::array<long double, 5> v{};
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = Number(words[k], number);
        for (std::size_t k = v.size(); k < words.size(); ++k) Number(words[k], number);
        curve.push_back({v[0] * options.toMHz, Value(v[1], v[2], options.format), Value(v[3], v[4], options.format)});
    }
    try {
        CheckCurve(curve);
    } catch (const std::invalid_argument& e) {
        throw TouchstoneError(std::string("Touchstone curve: ") + e.what());
    }
    return curve;
}

}  // namespace farrowick::response
