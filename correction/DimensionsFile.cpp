// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/DimensionsFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "numbers/NumberText.h"

namespace farrowick::correction {
namespace {

// Writes a corrected set of dimensions with its calibration as lines of text, and reads such a
// text back whole or not at all. ParseDimensionsFile has Fields check the heading and split the
// lines into a map, then hands the values to helpers that cut them into words and convert them. A
// helper that cannot read its part returns an empty optional, which is passed up to the caller in
// place of an exception. The names of conductors and terms are each kept in one place that writer
// and reader share.
constexpr std::string_view kHeading = "farrowick corrected dimensions 1";

const char* ConductorName(asdrawn::TapConductor conductor)
{
    switch (conductor) {
    case asdrawn::TapConductor::Wire: return "wire";
    case asdrawn::TapConductor::SolverStrip: return "strip";
    case asdrawn::TapConductor::None: break;
    }
    return "none";
}

// Compares with what ConductorName writes, so a new conductor needs its case there and a place in
// this list.
std::optional<asdrawn::TapConductor> ParseConductor(std::string_view name)
{
    for (const asdrawn::TapConductor c :
         {asdrawn::TapConductor::None, asdrawn::TapConductor::Wire, asdrawn::TapConductor::SolverStrip})
        if (name == ConductorName(c))
            return c;
    return std::nullopt;
}

std::string Numbers(const std::vector<long double>& values)
{
    std::string text;
    for (const long double v : values) {
        if (!text.empty())
            text += ' ';
        text += ShortestText(v);
    }
    return text;
}

// Only spaces part words, and a run of them counts as one. A tab or carriage return stays in its
// word, which Number then refuses.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

std::optional<long double> Number(std::string_view word)
{
    long double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word has to be used up, so "26.75mm" fails; isfinite refuses "inf" and "nan",
    // which from_chars reads.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Every word a finite number, at least one.
std::optional<std::vector<long double>> NumberList(std::string_view text)
{
    std::vector<long double> values;
    for (const std::string_view word : Words(text)) {
        const std::optional<long double> value = Number(word);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    // An empty list fails, so a set needs at least one spacing and hence two rods.
    if (values.empty())
        return std::nullopt;
    return values;
}

// Goes through NumberList, so "28.1 28.1" is refused rather than cut to its first number.
std::optional<long double> OneNumber(std::string_view text)
{
    const std::optional<std::vector<long double>> values = NumberList(text);
    if (!values || values->size() != 1)
        return std::nullopt;
    return values->front();
}

// The derived terms a calibration holds, by name, after its four numbers
// and conductor; a file without them was written by a model without them.
constexpr std::pair<const char*, bool asdrawn::Calibration::*> kTerms[] = {
    {"wall", &asdrawn::Calibration::tapWireBesideWall},
    {"dynamic", &asdrawn::Calibration::dynamicEnds},
};

// Takes three numbers and a conductor, then the terms in any order: "1.0274 -1.95 1 strip wall"
// sets tapWireBesideWall and leaves dynamicEnds false.
std::optional<asdrawn::Calibration> ParseCalibration(std::string_view text)
{
    const std::vector<std::string_view> words = Words(text);
    if (words.size() < 4)
        return std::nullopt;
    const std::optional<long double> scale = Number(words[0]), launch = Number(words[1]), fringe = Number(words[2]);
    const std::optional<asdrawn::TapConductor> conductor = ParseConductor(words[3]);
    if (!scale || !launch || !fringe || !conductor)
        return std::nullopt;
    asdrawn::Calibration c{static_cast<double>(*scale), static_cast<double>(*launch), static_cast<double>(*fringe),
                           *conductor, false, false};
    for (std::size_t i = 4; i < words.size(); ++i) {
        const auto* term = std::find_if(std::begin(kTerms), std::end(kTerms),
                                        [&](const auto& t) { return words[i] == t.first; });
        // The end test comes first, as term points at an entry only if the word was found; a flag
        // already true means the word came twice.
        if (term == std::end(kTerms) || c.*(term->second))
            return std::nullopt;
        c.*(term->second) = true;
    }
    return c;
}

// Each term brings its own leading space, so the result joins straight on to the conductor's name
// and is empty where no term is set.
std::string TermWords(const asdrawn::Calibration& c)
{
    std::string words;
    for (const auto& [name, term] : kTerms) {
        if (c.*term)
            words.append(" ").append(name);
    }
    return words;
}

// "THREAD GAP D1 ...": a thread of the table, the minimum gap, one depth or one per rod.
std::optional<geometry::ScrewSetting> ParseScrews(std::string_view text, std::size_t rods)
{
    const std::vector<std::string_view> words = Words(text);
    if (words.size() < 3 || !geometry::FindScrewThread(words[0]))
        return std::nullopt;
    const std::optional<long double> gap = Number(words[1]);
    std::vector<long double> depths;
    for (std::size_t i = 2; i < words.size(); ++i) {
        const std::optional<long double> depth = Number(words[i]);
        if (!depth)
            return std::nullopt;
        depths.push_back(*depth);
    }
    // For 4 rods, 1 or 4 depths pass and 2 do not. A single depth stays a list of one and is not
    // spread over the rods here.
    if (!gap || (depths.size() != 1 && depths.size() != rods))
        return std::nullopt;
    return geometry::ScrewSetting{std::string(words[0]), depths, *gap};
}

// "key = value" lines after the heading, each key once.
std::optional<std::map<std::string, std::string>> Fields(std::string_view text)
{
    std::map<std::string, std::string> fields;
    std::istringstream lines{std::string(text)};
    std::string line;
    // The exact comparison covers the version too. A heading that ends in a carriage return fails,
    // so the text has to come with those stripped, as ParseDesignFile hands it on.
    if (!std::getline(lines, line) || line != kHeading)
        return std::nullopt;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        // The separator is three characters, spaces included, hence the + 3 below; "tap
        // height=23.85" is refused.
        const std::size_t equals = line.find(" = ");
        if (equals == std::string::npos)
            return std::nullopt;
        if (!fields.emplace(line.substr(0, equals), line.substr(equals + 3)).second)
            return std::nullopt;
    }
    return fields;
}

}  // namespace

std::string DimensionsFileText(const HandedDimensions& handed)
{
    const Dimensions& d = handed.dimensions;
    const asdrawn::Calibration& c = handed.calibration;
    std::ostringstream out;
    out << kHeading << '\n'
        << "rod lengths = " << Numbers(d.rodLengths) << '\n'
        << "spacings = " << Numbers(d.spacings) << '\n'
        << "end clearance = " << ShortestText(d.endClearance) << '\n'
        << "tap height = " << ShortestText(d.tapHeight) << '\n'
        << "calibration = " << ShortestText(c.openEndScale) << ' ' << ShortestText(c.tapLaunchMm) << ' '
        << ShortestText(c.neighbourFringeScale) << ' ' << ConductorName(c.tapConductor) << TermWords(c) << '\n'
        << "confirmed = " << (handed.confirmed ? "yes" : "no") << '\n';
    // Left out with the screws out; ParseDimensionsFile takes its absence as no screws.
    if (d.screws)
        out << "screws = " << d.screws->thread << ' ' << ShortestText(d.screws->minimumGap) << ' '
            << Numbers(d.screws->depths) << '\n';
    return out.str();
}

std::optional<HandedDimensions> ParseDimensionsFile(std::string_view text)
{
    const std::optional<std::map<std::string, std::string>> fields = Fields(text);
    // Six keys, or seven with screws. Together with the check below that all six are there, the
    // count leaves no room for an unknown key: one extra makes 7 without screws.
    if (!fields || fields->size() != 6 + fields->count("screws"))
        return std::nullopt;
    const auto field = [&fields](const char* key) -> std::optional<std::string> {
        const auto it = fields->find(key);
        return it == fields->end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const std::optional<std::string> rods = field("rod lengths"), spacings = field("spacings"),
                                     clearance = field("end clearance"), tap = field("tap height"),
                                     calibration = field("calibration"), confirmed = field("confirmed");
    if (!rods || !spacings || !clearance || !tap || !calibration || !confirmed)
        return std::nullopt;
    HandedDimensions handed;
    const std::optional<std::vector<long double>> lengths = NumberList(*rods), gaps = NumberList(*spacings);
    const std::optional<long double> end = OneNumber(*clearance), height = OneNumber(*tap);
    const std::optional<asdrawn::Calibration> model = ParseCalibration(*calibration);
    // Each optional is tested here before it is dereferenced below; 4 lengths need 3 spacings.
    if (!lengths || !gaps || !end || !height || !model || gaps->size() + 1 != lengths->size() ||
        (*confirmed != "yes" && *confirmed != "no"))
        return std::nullopt;
    handed.dimensions = Dimensions{*lengths, *gaps, *end, *height, {}};
    // Read after the lengths, whose count ParseScrews needs. A screws line that does not read
    // fails the whole text instead of passing as no screws.
    if (const std::optional<std::string> screws = field("screws")) {
        handed.dimensions.screws = ParseScrews(*screws, lengths->size());
        if (!handed.dimensions.screws)
            return std::nullopt;
    }
    handed.calibration = *model;
    handed.confirmed = *confirmed == "yes";
    return handed;
}

}  // namespace farrowick::correction
