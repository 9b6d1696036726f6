// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcSimulateCommand.h"
#include "calc/CalcMessages.h"
#include "calc/CalcSolverRun.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <new>
#include <iterator>
#include <variant>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "calc/CalcDesignArguments.h"
#include "calc/CalcOutputs.h"
#include "calc/CalcResponsePlot.h"
#include "calc/CalcSubcommands.h"
#include "asdrawn/AsDrawnModel.h"
#include "fieldsolver/FieldCheck.h"
#include "geometry/FilterGeometry.h"
#include "numbers/FixedText.h"
#include "response/ResponseFigures.h"
#include "response/DesignResponse.h"
#include "poles/PoleText.h"
#include "response/ResponseModel.h"
#include "response/ResponseWriters.h"
#include "system/OutputFile.h"
#include "response/UnloadedQ.h"

namespace farrowick::calc {
namespace {

using namespace farrowick::fieldsolver;

std::atomic<bool> g_cancel{false};

extern "C" void OnStopSignal(int) { g_cancel.store(true); }

// Ctrl-C, a kill and a closed terminal all stop the solver our way, so that
// its scratch folder goes with it; the old handlers come back afterwards.
class StopSignals {
public:
    StopSignals()
    {
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t k = 0; k < std::size(kSignals); ++k)
            sigaction(kSignals[k], &action, &old_[k]);
    }
    ~StopSignals()
    {
        for (std::size_t k = 0; k < std::size(kSignals); ++k)
            sigaction(kSignals[k], &old_[k], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction old_[std::size(kSignals)] {};
};

struct SimulateOptions {
    std::string mesh = "draft";
    std::string metal = "pec";
    response::Conductor conductor;  // the metal, once read
    MeshLevel level = MeshLevel::Draft;
    bool tune = false;
    bool json = false;
    std::optional<std::string> keep, plot, output;
    char separator = '.';  // of the summary; the files keep "."
    std::optional<std::string> correction;  // the dimensions are the correction's
    asdrawn::Calibration calibration;       // of the as-drawn curve on the chart
    SolverChoices solver;
};

std::string Duration(double seconds)
{
    const long s = std::lround(seconds);
    const std::string tens = s % 60 < 10 && s >= 60 ? "0" : "";
    return s >= 60 ? std::to_string(s / 60) + "m" + tens + std::to_string(s % 60) + "s" : std::to_string(s) + "s";
}

// "4-pole Butterworth": what was solved, beside the frequency.
std::string PrototypeOf(const poles::PoleDesign& design, char separator)
{
    return std::to_string(design.inputs.poles) + "-pole " + poles::ResponseText(design.inputs, separator);
}

// The simulated curve in the format -o's name says, as response -o writes it.
std::string CurveFile(const CheckResult& r, const poles::PoleDesign& design, const SimulateOptions& o)
{
    std::vector<std::string> comments = {"Farrowick field-solver check (openEMS), " + FixedText(r.designCentreMHz, 3) +
                                             " MHz design, " + PrototypeOf(design, '.'),
                                         "only port 1 driven"};
    if (o.correction)
        comments.push_back(*o.correction);
    if (!r.tuningFailure.empty())
        comments.push_back("partial: " + r.tuningFailure + "; the design's rod length as simulated");
    return CurveFileText(*o.output, r.Finest().curve, comments, true);
}

bool WriteWhole(const std::string& path, const std::string& text, std::ostream& err)
{
    try {
        system::WriteOutputFile(path, text);
        return true;
    } catch (const std::exception& e) {
        ReportLine(err, e.what());
        return false;
    }
}

// The predicted curve of the design in the same metal over the simulated
// band, the filter as drawn beside it and the simulated one over it: the
// three answers side by side, on the response's own chart.
ResponsePlot Chart(const CheckResult& r, const poles::PoleDesign& design,
                   const std::optional<geometry::ScrewSetting>& screws, const asdrawn::Calibration& calibration,
                   const std::string& path)
{
    geometry::GeometryOptions layout;
    layout.screws = screws;
    ResponsePlot plot;
    plot.path = path;
    plot.overlay = r.Finest().curve;
    const response::ResponseModel model = response::ModelOf(design, r.metal);
    const response::FrequencyRange range{plot.overlay->front().frequencyMHz, plot.overlay->back().frequencyMHz,
                                         1001};
    plot.curve = response::SampleCurve(model, range);
    plot.asDrawn =
        asdrawn::SampleCurve(
        asdrawn::AsDrawnModel(geometry::BuildGeometry(design, layout), r.metal.conductivity, calibration), range);
    const response::ResponseFigures figures = response::FiguresOf(model, plot.curve);
    const std::string metal = r.loss ? " in " + r.metal.name : std::string();
    plot.title =
        FixedText(r.designCentreMHz, 3) + " MHz design" + metal + ": predicted, as drawn and simulated (openEMS)";
    plot.lower3dBMHz = poles::HalfPowerBand(design).lowMHz;
    plot.upper3dBMHz = poles::HalfPowerBand(design).highMHz;
    plot.lower40dBMHz = figures.lower40dBMHz;
    plot.upper40dBMHz = figures.upper40dBMHz;
    return plot;
}

// The terminal bar, redrawn in place; elsewhere a line now and then.
class ProgressShow {
public:
    explicit ProgressShow(std::ostream& err) : err_(err), terminal_(::isatty(2) == 1) {}
    ~ProgressShow() { Finish(); }

    void Update(const std::string& stage, const RunProgress& p)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!terminal_ && stage == stage_ && now - last_ < std::chrono::seconds(10)) return;
        stage_ = stage;
        last_ = now;
        constexpr int kWidth = 30;
        const int filled = static_cast<int>(p.fraction * kWidth + 0.5);
        std::string line = stage + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                           std::string(static_cast<std::size_t>(kWidth - filled), '-') + "] " +
                           std::to_string(static_cast<int>(p.fraction * 100 + 0.5)) + "%";
        // Meshes side by side share one bar and have no one timestep.
        if (p.timestep > 0) line += " timestep " + std::to_string(p.timestep);
        line += std::string(p.timestep > 0 ? "," : "") +
                (p.secondsLeft ? " about " + Duration(*p.secondsLeft) + " left" : " estimating time left");
        if (terminal_) {
            err_ << "\r\033[K" << line << std::flush;
            drawn_ = true;
        } else {
            err_ << line << "\n" << std::flush;
        }
    }
    void Finish()
    {
        if (drawn_) err_ << "\r\033[K" << std::flush;
        drawn_ = false;
    }
    // A line of its own, above the bar.
    void Say(const std::string& line)
    {
        Finish();
        err_ << line << "\n" << std::flush;
        last_ = {};
    }

private:
    std::ostream& err_;
    bool terminal_;
    bool drawn_ = false;
    std::string stage_;
    std::chrono::steady_clock::time_point last_{};
};

// "0.95 mm across the rods: 46980 cells (half box), 271250 timesteps, 40s"
std::string MeshText(const MeshRun& m, char separator)
{
    return FixedText(m.rodCell, 2, separator) + " mm across the rods: " + std::to_string(m.cells) + " cells" +
           (m.halfBox ? " (half box)" : "") + ", " + std::to_string(m.timesteps) + " timesteps, " + Duration(m.seconds);
}

int Fail(std::ostream& err, const std::string& message, int code)
{
    ReportLine(err, message);
    return code;
}

// The options' own faults, before the design runs.
std::optional<UsageError> OptionsProblem(SimulateOptions& o, bool corrected)
{
    if (!ParseMeshLevel(o.mesh, o.level))
        return UsageError{"--mesh takes draft, normal or fine, not \"" + o.mesh + "\""};
    std::variant<UsageError, response::Conductor> metal = ReadConductor(o.metal, PerfectMetal::Allowed);
    if (const UsageError* error = std::get_if<UsageError>(&metal))
        return *error;
    o.conductor = std::get<response::Conductor>(std::move(metal));
    if (o.output && o.output->empty())
        return UsageError{"-o needs a file name"};
    if (std::optional<std::string> problem = OutputAndPlotProblem(o.output, o.plot))
        return UsageError{*problem};
    if (o.tune && corrected)
        return UsageError{"--tune sets one length for every rod, and --corrected gives each its own: give one"};
    return std::nullopt;
}

// Whether every file and folder asked for can be written.
std::optional<std::string> OutputsProblem(const SimulateOptions& o)
{
    if (o.output) {
        if (std::optional<std::string> problem = OutputFileProblem("-o", *o.output))
            return problem;
    }
    if (o.plot) {
        if (std::optional<std::string> problem = OutputFileProblem("--plot", *o.plot))
            return problem;
    }
    if (o.keep)
        return OutputFolderProblem("--keep", *o.keep);
    return std::nullopt;
}

// The simulated loss, or that it lies within the solver's energy balance,
// where a figure (even a negative one) would be the solver's error.
std::string DissipatedText(const MetalLoss& loss, char separator)
{
    if (loss.measurable)
        return FixedText(loss.dissipated * 100, 2, separator) + " % of the power at the centre";
    return "too small to measure: within the solver's energy balance (" +
           FixedText((kPowerSumLimit - 1) * 100, 1, separator) + " % of the power)";
}

// A lossy metal's figures beside the response model's.
void PrintLoss(const CheckResult& r, const SimulateOptions& o, std::ostream& out)
{
    const MetalLoss& loss = *r.loss;
    auto Fixed = [&o](double value, int decimals) { return FixedText(value, decimals, o.separator); };
    out << "Metal:                  " << r.metal.name << " ("
        << SignificantText(r.metal.conductivity, 3)
        << " S/m), box and rods; the tap wires perfect\n"
        << "Dissipated:             " << DissipatedText(loss, o.separator) << "; the model "
        << Fixed(loss.modelInsertionLossDb, 2) << " dB insertion loss for " << r.metal.name << "\n"
        << "Unloaded Q:             "
        << (loss.unloadedQ ? Fixed(*loss.unloadedQ, 0) + " implied by the simulated loss"
                           : std::string(loss.measurable ? "not found" : "not measurable, the loss too small"))
        << ", the model's " << Fixed(loss.modelUnloadedQ, 0);
    if (loss.unloadedQ)
        out << " (" << (*loss.unloadedQ >= loss.modelUnloadedQ ? "+" : "")
            << Fixed((*loss.unloadedQ / loss.modelUnloadedQ - 1) * 100, 1) << " %)";
    out << "\n";
}

// The summary a reader sees.
// What the solver's model had facing the open ends.
std::string ScrewsText(const std::optional<geometry::ScrewSetting>& screws, char separator)
{
    if (!screws)
        return "out (flush with the walls)";
    std::string text = screws->thread + " at ";
    for (std::size_t k = 0; k < screws->depths.size(); ++k) {
        if (k)
            text += "; ";
        text += FixedText(screws->depths[k], 2, separator);
    }
    return text + " mm " + (screws->depths.size() == 1 ? "(every rod)" : "(rod by rod)");
}

void PrintSummary(const CheckResult& r, const poles::PoleDesign& design, const SimulateOptions& o,
                  const std::optional<geometry::ScrewSetting>& screws, std::ostream& out)
{
    const MeshRun& run = r.Finest();
    const BandFigures& b = *run.band;
    const response::ResponseFigures figures = response::FiguresOf(run.curve);
    const std::string span = figures.returnLossSpan ? response::ReturnLossSpanName(*figures.returnLossSpan)
                                                    : "in the band";
    auto Fixed = [&o](double value, int decimals) { return FixedText(value, decimals, o.separator); };
    const double shift = b.centreMHz - r.designCentreMHz;
    out << "Field-solver check of the " << Fixed(r.designCentreMHz, 3) << " MHz design, "
        << PrototypeOf(design, o.separator) << " (openEMS, " << MeshLevelName(o.level) << " mesh)\n";
    if (o.correction)
        out << *o.correction << ".\n";
    for (const MeshRun& m : r.runs)
        out << "  mesh " << MeshText(m, o.separator) << ", centre " << Fixed(m.band->centreMHz, 2) << " MHz, width "
            << Fixed(m.band->widthMHz, 2) << " MHz\n";
    out << "Simulated -3 dB band:   " << Fixed(b.lowerMHz, 2) << " ... " << Fixed(b.upperMHz, 2) << " MHz\n"
        << "Simulated centre:       " << Fixed(b.centreMHz, 2) << " MHz (" << (shift >= 0 ? "+" : "")
        << Fixed(shift, 2) << " MHz, " << (shift >= 0 ? "+" : "") << Fixed(shift / r.designCentreMHz * 100, 2)
        << " % from the design's " << Fixed(r.designCentreMHz, 3) << " MHz)\n"
        << "Simulated bandwidth:    " << Fixed(b.widthMHz, 2) << " MHz (the design's -3 dB band "
        << Fixed(r.designWidthMHz, 2) << " MHz)\n"
        << "Insertion loss:         " << Fixed(b.insertionLossDb, 2) << " dB at the centre\n"
        << "Return loss:            " << Fixed(b.returnLossDb, 1) << " dB at the centre, " << Fixed(b.worstReturnLossDb, 1)
        << " dB worst " << span << "\n"
        << "Energy balance:         |S11|^2 + |S21|^2 at most " << Fixed(run.worstPowerSum, 4) << " ("
        << (run.worstPowerSum <= kPowerSumLimit ? "passed" : "failed") << ": at most " << Fixed(kPowerSumLimit, 3)
        << (r.loss ? ")\n" : " for perfect conductors)\n");
    if (r.loss) PrintLoss(r, o, out);
    if (r.centre && r.width) {
        out << "Converged estimate:     centre " << Fixed(r.centre->estimate, 2) << " MHz +/- "
            << Fixed(r.centre->spread, 2) << ", bandwidth " << Fixed(r.width->estimate, 2) << " MHz +/- "
            << Fixed(r.width->spread, 2) << " (spread over " << r.runs.size() << " meshes)\n";
        if (!r.width->extrapolated)
            out << "                        no order fits the meshes' bandwidths: the finest mesh's, not "
                   "extrapolated\n";
    }
    else
        out << "Converged estimate:     needs two meshes: the normal or fine mesh gives it\n";
    if (o.tune) {
        for (std::size_t k = 0; k < r.tuning.size(); ++k)
            out << "  tuning run " << k + 1 << ": rod " << Fixed(r.tuning[k].rodLength, 2) << " mm, centre "
                << Fixed(r.tuning[k].centreMHz, 2) << " MHz\n";
        if (r.tunedRodLength)
            out << "Tuned rod length:       " << Fixed(*r.tunedRodLength, 2) << " mm (design "
                << Fixed(static_cast<double>(design.rodLength), 2) << " mm); use farrowick-calc template --rod-length "
                << FixedText(*r.tunedRodLength, 2) << "\n";
        else if (!r.tuningFailure.empty())
            out << "Tuned rod length:       not found: " << r.tuningFailure << "\n";
        else
            out << "Tuned rod length:       not found within 0.2 % in " << r.tuning.size() << " runs\n";
    }
    out << "Tuning screws:          " << ScrewsText(screws, o.separator) << "\n";
}

// The same figures as one JSON object.
nlohmann::ordered_json SummaryJson(const CheckResult& r, const poles::PoleDesign& design, const SimulateOptions& o)
{
    using Json = nlohmann::ordered_json;
    const MeshRun& run = r.Finest();
    const BandFigures& b = *run.band;
    Json meshes = Json::array();
    for (const MeshRun& m : r.runs)
        meshes.push_back({{"rodCellMm", m.rodCell}, {"cells", m.cells}, {"timesteps", m.timesteps},
                          {"seconds", m.seconds}, {"centreMHz", m.band->centreMHz}, {"widthMHz", m.band->widthMHz},
                          {"worstPowerSum", m.worstPowerSum}, {"halfBox", m.halfBox}, {"threads", m.threads}});
    auto estimate = [](const std::optional<Extrapolation>& e) {
        return e ? Json{{"estimate", e->estimate}, {"spread", e->spread}, {"extrapolated", e->extrapolated}}
                 : Json(nullptr);
    };
    Json json = {{"designCentreMHz", r.designCentreMHz},
                 {"designWidthMHz", r.designWidthMHz},
                 {"meshes", meshes},
                 {"lowerMHz", b.lowerMHz},
                 {"upperMHz", b.upperMHz},
                 {"centreMHz", b.centreMHz},
                 {"widthMHz", b.widthMHz},
                 {"insertionLossDb", b.insertionLossDb},
                 {"returnLossDb", b.returnLossDb},
                 {"worstReturnLossDb", b.worstReturnLossDb},
                 {"powerSum",
                  {{"worst", run.worstPowerSum},
                   {"limit", kPowerSumLimit},
                   {"passed", run.worstPowerSum <= kPowerSumLimit}}},
                 {"convergedCentre", estimate(r.centre)},
                 {"convergedWidth", estimate(r.width)}};
    json["metal"] = {{"name", r.metal.name},
                     {"conductivity", std::isfinite(r.metal.conductivity)
                                          ? Json(static_cast<double>(r.metal.conductivity)) : Json(nullptr)}};
    if (r.loss) {
        json["dissipated"] = r.loss->measurable ? Json(r.loss->dissipated) : Json(nullptr);
        json["impliedUnloadedQ"] = r.loss->unloadedQ ? Json(*r.loss->unloadedQ) : Json(nullptr);
        json["modelUnloadedQ"] = r.loss->modelUnloadedQ;
        json["modelInsertionLossDb"] = r.loss->modelInsertionLossDb;
    }
    if (!r.tuning.empty()) {
        Json steps = Json::array();
        for (const TuningStep& t : r.tuning) steps.push_back({{"rodLengthMm", t.rodLength}, {"centreMHz", t.centreMHz}});
        json["tuning"] = steps;
        json["tunedRodLengthMm"] = r.tunedRodLength ? Json(*r.tunedRodLength) : Json(nullptr);
        if (!r.tuningFailure.empty())
            json["tuningFailure"] = r.tuningFailure;
    }
    json["designRodLengthMm"] = static_cast<double>(design.rodLength);
    // The summary's sentence on the corrected dimensions, word for word.
    json["corrected"] = o.correction.has_value();
    json["correctionTarget"] = o.correction ? Json(*o.correction) : Json(nullptr);
    return json;
}

}  // namespace

void SolverChoices::AddTo(CLI::App& command)
{
    command.add_option("--threads", threads,
                       "solver threads for each mesh (default: one for models of this filter's size, which run "
                       "fastest so; more only for the largest meshes with cores to spare)")
        ->check(CLI::Range(1, 256));
    command.add_option("--jobs", jobs, "meshes solved at once (default: as many as the cores this process may use)")
        ->check(CLI::Range(1, 256));
    command.add_flag("--full-box", fullBox,
                     "solve the whole box, not the half below the mid-plane through the depth that the filter's "
                     "symmetry allows (a check; a lossy metal always solves the whole box)");
}

void SolverChoices::ApplyTo(CheckOptions& options) const
{
    options.threads = threads;
    options.jobs = jobs;
    options.fullBox = fullBox;
}

std::variant<int, CheckResult> RunSolver(const poles::PoleDesign& design, CheckOptions options, std::ostream& err,
                                         const std::string& stagePrefix)
{
    g_cancel.store(false);
    const StopSignals stopSignals;
    ProgressShow show(err);
    options.cancel = &g_cancel;
    options.progress = [&](const std::string& stage, const RunProgress& p) { show.Update(stagePrefix + stage, p); };
    options.solved = [&](const std::string& stage, const MeshRun& m) {
        show.Say(stagePrefix + stage + " solved: " + MeshText(m, '.') + ", centre " + FixedText(m.band->centreMHz, 2) +
                 " MHz, width " + FixedText(m.band->widthMHz, 2) + " MHz");
    };
    try {
        CheckResult r = CheckDesign(design, options);
        show.Finish();
        return r;
    } catch (const geometry::GeometryError& e) {
        show.Finish();
        return Fail(err, std::string("the filter cannot be built: ") + e.what(), kExitFault);
    } catch (const SolverMissingError& e) {
        show.Finish();
        return Fail(err, e.what(), kExitSolverMissing);
    } catch (const SolverCancelled& e) {
        show.Finish();
        return Fail(err, "cancelled: the solver was stopped and its scratch folder removed", kExitCancelled);
    } catch (const std::bad_alloc&) {
        show.Finish();
        throw;  // "out of memory", from the top
    } catch (const std::exception& e) {
        show.Finish();
        return Fail(err, e.what(), kExitSolverFailed);
    }
}

namespace {

int RunSimulate(const SimulateOptions& o, const poles::PoleDesign& design,
                const std::optional<geometry::ScrewSetting>& screws, std::ostream& out, std::ostream& err)
{
    CheckOptions co;
    co.screws = screws;
    co.level = o.level;
    co.tune = o.tune;
    co.metal = o.conductor;
    co.keepDirectory = o.keep.value_or("");
    o.solver.ApplyTo(co);
    std::variant<int, CheckResult> solved = RunSolver(design, co, err, "");
    if (const int* code = std::get_if<int>(&solved))
        return *code;
    const CheckResult& r = std::get<CheckResult>(solved);

    if (o.json)
        out << SummaryJson(r, design, o).dump() << "\n";
    else
        PrintSummary(r, design, o, screws, out);

    out.flush();

    int code = kExitOk;
    std::vector<std::string> keepProblems;
    for (const MeshRun& m : r.runs)
        keepProblems.push_back(m.keepProblem);
    for (const TuningStep& step : r.tuning)
        keepProblems.push_back(step.keepProblem);
    for (const std::string& problem : keepProblems) {
        if (!problem.empty()) {
            ReportLine(err, "the solver's files were not kept: ", problem);
            code = kExitFault;
        }
    }
    if (o.output && !WriteWhole(*o.output, CurveFile(r, design, o), err)) code = kExitFault;
    if (o.plot) {
        ResponsePlot chart = Chart(r, design, screws, o.calibration, *o.plot);
        if (!r.tuningFailure.empty())
            chart.title += ", tuning partial";
        if (const std::optional<std::string> problem = SaveResponsePlot(chart)) {
            ReportLine(err, *problem);
            code = kExitFault;
        }
    }
    // The runs before the failed one took as long: they are reported above.
    if (!r.tuningFailure.empty()) {
        ReportLine(err, r.tuningFailure, "; the runs before it are reported",
                   o.output || o.plot ? " and the files written, marked partial" : "");
        return r.tuningCancelled ? kExitCancelled : kExitSolverFailed;
    }
    return code;
}

}  // namespace

Subcommand AddSimulateCommand(CLI::App& calculator)
{
    CLI::App& command = NewSubcommand(
        calculator, "simulate",
        "Checks the design with the openEMS field solver (Debian package openems): the box, the four rods and "
        "the two 50 ohm taps as drawn, solved in the time domain. Prints the simulated -3 dB band, its losses "
        "and how far its centre lies from the design's. The tuning screws are out (flush) unless --screw-depth or "
        "--screws puts them in, or --corrected at the correction's nominal depths (a staircased post of whole rod "
        "cells, the nearest to the thread's electrical diameter). The solver is openEMS "
        "on PATH, or the program named by FARROWICK_OPENEMS. Exit status: 0 done, 1 the design cannot be "
        "built or an output cannot be written (outputs are checked before the solver starts; the summary is "
        "printed even when a file then fails, or the design falls short of the correction's targets with "
        "--corrected), 2 usage error, 3 openEMS is not installed, 4 the solver failed, 130 cancelled. "
        "With --corrected the solver runs on the dimensions corrected against the filter as drawn, each rod "
        "its own length.");
    auto design = std::make_shared<DesignArguments>(command, CorrectedOption::Offered, ScrewOption::Offered);
    auto o = std::make_shared<SimulateOptions>();
    command.add_option("--mesh", o->mesh,
                       "draft (one mesh, default), normal or fine (also the coarser meshes, and an extrapolated "
                       "estimate)");
    command.add_option("--metal", o->metal,
                       "conductor of box and rods: copper, brass, aluminium, silver, a conductivity of 1e5 to 1e9 S/m, or pec, "
                       "the perfect conductor (also called perfect; the default). A lossy metal adds the simulated "
                       "loss and the unloaded Q it implies, beside the response model's");
    command.add_flag("--tune", o->tune, "find the rod length that puts the simulated centre on the design "
                                        "frequency (up to four runs)");
    command.add_flag("--json", o->json, "print the figures as one JSON object on one line in place of the summary");
    o->solver.AddTo(command);
    command.add_option("--keep", o->keep, "keep the solver's model, probes and log of each mesh in DIR/mesh-1, mesh-2 ... "
                       "(coarsest first) and of each --tune run in DIR/tune-2, tune-3 ...; DIR must be new or empty")->type_name("DIR");
    command.add_option("--plot", o->plot,
                       "write the chart of S21 and S11: predicted, as drawn and simulated (.png, .svg or .pdf)");
    command.add_option("-o,--output", o->output, "write the curve to FILE as response -o does: Touchstone (.s2p), made passive where the "
                       "solver's |S11|^2 + |S21|^2 passes 1 (the header says so; the checks read the values as "
                       "solved), CSV (.csv), JSON (.json) or else a table")->type_name("FILE");
    return {&command, [design, o](CalcStreams streams) {
                if (std::optional<UsageError> error = OptionsProblem(*o, design->Corrected()))
                    return ReportUsageError(streams.err, *error);
                o->separator = design->Separator();
                std::variant<int, CalcDesign> run = design->RunForDesign(streams.err);
                if (const int* code = std::get_if<int>(&run)) return *code;
                o->correction = std::get<CalcDesign>(run).correction;
                o->calibration = std::get<CalcDesign>(run).calibration;
                // Minutes of solving must not end in an output that cannot be written.
                if (const std::optional<std::string> problem = OutputsProblem(*o))
                    return Fail(streams.err, *problem, kExitFault);
                // Before minutes of solving a filter that should not be built.
                WarnOfDesign(std::get<CalcDesign>(run), o->separator, streams.err);
                return RunSimulate(*o, std::get<CalcDesign>(run).design, std::get<CalcDesign>(run).screws,
                                   streams.out, streams.err);
            }};
}

}  // namespace farrowick::calc
