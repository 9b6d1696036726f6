// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/DesignFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "numbers/NumberText.h"
#include "response/UnloadedQ.h"

namespace farrowick::correction {
namespace {

// Writes a filter design as lines of text and reads it back, refusing a text that is not whole.
// DesignFileText prints the heading, the keys and, where there is one, the confirmed set.
// ParseDesignFile goes the other way: VersionOf judges the heading, Fields sorts the remaining
// lines into a map and the set's raw text, InputsOf turns the map into numbers, and
// ParseDimensionsFile reads the set. The first fault found throws a DesignFileError, so a caller
// gets a whole design or none.
constexpr std::string_view kHeadingStart = "farrowick design ";
// Without its version number, so that a set of another version is still split off here and left
// for ParseDimensionsFile to judge.
constexpr std::string_view kConfirmedHeading = "farrowick corrected dimensions ";

const char* const kKeys[] = {"centre frequency", "bandwidth", "box depth", "rod diameter", "poles",
                             "response",         "ripple",    "metal",     "use corrected"};

std::string Printable(std::string_view text)
{
    std::string shown;
    for (const char c : text.substr(0, 40))
        shown += (c >= ' ' && c <= '~') ? c : '?';
    return text.size() > 40 ? shown + "..." : shown;
}

// The text without the spaces and tabs a hand edit leaves around it.
std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// "1" of "farrowick design 1", or the reason it is not such a heading.
int VersionOf(std::string_view heading)
{
    if (!heading.starts_with(kHeadingStart))
        throw DesignFileError("it is not a design file (its first line is \"" + Printable(heading) + "\")");
    const std::string_view number = heading.substr(kHeadingStart.size());
    int version = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), version);
    // from_chars stops at the first character it cannot use, so the end has to be checked as well:
    // "1.5" reads as 1 but stops at the point.
    if (error != std::errc() || end != number.data() + number.size() || version < 1)
        throw DesignFileError("its version \"" + Printable(number) + "\" is not a whole number");
    return version;
}

// from_chars skips no leading space, so the value has to come in trimmed; it also reads "inf" and
// "nan", which isfinite turns away.
long double Number(const std::string& key, const std::string& text)
{
    long double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw DesignFileError(key + " \"" + Printable(text) + "\" is not a number");
    return value;
}

int Poles(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < poles::kMinPoles ||
        value > poles::kMaxPoles)
        throw DesignFileError("poles \"" + Printable(text) + "\" is not a whole number from " +
                              std::to_string(poles::kMinPoles) + " to " + std::to_string(poles::kMaxPoles));
    return value;
}

struct Split {
    std::map<std::string, std::string> fields;
    std::string confirmed;  // the dimensions file's text, from its heading on
};

// The lines after the heading: "key = value", each known key once, up to a
// confirmed set's heading.
Split Fields(std::istringstream& lines)
{
    Split split;
    std::string line;
    while (std::getline(lines, line)) {
        // getline cuts at the line feed only, so a CR LF file leaves its carriage return here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Tested before the search for '=', which this heading lacks. From here on every line
        // belongs to the set, so the design's keys have to come before it.
        if (line.starts_with(kConfirmedHeading)) {
            split.confirmed = line + '\n';
            // The set's lines are kept as they are but for a carriage return, as
            // ParseDimensionsFile compares its heading exactly.
            while (std::getline(lines, line))
                split.confirmed += (line.ends_with('\r') ? line.substr(0, line.size() - 1) : line) + '\n';
            break;
        }
        if (Trimmed(line).empty())
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            throw DesignFileError("the line \"" + Printable(line) + "\" is not \"key = value\"");
        const std::string key = Trimmed(std::string_view(line).substr(0, equals));
        if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
            throw DesignFileError("it has an unknown entry \"" + Printable(key) + "\"");
        // emplace leaves an entry that is already there alone and says so in second, which gives a
        // repeated key away.
        if (!split.fields.emplace(key, Trimmed(std::string_view(line).substr(equals + 1))).second)
            throw DesignFileError("it has " + key + " twice");
    }
    // Once this has passed, the at() calls in InputsOf and ParseDesignFile find their keys.
    for (const char* key : kKeys)
        if (!split.fields.contains(key))
            throw DesignFileError(std::string("it has no ") + key);
    return split;
}

// Of the numbers, the poles and the ripple are held to a range; the other four have only to be
// finite here.
poles::PoleInputs InputsOf(const std::map<std::string, std::string>& f)
{
    poles::PoleInputs in;
    in.centreFrequency = Number("centre frequency", f.at("centre frequency"));
    in.bandwidth = Number("bandwidth", f.at("bandwidth"));
    in.boxDepth = Number("box depth", f.at("box depth"));
    in.rodDiameter = Number("rod diameter", f.at("rod diameter"));
    in.poles = Poles(f.at("poles"));
    const std::optional<poles::Response> response = poles::ParseResponse(f.at("response"));
    if (!response)
        throw DesignFileError("response \"" + Printable(f.at("response")) + "\" is neither butterworth nor chebyshev");
    in.response = *response;
    in.rippleDb = Number("ripple", f.at("ripple"));
    // Both ends are allowed, and the range holds for butterworth as well, since the key is
    // required for either response.
    if (in.rippleDb < poles::kMinRippleDb || in.rippleDb > poles::kMaxRippleDb)
        throw DesignFileError("ripple " + f.at("ripple") + " dB is not from " + ShortestText(poles::kMinRippleDb) +
                              " to " + ShortestText(poles::kMaxRippleDb) + " dB");
    return in;
}

}  // namespace

// The nine keys are written whatever their values, because ParseDesignFile takes a missing one for
// an error.
std::string DesignFileText(const DesignFile& file)
{
    const poles::PoleInputs& in = file.inputs;
    std::ostringstream out;
    out << kHeadingStart << kDesignFileVersion << '\n'
        << "centre frequency = " << ShortestText(in.centreFrequency) << '\n'
        << "bandwidth = " << ShortestText(in.bandwidth) << '\n'
        << "box depth = " << ShortestText(in.boxDepth) << '\n'
        << "rod diameter = " << ShortestText(in.rodDiameter) << '\n'
        << "poles = " << in.poles << '\n'
        << "response = " << poles::ResponseName(in.response) << '\n'
        << "ripple = " << ShortestText(in.rippleDb) << '\n'
        << "metal = " << file.metal << '\n'
        << "use corrected = " << (file.useCorrected ? "yes" : "no") << '\n';
    // Goes last, since its text opens with its own heading and Fields takes the rest of the file
    // for it.
    if (file.confirmed)
        out << DimensionsFileText(*file.confirmed);
    return out.str();
}

DesignFile ParseDesignFile(std::string_view text)
{
    if (text.size() > kLargestDesignFile)
        throw DesignFileError("it is larger than any design file (" + std::to_string(text.size()) + " bytes)");
    if (text.find('\0') != std::string_view::npos)
        throw DesignFileError("it is not a text file");
    // Some editors start a UTF-8 text with its byte order mark.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::istringstream lines{std::string(text)};
    std::string heading;
    std::getline(lines, heading);
    if (heading.ends_with('\r'))
        heading.pop_back();
    heading = Trimmed(heading);
    // A well-formed heading of another version gets its own message: "farrowick design 2" passes
    // VersionOf and stops here.
    if (const int version = VersionOf(heading); version != kDesignFileVersion)
        throw DesignFileError("it is of design file version " + std::to_string(version) + ", and this program reads "
                              "version " + std::to_string(kDesignFileVersion) + " only");
    const Split split = Fields(lines);
    DesignFile file;
    file.inputs = InputsOf(split.fields);
    file.metal = split.fields.at("metal");
    const auto metals = response::NamedConductors();
    if (std::none_of(metals.begin(), metals.end(), [&file](const response::Conductor& m) { return m.name == file.metal; }))
        throw DesignFileError("metal \"" + Printable(file.metal) + "\" is none of the chart's");
    const std::string& corrected = split.fields.at("use corrected");
    if (corrected != "yes" && corrected != "no")
        throw DesignFileError("use corrected \"" + Printable(corrected) + "\" is neither yes nor no");
    file.useCorrected = corrected == "yes";
    if (!split.confirmed.empty()) {
        file.confirmed = ParseDimensionsFile(split.confirmed);
        if (!file.confirmed)
            throw DesignFileError("its confirmed dimensions are not whole");
        // ParseDimensionsFile has already matched the spacings to the rods, so one comparison ties
        // the whole set to the poles: 4 poles need 4 rods and with them 3 spacings.
        if (file.confirmed->dimensions.rodLengths.size() != static_cast<std::size_t>(file.inputs.poles))
            throw DesignFileError("its confirmed dimensions have " +
                                  std::to_string(file.confirmed->dimensions.rodLengths.size()) + " rods for " +
                                  std::to_string(file.inputs.poles) + " poles");
    }
    return file;
}

}  // namespace farrowick::correction
