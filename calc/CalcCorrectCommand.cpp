// SPDX-License-Identifier: GPL-3.0-or-later
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "asdrawn/AsDrawnModel.h"
#include "calc/CalcCorrectConfirm.h"
#include "calc/CalcDesignArguments.h"
#include "calc/CalcMessages.h"
#include "calc/CalcOutputs.h"
#include "calc/CalcResponsePlot.h"
#include "calc/CalcSimulateCommand.h"
#include "calc/CalcSolverRun.h"
#include "calc/CalcSubcommands.h"
#include "fieldsolver/Mesh.h"
#include "correction/Correction.h"
#include "correction/DimensionsFile.h"
#include "correction/ExpectedError.h"
#include "correction/Sensitivity.h"
#include "numbers/FixedText.h"
#include "response/DesignResponse.h"
#include "poles/PoleText.h"
#include "response/ResponseFigures.h"
#include "response/ResponseWriters.h"
#include "system/OutputFile.h"

namespace farrowick::calc {
namespace {

using Json = nlohmann::ordered_json;
using namespace farrowick::correction;

constexpr const char* kDescription =
    "Corrects the design's dimensions against the filter as drawn: the rod\n"
    "lengths, the spacings and the tap height with which the as-drawn model\n"
    "gives the prototype's response, beside the design's own, with what moved.";

constexpr const char* kFooter =
    "Targets, in the lossless as-drawn model: the centre (geometric mean of the\n"
    "-3 dB edges) within 0.1 % of the design frequency; each -3 dB edge within\n"
    "2 % of the prototype's -3 dB bandwidth; |S11| within 2 dB of the\n"
    "prototype's wherever the prototype's return loss is under 30 dB (a model\n"
    "deeper than 30 dB counts as 30 dB); for Chebyshev, N reflection zeros and\n"
    "each ripple peak's return loss within 1 dB of the prototype's.\n"
    "\n"
    "Method: every rod is lengthened alike until the input rod, with the rods\n"
    "beyond it detuned, resonates on the design frequency (its external Q is\n"
    "read there: the peak group delay of S11 is 4 Qe / omega0); a coupling\n"
    "matrix is fitted to the model's |S11|, and the rod lengths, spacings and\n"
    "tap height move by Newton steps until its offsets, couplings and load are\n"
    "the prototype's; a least-squares finish on the return loss across the band\n"
    "and its skirts moves every rod, spacing and the tap height together.\n"
    "The result is cut to 0.01 mm (--grid MM: 0.005 for CNC work, any whole\n"
    "fraction of a millimetre from 0.001 to 0.1 mm that a decimal can hold;\n"
    "each dimension rounded up or down, the two of a symmetric pair free to\n"
    "round apart). Where every such rounding misses a target, the grid around\n"
    "the best is searched (the tap height and the end rods first, then the\n"
    "spacings and the inner rods, a step or two each way) and the table says\n"
    "which dimension's step decides it. Rods stay at least 1 mm apart, the\n"
    "box's inside length following the spacings; the end clearance, the box\n"
    "height and depth and the rod diameter stay the design's. Where no\n"
    "correction meets the targets and none comes nearer than the design's own\n"
    "dimensions, those are kept.\n"
    "\n"
    "Tuning screws: each rod's M6 screw (--screw THREAD) is held at the depth that\n"
    "leaves its rod 1 % of the centre upwards to the screw flush (--tuning-range\n"
    "PCT), the rest corrected around it; the table gives each screw's depth, the\n"
    "gap it leaves, its rod's range from flush to its deepest (--screw-gap, 0.5 mm\n"
    "short of the rod) and MHz per turn. A range the screws cannot give is warned\n"
    "of. --screw-depth MM or --screws D1,... hold the depths given; --no-screws\n"
    "corrects with the screws flush, which leaves only tuning lower.\n"
    "\n"
    "Sensitivity: the centre and the worst return loss in F +- 0.8 B when each\n"
    "dimension alone is cut 0.1 mm long or short. The end rods, the end\n"
    "clearance and the tap barely move the centre (0.000 MHz is no fault):\n"
    "they set the match, which the return loss shows.\n"
    "\n"
    "A design that is NOT VALID, or a rod too thick for the box (corrected as\n"
    "drawn, fitted), is corrected with a warning on standard error.\n"
    "\n"
    "-o writes the as-drawn model's curve of the corrected dimensions (with the\n"
    "design's range) in the format its name says, as response -o does: .s2p\n"
    "Touchstone, .csv, .json, any other name the table; --plot draws it beside\n"
    "the design's own as-drawn curve (.png, .svg or .pdf).\n"
    "\n"
    "--confirm runs openEMS on the corrected dimensions (--mesh normal unless\n"
    "given; minutes to hours, the progress on standard error). Where the\n"
    "solver's centre or -3 dB edges lie further from the model's than the\n"
    "targets, the model's open-end capacitance scale and tap launch are fitted\n"
    "to the run, the dimensions corrected again with it and the solver run once\n"
    "more. Both runs are reported: model, solver and their difference in centre,\n"
    "width and worst return loss. --plot then draws the solver's curve dashed\n"
    "over the model's; -o writes the model's to FILE and the solver's to\n"
    "FILE.solver.s2p (FILE's own suffix).\n"
    "\n"
    "How far to trust it: the model's expected error at the design frequency\n"
    "(centre and -3 dB width, the largest the field solver found among the\n"
    "corrected designs of the calibration table at that frequency, linear in\n"
    "log f between them), and --confirm asked for where that centre error is\n"
    "more than the screws' least range either way (none with --no-screws) or\n"
    "the frequency lies above the table.\n"
    "\n"
    "--json prints one line, the same figures with camelCase keys.\n"
    "\n"
    "Exit status: 0 when the corrected dimensions meet every target (and, with\n"
    "--confirm, the solver confirms them), 1 when no correction meets them (the\n"
    "figures that fall short are named; nothing is solved and no file written),\n"
    "the solver does not confirm them (every file still written, the\n"
    "confirmation false), the design faults or a file cannot be written, 2 for\n"
    "a usage error, 3 openEMS is not installed, 4 the solver failed, 130\n"
    "cancelled.";

struct CorrectOptions {
    bool json = false;
    std::string units = "mm";
    std::optional<std::string> output;
    std::optional<std::string> plot;
    std::optional<std::string> dimensions;
    bool confirm = false;
    std::string mesh;  // normal when not given
    fieldsolver::MeshLevel level = fieldsolver::MeshLevel::Normal;
    SolverChoices solver;
};

CorrectionOptions OptionsOf(const ScrewRequest& request, bool fixedFromRequest);


struct Units {
    long double perMm = 1;
    int decimals = 2;
    const char* name = "mm";
};

// Lengths to what the grid needs: 3 decimals of mm on a 0.005 mm grid.
Units UnitsOf(const std::string& name, Grid grid)
{
    return name == "in" ? Units{1 / 25.4L, std::max(4, grid.Decimals() + 2), "in"}
                        : Units{1, std::max(2, grid.Decimals()), "mm"};
}

std::string Fixed(long double value, int decimals, char separator)
{
    return FixedText(value, decimals, separator);
}

std::string Padded(std::string text, std::size_t width, bool right = true)
{
    if (text.size() < width)
        text = right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
    return text;
}

std::string FigureText(const Figure& f, char separator)
{
    if (!std::isfinite(static_cast<double>(f.error)))
        return "not found";
    return Fixed(f.error, f.unit == "zeros" ? 0 : 3, separator) + " " + f.unit;
}

// The table, or why there is none: a correction that found no pass band
// still has its dimensions and figures to show.
using SensitivityOrProblem = std::variant<SensitivityTable, std::string>;

std::string SensitivityText(const SensitivityOrProblem& result, const Units& units, char sep)
{
    if (const std::string* problem = std::get_if<std::string>(&result))
        return "\nNo sensitivity of the corrected filter: " + *problem + ".\n";
    const SensitivityTable& sensitivity = std::get<SensitivityTable>(result);
    std::ostringstream out;
    out << "\nSensitivity of the corrected filter, each dimension alone cut "
        << Fixed(sensitivity.stepMm * units.perMm, units.decimals + 1, sep) << " " << units.name
        << " long / short (centre " << Fixed(sensitivity.centreMHz, 3, sep) << " MHz, worst return loss "
        << Fixed(sensitivity.worstReturnLossDb, 2, sep) << " dB in F \u00b1 0.8 B):\n";
    out << Padded("Dimension", 22, false) << Padded("centre MHz", 20) << Padded("worst RL dB", 20) << '\n';
    for (const Sensitivity& row : sensitivity.rows) {
        const auto signedText = [sep](long double v, int decimals) {
            const std::string text = Fixed(std::abs(v), decimals, sep);
            return text == Fixed(0, decimals, sep) ? text : (v > 0 ? "+" : "-") + text;
        };
        out << Padded(row.dimension, 22, false)
            << Padded(signedText(row.centreShiftPlusMHz, 3) + " / " + signedText(row.centreShiftMinusMHz, 3), 20)
            << Padded(Fixed(row.worstReturnLossPlusDb, 1, sep) + " / " + Fixed(row.worstReturnLossMinusDb, 1, sep), 20)
            << '\n';
    }
    return out.str();
}

std::string ModeText(const ScrewReport& report)
{
    switch (report.mode) {
    case ScrewMode::Nominal: return "at the nominal depth, " + FixedText(report.askedPct, 2) + " % asked each way";
    case ScrewMode::Fixed: return "at the depth given";
    case ScrewMode::Out: break;
    }
    return "out";
}

// Each screw: its depth, the gap it leaves, its rod's range from the screw
// flush to its deepest, the share of it either side, and MHz per turn.
std::string ScrewsText(const Correction& c, const Units& units, char sep)
{
    if (!c.screws || !c.corrected.screws)
        return "\nTuning screws: out (--no-screws); the filter can only be tuned lower.\n";
    const ScrewReport& s = *c.screws;
    std::ostringstream out;
    out << "\nTuning screws, " << c.corrected.screws->thread << ", " << ModeText(s) << " (range: MHz with the screw flush ... at its deepest, "
        << Fixed(c.corrected.screws->minimumGap * units.perMm, units.decimals, sep) << " " << units.name << " short of the rod):\n";
    out << Padded("Rod", 5, false) << Padded("depth " + std::string(units.name), 12) << Padded("gap left", 10)
        << Padded("range MHz", 22) << Padded("up / down %", 16) << Padded("MHz/turn", 10) << '\n';
    for (std::size_t i = 0; i < s.rods.size(); ++i) {
        const asdrawn::ScrewTuning& t = s.rods[i];
        const double gap = t.deepestMm + static_cast<double>(c.corrected.screws->minimumGap) - t.depthMm;
        const double pct = 100 / s.centreMHz;
        const bool short_ = s.askedPct > 0 && (s.UpMHz(i) * pct < s.askedPct * (1 - 1e-9) || s.DownMHz(i) * pct < s.askedPct * (1 - 1e-9));
        out << Padded(std::to_string(t.rod), 5, false) << Padded(Fixed(t.depthMm * units.perMm, units.decimals, sep), 12)
            << Padded(Fixed(gap * units.perMm, units.decimals, sep), 10)
            << Padded(Fixed(t.flushMHz, 2, sep) + " ... " + Fixed(t.deepestMHz, 2, sep), 22)
            << Padded(Fixed(s.UpMHz(i) * pct, 2, sep) + " / " + Fixed(s.DownMHz(i) * pct, 2, sep), 16)
            << Padded(Fixed(t.mhzPerTurn, 3, sep), 10) << (short_ ? "  short" : "") << '\n';
    }
    return out.str();
}

// Which rods' screws cannot give the asked range, with the figures.
std::string ScrewShortfallText(const ScrewReport& s)
{
    std::string text;
    for (std::size_t i = 0; i < s.rods.size(); ++i) {
        const double up = s.UpMHz(i) / s.centreMHz * 100;
        const double down = s.DownMHz(i) / s.centreMHz * 100;
        if (up >= s.askedPct * (1 - 1e-9) && down >= s.askedPct * (1 - 1e-9))
            continue;
        text += (text.empty() ? "" : "; ") + std::string("rod ") + std::to_string(s.rods[i].rod) + "'s screw gives +" +
                FixedText(up, 2) + " / -" + FixedText(down, 2) + " % (asked " + FixedText(s.askedPct, 2) + " %)";
    }
    return text;
}

// A warning where the screws cannot give the asked range, on `err`.
void WarnOfScrews(const Correction& c, std::ostream& err)
{
    if (!c.TuningMet())
        ReportLine(err, "warning: the tuning screws cannot give the range asked: ", ScrewShortfallText(*c.screws),
                   "; a wider thread (--screw) gives more");
}

// What the grid's search found, where rounding alone missed.
std::string GridSearchText(const Correction& c, const Units& units, char sep)
{
    const GridSearch& g = c.gridSearch;
    if (!g.searched)
        return {};
    const std::string step = Fixed(c.grid.Step(), c.grid.Decimals(), sep) + " mm";
    if (!g.decider)
        return "Rounding to the " + step + " grid missed, and none of the " + std::to_string(g.points) +
               " layouts on the grid around it meets the targets.\n";
    const auto length = [&](long double mm) { return Fixed(mm * units.perMm, units.decimals, sep) + " " + units.name; };
    return "Rounding to the " + step + " grid missed; of the " + std::to_string(g.points) +
           " layouts searched around it, these meet the targets, and the " + g.decider->dimension +
           "'s step decides it: " + length(g.decider->metMm) + " meets them, " + length(g.decider->missedMm) +
           " misses (its worst figure then " + Fixed(g.decider->missedScore, 2, sep) + " times its limit).\n";
}

std::string TableText(const poles::PoleDesign& design, const Correction& c, const SensitivityOrProblem& sensitivity,
                      const Units& units, char sep)
{
    std::ostringstream out;
    out << "Correction against the filter as drawn: " << poles::ResponseText(design.inputs, sep) << ", "
        << Fixed(design.inputs.centreFrequency, 3, sep) << " MHz \u00b1" << Fixed(design.inputs.bandwidth, 3, sep)
        << " MHz\n";
    out << "Measured in the design as drawn: input rod resonates at " << Fixed(c.measured.inputResonatorMHz, 3, sep)
        << " MHz, external Q " << Fixed(c.measured.externalQ, 2, sep) << " (meant "
        << Fixed(c.measured.targetExternalQ, 2, sep) << ")\n\n";
    out << Padded("Dimension (" + std::string(units.name) + ")", 22, false) << Padded("design", 11)
        << Padded("corrected", 11) << Padded("change", 11) << '\n';
    const std::vector<NamedDimension> before = Named(c.design);
    const std::vector<NamedDimension> after = Named(c.corrected);
    for (std::size_t i = 0; i < before.size(); ++i) {
        const long double change = (after[i].value - before[i].value) * units.perMm;
        const bool moved = std::abs(after[i].value - before[i].value) >= c.grid.Step() / 2;
        out << Padded(before[i].name, 22, false) << Padded(Fixed(before[i].value * units.perMm, units.decimals + 1, sep), 11)
            << Padded(Fixed(after[i].value * units.perMm, units.decimals, sep), 11)
            << Padded(moved ? (change > 0 ? "+" : "") + Fixed(change, units.decimals, sep) : "-", 11) << '\n';
    }
    out << Padded("box inside length", 22, false) << Padded(Fixed(c.design.BoxWidth() * units.perMm, units.decimals + 1, sep), 11)
        << Padded(Fixed(c.corrected.BoxWidth() * units.perMm, units.decimals, sep), 11) << '\n';
    out << "\n" << Padded("Target", 30, false) << Padded("design", 22) << Padded("corrected", 22) << Padded("limit", 10)
        << '\n';
    for (std::size_t i = 0; i < c.after.figures.size(); ++i) {
        const Figure& a = c.after.figures[i];
        out << Padded(a.name, 30, false) << Padded(FigureText(c.before.figures[i], sep), 22)
            << Padded(FigureText(a, sep), 22) << Padded(Fixed(a.limit, a.unit == "zeros" ? 0 : 3, sep), 10)
            << (a.Met() ? "" : "  short") << '\n';
    }
    out << ScrewsText(c, units, sep);
    out << SensitivityText(sensitivity, units, sep);
    out << '\n' << (c.Met() ? "The corrected dimensions meet every target." : "No correction meets the target.") << '\n';
    out << GridSearchText(c, units, sep);
    if (c.Met())
        out << TrustText(design, TrustOf(design, c), "--confirm", sep) << '\n';
    Dimensions cut = c.corrected;
    cut.screws.reset();
    if (!c.Met() && cut == Rounded(c.design, c.grid))
        out << "None comes nearer than the design's own dimensions, which are kept.\n";
    return out.str();
}

Json GridJson(const Correction& c, const Units& units)
{
    Json decider = nullptr;
    if (const auto& d = c.gridSearch.decider)
        decider = {{"dimension", d->dimension},
                   {"met", static_cast<double>(d->metMm * units.perMm)},
                   {"missed", static_cast<double>(d->missedMm * units.perMm)},
                   {"missedWorst", d->missedScore}};
    return {{"step", static_cast<double>(c.grid.Step() * units.perMm)},
            {"searched", c.gridSearch.searched},
            {"points", c.gridSearch.points},
            {"decider", decider}};
}

Json DimensionsJson(const Dimensions& d, const Units& units)
{
    Json out = Json::object();
    Json rods = Json::array();
    for (const long double length : d.rodLengths)
        rods.push_back(static_cast<double>(length * units.perMm));
    Json spacings = Json::array();
    for (const long double s : d.spacings)
        spacings.push_back(static_cast<double>(s * units.perMm));
    out["rodLengths"] = rods;
    out["spacings"] = spacings;
    out["endClearance"] = static_cast<double>(d.endClearance * units.perMm);
    out["tapHeight"] = static_cast<double>(d.tapHeight * units.perMm);
    out["boxInsideLength"] = static_cast<double>(d.BoxWidth() * units.perMm);
    return out;
}

Json ScrewsJson(const Correction& c, const Units& units)
{
    if (!c.screws || !c.corrected.screws)
        return nullptr;
    const ScrewReport& s = *c.screws;
    Json rods = Json::array();
    for (std::size_t i = 0; i < s.rods.size(); ++i) {
        const asdrawn::ScrewTuning& t = s.rods[i];
        rods.push_back({{"rod", t.rod},
                        {"depth", t.depthMm * static_cast<double>(units.perMm)},
                        {"deepest", t.deepestMm * static_cast<double>(units.perMm)},
                        {"capacitancePf", t.capacitancePf},
                        {"resonanceMHz", t.frequencyMHz},
                        {"flushMHz", t.flushMHz},
                        {"deepestMHz", t.deepestMHz},
                        {"rangeUpMHz", s.UpMHz(i)},
                        {"rangeDownMHz", s.DownMHz(i)},
                        {"mhzPerMm", t.mhzPerMm},
                        {"mhzPerTurn", t.mhzPerTurn}});
    }
    const char* mode = s.mode == ScrewMode::Nominal ? "nominal" : "fixed";
    return {{"thread", c.corrected.screws->thread},
            {"mode", mode},
            {"tuningRangePct", s.askedPct},
            {"minimumGap", static_cast<double>(c.corrected.screws->minimumGap * units.perMm)},
            {"met", s.Met()},
            {"rods", rods}};
}

Json FiguresJson(const Assessment& a)
{
    Json figures = Json::array();
    for (const Figure& f : a.figures) {
        Json item = {{"name", f.name}, {"unit", f.unit}, {"limit", static_cast<double>(f.limit)}, {"met", f.Met()}};
        item["error"] = std::isfinite(static_cast<double>(f.error)) ? Json(static_cast<double>(f.error)) : Json(nullptr);
        figures.push_back(item);
    }
    return figures;
}

Json SensitivityJson(const SensitivityTable& sensitivity)
{
    Json rows = Json::array();
    for (const Sensitivity& row : sensitivity.rows)
        rows.push_back({{"dimension", row.dimension},
                        {"centreShiftPlusMHz", static_cast<double>(row.centreShiftPlusMHz)},
                        {"centreShiftMinusMHz", static_cast<double>(row.centreShiftMinusMHz)},
                        {"worstReturnLossPlusDb", static_cast<double>(row.worstReturnLossPlusDb)},
                        {"worstReturnLossMinusDb", static_cast<double>(row.worstReturnLossMinusDb)}});
    return {{"stepMm", static_cast<double>(sensitivity.stepMm)},
            {"centreMHz", static_cast<double>(sensitivity.centreMHz)},
            {"worstReturnLossDb", static_cast<double>(sensitivity.worstReturnLossDb)},
            {"rows", rows}};
}

Json TrustJson(const poles::PoleDesign& design, const Correction& c)
{
    const Trust trust = TrustOf(design, c);
    Json reaches = nullptr;
    if (trust.reachesRangeAtMHz)
        reaches = *trust.reachesRangeAtMHz;
    return {{"expectedCentreErrorPct", trust.expected.centrePct},
            {"expectedWidthErrorPct", trust.expected.widthPct},
            {"beyondCalibration", trust.expected.beyondTable},
            {"screwRangePct", trust.screwRangePct},
            {"errorReachesScrewRangeAtMHz", reaches},
            {"confirmAdvised", trust.confirm},
            {"text", TrustText(design, trust, "--confirm", '.')}};
}

std::string JsonText(const poles::PoleDesign& design, const Correction& c, const SensitivityOrProblem& sensitivity,
                     const Units& units, const std::optional<Confirmation>& confirmation)
{
    Json out;
    out["units"] = units.name;
    out["design"] = DimensionsJson(c.design, units);
    out["corrected"] = DimensionsJson(c.corrected, units);
    out["measured"] = {{"inputResonatorMHz", static_cast<double>(c.measured.inputResonatorMHz)},
                       {"externalQ", static_cast<double>(c.measured.externalQ)},
                       {"targetExternalQ", static_cast<double>(c.measured.targetExternalQ)}};
    out["figuresDesign"] = FiguresJson(c.before);
    out["figuresCorrected"] = FiguresJson(c.after);
    out["screws"] = ScrewsJson(c, units);
    out["grid"] = GridJson(c, units);
    out["modelTerms"] = ModelTermsName(c.calibration);
    out["trust"] = TrustJson(design, c);
    out["met"] = c.Met();
    if (const std::string* problem = std::get_if<std::string>(&sensitivity)) {
        out["sensitivity"] = nullptr;
        out["sensitivityProblem"] = *problem;
    } else {
        out["sensitivity"] = SensitivityJson(std::get<SensitivityTable>(sensitivity));
    }
    if (confirmation)
        out["confirmation"] = ConfirmationJson(*confirmation, units.perMm);
    return out.dump() + '\n';
}

response::SParameterCurve CurveOf(const poles::PoleDesign& design, const Correction& c, const Dimensions& d)
{
    return asdrawn::SampleCurve(ModelOf(design, d, c.calibration), response::DefaultRange(design));
}

// The files of a confirmation whose second run did not finish say so.
constexpr const char* kPartialNote = "partial: solver run 2 did not finish; these are run 1's";

// The solver's curve beside -o's: "filter.s2p" gives "filter.solver.s2p".
std::string SolverCurvePath(const std::string& output)
{
    const std::filesystem::path path(output);
    return (path.parent_path() / (path.stem().string() + ".solver" + path.extension().string())).string();
}

std::string BandText(const poles::PoleDesign& design)
{
    return poles::ResponseText(design.inputs, '.') + ", " + FixedText(design.inputs.centreFrequency, 3) + " MHz +-" +
           FixedText(design.inputs.bandwidth, 3) + " MHz";
}

void WriteTouchstones(const poles::PoleDesign& design, const Correction& c, const std::optional<Confirmation>& confirmed,
                      const std::string& output)
{
    if (!confirmed) {
        system::WriteOutputFile(output, CurveFileText(output, CurveOf(design, c, c.corrected),
                                                        {"Farrowick: the filter as drawn, corrected dimensions, lossless",
                                                         BandText(design)}));
        return;
    }
    const ConfirmRun& last = confirmed->Last();
    std::vector<std::string> model = {"Farrowick: the filter as drawn, " + last.name + " dimensions, lossless",
                                      BandText(design)};
    std::vector<std::string> solver = {"Farrowick: field solver (openEMS, " +
                                           fieldsolver::MeshLevelName(confirmed->level) + " mesh), " + last.name +
                                           " dimensions",
                                       BandText(design), "only port 1 driven"};
    if (confirmed->secondRunFailed != 0) {
        for (std::vector<std::string>* comments : {&model, &solver})
            comments->push_back(kPartialNote);
    }
    system::WriteOutputFile(output, CurveFileText(output, ConfirmedModelCurve(design, *confirmed), model));
    system::WriteOutputFile(SolverCurvePath(output),
                              CurveFileText(output, last.check.Finest().curve, solver, true));
}

ResponsePlot PlotOf(const poles::PoleDesign& design, const Correction& c, const std::optional<Confirmation>& confirmed,
                    const std::string& path)
{
    ResponsePlot plot;
    plot.path = path;
    const std::string band = FixedText(design.inputs.centreFrequency, 3) + " MHz \u00b1" +
                             FixedText(design.inputs.bandwidth, 3) + " MHz";
    if (confirmed) {
        // Short enough for the chart's width: the run's own name is long.
        plot.title = band + (confirmed->runs.size() > 1 ? ", corrected again" : ", corrected") +
                     ": as drawn and in the field solver (dashed)" +
                     (confirmed->secondRunFailed != 0 ? ", partial" : "");
        plot.curve = ConfirmedModelCurve(design, *confirmed);
        plot.curveName = "as drawn";
        plot.overlay = confirmed->Last().check.Finest().curve;
        plot.overlayName = "field solver";
    } else {
        plot.title = "As drawn, corrected (dashed: as designed): " + band;
        plot.curve = CurveOf(design, c, c.corrected);
        plot.curveName = "corrected";
        plot.overlay = CurveOf(design, c, c.design);
        plot.overlayName = "as designed";
    }
    plot.lower3dBMHz = poles::HalfPowerBand(design).lowMHz;
    plot.upper3dBMHz = poles::HalfPowerBand(design).highMHz;
    return plot;
}

// The set the outputs should cut: the confirmation's last, with the model
// that gave it, else the correction's.
correction::HandedDimensions HandedOver(const Correction& c, const std::optional<Confirmation>& confirmed)
{
    if (!confirmed)
        return {c.corrected, c.calibration, false};
    return {confirmed->Last().dimensions, confirmed->Last().calibration, confirmed->Last().agrees};
}

int WriteFiles(const poles::PoleDesign& design, const Correction& c, const std::optional<Confirmation>& confirmed,
               const CorrectOptions& options, CalcStreams streams)
{
    return ExitOfStep(streams.err, [&] {
        if (options.output)
            WriteTouchstones(design, c, confirmed, *options.output);
        if (options.dimensions)
            system::WriteOutputFile(*options.dimensions, DimensionsFileText(HandedOver(c, confirmed)));
        if (options.plot) {
            if (const std::optional<std::string> problem = SaveResponsePlot(PlotOf(design, c, confirmed, *options.plot))) {
                ReportLine(streams.err, *problem);
                return kExitFault;
            }
        }
        return kExitOk;
    });
}

// Minutes of solving must not end in a file that cannot be written.
std::optional<std::string> ConfirmOutputsProblem(const CorrectOptions& options)
{
    if (options.output) {
        for (const std::string& path : {*options.output, SolverCurvePath(*options.output)}) {
            if (std::optional<std::string> problem = OutputFileProblem("-o", path))
                return problem;
        }
    }
    if (options.plot)
        return OutputFileProblem("--plot", *options.plot);
    if (options.dimensions)
        return OutputFileProblem("--dimensions", *options.dimensions);
    return std::nullopt;
}

int Run(const DesignArguments& arguments, CorrectOptions options, CalcStreams streams)
{
    if (const std::optional<std::string> problem = OutputAndPlotProblem(options.output, options.plot))
        return ReportUsageError(streams.err, UsageError{*problem});
    const std::variant<UsageError, Grid> grid = arguments.ReadGrid();
    if (const UsageError* error = std::get_if<UsageError>(&grid))
        return ReportUsageError(streams.err, *error);
    // Every file of the run, the solver's curve beside -o's too, before any is written.
    std::vector<std::pair<std::string, std::string>> outputs;
    if (options.output) {
        outputs.emplace_back("-o", *options.output);
        if (options.confirm)
            outputs.emplace_back("the solver's curve beside -o (" + SolverCurvePath(*options.output) + ")",
                                 SolverCurvePath(*options.output));
    }
    if (options.plot)
        outputs.emplace_back("--plot", *options.plot);
    if (options.dimensions)
        outputs.emplace_back("--dimensions", *options.dimensions);
    if (const std::optional<std::string> problem = SameFileProblem(outputs))
        return ReportUsageError(streams.err, UsageError{*problem});
    if (options.dimensions) {
        if (const std::optional<std::string> problem = OutputFileProblem("--dimensions", *options.dimensions)) {
            ReportLine(streams.err, *problem);
            return kExitFault;
        }
    }
    if (!options.mesh.empty() && !options.confirm)
        return ReportUsageError(streams.err, UsageError{"--mesh is the solver's, and goes with --confirm"});
    if ((options.solver.threads > 0 || options.solver.jobs > 0 || options.solver.fullBox) && !options.confirm)
        return ReportUsageError(streams.err,
                                UsageError{"--threads, --jobs and --full-box are the solver's, and go with --confirm"});
    if (!options.mesh.empty() && !fieldsolver::ParseMeshLevel(options.mesh, options.level))
        return ReportUsageError(streams.err, UsageError{"--mesh takes draft, normal or fine, not \"" + options.mesh + "\""});
    std::variant<int, CalcDesign> run = arguments.RunForDesign(streams.err);
    if (const int* code = std::get_if<int>(&run))
        return *code;
    const poles::PoleDesign& design = std::get<CalcDesign>(run).design;
    // Before minutes of solving, and where a table without the rod's
    // diameter would not show that the rod was fitted.
    WarnOfDesign(std::get<CalcDesign>(run), arguments.Separator(), streams.err);
    const std::variant<UsageError, ScrewRequest> screws = arguments.ReadScrews(design.rods.size());
    if (const UsageError* error = std::get_if<UsageError>(&screws))
        return ReportUsageError(streams.err, *error);
    CorrectionOptions asked = OptionsOf(std::get<ScrewRequest>(screws), true);
    asked.grid = std::get<Grid>(grid);
    asked.calibration = std::get<CalcDesign>(run).calibration;
    Correction correction;
    try {
        correction = Correct(design, asked);
    } catch (const std::exception& error) {
        ReportLine(streams.err, "the design cannot be corrected: ", error.what());
        return kExitFault;
    }
    SensitivityOrProblem sensitivity;
    try {
        sensitivity = SensitivityOf(design, correction.corrected);
    } catch (const std::exception& error) {
        sensitivity = std::string(error.what());
    }
    const Units units = UnitsOf(options.units, asked.grid);
    const char separator = arguments.Separator();
    if (!options.json)
        streams.out << TableText(design, correction, sensitivity, units, separator) << std::flush;
    WarnOfScrews(correction, streams.err);
    std::optional<Confirmation> confirmed;
    if (options.confirm && correction.Met()) {
        if (const std::optional<std::string> problem = ConfirmOutputsProblem(options)) {
            ReportLine(streams.err, *problem);
            return kExitFault;
        }
        std::variant<int, Confirmation> confirmation =
            Confirm(design, correction, options.level, options.solver, asked.tolerances, asked.screws, streams.err);
        if (const int* code = std::get_if<int>(&confirmation))
            return *code;
        confirmed = std::move(std::get<Confirmation>(confirmation));
        if (!options.json)
            streams.out << ConfirmationText(design, *confirmed, separator);
    }
    if (options.json)
        streams.out << JsonText(design, correction, sensitivity, units, confirmed);
    // Files headed "corrected dimensions" only for a correction that meets
    // its targets, as template --corrected draws none otherwise.
    if (!correction.Met()) {
        const bool files = options.output || options.plot || options.dimensions;
        ReportLine(streams.err, "no correction meets the target: ", ShortfallText(correction.after),
                   options.confirm ? "; nothing sent to the field solver" : "", files ? "; no file written" : "");
        return kExitFault;
    }
    if (const int code = WriteFiles(design, correction, confirmed, options, streams); code != kExitOk)
        return code;
    if (confirmed && confirmed->secondRunFailed != 0) {
        const bool files = options.output || options.plot || options.dimensions;
        ReportLine(streams.err, "solver run 2 did not finish: run 1 is reported",
                   files ? " and its files written, marked partial" : "");
        return confirmed->secondRunFailed;
    }
    // A script must not go on to cut metal the solver did not confirm.
    if (confirmed && !confirmed->Last().agrees) {
        ReportLine(streams.err, "the field solver does not confirm the correction: it still differs from the model "
                                "by more than the targets");
        return kExitFault;
    }
    return kExitOk;
}

CorrectionOptions OptionsOf(const ScrewRequest& request, bool fixedFromRequest)
{
    CorrectionOptions options;
    options.screws = kBuildersScrews;
    options.screws.thread = request.thread;
    options.screws.minimumGap = request.minimumGap;
    options.screws.tuningRangePct = request.tuningRangePct.value_or(kDefaultTuningRangePct);
    if (request.none)
        options.screws.mode = ScrewMode::Out;
    else if (fixedFromRequest && request.Explicit()) {
        options.screws.mode = ScrewMode::Fixed;
        options.screws.depths = request.depths;
    }
    return options;
}

}  // namespace

std::variant<int, CalcDesign> CorrectedDesign(CalcDesign chosen, char separator, const ScrewRequest& request,
                                              Grid grid, std::ostream& err)
{
    // The correction places the screws; depths given set them afterwards.
    CorrectionOptions options = OptionsOf(request, false);
    options.grid = grid;
    options.calibration = chosen.calibration;
    chosen.grid = grid;
    Correction correction;
    try {
        correction = Correct(chosen.design, options);
    } catch (const std::exception& error) {
        ReportLine(err, "the design cannot be corrected: ", error.what());
        return kExitFault;
    }
    if (!correction.Met()) {
        ReportLine(err, "--corrected: no correction meets the target: ", ShortfallText(correction.after),
                   "; nothing written");
        return kExitFault;
    }
    if (!request.Explicit())
        WarnOfScrews(correction, err);
    chosen.design = correction::CorrectedDesign(chosen.design, correction.corrected);
    chosen.correction = TargetText(chosen.design, options.tolerances, separator);
    chosen.screws = correction.corrected.screws;
    if (correction.screws)
        chosen.screwTuning = correction.screws->rods;
    if (request.Explicit()) {
        chosen.screws = request.Setting();
        chosen.screwTuning.clear();
    }
    return chosen;
}

Subcommand AddCorrectCommand(CLI::App& calculator)
{
    CLI::App& command = NewSubcommand(calculator, "correct", kDescription);
    command.footer(kFooter);
    auto design = std::make_shared<DesignArguments>(command, CorrectedOption::NotOffered, ScrewOption::Correction);
    auto options = std::make_shared<CorrectOptions>();
    command.add_flag("--json", options->json, "print JSON instead of the table");
    command.add_option("--units", options->units, "mm or in (mm)")->type_name("UNITS")->check(CLI::IsMember({"mm", "in"}));
    command.add_option("-o,--output", options->output,
                       "write the corrected as-drawn curve to FILE (.s2p Touchstone, .csv, .json, else the table)")
        ->type_name("FILE");
    command.add_option("--plot", options->plot, "draw the as-drawn curves into FILE (.png, .svg or .pdf)")
        ->type_name("FILE");
    command.add_option("--dimensions", options->dimensions,
                       "write the dimensions to cut (the confirmed set with --confirm) to FILE, for another "
                       "program to take on")
        ->type_name("FILE");
    command.add_flag("--confirm", options->confirm,
                     "run the field solver (openEMS) on the corrected dimensions, and if it differs from the "
                     "model, fit the model to it, correct again and run it once more");
    command.add_option("--mesh", options->mesh, "the solver's mesh with --confirm: draft, normal (default) or fine")
        ->type_name("LEVEL");
    options->solver.AddTo(command);
    return {&command, [design, options](CalcStreams streams) { return Run(*design, *options, streams); }};
}

}  // namespace farrowick::calc
