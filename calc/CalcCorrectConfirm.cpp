// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcCorrectConfirm.h"

#include <cmath>
#include <sstream>

#include "calc/CalcSolverRun.h"
#include "correction/Targets.h"
#include "numbers/FixedText.h"
#include "response/DesignResponse.h"
#include "response/SParameterCurve.h"

namespace farrowick::calc {
namespace {

using Json = nlohmann::ordered_json;
using namespace farrowick::correction;

BandFiguresMHz ModelFigures(const poles::PoleDesign& design, const Dimensions& d, const asdrawn::Calibration& c)
{
    const Assessment a = Assess(ModelOf(design, d, c), design);
    BandFiguresMHz f;
    f.centreMHz = a.centreMHz.value_or(NAN);
    f.lowerMHz = a.lower3dBMHz.value_or(NAN);
    f.upperMHz = a.upper3dBMHz.value_or(NAN);
    f.widthMHz = f.upperMHz - f.lowerMHz;
    f.worstReturnLossDb = a.worstCentralReturnLossDb;
    return f;
}

BandFiguresMHz SolverFigures(const poles::PoleDesign& design, const fieldsolver::MeshRun& run)
{
    BandFiguresMHz f{run.band->centreMHz, run.band->widthMHz, run.band->lowerMHz, run.band->upperMHz, INFINITY};
    for (const response::SParameterSample& s : run.curve) {
        if (std::abs(NormalisedFrequency(design, s.frequencyMHz)) <= kCentralBand)
            f.worstReturnLossDb = std::min(f.worstReturnLossDb, -response::MagnitudeDb(s.s11));
    }
    return f;
}

// Whether the solver's centre and edges lie within the correction's
// targets of the model's.
bool Agrees(const poles::PoleDesign& design, const BandFiguresMHz& model, const BandFiguresMHz& solver,
            const Tolerances& tolerances)
{
    const long double width = design.band.edges[0].highMHz - design.band.edges[0].lowMHz;
    const long double edge = tolerances.edgePercentOfBandwidth / 100 * width;
    return std::abs(solver.centreMHz - model.centreMHz) <=
               tolerances.centrePercent / 100 * design.inputs.centreFrequency &&
           std::abs(solver.lowerMHz - model.lowerMHz) <= edge && std::abs(solver.upperMHz - model.upperMHz) <= edge;
}

std::variant<int, ConfirmRun> SolverRun(const poles::PoleDesign& design, ConfirmRun run, fieldsolver::MeshLevel level,
                                        const SolverChoices& solver, const Tolerances& tolerances,
                                        const std::string& stage, std::ostream& err)
{
    fieldsolver::CheckOptions options;
    options.level = level;
    options.screws = run.dimensions.screws;
    solver.ApplyTo(options);
    std::variant<int, fieldsolver::CheckResult> solved =
        RunSolver(CorrectedDesign(design, run.dimensions), options, err, stage);
    if (const int* code = std::get_if<int>(&solved))
        return *code;
    run.check = std::move(std::get<fieldsolver::CheckResult>(solved));
    run.model = ModelFigures(design, run.dimensions, run.calibration);
    run.solver = SolverFigures(design, run.check.Finest());
    run.agrees = Agrees(design, run.model, run.solver, tolerances);
    return run;
}

std::string Fixed(long double value, int decimals, char separator)
{
    return std::isfinite(static_cast<double>(value)) ? FixedText(value, decimals, separator) : "-";
}

std::string Signed(long double value, int decimals, char separator)
{
    std::string text = value > 0 ? "+" : "";  // appended: GCC 12 at -O3 warns of "+" + ... wrongly
    text += Fixed(value, decimals, separator);
    return text;
}

std::string Column(std::string text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

void FiguresRow(std::ostream& out, const std::string& name, const BandFiguresMHz& f, char sep)
{
    out << "  " << name << std::string(name.size() < 20 ? 20 - name.size() : 0, ' ')
        << Column(Fixed(f.centreMHz, 2, sep), 12) << Column(Fixed(f.widthMHz, 2, sep), 12)
        << Column(Fixed(f.worstReturnLossDb, 1, sep), 13) << '\n';
}

void RunText(std::ostream& out, const ConfirmRun& run, int number, char sep)
{
    const fieldsolver::MeshRun& mesh = run.check.Finest();
    out << "Run " << number << ", " << run.name << " (" << mesh.cells << " cells, " << mesh.timesteps
        << " timesteps, " << std::lround(mesh.seconds) << " s):\n";
    FiguresRow(out, "as-drawn model", run.model, sep);
    FiguresRow(out, "field solver", run.solver, sep);
    out << "  difference          " << Column(Signed(run.solver.centreMHz - run.model.centreMHz, 2, sep), 12)
        << Column(Signed(run.solver.widthMHz - run.model.widthMHz, 2, sep), 12)
        << Column(Signed(run.solver.worstReturnLossDb - run.model.worstReturnLossDb, 1, sep), 13) << '\n';
}

std::string CalibrationText(const asdrawn::Calibration& c, char sep)
{
    return "open-end capacitance x " + Fixed(c.openEndScale, 3, sep) + ", tap launch " +
           Signed(c.tapLaunchMm, 2, sep) + " mm";
}

Json FiguresJson(const BandFiguresMHz& f)
{
    const auto number = [](long double v) { return std::isfinite(static_cast<double>(v)) ? Json(static_cast<double>(v)) : Json(nullptr); };
    return {{"centreMHz", number(f.centreMHz)},
            {"widthMHz", number(f.widthMHz)},
            {"worstReturnLossDb", number(f.worstReturnLossDb)}};
}

Json CalibrationJson(const asdrawn::Calibration& c)
{
    return {{"openEndScale", c.openEndScale}, {"tapLaunchMm", c.tapLaunchMm}};
}

}  // namespace

std::variant<int, Confirmation> Confirm(const poles::PoleDesign& design, const Correction& correction,
                                        fieldsolver::MeshLevel level, const SolverChoices& solver,
                                        const Tolerances& tolerances, const ScrewOptions& screws, std::ostream& err)
{
    Confirmation result;
    result.level = level;
    ConfirmRun first;
    first.name = "corrected";
    first.dimensions = correction.corrected;
    first.calibration = correction.calibration;
    std::variant<int, ConfirmRun> run = SolverRun(design, first, level, solver, tolerances, "solver run 1 of at most 2: ", err);
    if (const int* code = std::get_if<int>(&run))
        return *code;
    result.runs.push_back(std::get<ConfirmRun>(run));
    if (result.runs[0].agrees)
        return result;
    try {
        const ConfirmRun& one = result.runs[0];
        result.fit = FitCalibration(design, one.dimensions, {one.solver.centreMHz, one.solver.widthMHz},
                                    one.calibration);
        CorrectionOptions options;
        options.tolerances = tolerances;
        options.calibration = result.fit->calibration;
        options.screws = screws;
        options.grid = correction.grid;
        result.again = Correct(design, options);
    } catch (const std::exception& error) {
        result.stopped = std::string("the model cannot be fitted to the solver: ") + error.what();
        return result;
    }
    if (!result.again->Met()) {
        result.stopped = "the fitted model finds no correction that meets the target: " + ShortfallText(result.again->after);
        return result;
    }
    ConfirmRun second;
    second.name = "corrected again with the fitted model";
    second.dimensions = result.again->corrected;
    second.calibration = result.fit->calibration;
    run = SolverRun(design, second, level, solver, tolerances, "solver run 2 of 2: ", err);
    if (const int* code = std::get_if<int>(&run)) {
        result.secondRunFailed = *code;  // the first run took as long: it is kept
        return result;
    }
    result.runs.push_back(std::get<ConfirmRun>(run));
    return result;
}

std::string ConfirmationText(const poles::PoleDesign& design, const Confirmation& c, char sep)
{
    std::ostringstream out;
    out << "\nConfirmation in the field solver (openEMS, " << fieldsolver::MeshLevelName(c.level)
        << " mesh); worst return loss in F \u00b1 0.8 B:\n"
        << "                      centre MHz   width MHz  worst RL dB\n";
    RunText(out, c.runs[0], 1, sep);
    if (c.fit) {
        out << "The solver differs from the model by more than the targets.\n"
            << "Model fitted to run 1: " << CalibrationText(c.fit->calibration, sep) << " (it gives "
            << Fixed(c.fit->model.centreMHz, 2, sep) << " MHz, width " << Fixed(c.fit->model.widthMHz, 2, sep)
            << " MHz" << (c.fit->converged ? "" : "; the nearest the two constants come") << ").\n";
    }
    if (c.again && c.runs.size() > 1) {
        out << "Corrected again with the fitted model (mm):\n";
        const std::vector<NamedDimension> before = Named(c.runs[0].dimensions);
        const std::vector<NamedDimension> after = Named(c.again->corrected);
        for (std::size_t i = 0; i < before.size(); ++i) {
            const long double change = after[i].value - before[i].value;
            out << "  " << before[i].name << std::string(before[i].name.size() < 20 ? 20 - before[i].name.size() : 0, ' ')
                << Column(Fixed(before[i].value, 2, sep), 10) << Column(Fixed(after[i].value, 2, sep), 10)
                << Column(std::abs(change) >= 0.005L ? Signed(change, 2, sep) : "-", 10) << '\n';
        }
        RunText(out, c.runs[1], 2, sep);
    }
    if (!c.stopped.empty())
        out << "No second run: " << c.stopped << ".\n";
    if (c.secondRunFailed != 0)
        out << "Run 2 did not finish: only run 1 is reported, and the files written hold its figures, marked "
               "partial.\n";
    const ConfirmRun& last = c.Last();
    const long double off = 100 * (last.solver.centreMHz / design.inputs.centreFrequency - 1);
    out << (last.agrees ? "The field solver confirms the model: within the targets of it.\n"
                        : "The field solver still differs from the model by more than the targets.\n")
        << "The solver's centre is " << Signed(off, 2, sep) << " % from the design's "
        << Fixed(design.inputs.centreFrequency, 3, sep) << " MHz.\n";
    return out.str();
}

Json ConfirmationJson(const Confirmation& c, long double perMm)
{
    Json runs = Json::array();
    for (const ConfirmRun& run : c.runs) {
        const fieldsolver::MeshRun& mesh = run.check.Finest();
        Json item = {{"name", run.name}, {"calibration", CalibrationJson(run.calibration)}};
        Json lengths = Json::array();
        for (const long double l : run.dimensions.rodLengths)
            lengths.push_back(static_cast<double>(l * perMm));
        item["rodLengths"] = lengths;
        item["model"] = FiguresJson(run.model);
        item["solver"] = FiguresJson(run.solver);
        item["difference"] = FiguresJson({run.solver.centreMHz - run.model.centreMHz,
                                          run.solver.widthMHz - run.model.widthMHz, 0, 0,
                                          run.solver.worstReturnLossDb - run.model.worstReturnLossDb});
        item["agrees"] = run.agrees;
        item["cells"] = mesh.cells;
        item["timesteps"] = mesh.timesteps;
        item["seconds"] = mesh.seconds;
        runs.push_back(item);
    }
    Json out = {{"mesh", fieldsolver::MeshLevelName(c.level)}, {"runs", runs}};
    if (c.fit)
        out["fit"] = {{"calibration", CalibrationJson(c.fit->calibration)},
                      {"converged", c.fit->converged},
                      {"modelCentreMHz", static_cast<double>(c.fit->model.centreMHz)},
                      {"modelWidthMHz", static_cast<double>(c.fit->model.widthMHz)}};
    if (!c.stopped.empty())
        out["stopped"] = c.stopped;
    if (c.secondRunFailed != 0)
        out["failedRun"] = 2;
    out["confirmed"] = c.Last().agrees && c.secondRunFailed == 0;
    return out;
}

response::SParameterCurve ConfirmedModelCurve(const poles::PoleDesign& design, const Confirmation& c)
{
    return asdrawn::SampleCurve(ModelOf(design, c.Last().dimensions, c.Last().calibration), response::DefaultRange(design));
}

}  // namespace farrowick::calc
