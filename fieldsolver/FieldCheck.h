// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fieldsolver/Convergence.h"
#include "fieldsolver/Mesh.h"
#include "fieldsolver/SParameters.h"
#include "fieldsolver/SolverRun.h"
#include "poles/PoleDesign.h"
#include "response/UnloadedQ.h"

namespace farrowick::fieldsolver {

// One solver run on one mesh.
struct MeshRun {
    double rodCell = 0;  // mm
    double rodLength = 0;
    long long cells = 0, timesteps = 0;
    double seconds = 0;
    response::SParameterCurve curve;
    std::optional<BandFigures> band;
    double worstPowerSum = 0;  // WorstPowerSum(curve)
    std::string keepProblem;  // as RunResult's
    bool halfBox = false;     // solved in half the depth
    int threads = 1;          // the solver's
};

struct CheckOptions {
    MeshLevel level = MeshLevel::Draft;
    // The rod cell sizes to run in place of the level's ladder, coarsest
    // first (a convergence study); empty: MeshLadder(level).
    std::vector<double> cells;
    bool tune = false;
    // The tuning screws in; none: out.
    std::optional<geometry::ScrewSetting> screws;
    // The metal of box and rods; the perfect conductor unless given.
    response::Conductor metal{"pec", std::numeric_limits<long double>::infinity()};
    // Non-empty: each mesh's model, probes and log are copied into
    // keepDirectory/mesh-N, N from 1 for the coarsest, and each tuning run's
    // into keepDirectory/tune-N, N its number (from 2: run 1 is the mesh's).
    std::string keepDirectory;
    // Solve the whole box even where the filter's symmetry through the depth
    // lets half of it do (a check of the half; a lossy metal always does).
    bool fullBox = false;
    // Meshes solved at once and solver threads of each; 0: chosen from the
    // cores (ShareCores).
    int jobs = 0, threads = 0;
    int cores = 0;  // the cores to share; 0: UsableCores()
    // Stage text ("2 meshes (0.95, 0.68 mm)") and the progress of the whole
    // stage: its meshes' fractions weighed by their work.
    std::function<void(const std::string& stage, const RunProgress&)> progress;
    // Each mesh as it is solved ("mesh 1 of 2 (0.95 mm)"), as soon as it is,
    // even where a mesh beside it then fails or the run is cancelled.
    std::function<void(const std::string& stage, const MeshRun&)> solved;
    const std::atomic<bool>* cancel = nullptr;
    double stopGraceSeconds = 5;  // as RunOptions'
};

struct TuningStep {
    double rodLength = 0;    // mm
    double centreMHz = 0;    // simulated
    std::string keepProblem;  // as MeshRun's
};

// A lossy metal's loss, simulated beside the response model's.
struct MetalLoss {
    double dissipated = 0;                  // 1 - |S11|^2 - |S21|^2 at the simulated centre
    // Whether that is more than the solver's energy balance is trusted to
    // (kPowerSumLimit - 1 of the power): a smaller or negative one says
    // only that the loss is too small to measure.
    bool measurable = false;
    std::optional<double> unloadedQ;        // the rods' Qu that gives the model that loss; measurable only
    double modelUnloadedQ = 0;              // the model's own, from the metal
    double modelInsertionLossDb = 0;        // at the design's centre
};

struct CheckResult {
    double designCentreMHz = 0;
    double designWidthMHz = 0;  // of the design's -3 dB band (for Chebyshev wider than 2B)
    std::vector<MeshRun> runs;             // the mesh ladder, coarsest first; the last is the finest
    // The centre extrapolated at first order (the staircase's), the width
    // only where the meshes fit an order (EstimateWithoutOrder).
    std::optional<Extrapolation> centre, width;
    std::vector<TuningStep> tuning;        // the solver runs of --tune, first one the design's rod
    std::optional<double> tunedRodLength;  // within the tolerance
    // A tuning run that failed or was stopped ("tuning run 3 failed: ..."):
    // the runs before it stand; empty for none.
    std::string tuningFailure;
    bool tuningCancelled = false;          // it was stopped on request
    response::Conductor metal;             // as CheckOptions'
    std::optional<MetalLoss> loss;         // of the finest run, for a lossy metal
    const MeshRun& Finest() const { return runs.back(); }
};

// The rod cell sizes run for a level: the level's own and the coarser ones
// below it, so that two or more meshes give a converged estimate.
std::vector<double> MeshLadder(MeshLevel level);

// The frequencies of the curve: the design's band and its skirts.
std::vector<double> CurveFrequencies(double centreMHz, double halfWidthMHz);

// Tuning stops once the simulated centre is this close to the design's.
constexpr double kTuneTolerance = 0.002;
constexpr int kTuneRuns = 4;

// The loss of a lossy metal read off a simulated curve.
MetalLoss LossOf(const poles::PoleDesign& design, const response::Conductor& metal,
                 const response::SParameterCurve& curve, double centreMHz);

// Checks a design with dimensions with the solver. Throws GeometryError,
// SolverMissingError, SolverError, SolverCancelled, ProbeFileError, and
// SolverError when the simulated curve shows no pass band.
CheckResult CheckDesign(const poles::PoleDesign& design, const CheckOptions& options);

}  // namespace farrowick::fieldsolver
