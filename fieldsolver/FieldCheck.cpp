// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldsolver/FieldCheck.h"

#include <algorithm>
#include <cmath>

#include "fieldsolver/Model.h"
#include "geometry/FilterGeometry.h"
#include "numbers/FixedText.h"
#include "poles/PoleResponse.h"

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

// A tuning run gives every rod `rodLength`; otherwise each keeps the design's own.
MeshRun RunOnce(const poles::PoleDesign& design, std::optional<double> rodLength, double rodCell,
                const std::string& stage, const CheckOptions& options, const std::string& keep)
{
    geometry::GeometryOptions go;
    go.rodLength = rodLength;
    const geometry::FilterGeometry g = geometry::BuildGeometry(design, go);
    const double conductivity = static_cast<double>(options.metal.conductivity);
    MeshSettings settings = SettingsFor(MeshLevel::Draft);
    settings.rodCell = rodCell;
    settings.wallLayer = std::isfinite(conductivity) ? kWallLayer : 0;
    const Mesh mesh = BuildMesh(g, settings);

    const double f = static_cast<double>(design.inputs.centreFrequency);
    ModelOptions mo;
    mo.centreMHz = f;
    mo.halfWidthMHz = f / 2;
    const double endCriterion = std::isfinite(conductivity) ? kLossyEndCriterion : kEndCriterion;
    mo.endCriterion = endCriterion;
    mo.conductivity = conductivity;
    RunOptions ro;
    ro.endCriterion = endCriterion;
    ro.keepDirectory = keep;
    ro.cancel = options.cancel;
    if (options.progress) ro.progress = [&](const RunProgress& p) { options.progress(stage, p); };
    const RunResult r = RunSolver(WriteModel(g, mesh, mo), ro);

    MeshRun run;
    run.rodCell = mesh.rodCell;
    run.rodLength = rodLength.value_or(static_cast<double>(design.rodLength));
    run.cells = mesh.Cells();
    run.timesteps = r.timesteps;
    run.seconds = r.seconds;
    run.keepProblem = r.keepProblem;
    run.curve = ComputeSParameters(r.port1, r.port2, CurveFrequencies(f, static_cast<double>(design.inputs.bandwidth)));
    run.band = FindBand(run.curve);
    run.worstPowerSum = WorstPowerSum(run.curve);
    if (!run.band)
        throw SolverError("the simulated response shows no pass band with both -3 dB edges between " +
                          std::to_string(static_cast<double>(run.curve.front().frequencyMHz)) + " and " +
                          std::to_string(static_cast<double>(run.curve.back().frequencyMHz)) + " MHz");
    return run;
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
    if (const std::optional<long double> q = response::UnloadedQForLoss(poles::ResonatorsOf(design), loss.dissipated))
        loss.unloadedQ = static_cast<double>(*q);
    loss.modelUnloadedQ = static_cast<double>(poles::UnloadedQOf(design, metal));
    loss.modelInsertionLossDb = static_cast<double>(poles::InsertionLossDb(design, metal));
    return loss;
}

CheckResult CheckDesign(const FilterDesign& design, const CheckOptions& options)
{
    return CheckDesign(poles::FromRecord(design), options);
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
    const int total = static_cast<int>(ladder.size());
    for (int k = 0; k < total; ++k) {
        const std::string stage = "mesh " + std::to_string(k + 1) + " of " + std::to_string(total) + " (" +
                                  CellText(ladder[static_cast<std::size_t>(k)]) + ")";
        // Only the finest run is kept: it is the answer the user reads.
        const std::string keep = k + 1 == total ? options.keepDirectory : std::string();
        result.runs.push_back(RunOnce(design, std::nullopt, ladder[static_cast<std::size_t>(k)], stage, options, keep));
    }
    if (result.runs.size() >= 2) {
        std::vector<MeshSample> centres, widths;
        for (const MeshRun& r : result.runs) {
            centres.push_back({r.rodCell, r.band->centreMHz});
            widths.push_back({r.rodCell, r.band->widthMHz});
        }
        result.centre = Extrapolate(centres);
        result.width = Extrapolate(widths);
    }
    result.metal = options.metal;
    if (std::isfinite(options.metal.conductivity))
        result.loss = LossOf(design, options.metal, result.Finest().curve, result.Finest().band->centreMHz);

    if (options.tune) {
        // Secant steps on the rod length, on the finest mesh; the first point
        // is the run above.
        const double cell = ladder.back();
        const double target = result.designCentreMHz;
        result.tuning.push_back({designRod, result.Finest().band->centreMHz});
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
            const MeshRun run = RunOnce(design, next, cell, stage, options, std::string());
            result.tuning.push_back({next, run.band->centreMHz});
        }
        if (close(result.tuning.back())) result.tunedRodLength = result.tuning.back().rodLength;
    }
    return result;
}

}  // namespace farrowick::fieldsolver
