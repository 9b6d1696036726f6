// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcCommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <variant>
#include <vector>

#include "calc/CalcPoleDisplay.h"
#include "calc/CalcSubcommands.h"
#include "numbers/NumberText.h"

#ifndef FARROWICK_VERSION
#error "FARROWICK_VERSION must be defined by the build"
#endif

namespace farrowick::calc {
namespace {

constexpr std::string_view kProgram = "farrowick-calc";
constexpr std::string_view kLicenceNotice =
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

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
    "  --units mm|in            unit of the table's lengths (default mm; in: three decimals)\n"
    "  --help                   print this help and exit\n"
    "  --version                print the version and exit\n"
    "\n"
    "Exit status: 0 for a design (also one whose frequency is too small),\n"
    "1 when an arithmetic error ends the calculation, 2 for a usage error.\n"
    "The JSON keys, in order: frequency, bandwidth, boxDepth, rodDiameter,\n"
    "quarterWave, rodLength, endClearance, spacing12, spacing23, spacing34,\n"
    "tapHeight, boxWidth, fractionalBandwidth, bandwidth40dB, band40dB, verdict,\n"
    "verdictColour, noteColour, error; each a string or null.\n";

std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

using Json = nlohmann::ordered_json;

Json TextOrNull(const std::optional<std::string_view>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

std::optional<std::string_view> ColourOf(const std::optional<VerdictColour>& colour)
{
    if (!colour)
        return std::nullopt;
    return ColourName(*colour);
}

// The record's length behind a field shown in mm.
std::optional<long double> LengthOf(const FilterDesign& d, ResultField field)
{
    switch (field) {
    case ResultField::Panel26: return d.BoxDepth;
    case ResultField::Panel35: return d.RodDiameter;
    case ResultField::Panel2: return d.QuarterWave;
    case ResultField::Panel20: return d.RodLength;
    case ResultField::Panel13: return d.EndClearance;
    case ResultField::Panel14: return d.Spacing12;
    case ResultField::Panel15: return d.Spacing23;
    case ResultField::Panel16: return d.Spacing34;
    case ResultField::Panel18: return d.TapHeight;
    case ResultField::Panel23: return d.BoxWidth;
    default: return std::nullopt;
    }
}

// A flag given a value ("--json=1") is not one of ours; CLI11 would take it.
std::optional<std::string_view> FlagWithValue(std::span<const std::string_view> arguments)
{
    bool value = false;  // the argument is the value of --decimal-separator
    for (const std::string_view argument : arguments) {
        if (value) {
            value = false;
            continue;
        }
        if (argument == "--")
            break;
        value = argument == "--decimal-separator" || argument == "--units" || argument == "--poles" ||
                argument == "--response" || argument == "--ripple";
        for (const std::string_view flag : {"--json=", "--help=", "--version="}) {
            if (argument.starts_with(flag))
                return argument;
        }
    }
    return std::nullopt;
}

// CLI11's own parse errors in the calculator's words.
UsageError ParseFailure(const CLI::ParseError& error, std::span<const std::string_view> arguments)
{
    const std::string what = error.what();
    const std::string option = what.substr(0, what.find(':'));
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && option.starts_with("--") && !arguments.empty() &&
        arguments.back() == option)
        return UsageError{option + " needs a value"};
    return UsageError{what};
}

// Options that no command of the line knows, as CLI11 left them over.
std::optional<UsageError> UnknownOption(const CLI::App& command)
{
    for (const std::string& extra : command.remaining()) {
        if (extra != "--")
            return UsageError{"unknown option " + Quoted(extra)};
    }
    return std::nullopt;
}

}  // namespace

std::string RenderJson(const CalcOutcome& outcome)
{
    Json json = Json::object();
    for (const Shown& shown : kShown) {
        const std::optional<std::string>& text = outcome.Text(shown.field);
        json[std::string(shown.jsonKey)] = TextOrNull(text ? std::optional<std::string_view>(*text) : std::nullopt);
    }
    const std::optional<Verdict>& verdict = outcome.verdict;
    json["verdict"] = TextOrNull(verdict ? std::optional<std::string_view>(verdict->text) : std::nullopt);
    json["verdictColour"] = TextOrNull(verdict ? ColourOf(verdict->colour) : std::nullopt);
    json["noteColour"] = TextOrNull(ColourOf(outcome.noteColour));
    json["error"] = TextOrNull(outcome.error ? std::optional<std::string_view>(*outcome.error) : std::nullopt);
    return json.dump() + '\n';
}

std::string RenderTable(const CalcOutcome& outcome)
{
    return RenderTable(outcome, TableUnits::Millimetres, '.');
}

std::string RenderTable(const CalcOutcome& outcome, TableUnits units, char separator)
{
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
        const std::optional<std::string>& text = outcome.Text(shown.field);
        if (!text)
            continue;
        const std::optional<long double> mm = outcome.design ? LengthOf(*outcome.design, shown.field) : std::nullopt;
        if (units == TableUnits::Inches && mm)
            row(shown.label, FormatFixed(*mm / 25.4L, 18, 3, separator) + " in");
        else
            row(shown.label, *text);
    }
    if (outcome.verdict)
        row("Verdict", outcome.verdict->text);
    return table;
}

namespace {

// The calculator's command line: its flags, the design inputs and every subcommand.
struct CommandLine {
    CLI::App app{"", std::string(kProgram)};
    bool json = false;
    bool help = false;
    bool version = false;
    std::string units = "mm";
    std::unique_ptr<DesignArguments> design;
    std::vector<Subcommand> subcommands;
    const Subcommand* chosen = nullptr;

    CommandLine()
    {
        app.set_help_flag();  // the usage text stands in for CLI11's own
        app.allow_extras();   // so that unknown options are named in our words
        app.require_subcommand(0, 1);
        app.add_flag("--json", json, "print one JSON object on one line")->disable_flag_override();
        app.add_flag("--help", help, "print this help and exit")->disable_flag_override();
        app.add_flag("--version", version, "print the version and exit")->disable_flag_override();
        app.add_option("--units", units, "unit of the table's lengths");
        design = std::make_unique<DesignArguments>(app);
        subcommands = AddSubcommands(app);
    }

    // Parses the arguments; returns the usage error of the options, if any.
    // A subcommand's --help escapes as CLI::CallForHelp.
    std::optional<UsageError> Parse(std::span<const std::string_view> arguments)
    {
        if (const std::optional<std::string_view> flag = FlagWithValue(arguments))
            return UsageError{"unknown option " + Quoted(*flag)};
        std::vector<std::string> spelled = SpellForParser({arguments.begin(), arguments.end()});
        std::reverse(spelled.begin(), spelled.end());
        try {
            app.parse(std::move(spelled));
        } catch (const CLI::CallForHelp&) {
            throw;
        } catch (const CLI::ParseError& error) {
            return ParseFailure(error, arguments);
        }
        for (const Subcommand& subcommand : subcommands) {
            if (subcommand.command->parsed())
                chosen = &subcommand;
        }
        if (std::optional<UsageError> error = UnknownOption(app))
            return error;
        if (chosen)
            return UnknownOption(*chosen->command);
        if (units != "mm" && units != "in")
            return UsageError{"--units is mm or in, got " + Quoted(units)};
        if (std::optional<UsageError> error = design->CheckSeparator())
            return error;
        return design->CheckPrototype();
    }
};

// The error of the first faulty option, as an argument-by-argument reading
// would meet it: the shortest prefix of the line that already fails names it.
// A value option cut off from its value by the prefix does not count.
UsageError FirstOptionError(std::span<const std::string_view> arguments, UsageError whole)
{
    for (std::size_t length = 1; length < arguments.size(); ++length) {
        CommandLine prefix;
        try {
            const std::optional<UsageError> error = prefix.Parse(arguments.first(length));
            if (error && !error->message.ends_with(" needs a value"))
                return *error;
        } catch (const CLI::CallForHelp&) {
        }
    }
    return whole;
}

// The main command with a prototype: the N-pole design's table or JSON.
int RunPoles(const CommandLine& line, std::ostream& out, std::ostream& err)
{
    std::variant<UsageError, poles::PoleDesign> run = line.design->RunPoles();
    if (const UsageError* error = std::get_if<UsageError>(&run))
        return ReportUsageError(err, *error);
    const poles::PoleDesign& design = std::get<poles::PoleDesign>(run);
    const char separator = line.design->Separator();
    if (line.json) {
        out << RenderPoleJson(design, separator);
    } else if (design.fault) {
        err << kProgram << ": " << design.validity.reasons.front() << " (" << *design.fault << ")\n";
        return kExitFault;
    } else {
        out << RenderPoleTable(design, line.units == "in" ? TableUnits::Inches : TableUnits::Millimetres, separator);
    }
    return design.fault ? kExitFault : kExitOk;
}

}  // namespace

int RunCalculator(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err)
{
    CommandLine line;
    try {
        if (const std::optional<UsageError> error = line.Parse(arguments))
            return ReportUsageError(err, FirstOptionError(arguments, *error));
    } catch (const CLI::CallForHelp& request) {
        return line.app.exit(request, out, err);  // a subcommand's --help
    }
    if (line.help) {
        out << kUsage;
        return kExitOk;
    }
    if (line.version) {
        out << kProgram << ' ' << FARROWICK_VERSION << '\n' << kLicenceNotice;
        return kExitOk;
    }
    if (line.chosen)
        return line.chosen->run(CalcStreams{out, err});
    if (line.design->NPole())
        return RunPoles(line, out, err);

    std::variant<UsageError, CalcOutcome> run = line.design->Run();
    if (const UsageError* error = std::get_if<UsageError>(&run))
        return ReportUsageError(err, *error);
    const CalcOutcome& outcome = std::get<CalcOutcome>(run);
    if (line.json)
        out << RenderJson(outcome);
    else if (outcome.error)
        return ReportFault(err, outcome);
    else
        out << RenderTable(outcome, line.units == "in" ? TableUnits::Inches : TableUnits::Millimetres,
                           line.design->Separator());
    return outcome.error ? kExitFault : kExitOk;
}

}  // namespace farrowick::calc
