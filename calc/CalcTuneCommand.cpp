// SPDX-License-Identifier: GPL-3.0-or-later
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>

#include "asdrawn/AsDrawnModel.h"
#include "asdrawn/TuningScrew.h"
#include "calc/CalcDesignArguments.h"
#include "calc/CalcMessages.h"
#include "calc/CalcOutputs.h"
#include "calc/CalcResponsePlot.h"
#include "calc/CalcSubcommands.h"
#include "geometry/FilterGeometry.h"
#include "numbers/FixedText.h"
#include "response/ResponseFigures.h"
#include "response/ResponseWriters.h"
#include "response/Touchstone.h"
#include "response/UnloadedQ.h"
#include "system/OutputFile.h"
#include "tuning/Advice.h"
#include "tuning/MeasurementFit.h"

namespace farrowick::calc {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kDescription =
    "Tunes the built filter from its measurement: reads the analyser's Touchstone\n"
    "file (.s2p, or .s1p for S11 alone), fits the filter as drawn to it and says\n"
    "which screw to turn, which way and how far.";

// Several limits in this text repeat values in the code: the 10 dB above the noise floor is added
// again in TableText, and the 0.8 B is applied in Predict. They have to be changed together.
constexpr const char* kFooter =
    "The measurement: Touchstone 1.x or 2.0, one or two ports, any unit, format and\n"
    "reference resistance (renormalised to 50 ohm); a one-path analyser's zeros for\n"
    "S12 and S22 are read as the symmetric filter's. It must cover the pass band\n"
    "F +- B; the fit reads F +- 3 B, S21 only 10 dB above its noise floor (the\n"
    "5th percentile of |S21|).\n"
    "\n"
    "The fit: the filter as drawn (the design's layout, --corrected for the\n"
    "correction's) in the metal given, each resonator detuned by an end\n"
    "capacitance of its own, each tap moved along its rod, the unloaded Q scaled\n"
    "and a cable delay on each port (or --port-delay NS on both, not fitted):\n"
    "first |S11| and |S21| from the drawing and starts spread about it, then the\n"
    "delays from the phase, then the complex S11 and S21 together. A misfit above\n"
    "3 dB rms over the pass band, or a resonator further off than its screw's\n"
    "whole range, is refused: the measurement is not of this design.\n"
    "\n"
    "The advice: each resonator's detuning read as its screw's depth (the\n"
    "drawing's screws stand at their nominal depth: the correction's with\n"
    "--corrected, or --screw-depth / --screws as set; flush without), and the\n"
    "turns back to the nominal depth in eighths of the thread's pitch (--screw),\n"
    "in (lowers the resonator) or out, largest first; a tap whose external\n"
    "Q is more than 5 % off moved towards the grounded wall or the open end, to\n"
    "0.1 mm. Where the screws alone misfit by more than 0.3 dB rms, each\n"
    "neighbouring spacing is fitted too (leaning towards the drawing, each with\n"
    "its uncertainty); one the measurement tells apart whose coupling is more than\n"
    "5 % off is named with its amount: no screw in this design changes a coupling,\n"
    "so the box would need a coupling screw there. Then the model's prediction\n"
    "after the advice (the spacings as fitted).\n"
    "Measure again after turning: each round's advice is smaller.\n"
    "\n"
    "--plot draws the prediction after the advice, the fitted model dash-dotted\n"
    "and the measurement dashed; -o writes the fitted model's curve (cables\n"
    "included) as a Touchstone file at the measured frequencies.\n"
    "\n"
    "Exit status: 0 with advice, 1 when the measurement cannot be read or fitted\n"
    "(the message says why), the design faults or a file cannot be written, 2 for\n"
    "a usage error.";

// The options as CLI11 leaves them. The metal and the port delay are still text and are checked in
// CheckOptions; an empty portDelay means that the fit finds the cables' delay itself.
struct TuneOptions {
    std::string measured;
    std::string metal = "copper";
    std::optional<std::string> portDelay;
    bool json = false;
    std::optional<std::string> output;
    std::optional<std::string> plot;
};

// An analyser's file is a few megabytes at most; a bigger one is not read whole.
constexpr std::streamsize kLargestMeasurement = 64 << 20;

// Gives back either the parsed measurement or a message ready to print, so Run needs no exception
// handling for a bad file. The number of ports is taken from the file's name and handed to the
// parser with the text.
std::variant<std::string, response::TouchstoneData> ReadMeasurement(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot open " + Quoted(path);
    // One byte more than the limit is asked for, which tells a file of exactly 64 MiB from a
    // larger one: 67108864 bytes read is accepted, 67108865 is refused. However large the file, no
    // more than that is read.
    std::string text(static_cast<std::size_t>(kLargestMeasurement) + 1, '\0');
    file.read(text.data(), kLargestMeasurement + 1);
    // Only bad() is tested. A file shorter than the buffer sets the end and fail bits in the
    // normal course of reading, so testing the stream as a whole would refuse every measurement of
    // ordinary size.
    if (file.bad())
        return "cannot read " + Quoted(path);
    if (file.gcount() > kLargestMeasurement)
        return Quoted(path) + " is larger than 64 MiB: not an analyser's Touchstone file";
    // Cuts the buffer to what was read; the rest is still filled with zero characters, which the
    // parser would otherwise be given as part of the file.
    text.resize(static_cast<std::size_t>(file.gcount()));
    try {
        // A parse error is turned into a message that names the file. Other kinds of exception are
        // not caught here and pass to the caller.
        return response::ReadTouchstone(text, response::TouchstonePortsOfName(path));
    } catch (const response::TouchstoneError& error) {
        return Quoted(path) + ": " + error.what();
    }
}

// The widest range of any screw, flush to deepest: a resonator further off is
// beyond what the screws can reach.
double ScrewReach(const asdrawn::AsDrawnModel& model, const geometry::FilterGeometry& geometry)
{
    double reach = 0;
    // A deeper screw lowers its resonator, so flush minus deepest is positive: 1310 MHz flush and
    // 1295 MHz at the deepest gives 15. The largest such range becomes the single limit for the
    // whole fit. With no screws to go through, the result stays 0.
    for (const asdrawn::ScrewTuning& t : asdrawn::TuningOf(model, geometry))
        reach = std::max(reach, t.flushMHz - t.deepestMHz);
    return reach;
}

// What the model expects once the advice has been followed. The return loss is optional because a
// measurement may have no frequency inside the central band.
struct Prediction {
    response::SParameterCurve curve;  // at the connectors, no cables
    response::ResponseFigures figures;
    std::optional<double> worstCentralReturnLossDb;
};

// Runs the model at the measured frequencies, so the prediction can be laid over the measurement
// point by point, and takes its figures from that curve. The central band is searched separately,
// as its limits come from the design and not from the curve.
Prediction Predict(const tuning::BuiltFilter& built, tuning::Deviations after, const response::SParameterCurve& at,
                   double centre, double halfWidth)
{
    // Sets both delays to zero. The deviations were passed by value, so the caller's advice keeps
    // its own.
    after.portDelayNs = {};
    std::vector<double> f;
    for (const response::SParameterSample& s : at)
        f.push_back(static_cast<double>(s.frequencyMHz));
    Prediction p;
    p.curve = built.Curve(after, f);
    p.figures = response::FiguresOf(p.curve);
    for (const response::SParameterSample& s : p.curve) {
        // Keeps F +- 0.8 B with the edges included: for a centre of 1300 and a halfWidth of 10,
        // the points from 1292 to 1308 MHz count.
        if (std::abs(static_cast<double>(s.frequencyMHz) - centre) > 0.8 * halfWidth)
            continue;
        // Return loss is |S11| in dB with its sign turned, so -18 dB becomes 18 and a smaller
        // number is a worse match.
        const double rl = -static_cast<double>(response::MagnitudeDb(s.s11));
        // The first point in the band is compared with itself and so starts the minimum; values of
        // 20, 15 and 17 leave 15. If no point lies in the band the optional stays empty, and the
        // reports say so instead of showing a made-up number.
        p.worstCentralReturnLossDb = std::min(p.worstCentralReturnLossDb.value_or(rl), rl);
    }
    return p;
}

// Gathers what the table, the JSON and the plot read. Apart from the pitches and the two band
// figures it holds only references to locals of FitAndAdvise and to its measurement, so it must
// not outlive that call. pitches runs parallel to the advice's screws.
struct Result {
    const response::TouchstoneData& measured;
    const tuning::MeasurementFit& fit;
    const tuning::Advice& advice;
    const Prediction& after;
    std::vector<double> pitches;
    double centre = 0, halfWidth = 0;
};

// Puts a sign in front of every number, deciding it after rounding. With two decimals -0.004 reads
// "0.00" and gets a plus, so "-0.00" never appears, while -0.006 becomes "-0.01".
std::string Signed(double v, int decimals, char sep)
{
    const std::string text = FixedText(std::abs(v), decimals, sep);
    return (v < 0 && text != FixedText(0, decimals, sep) ? "-" : "+") + text;
}

// Fills a column up to width. A text that is already that long gets two spaces instead, so it
// pushes the row out but never runs into the next column.
std::string Padded(std::string text, std::size_t width)
{
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text + "  ";
}

// The couplings: the drawing's where the screws alone fitted, else each
// neighbouring spacing as fitted and what to make of it.
std::string CouplingsText(const Result& r, char sep)
{
    if (r.advice.spacings.empty())
        return "Couplings: the drawing's (the screws alone fit; no coupling screw in this design)\n";
    std::ostringstream out;
    out << "Couplings: fitted, the screws alone misfit by " << FixedText(r.fit.screwsAloneRmsDb, 2, sep)
        << " dB rms\n\n"
        << Padded("Rods", 6) << Padded("spacing mm", 16) << Padded("coupling", 10) << "advice\n";
    // One row for each neighbouring pair, such as "1-2". The change in coupling is a fraction and
    // is multiplied by 100 for display: 0.062 is shown as "+6.2 %".
    for (const tuning::SpacingAdvice& a : r.advice.spacings) {
        out << Padded(std::to_string(a.rods[0]) + "-" + std::to_string(a.rods[1]), 6)
            << Padded(Signed(a.offsetMm, 2, sep) + " \u00b1 " + FixedText(a.uncertaintyMm, 2, sep), 16)
            << Padded(Signed(100 * a.couplingChange, 1, sep) + " %", 10) << tuning::SpacingText(a) << '\n';
    }
    return out.str();
}

std::string TableText(const Result& r, char sep)
{
    const auto fixed = [sep](double v, int d) { return FixedText(v, d, sep); };
    std::ostringstream out;
    // The first and last points are read below without a test, so a measurement with an empty
    // curve must not get this far.
    const response::SParameterCurve& c = r.measured.curve;
    out << "Measurement: " << r.measured.ports << "-port" << (r.measured.onePath ? " (one path)" : "") << ", "
        << c.size() << " frequencies, " << fixed(static_cast<double>(c.front().frequencyMHz), 3) << " to "
        << fixed(static_cast<double>(c.back().frequencyMHz), 3) << " MHz\n";
    out << "Fit: " << fixed(r.fit.fitRmsDb, 2) << " dB rms over the pass band " << fixed(r.centre - r.halfWidth, 3)
        << " to " << fixed(r.centre + r.halfWidth, 3) << " MHz";
    // The floor is optional and the whole remark is dropped without it. The threshold is the floor
    // plus 10 dB: a floor of -80 dB means that S21 was read above -70 dB.
    if (r.fit.noiseFloorDb)
        out << "; S21 read above " << fixed(*r.fit.noiseFloorDb + 10, 1) << " dB (its floor " << fixed(*r.fit.noiseFloorDb, 1)
            << " dB)";
    out << "\nCables: port 1 " << fixed(r.fit.deviations.portDelayNs[0], 3) << " ns";
    // A one-port measurement says nothing about the second cable, so its delay is not printed.
    if (!r.fit.onePort) out << ", port 2 " << fixed(r.fit.deviations.portDelayNs[1], 3) << " ns";
    out << "\n\n"
        << Padded("Rod", 5) << Padded("offset MHz", 12) << Padded("screw mm (nominal)", 20) << Padded("MHz/turn", 10)
        << "advice\n";
    // The same index reads three lists: the advice's screws, the fitted resonator offsets and the
    // pitches. Their order must agree, and the last two need at least as many entries as there are
    // screws.
    for (std::size_t i = 0; i < r.advice.screws.size(); ++i) {
        const tuning::ScrewAdvice& s = r.advice.screws[i];
        out << Padded(std::to_string(s.rod), 5) << Padded(Signed(r.fit.deviations.resonatorMHz[i], 3, sep), 12)
            << Padded(fixed(s.fittedMm, 2) + " (" + fixed(s.nominalMm, 2) + ")", 20) << Padded(fixed(s.mhzPerTurn, 2), 10)
            << tuning::TurnsText(s.turns, r.pitches[i]) << (s.beyond ? "; " + *s.beyond : "") << '\n';
    }
    out << '\n' << Padded("Tap", 8) << Padded("external Q", 12) << Padded("drawn", 8) << "advice\n";
    // Index 0 is the input and 1 the output here, in line with the two cable delays printed above
    // as port 1 and port 2.
    for (int port = 0; port < 2; ++port) {
        const tuning::TapAdvice& t = r.advice.taps[port];
        out << Padded(port == 0 ? "input" : "output", 8) << Padded(fixed(t.externalQ, 2), 12)
            << Padded(fixed(t.drawnExternalQ, 2), 8) << tuning::TapText(t) << '\n';
    }
    out << "\nUnloaded Q: " << fixed(r.fit.unloadedQ, 0) << "\n";
    out << CouplingsText(r, sep);
    if (!r.fit.uncertain.empty()) {
        out << "From S11 alone these are uncertain:";
        // The first name follows a space and the others a comma. The first is recognised by its
        // text, so this relies on the names being different from one another.
        for (const std::string& u : r.fit.uncertain) out << (u == r.fit.uncertain.front() ? " " : ", ") << u;
        out << "\n";
    }
    out << "Order: screws";
    // The order holds positions in the list of screws, not rod numbers, so each is looked up: an
    // order of 2, 0 prints the rod of the third screw, then that of the first.
    for (const std::size_t i : r.advice.order) out << ' ' << r.advice.screws[i].rod;
    out << " (largest first), then the taps\n";
    out << "After the advice the model predicts: centre "
        << (r.after.figures.centreMHz ? fixed(static_cast<double>(*r.after.figures.centreMHz), 3) + " MHz" : "not found")
        << ", worst return loss in F \u00b1 0.8 B "
        << (r.after.worstCentralReturnLossDb ? fixed(*r.after.worstCentralReturnLossDb, 2) + " dB" : "not found") << "\n";
    return out.str();
}

// Carries the same findings as the table, but with the numbers unrounded and with a decimal point
// whatever separator the user chose, so that programs can read them.
std::string JsonText(const Result& r)
{
    Json screws = Json::array();
    // Flat copies of two per-screw figures, filled in the same loop as the detailed entries. A
    // reader who wants only the turns or the offsets gets plain lists in the order of the screws.
    std::vector<double> turns, offsets;
    for (std::size_t i = 0; i < r.advice.screws.size(); ++i) {
        const tuning::ScrewAdvice& s = r.advice.screws[i];
        turns.push_back(s.turns);
        offsets.push_back(r.fit.deviations.resonatorMHz[i]);
        screws.push_back({{"rod", s.rod}, {"fittedDepthMm", s.fittedMm}, {"nominalDepthMm", s.nominalMm},
                          {"turns", s.turns}, {"mm", s.mm}, {"mhzPerTurn", s.mhzPerTurn},
                          {"beyond", s.beyond ? Json(*s.beyond) : Json(nullptr)}});
    }
    Json spacings = Json::array();
    std::vector<double> spacingOffsets;
    for (const tuning::SpacingAdvice& a : r.advice.spacings) {
        // The number of entries pushed so far serves as the index of the current one, so this line
        // must come before the push below. It also relies on the fit's and the advice's spacings
        // being in the same order.
        spacingOffsets.push_back(r.fit.spacings[spacings.size()].offsetMm);
        spacings.push_back({{"rods", {a.rods[0], a.rods[1]}}, {"offsetMm", spacingOffsets.back()},
                            {"uncertaintyMm", a.uncertaintyMm}, {"couplingChange", a.couplingChange}, {"told", a.told},
                            {"advised", a.advised}, {"advice", tuning::SpacingText(a)}});
    }
    // Positions are turned into rod numbers, as in the table, so the reader does not have to know
    // how the screws are stored.
    Json order = Json::array();
    for (const std::size_t i : r.advice.order) order.push_back(r.advice.screws[i].rod);
    const auto tap = [](const tuning::TapAdvice& t) {
        return Json{{"advised", t.advised}, {"moveMm", t.moveMm}, {"externalQ", t.externalQ}, {"drawnExternalQ", t.drawnExternalQ}};
    };
    // Takes any optional number, since the fit's figures and the response's differ in type. An
    // empty one becomes null and keeps its key.
    const auto optional = [](const auto& v) { return v ? Json(static_cast<double>(*v)) : Json(nullptr); };
    // The braces in the port delays matter: Json{x} builds a list with one element where Json(x)
    // would be a bare number, so the delays are a list for one port as well as for two. When no
    // spacing was fitted, spacingOffsetsMm is null while spacings is an empty list.
    Json json = {
        {"ports", r.measured.ports},
        {"resonatorOffsetsMHz", offsets},
        {"screwTurns", turns},
        {"fitRmsDb", r.fit.fitRmsDb},
        {"portDelaysNs", r.fit.onePort ? Json{r.fit.deviations.portDelayNs[0]} : Json(r.fit.deviations.portDelayNs)},
        {"unloadedQ", r.fit.unloadedQ},
        {"externalQ", r.fit.externalQ},
        {"drawnExternalQ", r.fit.drawnExternalQ},
        {"noiseFloorDb", optional(r.fit.noiseFloorDb)},
        {"uncertain", r.fit.uncertain},
        {"screws", screws},
        {"taps", {tap(r.advice.taps[0]), tap(r.advice.taps[1])}},
        {"screwsAloneRmsDb", r.fit.screwsAloneRmsDb},
        {"spacingOffsetsMm", spacings.empty() ? Json(nullptr) : Json(spacingOffsets)},
        {"spacings", spacings},
        {"order", order},
        {"predicted",
         {{"centreMHz", optional(r.after.figures.centreMHz)},
          {"worstCentralReturnLossDb", optional(r.after.worstCentralReturnLossDb)}}},
    };
    return json.dump(2) + '\n';
}

// Draws three curves over the same measured frequencies: the prediction, the fitted model and the
// measurement. It returns the problem as text if the drawing fails, and nothing on success.
std::optional<std::string> Plot(const std::string& path, const Result& r, const tuning::BuiltFilter& built)
{
    ResponsePlot plot;
    plot.path = path;
    // The title uses a decimal point whatever separator the table has, because the separator is
    // not handed to this function.
    plot.title = "Tuning from the measurement: fit " + FixedText(r.fit.fitRmsDb, 2, '.') + " dB rms";
    plot.curve = r.after.curve;
    plot.curveName = "after the advice";
    std::vector<double> f;
    for (const response::SParameterSample& s : r.measured.curve) f.push_back(static_cast<double>(s.frequencyMHz));
    // The delays are cleared on a copy, so the fitted model is drawn without cables, just as the
    // prediction is. The file written for -o uses the fit's own deviations and keeps them.
    tuning::Deviations bare = r.fit.deviations;
    bare.portDelayNs = {};
    plot.asDrawn = built.Curve(bare, f);
    plot.asDrawnName = "fitted model";
    plot.overlay = r.measured.curve;
    plot.overlayName = "measured";
    // The band marked is the design's centre plus and minus its bandwidth: 1300 with 10 gives 1290
    // to 1310 MHz. It is not measured from any of the curves.
    plot.lower3dBMHz = r.centre - r.halfWidth;
    plot.upper3dBMHz = r.centre + r.halfWidth;
    return SaveResponsePlot(plot);
}

// Finds every error that can be told from the options alone, before the design is worked out or
// the measurement opened. portDelay is written only if the option was given, and stays empty to
// let the fit find the delays.
std::optional<UsageError> CheckOptions(const TuneOptions& options, std::optional<double>& portDelay)
{
    // The conductor read here is thrown away; only the error counts. FitAndAdvise looks the metal
    // up again and uses the result without a test, so it depends on this check having come first.
    if (const std::variant<UsageError, response::Conductor> metal = ReadConductor(options.metal, PerfectMetal::Refused);
        std::holds_alternative<UsageError>(metal))
        return std::get<UsageError>(metal);
    if (options.portDelay) {
        const std::variant<UsageError, long double> read = ReadNumberOption("--port-delay", *options.portDelay);
        if (const UsageError* error = std::get_if<UsageError>(&read))
            return *error;
        portDelay = static_cast<double>(std::get<long double>(read));
        // Written as a negated comparison so that a value that is not a number is refused too,
        // since any comparison with it is false. Exactly 1000 ns passes, and so does a negative
        // delay down to -1000.
        if (!(std::abs(*portDelay) <= 1000))
            return UsageError{"--port-delay must lie within 1000 ns"};
    }
    // The fitted model is written with two ports even when the measurement had only one, so a name
    // ending in .s1p is accepted for reading but not here.
    if (options.output && response::TouchstonePortsOfName(*options.output) != 2)
        return UsageError{"-o writes a Touchstone file: its name ends in .s2p"};
    if (const std::optional<std::string> problem = OutputAndPlotProblem(options.output, options.plot))
        return UsageError{*problem};
    return std::nullopt;
}

// The fit, its advice and the files asked for; a refused fit says why.
int FitAndAdvise(const CalcDesign& chosen, const response::TouchstoneData& measured, const TuneOptions& options,
                 std::optional<double> portDelay, char separator, CalcStreams streams)
{
    // Only a refused fit is caught in this function. Anything else thrown by the geometry, the
    // model or the writing of files leaves it and reaches ExitOfStep in Run.
    try {
        geometry::GeometryOptions layout;
        // The geometry gets the screws chosen with the design, so the nominal depths in the advice
        // are those of the drawing the user asked for.
        layout.screws = chosen.screws;
        const geometry::FilterGeometry geometry = geometry::BuildGeometry(chosen.design, layout);
        const asdrawn::AsDrawnModel model(geometry, response::FindConductor(options.metal)->conductivity, chosen.calibration);
        const tuning::BuiltFilter built(model);
        const double centre = static_cast<double>(chosen.design.inputs.centreFrequency);
        const double halfWidth = static_cast<double>(chosen.design.inputs.bandwidth);
        // The values are matched to the fields by position, so their order counts. An empty
        // portDelay leaves the delays to the fit, and the last value is the range beyond which a
        // resonator's detuning cannot be put right by a screw.
        const tuning::FitOptions fitOptions{centre, halfWidth, portDelay, 3, ScrewReach(model, geometry)};
        const tuning::MeasurementFit fit = tuning::FitMeasurement(built, measured, fitOptions);
        const tuning::Advice advice = tuning::AdviseFrom(built, model, geometry, fit);
        // Uses the deviations expected after the advice, not the fitted ones, so the figures show
        // what remains once the screws and taps have been moved.
        const Prediction after = Predict(built, advice.after, measured.curve, centre, halfWidth);
        Result result{measured, fit, advice, after, {}, centre, halfWidth};
        // Gives every rod a pitch, since the turns are worded in terms of one. A rod without a
        // screw in the layout takes the default thread's: with four rods and no screws, all four
        // get it. Screw i is taken to belong to rod i.
        for (std::size_t i = 0; i < geometry.rods.size(); ++i)
            result.pitches.push_back(static_cast<double>(
                i < geometry.screws.size() ? geometry.screws[i].thread.pitch
                                           : geometry::FindScrewThread(geometry::kDefaultScrewThread)->pitch));
        // Printed before any file is written, so the user still has the advice when the output
        // file or the plot fails afterwards and the exit status reports a fault.
        streams.out << (options.json ? JsonText(result) : TableText(result, separator));
        if (options.output) {
            std::vector<double> f;
            for (const response::SParameterSample& s : measured.curve) f.push_back(static_cast<double>(s.frequencyMHz));
            // Keeps the fitted delays and the measured frequencies, so the written curve can be
            // compared directly with the measurement, phase included.
            system::WriteOutputFile(*options.output,
                                      response::TouchstoneText(built.Curve(fit.deviations, f),
                                                               {"The filter as drawn fitted to " + options.measured}));
        }
        if (options.plot)
            if (const std::optional<std::string> problem = Plot(*options.plot, result, built)) {
                // The plot's failure comes back as text and not as an exception, so it has to be
                // reported here. An output file written just before stays in place.
                ReportLine(streams.err, *problem);
                return kExitFault;
            }
        return kExitOk;
    } catch (const tuning::FitRefused& refused) {
        ReportLine(streams.err, "the measurement cannot be fitted: ", refused.what());
        return kExitFault;
    }
}

// Goes from the cheap checks to the costly work: options, design, measurement, then fit. A usage
// error is therefore reported even if the design or the measurement is bad as well.
int Run(const DesignArguments& design, const TuneOptions& options, CalcStreams streams)
{
    std::optional<double> portDelay;
    if (const std::optional<UsageError> error = CheckOptions(options, portDelay))
        return ReportUsageError(streams.err, *error);
    std::variant<int, CalcDesign> run = design.RunForDesign(streams.err);
    if (const int* code = std::get_if<int>(&run))
        return *code;
    const CalcDesign& chosen = std::get<CalcDesign>(run);
    // Given before the measurement is read, so remarks on the design are seen even when the file
    // turns out to be unreadable.
    WarnOfDesign(chosen, design.Separator(), streams.err);
    const std::variant<std::string, response::TouchstoneData> read = ReadMeasurement(options.measured);
    if (const std::string* problem = std::get_if<std::string>(&read)) {
        ReportLine(streams.err, *problem);
        return kExitFault;
    }
    const response::TouchstoneData& measured = std::get<response::TouchstoneData>(read);
    // The fit runs as a step inside ExitOfStep because FitAndAdvise handles only a refused fit
    // itself; its return value becomes the exit status of the command.
    return ExitOfStep(streams.err,
                      [&] { return FitAndAdvise(chosen, measured, options, portDelay, design.Separator(), streams); });
}

}  // namespace

Subcommand AddTuneCommand(CLI::App& calculator)
{
    CLI::App& command = NewSubcommand(calculator, "tune", kDescription);
    command.footer(kFooter);
    // Shared between the parser's bindings and the closure returned at the end. CLI11 stores
    // references to these fields and writes them at parse time, after this function has returned,
    // so a local object would be gone by then.
    auto options = std::make_shared<TuneOptions>();
    // Before the design's inputs, so that it is the first positional.
    command.add_option("MEASURED", options->measured, "the analyser's Touchstone file (.s2p or .s1p)")->required();
    auto design = std::make_shared<DesignArguments>(command, CorrectedOption::Offered, ScrewOption::Offered, AsDrawnUse::Own);
    command.add_option("--metal", options->metal, "copper (default), brass, aluminium, silver or SIEMENS_PER_M")
        ->type_name("METAL");
    command.add_option("--port-delay", options->portDelay, "the cables' delay on each port, ns (fitted if not given)")
        ->type_name("NS");
    command.add_flag("--json", options->json, "the figures and advice as JSON");
    command.add_option("-o,--output", options->output, "write the fitted model's curve to FILE.s2p")->type_name("FILE");
    command.add_option("--plot", options->plot, "draw the chart into FILE (.png, .svg or .pdf)")->type_name("FILE");
    // Copies both shared pointers, which keeps the bound fields alive for as long as the command
    // can be run.
    return {&command, [design, options](CalcStreams streams) { return Run(*design, *options, streams); }};
}

}  // namespace farrowick::calc
