// SPDX-License-Identifier: GPL-3.0-or-later
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "builtfilter/Drift.h"
#include "calc/CalcBuiltFilter.h"
#include "calc/CalcBuiltPlots.h"
#include "calc/CalcMessages.h"
#include "calc/CalcOutputs.h"
#include "calc/CalcSubcommands.h"

namespace farrowick::calc {
namespace {

using Json = nlohmann::ordered_json;
using namespace farrowick::builtfilter;

constexpr const char* kDescription =
    "Follows the design's band over temperature: the box's and the rods'\n"
    "metals grow each by its own expansion, and the filter as drawn is solved at\n"
    "each temperature.";

constexpr const char* kFooter =
    "The dimensions are taken as cut at 20 C. The box's metal sets the box's\n"
    "inside and every place fixed in its walls (the rods' bases, the\n"
    "connectors), the rods' metal their length, diameter and the taps' heights\n"
    "along them, the screws' metal their depth into the box (where the design\n"
    "has them in); so which grows more sets the gaps at the open ends. With one\n"
    "metal for both the centre follows df/f = -alpha dT. Expansion, 1e-6/K near\n"
    "20 C: aluminium 23.1, brass 19 (CuZn37), copper 16.5, steel 12 (mild),\n"
    "invar 1.2 (Invar 36), silver-plated-brass as brass (handbook values).\n"
    "\n"
    "Printed: the centre, the -3 dB edges and the worst return loss in F +- 0.8\n"
    "B at each temperature (the lossless as-drawn model), the centre's drift in\n"
    "ppm/K (end to end over the range, of its value at 20 C) and in MHz, and\n"
    "the span of temperatures around 20 C over which both -3 dB edges stay\n"
    "within --edge-tolerance % (default 2, the correction's) of the design's\n"
    "width from the design's edges. --plot draws them against temperature.\n"
    "\n"
    "Exit status: 0 done, 1 the design faults, shows no pass band at an end of\n"
    "the range or a file cannot be written, 2 for a usage error.";

struct DriftArguments {
    bool json = false;
    std::optional<std::string> plot;
    std::string box = "aluminium", rods = "brass", screws = "brass";
    std::optional<std::string> from, to, temperatures, edge;
};

std::optional<UsageError> OptionsOf(const DriftArguments& a, DriftOptions& o)
{
    for (const auto& [option, text, metal] : {std::tuple{"--box-metal", a.box, &o.box},
                                              std::tuple{"--rod-metal", a.rods, &o.rods}}) {
        if (std::optional<UsageError> error = ReadMetalOption(option, text, *metal))
            return error;
    }
    if (std::optional<UsageError> error = ReadMetalOption("--screw-metal", a.screws, o.screws))
        return error;
    for (const auto& [option, text, value, low, high] :
         {std::tuple{"--from", a.from, &o.fromC, -273.0L, 1000.0L}, std::tuple{"--to", a.to, &o.toC, -273.0L, 1000.0L},
          std::tuple{"--edge-tolerance", a.edge, &o.edgePercentOfWidth, 0.0L, 100.0L}}) {
        if (text) {
            if (std::optional<UsageError> error = ReadBoundedOption(option, *text, low, high, *value))
                return error;
        }
    }
    if (!(o.fromC < o.toC))
        return UsageError{"--from must lie below --to"};
    if (a.temperatures) {
        long double n = 0;
        if (std::optional<UsageError> error = ReadBoundedOption("--temperatures", *a.temperatures, 2, 10001, n))
            return error;
        if (n != std::floor(n))
            return UsageError{"--temperatures takes a whole number, got " + Quoted(OriginalSpelling(*a.temperatures))};
        o.temperatures = static_cast<int>(n);
    }
    if (a.plot) {
        if (std::optional<std::string> problem = OutputAndPlotProblem(std::nullopt, a.plot))
            return UsageError{*problem};
    }
    return std::nullopt;
}

Json OptionalJson(const std::optional<long double>& value)
{
    return value ? Json(static_cast<double>(*value)) : Json(nullptr);
}

std::string JsonText(const DriftResult& r, const DriftOptions& o)
{
    Json out;
    out["boxMetal"] = o.box.name;
    out["rodMetal"] = o.rods.name;
    out["boxExpansionPerK"] = static_cast<double>(o.box.expansionPerK);
    out["rodExpansionPerK"] = static_cast<double>(o.rods.expansionPerK);
    out["referenceC"] = static_cast<double>(o.referenceC);
    out["centreMHz"] = OptionalJson(r.reference.centreMHz);
    out["ppmPerK"] = static_cast<double>(r.ppmPerK);
    out["driftMHz"] = static_cast<double>(r.driftMHz);
    out["onEdges"] = r.onEdgesFromC ? Json{{"fromC", static_cast<double>(*r.onEdgesFromC)},
                                           {"toC", static_cast<double>(*r.onEdgesToC)}}
                                    : Json(nullptr);
    Json rows = Json::array();
    for (const DriftRow& row : r.rows)
        rows.push_back({{"temperatureC", static_cast<double>(row.temperatureC)},
                        {"centreMHz", OptionalJson(row.figures.centreMHz)},
                        {"lower3dBMHz", OptionalJson(row.figures.lower3dBMHz)},
                        {"upper3dBMHz", OptionalJson(row.figures.upper3dBMHz)},
                        {"worstReturnLossDb", static_cast<double>(row.figures.worstReturnLossDb)},
                        {"onEdges", row.onEdges}});
    out["rows"] = rows;
    return out.dump(2) + '\n';
}

std::string Optional(const std::optional<long double>& v, int decimals, char sep)
{
    return v ? Fixed(*v, decimals, sep) : std::string("-");
}

std::string TableText(const DriftResult& r, const DriftOptions& o, char sep)
{
    std::ostringstream out;
    out << "Drift with temperature: " << o.box.name << " box (" << Fixed(o.box.expansionPerK * 1e6L, 1, sep) << " ppm/K), "
        << o.rods.name << " rods (" << Fixed(o.rods.expansionPerK * 1e6L, 1, sep) << " ppm/K), cut at "
        << Fixed(o.referenceC, 0, sep) << " \u00b0C\n";
    out << "Centre " << Optional(r.reference.centreMHz, 3, sep) << " MHz at " << Fixed(o.referenceC, 0, sep)
        << " \u00b0C; drift " << Fixed(r.ppmPerK, 2, sep) << " ppm/K, " << Fixed(r.driftMHz, 3, sep) << " MHz from "
        << Fixed(o.fromC, 0, sep) << " to " << Fixed(o.toC, 0, sep) << " \u00b0C\n";
    if (r.onEdgesFromC)
        out << "The -3 dB edges stay within " << Fixed(o.edgePercentOfWidth, 1, sep) << " % of the width of the design's from "
            << Fixed(*r.onEdgesFromC, 1, sep) << " to " << Fixed(*r.onEdgesToC, 1, sep) << " \u00b0C\n";
    else
        out << "The -3 dB edges lie off the design's even at " << Fixed(o.referenceC, 0, sep) << " \u00b0C\n";
    out << "\n   \u00b0C     centre MHz  lower -3 dB  upper -3 dB  worst RL dB\n";
    for (const DriftRow& row : r.rows) {
        const auto cell = [](std::string text, std::size_t width) {
            return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
        };
        out << cell(Fixed(row.temperatureC, 1, sep), 7) << cell(Optional(row.figures.centreMHz, 4, sep), 13)
            << cell(Optional(row.figures.lower3dBMHz, 4, sep), 13) << cell(Optional(row.figures.upper3dBMHz, 4, sep), 13)
            << cell(Fixed(row.figures.worstReturnLossDb, 2, sep), 13) << (row.onEdges ? "" : "  off the edges") << '\n';
    }
    return out.str();
}

int Run(const DesignArguments& arguments, const DriftArguments& a, CalcStreams streams)
{
    DriftOptions options;
    if (std::optional<UsageError> error = OptionsOf(a, options))
        return ReportUsageError(streams.err, *error);
    std::variant<int, BuiltInput> input = BuiltInputOf(arguments, streams.err);
    if (const int* code = std::get_if<int>(&input))
        return *code;
    const BuiltInput& built = std::get<BuiltInput>(input);
    DriftResult result;
    auto report = [&] {
        {
            CountProgress progress(streams.err, "drift", static_cast<std::size_t>(options.temperatures));
            options.progress = [&progress](std::size_t done) { progress.Update(done); };
            result = RunDrift(built.design, built.geometry, options);
        }
        return a.json ? JsonText(result, options) : TableText(result, options, arguments.Separator());
    };
    std::function<std::optional<std::string>()> plot;
    if (a.plot)
        plot = [&] { return SaveDriftPlot(*a.plot, built.design, result, options); };
    return PrintReport(streams, report, plot);
}

}  // namespace

Subcommand AddDriftCommand(CLI::App& calculator)
{
    CLI::App& command = NewSubcommand(calculator, "drift", kDescription);
    command.footer(kFooter);
    auto design = std::make_shared<DesignArguments>(command, CorrectedOption::Offered, ScrewOption::Offered);
    auto a = std::make_shared<DriftArguments>();
    const std::string metals = " (" + MetalNames() + ")";
    command.add_option("--box-metal", a->box, "the box's metal, default aluminium" + metals)->type_name("METAL");
    command.add_option("--rod-metal", a->rods, "the rods' metal, default brass")->type_name("METAL");
    command.add_option("--screw-metal", a->screws, "the tuning screws' metal, default brass")->type_name("METAL");
    command.add_option("--from", a->from, "the lowest temperature, C (default -30)")->type_name("C");
    command.add_option("--to", a->to, "the highest temperature, C (default 70)")->type_name("C");
    command.add_option("--temperatures", a->temperatures, "how many, from --from to --to (default 101)")->type_name("N");
    command.add_option("--edge-tolerance", a->edge, "how far an edge may move, % of the width (default 2)")
        ->type_name("PERCENT");
    command.add_flag("--json", a->json, "print JSON instead of the table");
    command.add_option("--plot", a->plot, "draw the figures against temperature into FILE (.png, .svg or .pdf)")
        ->type_name("FILE");
    return {&command, [design, a](CalcStreams streams) { return Run(*design, *a, streams); }};
}

}  // namespace farrowick::calc
