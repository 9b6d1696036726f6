/*
 * Turns the calculator's command line into design inputs, runs the design and prints it as a table
 * or as JSON. RunCalculator passes a leading "simulate" on to RunSimulate; otherwise ParseOptions
 * sorts switches from numbers, ReadInputs checks the numbers' ranges, and Calculate produces the
 * CalcOutcome that is rendered. A usage error travels back as a filled optional and stops the run
 * before anything is calculated. An arithmetic fault met while reading goes through FaultOutcome
 * instead, so that it is printed the same way as one met by the calculation.
 */
#include "app/CalcCommandLine.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

#include "app/CalcSimulateCommand.h"
#include "design/FloatingPointError.h"
#include "ui/NumberText.h"

#ifndef FARROWICK_VERSION
#error "FARROWICK_VERSION must be defined by the build"
#endif

namespace farrowick::calc {
namespace {

// FieldSolverCheck strips this name and ": " from the front of the error text it shows, so the two
// must change together.
constexpr std::string_view kProgram = "farrowick-calc";

// One entry feeds both RenderJson and RenderTable. The key list at the end of kUsage is written by
// hand and must follow the same order.
struct Shown {
    std::string_view jsonKey;
    std::string_view label;
    ResultField field;
};

// Both renderings list the fields in this order.
constexpr Shown kShown[] = {
    {"frequency", "Centre frequency (MHz)", ResultField::PBNumEdit1},
    {"bandwidth", "Bandwidth (-3 dB)", ResultField::Panel1},
    {"boxDepth", "Box depth", ResultField::Panel26},
    {"rodDiameter", "Rod diameter", ResultField::Panel35},
    {"quarterWave", "Quarter wave", ResultField::Panel2},
    {"rodLength", "Rod length", ResultField::Panel20},
    {"endClearance", "End clearance", ResultField::Panel13},
    {"spacing12", "Spacing 1-2", ResultField::Panel14},
    {"spacing23", "Spacing 2-3", ResultField::Panel15},
    {"spacing34", "Spacing 3-4", ResultField::Panel16},
    {"tapHeight", "Tap height", ResultField::Panel18},
    {"boxWidth", "Inside box width", ResultField::Panel23},
    {"fractionalBandwidth", "Fractional bandwidth", ResultField::Panel21},
    {"bandwidth40dB", "-40 dB bandwidth", ResultField::Label23},
    {"band40dB", "-40 dB band", ResultField::Label22},
};

constexpr std::string_view kUsage =
    "Usage: farrowick-calc [OPTIONS] [FREQUENCY [BANDWIDTH [DEPTH [ROD]]]]\n"
    "\n"
    "Designs a four-pole interdigital band-pass filter and prints what the\n"
    "Farrowick window shows for these inputs.\n"
    "\n"
    "  FREQUENCY  centre frequency, MHz (default 435); 20 or less is not designed\n"
    "  BANDWIDTH  half-width of the -3 dB band, MHz, at least 0.01 (default 8)\n"
    "  DEPTH      inside depth of the box, mm, at least 1 (default 19.05)\n"
    "  ROD        rod diameter, mm, above 0 (default 9.52)\n"
    "\n"
    "Numbers are plain decimals with \".\" and an optional exponent (1.5e3).\n"
    "\n"
    "Options (anywhere; \"--\" ends them, so that negative numbers can follow):\n"
    "  --json                   print one JSON object on one line\n"
    "  --decimal-separator C    decimal separator of the printed texts (default \".\")\n"
    "  --help                   print this help and exit\n"
    "  --version                print the version and exit\n"
    "\n"
    "Exit status: 0 for a design (also one whose frequency is too small),\n"
    "1 when an arithmetic error ends the calculation, 2 for a usage error.\n"
    "The JSON keys, in order: frequency, bandwidth, boxDepth, rodDiameter,\n"
    "quarterWave, rodLength, endClearance, spacing12, spacing23, spacing34,\n"
    "tapHeight, boxWidth, fractionalBandwidth, bandwidth40dB, band40dB, verdict,\n"
    "verdictColour, noteColour, error; each a string or null.\n";

// Position here is the index that ReadInputs switches on, and the array's size is the limit on
// numbers. A fifth name would need its own case there, since the default branch takes whatever is
// past index 2.
constexpr std::string_view kArgumentNames[] = {"FREQUENCY", "BANDWIDTH", "DEPTH", "ROD"};

struct UsageError {
    std::string message;
};

struct Options {
    bool json = false;
    bool help = false;
    bool version = false;
    char separator = '.';
    // Views into the caller's arguments, in the order given, not yet checked to be numbers. The
    // argument storage must outlive them.
    std::vector<std::string_view> numbers;
};

std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

// A separator that could be read as part of a number would make the
// write-back read differently from what it wrote.
bool UsableSeparator(std::string_view value)
{
    if (value.size() != 1)
        return false;
    const char c = value[0];
    // Leaves printable ASCII without the blank. Where char is signed, bytes from 0x80 up are
    // negative and fail the first test; where it is unsigned, they fail the second.
    return c > ' ' && c < 0x7F && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != 'E' &&
           c != 'e';
}

// Lets a negative number through without "--": "-5" and "-.5" are numbers, "-e5" is an option.
bool LooksNumeric(std::string_view argument)
{
    return argument.size() > 1 && argument[0] == '-' &&
           ((argument[1] >= '0' && argument[1] <= '9') || argument[1] == '.');
}

std::optional<UsageError> ParseOptions(std::span<const std::string_view> arguments, Options& options)
{
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-" is too short to be an option and lands among the numbers, where ReadNumber
        // turns it down.
        const bool option = !optionsEnded && argument.size() > 1 && argument[0] == '-' && !LooksNumeric(argument);
        if (!option) {
            options.numbers.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--decimal-separator" || argument.starts_with("--decimal-separator=")) {
            std::string_view value;
            // A longer argument can only be the "=" spelling, as the branch condition admits
            // nothing else: "--decimal-separator=," gives ",". Nothing after the "=" gives an
            // empty value, which UsableSeparator refuses.
            if (argument.size() > std::string_view("--decimal-separator").size()) {
                value = argument.substr(argument.find('=') + 1);
            } else if (i + 1 < arguments.size()) {
                // Takes the next argument whatever it looks like, so in "--decimal-separator
                // --json" the second word is the value and is refused for its length.
                value = arguments[++i];
            } else {
                return UsageError{"--decimal-separator needs a value"};
            }
            if (!UsableSeparator(value)) {
                return UsageError{"--decimal-separator takes one character that is not a digit, a sign, "
                                  "a blank or E, got " + Quoted(value)};
            }
            options.separator = value[0];
        } else {
            return UsageError{"unknown option " + Quoted(argument)};
        }
    }
    return std::nullopt;
}

// A whole decimal number with at least one mantissa digit. Overflow is not a
// usage error: it is left to the calculation to report, as the window does.
struct NumberArgument {
    long double value = 0;
    bool overflows = false;
};

std::optional<NumberArgument> ReadNumber(std::string_view text)
{
    // Without an exponent mark the find yields npos and the mantissa is the whole text. "e5" has
    // an empty mantissa and is refused here, before ParseNumber sees it.
    const std::string_view mantissa = text.substr(0, text.find_first_of("Ee"));
    if (std::none_of(mantissa.begin(), mantissa.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    try {
        const ParsedNumber parsed = ParseNumber(text, '.');
        if (!parsed.complete)
            return std::nullopt;
        return NumberArgument{parsed.value, false};
    } catch (const FloatingPointError&) {
        return NumberArgument{0, true};
    }
}

// Returns the inputs, or the fault that reading them raised.
std::optional<UsageError> ReadInputs(const Options& options, CalcInputs& inputs,
                                     std::optional<FloatingPointError>& fault)
{
    if (options.numbers.size() > std::size(kArgumentNames)) {
        return UsageError{"too many arguments, from " + Quoted(options.numbers[std::size(kArgumentNames)]) +
                          " on (at most FREQUENCY BANDWIDTH DEPTH ROD)"};
    }
    for (std::size_t i = 0; i < options.numbers.size(); ++i) {
        const std::string_view text = options.numbers[i];
        const std::string name(kArgumentNames[i]);
        const std::optional<NumberArgument> number = ReadNumber(text);
        if (!number)
            return UsageError{name + " is not a decimal number: " + Quoted(text)};
        if (number->overflows) {
            // Keeps the first fault and reads on, because a usage error in a later number takes
            // precedence: an overflowing FREQUENCY followed by "abc" ends with exit 2, not 1.
            if (!fault)
                fault.emplace(FloatingPointError::Kind::Overflow);
            continue;
        }
        const long double value = number->value;
        switch (i) {
        case 0:
            // The text itself is handed on; the value was read only to prove it is a number. No
            // range is checked, since too small a frequency is not a usage error.
            inputs.frequencyText = std::string(text);
            break;
        case 1:
            if (value < 0.01L)
                return UsageError{name + " must be at least 0.01 MHz, got " + Quoted(text)};
            inputs.bandwidth = value;
            break;
        case 2:
            if (value < 1)
                return UsageError{name + " must be at least 1 mm, got " + Quoted(text)};
            inputs.boxDepth = value;
            break;
        default:
            if (!(value > 0))
                return UsageError{name + " must be greater than 0 mm, got " + Quoted(text)};
            inputs.rodDiameter = value;
            break;
        }
    }
    return std::nullopt;
}

void AppendJsonString(std::string& json, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    json += '"';
    for (const char c : text) {
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\b': json += "\\b"; break;
        case '\f': json += "\\f"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                json += "\\u00";
                json += kHex[(c >> 4) & 0xF];
                json += kHex[c & 0xF];
            } else {
                json += c;  // UTF-8 passes through unchanged
            }
        }
    }
    json += '"';
}

void AppendJsonMember(std::string& json, std::string_view key, const std::optional<std::string_view>& value)
{
    // Anything beyond the opening brace means a member is already there. The caller must therefore
    // start with exactly "{".
    if (json.size() > 1)
        json += ',';
    AppendJsonString(json, key);
    json += ':';
    if (value)
        AppendJsonString(json, *value);
    else
        json += "null";
}

std::optional<std::string_view> ColourOf(const std::optional<VerdictColour>& colour)
{
    if (!colour)
        return std::nullopt;
    return ColourName(*colour);
}

}  // namespace

// Writes every key whatever the outcome, with null for what is absent, so a reader can count on
// the same members after a design, at the guard and after a fault.
std::string RenderJson(const CalcOutcome& outcome)
{
    std::string json = "{";
    for (const Shown& shown : kShown) {
        const std::optional<std::string>& text = outcome.Text(shown.field);
        AppendJsonMember(json, shown.jsonKey, text ? std::optional<std::string_view>(*text) : std::nullopt);
    }
    const std::optional<Verdict>& verdict = outcome.verdict;
    AppendJsonMember(json, "verdict", verdict ? std::optional(verdict->text) : std::nullopt);
    AppendJsonMember(json, "verdictColour",
                     verdict ? ColourOf(verdict->colour) : std::optional<std::string_view>());
    AppendJsonMember(json, "noteColour", ColourOf(outcome.noteColour));
    AppendJsonMember(json, "error",
                     outcome.error ? std::optional<std::string_view>(*outcome.error) : std::nullopt);
    json += "}\n";
    return json;
}

std::string RenderTable(const CalcOutcome& outcome)
{
    // Verdict is not in kShown, so it is counted here. The longest label, "Centre frequency
    // (MHz)", has 22 characters, which makes the text column start after 24.
    std::size_t width = std::string_view("Verdict").size();
    for (const Shown& shown : kShown)
        width = std::max(width, shown.label.size());
    width += 2;

    std::string table;
    auto row = [&](std::string_view label, std::string_view text) {
        table += label;
        table.append(width - label.size(), ' ');
        table += text;
        table += '\n';
    };
    // Texts come all or none: none at the guard, where only the verdict is shown.
    for (const Shown& shown : kShown) {
        if (const std::optional<std::string>& text = outcome.Text(shown.field))
            row(shown.label, *text);
    }
    if (outcome.verdict)
        row("Verdict", outcome.verdict->text);
    return table;
}

int RunCalculator(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err)
{
    // Tested before any option is parsed and only in first place; after other arguments the word
    // gets no such treatment.
    if (!arguments.empty() && arguments.front() == "simulate")
        return RunSimulate(arguments.subspan(1), out, err);
    auto usageError = [&](const UsageError& error) {
        err << kProgram << ": " << error.message << " (see --help)\n";
        return kExitUsage;
    };

    Options options;
    if (const std::optional<UsageError> error = ParseOptions(arguments, options))
        return usageError(*error);
    // Answered before the numbers are read, so "--help abc" prints the help. An unknown option
    // beside it is still an error, and with both switches help wins over version.
    if (options.help) {
        out << kUsage;
        return kExitOk;
    }
    if (options.version) {
        out << kProgram << ' ' << FARROWICK_VERSION << '\n';
        return kExitOk;
    }

    CalcInputs inputs;
    std::optional<FloatingPointError> fault;
    if (const std::optional<UsageError> error = ReadInputs(options, inputs, fault))
        return usageError(*error);

    // A fault from reading stands in for the calculation, which then does not run on inputs that
    // lack the overflowing number.
    const CalcOutcome outcome = fault ? FaultOutcome(*fault) : Calculate(inputs, options.separator);
    // JSON carries the error inside the object on out and leaves err empty; without --json the
    // error goes to err and no table is printed. The exit code is the same in both.
    if (options.json) {
        out << RenderJson(outcome);
    } else if (outcome.error) {
        err << kProgram << ": " << *outcome.error << '\n';
    } else {
        out << RenderTable(outcome);
    }
    return outcome.error ? kExitFault : kExitOk;
}

}  // namespace farrowick::calc
