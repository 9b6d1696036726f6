// SPDX-License-Identifier: GPL-3.0-or-later
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "asdrawn/AsDrawnModel.h"
#include "asdrawn/TuningScrew.h"
#include "calc/CalcDesignArguments.h"
#include "calc/CalcMessages.h"
#include "calc/CalcOutputs.h"
#include "calc/CalcResponsePlot.h"
#include "calc/CalcSubcommands.h"
#include "numbers/FloatingPointError.h"
#include "response/DesignResponse.h"
#include "poles/PoleText.h"
#include "response/ResponseFigures.h"
#include "response/ResponseModel.h"
#include "response/ResponseWriters.h"
#include "response/UnloadedQ.h"
#include "numbers/NumberText.h"
#include "geometry/FilterGeometry.h"
#include "system/OutputFile.h"

namespace farrowick::calc {
namespace {

using namespace farrowick::response;

constexpr const char* kDescription =
    "Predicts the response of the design: S21 and S11 against frequency, with\n"
    "the loss of the chosen metal, as a table, CSV, JSON or Touchstone file and\n"
    "as a chart.";

constexpr const char* kFooter =
    "Outputs: the table (default) lists the design, the figures and one row per\n"
    "frequency; csv has the columns frequency_mhz,s11_db,s11_deg,s21_db,s21_deg;\n"
    "json holds design, conductor, figures and points; touchstone is a v1.1\n"
    "two-port, \"# MHZ S DB R 50\", with S12 = S21 and S22 = S11. -o writes it to\n"
    "a file instead of the standard output (without --format, a name ending in\n"
    ".csv, .json or .s2p chooses it); --plot draws |S21| and |S11| in dB\n"
    "into a .png, .svg or .pdf, the design's -3 dB edges and the computed -40 dB\n"
    "edges marked. Files are written whole or not at all. Numbers use \".\" except\n"
    "in the table, which follows --decimal-separator.\n"
    "\n"
    "The range defaults to the pass band and both skirts down to about -67 dB,\n"
    "in 1001 points.\n"
    "\n"
    "Figures: the -3 dB edges are where |S21| falls to half power (3.01 dB) below\n"
    "its highest value, the -40 dB edges 40 dB below it (these are computed, unlike\n"
    "the window's -40 dB band); the centre is the geometric mean of the -3 dB\n"
    "edges, where the insertion loss and group delay are read; the worst return\n"
    "loss is the lowest between the outermost reflection zeros (dips of |S11|\n"
    "below -10 dB in the -3 dB band), or over the central 80 % of the -3 dB band\n"
    "when there are fewer than two; the table and JSON say which. Each figure is\n"
    "solved on the model over the band and its skirts, so --points does not move\n"
    "it; an edge beyond the range is left out. The range lies within a factor of\n"
    "1000 of the design frequency.\n"
    "\n"
    "Model (--model ideal, the default): the four synchronously tuned rods as\n"
    "coupled resonators, couplings k12, k23, k12 and external Q Qe at both ends\n"
    "(the design's values), in the narrow-band variable f/F - F/f; each rod\n"
    "loses 1/Qu. With --poles, --response or --ripple: the N rods of that\n"
    "prototype, couplings k(i,i+1).\n"
    "\n"
    "--model as-drawn predicts the filter as the templates draw it instead: the\n"
    "box's cross-section solved for the rods' capacitance matrix (method of\n"
    "moments between the covers and end walls), the rods as coupled lines cut\n"
    "at every open end, grounded ends shorted, open ends loaded with their\n"
    "fringing capacitance to the facing wall, the 1.3 mm tap wires from the end\n"
    "walls into 50 ohm ports; the metal's loss by the incremental-inductance\n"
    "rule on the same cross-section. Its figures add the worst return loss in\n"
    "the central 80 % of the design's band (F +- 0.8 B) and the reflection zeros;\n"
    "JSON adds \"asDrawn\" with the capacitance matrix (pF/m), each rod's\n"
    "impedance, the open ends' capacitance and the tap wire's impedance, and\n"
    "\"screws\": each tuning screw's thread, depth and capacitance (pF), its rod's\n"
    "range and MHz per turn (null with the screws out). --screw-depth MM or\n"
    "--screws D1,... put the screws in (--screw THREAD, M6 unless given); with\n"
    "--corrected they sit at the correction's nominal depths unless given.\n"
    "--model both computes the two: the table and JSON give both sets of\n"
    "figures (JSON the as-drawn points too), CSV and Touchstone hold the ideal\n"
    "curve, and the chart draws both.\n"
    "--corrected draws the filter as drawn with the dimensions corrected against\n"
    "it (as farrowick-calc correct gives them), so its centre lands on the design\n"
    "frequency; the table, JSON and Touchstone say so. The ideal model has no\n"
    "dimensions, so --corrected needs --model as-drawn or both; a design the\n"
    "correction cannot bring to its targets ends with exit 1 and nothing written.\n"
    "\n"
    "Unloaded Q of a rod: Wheeler's incremental-inductance rule (H. A. Wheeler,\n"
    "\"Formulas for the skin effect\", Proc. IRE 30(9), pp. 412-424, 1942) applied\n"
    "to a round rod of diameter d midway between two ground planes (the covers)\n"
    "DEPTH h apart, Z0 = 59.96 ln(4h / (pi d)) ohm, with the wall it is shorted\n"
    "to, whose surface carries the rod's current as the line's magnetic field:\n"
    "    1/Qu = lambda Rs (1/h + 1/d) / (2 pi^2 Z0) + 4 Rs / (pi eta0),\n"
    "    Rs = sqrt(pi f mu0 / sigma)\n"
    "(the wall's share: 3 % at 435 MHz, an eighth at 1296 MHz in a 25 mm box).\n"
    "It assumes TEM, air, smooth metal and covers of unlimited width: the side\n"
    "and end walls and the neighbouring rods are left out. It\n"
    "holds to about 1 % for d/h up to 0.5 and reads high beyond; a real box\n"
    "reaches less. Metals in S/m: copper 5.8e7, brass 1.59e7, aluminium 3.77e7,\n"
    "silver 6.3e7 (bulk values at 20 C), pec (or perfect) for no loss, or a\n"
    "number.\n"
    "\n"
    "Exit status: 0 when everything was written, 1 when the design faults, its\n"
    "frequency is not above the guard or a file cannot be written, 2 for a usage\n"
    "error.";

struct ResponseOptions {
    std::string model = "ideal";
    std::string metal = "copper";
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> points;
    std::optional<std::string> format;
    std::optional<std::string> output;
    std::optional<std::string> plot;
};

// A positive decimal MHz value, "." always.
std::variant<UsageError, long double> ReadMegahertz(const std::string& option, const std::string& text)
{
    std::variant<UsageError, long double> read = ReadNumberOption(option, text);
    if (const long double* value = std::get_if<long double>(&read); value && !(*value > 0))
        return UsageError{option + " must be a positive number of MHz"};
    return read;
}

// Both models are of a filter near its band; a sweep more than this factor
// away from the design frequency says nothing of it (and reaches the ends
// of the arithmetic long before 1e-300 or 1e300 MHz).
constexpr long double kWidestRangeFactor = 1000;

std::optional<UsageError> FarFromTheBand(const FrequencyRange& range, long double centreMHz)
{
    const long double lowest = centreMHz / kWidestRangeFactor;
    const long double highest = centreMHz * kWidestRangeFactor;
    if (range.fromMHz >= lowest && range.toMHz <= highest)
        return std::nullopt;
    return UsageError{"--from and --to must lie within a factor of 1000 of the design frequency, " +
                      ShortestText(lowest) + " to " + ShortestText(highest) + " MHz"};
}

// The range from the options, the design's default for what they leave out.
std::variant<UsageError, FrequencyRange> ReadRange(const ResponseOptions& options, const poles::PoleDesign& design)
{
    FrequencyRange range = response::DefaultRange(design);
    if (options.from) {
        const auto value = ReadMegahertz("--from", *options.from);
        if (const UsageError* error = std::get_if<UsageError>(&value))
            return *error;
        range.fromMHz = std::get<long double>(value);
    }
    if (options.to) {
        const auto value = ReadMegahertz("--to", *options.to);
        if (const UsageError* error = std::get_if<UsageError>(&value))
            return *error;
        range.toMHz = std::get<long double>(value);
    }
    if (options.points) {
        // The one number rule, blanks before it as for --ripple, then a whole number in range.
        const std::variant<UsageError, long double> read = ReadNumberOption("--points", *options.points);
        const long double* points = std::get_if<long double>(&read);
        if (!points || *points != std::floor(*points) || *points < 2 || *points > kMaxPoints)
            return UsageError{"--points takes a whole number from 2 to " + std::to_string(kMaxPoints) + ", got " +
                              Quoted(*options.points)};
        range.points = static_cast<int>(*points);
    }
    try {
        CheckRange(range);
    } catch (const std::invalid_argument& error) {
        return UsageError{error.what()};
    }
    if (const std::optional<UsageError> far = FarFromTheBand(range, design.inputs.centreFrequency))
        return *far;
    return range;
}

std::string PlotTitle(const poles::PoleInputs& design, const Conductor& conductor, const ResponseFigures& figures)
{
    const std::optional<ReportPrototype> prototype = PrototypeOf(design, '.');
    const std::string kind =
        prototype ? std::to_string(prototype->poles) + "-pole " + prototype->response + ", " : std::string();
    std::string title = "Predicted response: " + kind + FixedText(design.centreFrequency, 3) + " MHz \u00b1" +
                        FixedText(design.bandwidth, 3) + " MHz, " + conductor.name;
    if (figures.unloadedQ && std::isfinite(*figures.unloadedQ))
        title += " (Qu " + FixedText(*figures.unloadedQ, 0) + ")";
    return title;
}

// The filter as drawn, sampled over the same range.
struct AsDrawnReport {
    std::unique_ptr<asdrawn::AsDrawnModel> model;
    SParameterCurve curve;
    asdrawn::AsDrawnFigures figures;
    std::optional<std::string> correction;  // the dimensions are the correction's
    geometry::FilterGeometry layout;
    std::vector<asdrawn::ScrewTuning> tuning;  // each rod's, with the screws in
    std::string modelTerms;                    // --model-terms' name
};

// The N rods of the design.
AsDrawnReport PredictAsDrawn(const CalcDesign& chosen, const Conductor& conductor, const FrequencyRange& range)
{
    AsDrawnReport report;
    geometry::GeometryOptions options;
    options.screws = chosen.screws;
    report.layout = geometry::BuildGeometry(chosen.design, options);
    report.model = std::make_unique<asdrawn::AsDrawnModel>(report.layout, conductor.conductivity, chosen.calibration);
    if (!report.layout.screws.empty())
        report.tuning = asdrawn::TuningOf(*report.model, report.layout,
                                          static_cast<double>(chosen.screws->minimumGap));
    report.curve = asdrawn::SampleCurve(*report.model, range);
    report.figures = asdrawn::FiguresOf(*report.model, chosen.design, report.curve);
    report.correction = chosen.correction;
    report.modelTerms = ModelTermsName(chosen.calibration);
    return report;
}

// The rows the table adds for the filter as drawn.
std::string AsDrawnRows(const AsDrawnReport& report, bool withCommonFigures, char separator)
{
    const auto number = [separator](long double value, int decimals) { return FixedText(value, decimals, separator); };
    const ResponseFigures& f = report.figures.figures;
    LabelledRows rows;
    if (report.correction)
        rows.emplace_back("As drawn: dimensions", "corrected (farrowick-calc correct)");
    const auto optional = [&number](const std::optional<long double>& value, int decimals, const char* unit) {
        return value ? number(*value, decimals) + " " + unit : std::string("-");
    };
    if (withCommonFigures) {
        rows.emplace_back("As drawn: centre", optional(f.centreMHz, 3, "MHz"));
        rows.emplace_back("As drawn: -3 dB edges", optional(f.lower3dBMHz, 3, "MHz") + " ... " +
                                                       optional(f.upper3dBMHz, 3, "MHz"));
        rows.emplace_back("As drawn: insertion loss", optional(f.insertionLossDb, 3, "dB"));
    }
    rows.emplace_back("As drawn: worst return loss, central 80 %",
                      optional(report.figures.worstReturnLossCentralDb, 2, "dB"));
    // "54,28, 55,66" would not say where one number ends.
    const char* const between = separator == ',' ? "; " : ", ";
    std::string zeros;
    for (const asdrawn::AsDrawnFigures::Zero& zero : report.figures.reflectionZeros)
        zeros += (zeros.empty() ? "" : between) + number(zero.frequencyMHz, 3) + " MHz (" + number(zero.returnLossDb, 1) + " dB)";
    rows.emplace_back("As drawn: reflection zeros", zeros.empty() ? std::string("none") : zeros);
    std::string impedances;
    for (const double z : report.model->RodImpedances())
        impedances += (impedances.empty() ? "" : between) + number(z, 2);
    rows.emplace_back("As drawn: rod impedances", impedances + " ohm");
    if (report.layout.screws.empty()) {
        rows.emplace_back("As drawn: tuning screws", "out");
    } else {
        std::string screws;
        for (std::size_t i = 0; i < report.tuning.size(); ++i)
            screws += (screws.empty() ? "" : ", ") + number(report.tuning[i].depthMm, 2) + " mm (" +
                      number(report.tuning[i].capacitancePf, 3) + " pF, " + number(report.tuning[i].mhzPerTurn, 2) +
                      " MHz/turn)";
        rows.emplace_back("As drawn: tuning screws " + std::string(report.layout.screws.front().thread.name), screws);
    }
    return LabelledRowsText(rows);
}

// The table with the as-drawn rows as a paragraph of their own after the figures.
std::string WithAsDrawnRows(std::string table, const std::string& rows)
{
    const std::size_t blank = table.find("\n\n");
    return blank == std::string::npos ? table + '\n' + rows : table.insert(blank + 1, '\n' + rows);
}

// Each screw's thread, depth and capacitance, and what it gives its rod;
// null with the screws out.
nlohmann::json ScrewsJson(const AsDrawnReport& report)
{
    using nlohmann::json;
    if (report.layout.screws.empty())
        return nullptr;
    json screws = json::array();
    for (std::size_t i = 0; i < report.tuning.size(); ++i) {
        const asdrawn::ScrewTuning& t = report.tuning[i];
        screws.push_back({{"rod", t.rod},
                          {"thread", std::string(report.layout.screws[i].thread.name)},
                          {"depthMm", t.depthMm},
                          {"capacitancePf", t.capacitancePf},
                          {"resonanceMHz", t.frequencyMHz},
                          {"flushMHz", t.flushMHz},
                          {"deepestMHz", t.deepestMHz},
                          {"deepestMm", t.deepestMm},
                          {"mhzPerMm", t.mhzPerMm},
                          {"mhzPerTurn", t.mhzPerTurn}});
    }
    return screws;
}

nlohmann::json AsDrawnJson(const AsDrawnReport& report, bool withPoints)
{
    using nlohmann::json;
    const auto optional = [](const std::optional<long double>& value) {
        return value ? json(static_cast<double>(*value)) : json(nullptr);
    };
    const asdrawn::Matrix<double>& c = report.model->Capacitance();
    json matrix = json::array();
    for (std::size_t i = 0; i < c.n; ++i) {
        json row = json::array();
        for (std::size_t j = 0; j < c.n; ++j)
            row.push_back(c(i, j) * 1e12);
        matrix.push_back(row);
    }
    json endCapacitances = json::array();
    for (const double value : report.model->EndCapacitances())
        endCapacitances.push_back(value * 1e12);
    json zeros = json::array();
    for (const asdrawn::AsDrawnFigures::Zero& zero : report.figures.reflectionZeros)
        zeros.push_back({{"frequencyMHz", static_cast<double>(zero.frequencyMHz)},
                         {"returnLossDb", static_cast<double>(zero.returnLossDb)}});
    const ResponseFigures& f = report.figures.figures;
    json result = {
        {"corrected", report.correction.has_value()},
        {"modelTerms", report.modelTerms},
        {"capacitancePfPerM", matrix},
        {"rodImpedancesOhm", report.model->RodImpedances()},
        {"openEndCapacitancesPf", endCapacitances},
        {"tapLineImpedanceOhm", report.model->TapLineImpedance()},
        {"screws", ScrewsJson(report)},
        {"figures",
         {{"centreMHz", optional(f.centreMHz)},
          {"lower3dBMHz", optional(f.lower3dBMHz)},
          {"upper3dBMHz", optional(f.upper3dBMHz)},
          {"lower40dBMHz", optional(f.lower40dBMHz)},
          {"upper40dBMHz", optional(f.upper40dBMHz)},
          {"insertionLossDb", optional(f.insertionLossDb)},
          {"worstReturnLossDb", optional(f.worstReturnLossDb)},
          {"worstReturnLossCentralDb", optional(report.figures.worstReturnLossCentralDb)},
          {"groupDelayNs", optional(f.groupDelayNs)},
          {"unloadedQ", f.unloadedQ && std::isfinite(*f.unloadedQ) ? optional(f.unloadedQ) : json(nullptr)},
          {"reflectionZeros", zeros}}},
    };
    if (withPoints) {
        // The same points as the main curve's, from the one writer.
        ResponseReport points;
        points.curve = report.curve;
        result["points"] = json::parse(JsonText(points))["points"];
    }
    return result;
}

std::string FormatOf(const ResponseOptions& options)
{
    return options.format ? *options.format : options.output ? CurveFormatOfName(*options.output) : "table";
}

// Every option is checked before the design runs, so a usage error is
// never hidden behind a fault.
std::optional<UsageError> OptionProblem(const DesignArguments& design, const ResponseOptions& options)
{
    if (std::optional<std::string> problem = OutputAndPlotProblem(options.output, options.plot))
        return UsageError{*std::move(problem)};
    if (design.Corrected() && options.model == "ideal")
        return UsageError{"--corrected needs --model as-drawn or both: the ideal model has no dimensions to correct"};
    if (design.ModelTermsGiven() && options.model == "ideal")
        return UsageError{"--model-terms chooses the as-drawn model's terms: give --model as-drawn or both"};
    // Both models' CSV and Touchstone hold the ideal curve, which --corrected leaves as it is.
    const std::string format = FormatOf(options);
    if (design.Corrected() && options.model == "both" && (format == "csv" || format == "touchstone"))
        return UsageError{"--corrected with --model both changes only the as-drawn curve, which " + format +
                          " leaves out: use --model as-drawn"};
    return std::nullopt;
}

// The curve and figures of the model or models asked for; the report holds
// the as-drawn curve where it is the only one.
struct Predictions {
    ResponseReport report;
    AsDrawnReport drawn;
    bool ideal = true;
    bool asDrawn = false;
};

void Predict(Predictions& p, const CalcDesign& chosen, const Conductor& metal, const FrequencyRange& range)
{
    p.report.design = chosen.design;
    p.report.conductor = metal.name;
    if (p.ideal) {
        const ResponseModel model = response::ModelOf(chosen.design, metal);
        p.report.curve = SampleCurve(model, range);
        p.report.figures = FiguresOf(model, p.report.curve);
    }
    if (p.asDrawn) {
        p.drawn = PredictAsDrawn(chosen, metal, range);
        if (!p.ideal) {
            p.report.curve = p.drawn.curve;
            p.report.figures = p.drawn.figures.figures;
        }
    }
}

std::string PredictionText(const Predictions& p, const CalcDesign& chosen, const ResponseOptions& options,
                           char separator)
{
    const std::string format = FormatOf(options);
    if (format == "csv")
        return CsvText(p.report.curve);
    if (format == "json") {
        std::string text = JsonText(p.report);
        if (!p.asDrawn)
            return text;
        nlohmann::json json = nlohmann::json::parse(text);
        json["model"] = options.model;
        json["asDrawn"] = AsDrawnJson(p.drawn, p.ideal);
        return json.dump() + '\n';
    }
    if (format == "touchstone") {
        std::vector<std::string> comments = DescribeReport(p.report);
        if (!p.ideal)
            comments.push_back("Model: the filter as drawn (coupled lines of the layout)");
        if (!p.ideal && chosen.correction)
            comments.push_back(*chosen.correction);
        return TouchstoneText(p.report.curve, comments);
    }
    std::string text = TableText(p.report, separator);
    if (p.asDrawn)
        text = WithAsDrawnRows(std::move(text), AsDrawnRows(p.drawn, p.ideal, separator));
    return text;
}

// The chart, its band marks from the design (the prototype's half-power edges).
std::optional<std::string> SavePlot(const std::string& path, const Predictions& p, const CalcDesign& chosen,
                                    const Conductor& metal)
{
    ResponsePlot plot;
    plot.path = path;
    plot.title = PlotTitle(chosen.design.inputs, metal, p.report.figures);
    if (chosen.correction)
        plot.title += ", corrected dimensions";
    plot.curve = p.report.curve;
    if (!p.ideal)
        plot.curveName = "as drawn";
    else if (p.asDrawn)
        plot.asDrawn = p.drawn.curve;
    const poles::BandEdge halfPower = poles::HalfPowerBand(chosen.design);
    plot.lower3dBMHz = halfPower.lowMHz;
    plot.upper3dBMHz = halfPower.highMHz;
    plot.lower40dBMHz = p.report.figures.lower40dBMHz;
    plot.upper40dBMHz = p.report.figures.upper40dBMHz;
    return SaveResponsePlot(plot);
}

int Run(const DesignArguments& design, const ResponseOptions& options, CalcStreams streams)
{
    const std::variant<UsageError, Conductor> conductor = ReadConductor(options.metal, PerfectMetal::Allowed);
    if (const UsageError* error = std::get_if<UsageError>(&conductor))
        return ReportUsageError(streams.err, *error);
    const Conductor& metal = std::get<Conductor>(conductor);
    if (const std::optional<UsageError> error = OptionProblem(design, options))
        return ReportUsageError(streams.err, *error);

    std::variant<int, CalcDesign> run = design.RunForDesign(streams.err);
    if (const int* code = std::get_if<int>(&run))
        return *code;
    const CalcDesign& chosen = std::get<CalcDesign>(run);
    // Before the curve, which a builder might otherwise take for a filter worth cutting.
    WarnOfDesign(chosen, design.Separator(), streams.err);

    const std::variant<UsageError, FrequencyRange> range = ReadRange(options, chosen.design);
    if (const UsageError* error = std::get_if<UsageError>(&range))
        return ReportUsageError(streams.err, *error);

    Predictions p;
    p.ideal = options.model != "as-drawn";
    p.asDrawn = options.model != "ideal";
    if (const int computed = ExitOfStep(streams.err, [&] {
            Predict(p, chosen, metal, std::get<FrequencyRange>(range));
            return kExitOk;
        });
        computed != kExitOk)
        return computed;

    const std::string text = PredictionText(p, chosen, options, design.Separator());
    if (options.output) {
        try {
            system::WriteOutputFile(*options.output, text);
        } catch (const std::runtime_error& error) {
            ReportLine(streams.err, error.what());
            return kExitFault;
        }
    } else {
        streams.out << text;
    }
    if (options.plot) {
        if (const std::optional<std::string> problem = SavePlot(*options.plot, p, chosen, metal)) {
            ReportLine(streams.err, *problem);
            return kExitFault;
        }
    }
    return kExitOk;
}

}  // namespace

Subcommand AddResponseCommand(CLI::App& calculator)
{
    CLI::App& command = NewSubcommand(calculator, "response", kDescription);
    command.footer(kFooter);
    auto design = std::make_shared<DesignArguments>(command, CorrectedOption::Offered, ScrewOption::Offered, AsDrawnUse::Own);
    auto options = std::make_shared<ResponseOptions>();
    command.add_option("--model", options->model, "ideal (coupling matrix, the default), as-drawn or both")
        ->type_name("MODEL")
        ->check(CLI::IsMember({"ideal", "as-drawn", "both"}));
    command.add_option("--metal", options->metal, "copper, brass, aluminium, silver, pec or SIEMENS_PER_M (1e5 to 1e9)")
        ->type_name("METAL");
    command.add_option("--from", options->from, "lowest frequency, MHz")->type_name("MHZ");
    command.add_option("--to", options->to, "highest frequency, MHz")->type_name("MHZ");
    command.add_option("--points", options->points, "number of frequencies, both ends included (1001)")
        ->type_name("N");
    command.add_option("--format", options->format, "table, csv, json or touchstone")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"table", "csv", "json", "touchstone"}));
    command.add_option("-o,--output", options->output, "write the output to FILE instead")->type_name("FILE");
    command.add_option("--plot", options->plot, "draw the chart into FILE (.png, .svg or .pdf)")->type_name("FILE");
    return {&command, [design, options](CalcStreams streams) { return Run(*design, *options, streams); }};
}

}  // namespace farrowick::calc
