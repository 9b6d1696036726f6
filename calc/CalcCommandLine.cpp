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

#include "calc/CalcMessages.h"
#include "calc/CalcPoleDisplay.h"
#include "calc/CalcSubcommands.h"
#include "info/ProgramNotice.h"
#include "numbers/NumberText.h"

#ifndef FARROWICK_VERSION
#error "FARROWICK_VERSION must be defined by the build"
#endif

namespace farrowick::calc {
namespace {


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

// The main --help; the subcommands' lines go between the two halves.
constexpr std::string_view kUsageHead =
    "Usage: farrowick-calc [OPTIONS] [FREQUENCY [BANDWIDTH [DEPTH [ROD]]]]\n"
    "       farrowick-calc SUBCOMMAND [ITS OPTIONS] [FREQUENCY [BANDWIDTH [DEPTH [ROD]]]]\n"
    "       farrowick-calc help [SUBCOMMAND]\n"
    "\n"
    "Designs a four-pole interdigital band-pass filter and prints what the\n"
    "Farrowick window shows for these inputs.\n"
    "\n"
    "  FREQUENCY  centre frequency, MHz (default 435); 20 or less is not designed\n"
    "  BANDWIDTH  half-width of the -3 dB band, MHz, at least 0.01 (default 8)\n"
    "  DEPTH      inside depth of the box, mm, at least 1 (default 19.05)\n"
    "  ROD        rod diameter, mm, above 0 (default 9.52)\n"
    "\n"
    "Numbers are plain decimals with \".\" and an optional exponent (1.5e3),\n"
    "here and in every option that takes a number.\n"
    "\n"
    "Subcommands (their inputs and options follow their name; \"farrowick-calc\n"
    "help SUBCOMMAND\" or \"farrowick-calc SUBCOMMAND --help\" describes one):\n";

constexpr std::string_view kUsageTail =
    "\n"
    "Options of the design table (anywhere, without a subcommand; \"--\" ends\n"
    "them, so that negative numbers can follow):\n"
    "  --json                   print one JSON object on one line\n"
    "  --decimal-separator C    decimal separator of the printed texts (default \".\")\n"
    "  --units mm|in            unit of the table's lengths (default mm; in: three decimals)\n"
    "  --poles N                design N rods, 2 to 10 (four unless given), and list each rod\n"
    "  --response NAME          butterworth or chebyshev (butterworth unless given)\n"
    "  --ripple DB              Chebyshev pass-band ripple, 0.01 to 1 dB (0.1 unless given)\n"
    "  --help                   print this help and exit\n"
    "  --version                print the version and exit\n"
    "\n"
    "Exit status: 0 for a design (also one whose frequency is too small),\n"
    "1 when an arithmetic error ends the calculation or the output cannot be\n"
    "written, 2 for a usage error.\n"
    "The JSON keys, in order: frequency, bandwidth, boxDepth, rodDiameter,\n"
    "quarterWave, rodLength, endClearance, spacing12, spacing23, spacing34,\n"
    "tapHeight, boxWidth, fractionalBandwidth, bandwidth40dB, band40dB, verdict,\n"
    "verdictColour, noteColour, error; each a string or null.\n";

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

// The record's length behind a field shown in mm, kept extended: its inches are a design number too.
std::optional<Extended> LengthOf(const FilterDesign& d, ResultField field)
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

// A parse error that more arguments could cure: a required option not yet
// given, or an option whose value would be the next argument.
struct ParseProblem {
    UsageError error;
    bool incomplete = false;
};

// CLI11's own parse errors in the calculator's words; `command` is the one
// the last argument belongs to.
ParseProblem ParseFailure(const CLI::ParseError& error, std::span<const std::string_view> arguments,
                          const CLI::App& command)
{
    const std::string what = error.what();
    if (dynamic_cast<const CLI::RequiredError*>(&error))
        return {UsageError{what}, true};
    // "--output: 1 required FILE missing" for a line ending in "-o"
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && !arguments.empty() && arguments.back().starts_with('-') &&
        command.get_option_no_throw(std::string(arguments.back())) != nullptr)
        return {UsageError{std::string(arguments.back()) + " needs a value"}, true};
    // "--units: At Most 1 required but received 2"
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && what.find(": At Most ") != std::string::npos)
        return {UsageError{what.substr(0, what.find(':')) + " is given more than once"}};
    return {UsageError{what}};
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

bool LooksLikeOption(std::string_view argument)
{
    return argument.size() > 1 && argument[0] == '-' && !(argument[1] >= '0' && argument[1] <= '9') &&
           argument[1] != '.';
}

// The main command's inputs and options belong to its own table; before a
// subcommand they would be lost, so they are refused with where they go.
std::optional<UsageError> GivenBeforeSubcommand(std::span<const std::string_view> arguments, const std::string& name)
{
    if (arguments.empty() || arguments.front() == name)
        return std::nullopt;
    const std::string first(arguments.front());
    const std::string program = std::string(kProgram) + " " + name;
    if (LooksLikeOption(first)) {
        return UsageError{first.substr(0, first.find('=')) + " is given before the subcommand " + Quoted(name) +
                          ": the subcommand's own options follow its name, as \"" + program + " --help\" lists them"};
    }
    return UsageError{Quoted(first) + " is given before the subcommand " + Quoted(name) +
                      ": the design inputs follow its name, as in " + program + " " + first};
}

// A subcommand's line in the main --help: its description up to the first
// ':' or '.'.
std::string SummaryOf(const CLI::App& command)
{
    const std::string& description = command.get_description();
    return description.substr(0, description.find_first_of(":.\n"));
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
        const std::optional<Extended> mm = outcome.design ? LengthOf(*outcome.design, shown.field) : std::nullopt;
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

    const Subcommand* Find(std::string_view name) const
    {
        for (const Subcommand& subcommand : subcommands) {
            if (subcommand.command->get_name() == name)
                return &subcommand;
        }
        return nullptr;
    }

    std::string Usage() const
    {
        std::string usage(kUsageHead);
        for (const Subcommand& subcommand : subcommands) {
            std::string name = "  " + subcommand.command->get_name();
            name.resize(std::max<std::size_t>(name.size() + 2, 13), ' ');
            usage += name + SummaryOf(*subcommand.command) + '\n';
        }
        return usage + std::string(kUsageTail);
    }

    void Choose()
    {
        for (const Subcommand& subcommand : subcommands) {
            if (subcommand.command->parsed())
                chosen = &subcommand;
        }
    }

    // A subcommand's help, as its own --help prints it.
    std::string HelpOf(const Subcommand& subcommand) const
    {
        return subcommand.command->help(std::string(kProgram));
    }

    // Parses the arguments; returns the usage error of the options, if any.
    // A subcommand's --help escapes as CLI::CallForHelp.
    std::optional<ParseProblem> Parse(std::span<const std::string_view> arguments)
    {
        if (const std::optional<std::string_view> flag = FlagWithValue(arguments))
            return ParseProblem{UsageError{"unknown option " + Quoted(*flag)}};
        std::vector<std::string> spelled = SpellForParser({arguments.begin(), arguments.end()});
        std::reverse(spelled.begin(), spelled.end());
        std::optional<ParseProblem> failure;
        try {
            app.parse(std::move(spelled));
        } catch (const CLI::CallForHelp&) {
            throw;
        } catch (const CLI::ParseError& error) {
            Choose();
            failure = ParseFailure(error, arguments, chosen ? *chosen->command : app);
        }
        Choose();
        if (chosen && !help && !version) {
            if (std::optional<UsageError> error = GivenBeforeSubcommand(arguments, chosen->command->get_name()))
                return ParseProblem{*error};
        }
        // "--help template" asks for the subcommand's help, whatever it requires.
        if (failure && !(failure->incomplete && (help || version)))
            return failure;
        if (std::optional<UsageError> error = UnknownOption(app))
            return ParseProblem{*error};
        if (chosen) {
            if (std::optional<UsageError> error = UnknownOption(*chosen->command))
                return ParseProblem{*error};
            return std::nullopt;
        }
        if (const auto read = ReadUnits(units); std::holds_alternative<UsageError>(read))
            return ParseProblem{std::get<UsageError>(read)};
        if (std::optional<UsageError> error = design->CheckSeparator())
            return ParseProblem{*error};
        if (std::optional<UsageError> error = design->CheckPrototype())
            return ParseProblem{*error};
        return std::nullopt;
    }
};

// The error of the first faulty option, as an argument-by-argument reading
// would meet it: the shortest prefix of the line that already fails names it.
// What more arguments could cure (a value or a required option still to
// come) does not count.
UsageError FirstOptionError(std::span<const std::string_view> arguments, UsageError whole)
{
    for (std::size_t length = 1; length < arguments.size(); ++length) {
        CommandLine prefix;
        try {
            const std::optional<ParseProblem> problem = prefix.Parse(arguments.first(length));
            if (problem && !problem->incomplete)
                return problem->error;
        } catch (const CLI::CallForHelp&) {
        }
    }
    return whole;
}

// "help" and "help SUBCOMMAND".
int Help(const CommandLine& line, std::span<const std::string_view> topics, std::ostream& out, std::ostream& err)
{
    if (topics.empty()) {
        out << line.Usage();
        return kExitOk;
    }
    const Subcommand* subcommand = topics.size() == 1 ? line.Find(topics.front()) : nullptr;
    if (subcommand == nullptr) {
        std::string names;
        for (const Subcommand& known : line.subcommands)
            names += (names.empty() ? "" : ", ") + known.command->get_name();
        const std::string given = topics.size() == 1 ? Quoted(topics.front()) : "\"" + std::string(topics[1]) + "\" too";
        return ReportUsageError(err, UsageError{"help takes one subcommand (" + names + "), got " + given});
    }
    out << line.HelpOf(*subcommand);
    return kExitOk;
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
        ReportLine(err, RefusalText(design));
        return kExitFault;
    } else {
        out << RenderPoleTable(design, poles::ParseLengthUnit(line.units).value_or(TableUnits::Millimetres), separator);
    }
    return design.fault ? kExitFault : kExitOk;
}

}  // namespace

int RunCalculator(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err)
{
    CommandLine line;
    if (!arguments.empty() && arguments.front() == "help")
        return Help(line, arguments.subspan(1), out, err);
    try {
        if (const std::optional<ParseProblem> problem = line.Parse(arguments))
            return ReportUsageError(err, FirstOptionError(arguments, problem->error));
    } catch (const CLI::CallForHelp& request) {
        return line.app.exit(request, out, err);  // a subcommand's --help
    }
    if (line.help) {
        out << (line.chosen ? line.HelpOf(*line.chosen) : line.Usage());
        return kExitOk;
    }
    if (line.version) {
        out << VersionNotice(kProgram, FARROWICK_VERSION);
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
        out << RenderTable(outcome, poles::ParseLengthUnit(line.units).value_or(TableUnits::Millimetres),
                           line.design->Separator());
    return outcome.error ? kExitFault : kExitOk;
}

}  // namespace farrowick::calc
