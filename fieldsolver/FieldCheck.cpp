// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/FieldCheck.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <filesystem>
#include <exception>
#include <mutex>
#include <thread>

#include "fieldsolver/Model.h"
#include "fieldsolver/SolverThreads.h"
#include "geometry/FilterGeometry.h"
#include "numbers/FixedText.h"
#include "response/DesignResponse.h"

namespace farrowick::fieldsolver {
namespace {

// -40 dB. The -3 dB edges settle by -30 dB, but there the fitted ring-down
// still left the power sum at 1.005 to 1.012 on the normal mesh; at -40 dB
// it is within 1.001.
constexpr double kEndCriterion = 1e-4;
// -50 dB for a lossy metal: its loss at the centre, a tenth of the power for
// copper, still moved by a tenth with the ringing left at -40 dB.
constexpr double kLossyEndCriterion = 1e-5;

std::string CellText(double cell)
{
    return SignificantText(cell, 2) + " mm";
}

using Clock = std::chrono::steady_clock;

// One mesh's run, ready to start.
struct PreparedRun {
    std::string stage;  // "mesh 1 of 2 (0.95 mm)"
    std::string model;
    std::string keep;
    double rodCell = 0, rodLength = 0;
    long long cells = 0;
    double work = 0;  // relative: cells times the timesteps the run is expected to take
    bool halfBox = false;
    double endCriterion = kEndCriterion;
    double centreMHz = 0, bandwidthMHz = 0;
};

// The solver's timestep goes with the smallest cells (its stability limit),
// and a run takes about the same time in the field on every mesh of a filter:
// its timesteps go as one over that limit.
double StabilityLimit(const Mesh& mesh)
{
    auto smallest = [](const std::vector<double>& lines) {
        double cell = std::numeric_limits<double>::infinity();
        for (std::size_t k = 1; k < lines.size(); ++k) cell = std::min(cell, lines[k] - lines[k - 1]);
        return cell;
    };
    const double x = smallest(mesh.x), y = smallest(mesh.y), z = smallest(mesh.z);
    return 1 / std::sqrt(1 / (x * x) + 1 / (y * y) + 1 / (z * z));
}

// A tuning run gives every rod `rodLength`; otherwise each keeps the design's own.
PreparedRun Prepare(const poles::PoleDesign& design, std::optional<double> rodLength, double rodCell,
                    const CheckOptions& options)
{
    geometry::GeometryOptions go;
    go.rodLength = rodLength;
    go.screws = options.screws;
    const geometry::FilterGeometry g = geometry::BuildGeometry(design, go);
    const double conductivity = static_cast<double>(options.metal.conductivity);
    const bool lossy = std::isfinite(conductivity);
    MeshSettings settings = SettingsFor(MeshLevel::Draft);
    settings.rodCell = rodCell;
    settings.wallLayer = lossy ? kWallLayer : 0;
    // The sheets of a lossy metal have not been checked against a magnetic wall.
    settings.halfDepth = !options.fullBox && !lossy && SymmetricInDepth(g);
    const Mesh mesh = BuildMesh(g, settings);

    PreparedRun run;
    run.centreMHz = static_cast<double>(design.inputs.centreFrequency);
    run.bandwidthMHz = static_cast<double>(design.inputs.bandwidth);
    ModelOptions mo;
    mo.centreMHz = run.centreMHz;
    mo.halfWidthMHz = run.centreMHz / 2;
    run.endCriterion = lossy ? kLossyEndCriterion : kEndCriterion;
    mo.endCriterion = run.endCriterion;
    mo.conductivity = conductivity;
    run.model = WriteModel(g, mesh, mo);
    run.rodCell = mesh.rodCell;
    run.rodLength = rodLength.value_or(static_cast<double>(design.rodLength));
    run.cells = mesh.Cells();
    run.work = static_cast<double>(run.cells) / StabilityLimit(mesh);
    run.halfBox = mesh.halfDepth;
    return run;
}

MeshRun Solve(const PreparedRun& prepared, int threads, const CheckOptions& options, const std::atomic<bool>* abandon,
              std::function<void(const RunProgress&)> progress)
{
    RunOptions ro;
    ro.endCriterion = prepared.endCriterion;
    ro.threads = threads;
    ro.keepDirectory = prepared.keep;
    ro.cancel = options.cancel;
    ro.abandon = abandon;
    ro.stopGraceSeconds = options.stopGraceSeconds;
    ro.progress = std::move(progress);
    const RunResult r = RunSolver(prepared.model, ro);

    MeshRun run;
    run.rodCell = prepared.rodCell;
    run.rodLength = prepared.rodLength;
    run.cells = prepared.cells;
    run.halfBox = prepared.halfBox;
    run.threads = threads;
    run.timesteps = r.timesteps;
    run.seconds = r.seconds;
    run.keepProblem = r.keepProblem;
    run.curve = ComputeSParameters(r.port1, r.port2, CurveFrequencies(prepared.centreMHz, prepared.bandwidthMHz));
    run.band = FindBand(run.curve);
    run.worstPowerSum = WorstPowerSum(run.curve);
    if (!run.band)
        throw SolverError(prepared.stage + ": the simulated response shows no pass band with both -3 dB edges between " +
                          std::to_string(static_cast<double>(run.curve.front().frequencyMHz)) + " and " +
                          std::to_string(static_cast<double>(run.curve.back().frequencyMHz)) + " MHz");
    return run;
}

// The progress of runs side by side as one: each run's fraction weighed by
// its expected work, the time left from the whole's rate so far. Reports
// and solved meshes reach the caller one at a time.
class StageProgress {
public:
    StageProgress(const std::vector<PreparedRun>& runs, const CheckOptions& options, std::string stage)
        : options_(options), stage_(std::move(stage)), fraction_(runs.size(), 0)
    {
        for (const PreparedRun& r : runs) work_.push_back(r.work);
    }

    void Report(std::size_t k, const RunProgress& p)
    {
        const std::lock_guard lock(mutex_);
        if (!options_.progress) return;
        if (work_.size() == 1) return options_.progress(stage_, p);
        fraction_[k] = p.fraction;
        double done = 0, total = 0;
        for (std::size_t i = 0; i < work_.size(); ++i) done += work_[i] * fraction_[i], total += work_[i];
        RunProgress whole;
        whole.fraction = total > 0 ? done / total : 0;
        whole.elapsedSeconds = std::chrono::duration<double>(Clock::now() - started_).count();
        whole.energyDb = p.energyDb;
        whole.targetDb = p.targetDb;
        // Until a fiftieth is done the rate says little.
        if (whole.fraction >= 0.02) whole.secondsLeft = whole.elapsedSeconds * (1 - whole.fraction) / whole.fraction;
        options_.progress(stage_, whole);
    }
    void Solved(std::size_t k, const std::string& stage, const MeshRun& run)
    {
        const std::lock_guard lock(mutex_);
        fraction_[k] = 1;
        if (options_.solved) options_.solved(stage, run);
    }

private:
    std::mutex mutex_;
    const CheckOptions& options_;
    std::string stage_;
    std::vector<double> work_, fraction_;
    Clock::time_point started_ = Clock::now();
};

bool IsCancel(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const SolverCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The runs, `share.jobs` at a time. The first failure stops the others and
// is what the caller gets; the meshes solved by then have been reported.
// Every run's child has been reaped and its scratch removed before this
// returns or throws.
std::vector<MeshRun> SolveAll(const std::vector<PreparedRun>& runs, const CoreShare& share, const CheckOptions& options,
                              const std::string& stage)
{
    StageProgress progress(runs, options, stage);
    std::vector<std::optional<MeshRun>> solved(runs.size());
    std::atomic<bool> abandon{false};
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::exception_ptr failure;
    auto worker = [&] {
        for (std::size_t k; (k = next++) < runs.size();) {
            if (abandon.load() || (options.cancel && options.cancel->load())) return;
            try {
                MeshRun run = Solve(runs[k], share.threads, options, &abandon,
                                    [&progress, k](const RunProgress& p) { progress.Report(k, p); });
                progress.Solved(k, runs[k].stage, run);
                solved[k] = std::move(run);
            } catch (...) {
                const std::exception_ptr e = std::current_exception();
                const std::lock_guard lock(mutex);
                // A run stopped because another failed is not the failure.
                if (!failure && !(abandon.load() && IsCancel(e))) failure = e;
                abandon.store(true);
            }
        }
    };
    std::vector<std::thread> workers;
    for (int j = 0; j < std::max(1, share.jobs); ++j) workers.emplace_back(worker);
    for (std::thread& w : workers) w.join();
    if (failure) std::rethrow_exception(failure);
    std::vector<MeshRun> result;
    for (std::optional<MeshRun>& run : solved) {
        if (!run) throw SolverCancelled();
        result.push_back(std::move(*run));
    }
    return result;
}

int CoresOf(const CheckOptions& options)
{
    return options.cores > 0 ? options.cores : UsableCores();
}

std::string StageOf(const std::vector<PreparedRun>& runs)
{
    if (runs.size() == 1) return runs.front().stage;
    std::string cells;
    for (const PreparedRun& r : runs) cells += (cells.empty() ? "" : ", ") + SignificantText(r.rodCell, 2);
    return std::to_string(runs.size()) + " meshes (" + cells + " mm)";
}

// The folder one run's files are kept in, or none.
std::string KeptIn(const CheckOptions& options, const std::string& folder)
{
    return options.keepDirectory.empty() ? std::string() : (std::filesystem::path(options.keepDirectory) / folder).string();
}

MeshRun RunOnce(const poles::PoleDesign& design, double rodLength, double rodCell, const std::string& stage,
                const CheckOptions& options, std::string keep)
{
    PreparedRun run = Prepare(design, rodLength, rodCell, options);
    run.stage = stage;
    run.keep = std::move(keep);
    const CoreShare share = ShareCores({run.cells}, CoresOf(options), 1, options.threads);
    return SolveAll({run}, share, options, stage).front();
}

}  // namespace

std::vector<double> MeshLadder(MeshLevel level)
{
    switch (level) {
    case MeshLevel::Draft: return {SettingsFor(MeshLevel::Draft).rodCell};
    case MeshLevel::Normal: return {SettingsFor(MeshLevel::Draft).rodCell, SettingsFor(MeshLevel::Normal).rodCell};
    case MeshLevel::Fine:
        return {SettingsFor(MeshLevel::Draft).rodCell, SettingsFor(MeshLevel::Normal).rodCell,
                SettingsFor(MeshLevel::Fine).rodCell};
    }
    return {};
}

std::vector<double> CurveFrequencies(double centre, double halfWidth)
{
    // Out to well past the -40 dB edges, never below a tenth of the centre.
    const double span = std::min(halfWidth * 3.875 * 2.5, centre * 0.45);
    constexpr int kPoints = 801;
    std::vector<double> f(kPoints);
    for (int k = 0; k < kPoints; ++k)
        f[static_cast<std::size_t>(k)] = (centre - span + 2 * span * k / (kPoints - 1)) * 1e6;
    return f;
}

MetalLoss LossOf(const poles::PoleDesign& design, const response::Conductor& metal,
                 const response::SParameterCurve& curve, double centreMHz)
{
    const auto nearest = std::min_element(curve.begin(), curve.end(), [&](const auto& a, const auto& b) {
        return std::fabs(static_cast<double>(a.frequencyMHz) - centreMHz) <
               std::fabs(static_cast<double>(b.frequencyMHz) - centreMHz);
    });
    MetalLoss loss;
    loss.dissipated = static_cast<double>(1 - std::norm(nearest->s11) - std::norm(nearest->s21));
    loss.measurable = loss.dissipated > kPowerSumLimit - 1;
    const std::optional<long double> q =
        loss.measurable ? response::UnloadedQForLoss(response::ResonatorsOf(design), loss.dissipated) : std::nullopt;
    if (q)
        loss.unloadedQ = static_cast<double>(*q);
    loss.modelUnloadedQ = static_cast<double>(response::UnloadedQOf(design, metal));
    loss.modelInsertionLossDb = static_cast<double>(response::InsertionLossDb(design, metal));
    return loss;
}

CheckResult CheckDesign(const poles::PoleDesign& design, const CheckOptions& options)
{
    if (!design.validity.HasDimensions())
        throw geometry::GeometryError("The design has no dimensions");
    CheckResult result;
    result.designCentreMHz = static_cast<double>(design.inputs.centreFrequency);
    // The design's own -3 dB band, as the simulated width is measured: 2B for
    // Butterworth, wider than the ripple band 2B for Chebyshev.
    const poles::BandEdge& halfPower = design.band.edges[0];
    result.designWidthMHz = static_cast<double>(halfPower.highMHz - halfPower.lowMHz);
    const double designRod = static_cast<double>(design.rodLength);

    const std::vector<double> ladder = options.cells.empty() ? MeshLadder(options.level) : options.cells;
    const std::size_t total = ladder.size();
    std::vector<PreparedRun> prepared;
    std::vector<long long> cells;
    for (std::size_t k = 0; k < total; ++k) {
        PreparedRun run = Prepare(design, std::nullopt, ladder[k], options);
        run.stage = "mesh " + std::to_string(k + 1) + " of " + std::to_string(total) + " (" + CellText(ladder[k]) + ")";
        // Every mesh in a folder of its own, coarsest first: none overwrites another's files.
        run.keep = KeptIn(options, "mesh-" + std::to_string(k + 1));
        cells.push_back(run.cells);
        prepared.push_back(std::move(run));
    }
    const CoreShare share = ShareCores(cells, CoresOf(options), options.jobs, options.threads);
    result.runs = SolveAll(prepared, share, options, StageOf(prepared));
    if (result.runs.size() >= 2) {
        std::vector<MeshSample> centres, widths;
        for (const MeshRun& r : result.runs) {
            centres.push_back({r.rodCell, r.band->centreMHz});
            widths.push_back({r.rodCell, r.band->widthMHz});
        }
        result.centre = Extrapolate(centres);
        result.width = EstimateWithoutOrder(widths);
    }
    result.metal = options.metal;
    if (std::isfinite(options.metal.conductivity))
        result.loss = LossOf(design, options.metal, result.Finest().curve, result.Finest().band->centreMHz);

    if (options.tune) {
        // Secant steps on the rod length, on the finest mesh; the first point
        // is the run above.
        const double cell = ladder.back();
        const double target = result.designCentreMHz;
        result.tuning.push_back({designRod, result.Finest().band->centreMHz, {}});  // its files are the mesh's
        auto close = [&](const TuningStep& s) { return std::fabs(s.centreMHz - target) <= kTuneTolerance * target; };
        while (!close(result.tuning.back()) && static_cast<int>(result.tuning.size()) < kTuneRuns) {
            const TuningStep& last = result.tuning.back();
            double next;
            if (result.tuning.size() == 1) {
                // A quarter-wave rod: frequency goes nearly as one over length.
                next = last.rodLength * last.centreMHz / target;
            } else {
                const TuningStep& before = result.tuning[result.tuning.size() - 2];
                const double slope = (last.centreMHz - before.centreMHz) / (last.rodLength - before.rodLength);
                next = slope != 0 && std::isfinite(slope) ? last.rodLength + (target - last.centreMHz) / slope
                                                         : last.rodLength * last.centreMHz / target;
            }
            const std::string stage = "tuning run " + std::to_string(result.tuning.size() + 1) + " of at most " +
                                      std::to_string(kTuneRuns) + " (rod " + FixedText(next, 2) + " mm)";
            // The runs before took as long: a failure here ends the tuning, not the check.
            const std::string number = "tuning run " + std::to_string(result.tuning.size() + 1);
            try {
                const MeshRun run = RunOnce(design, next, cell, stage, options,
                                            KeptIn(options, "tune-" + std::to_string(result.tuning.size() + 1)));
                result.tuning.push_back({next, run.band->centreMHz, run.keepProblem});
            } catch (const SolverCancelled&) {
                result.tuningFailure = number + " was stopped";
                result.tuningCancelled = true;
                break;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& error) {
                result.tuningFailure = number + " failed: " + error.what();
                break;
            }
        }
        if (close(result.tuning.back())) result.tunedRodLength = result.tuning.back().rodLength;
    }
    return result;
}

}  // namespace farrowick::fieldsolver
