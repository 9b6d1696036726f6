// SPDX-License-Identifier: GPL-3.0-or-later
// Where the as-drawn model and a field-solver run of the same corrected
// dimensions part: the coupling matrix fitted to the solver's |S11| beside
// the one fitted to the model's, and the prototype's. A return loss that
// differs tells little by itself; the matrices say whether it is a
// resonator's tuning, a coupling or the load. Run by hand on the Touchstone
// file of `farrowick-calc simulate --corrected -o RUN.s2p` with the
// dimensions it was run on, from `farrowick-calc correct --json` (today's
// correction may cut them otherwise), its screws too where they were in;
// docs/performance.md records its answer.
// With three more numbers, the curves of the model with those constants
// (calibration_study fits the open ends and the launch beside a scale on
// the neighbours' fringe) too.
// With --runs, two solver runs of one design side by side instead (the
// solver's own curve from mesh to mesh).
//   coupling_study F B DEPTH ROD POLES butterworth|chebyshev RIPPLE CORRECT.json RUN.s2p [SCALE LAUNCH NEIGHBOURS [TAP]]
//   coupling_study --runs F B OTHER.s2p RUN.s2p
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TapConductorArgument.h"
#include "correction/Correction.h"
#include "correction/Extraction.h"
#include "correction/Targets.h"
#include "response/Touchstone.h"
#include "numbers/GoldenSection.h"

namespace {

using namespace farrowick;

// |S11| and |S21| of the run at f, linear between its samples; the fit reads
// magnitudes only.
correction::MatrixSample At(const response::SParameterCurve& run, long double f)
{
    const auto above = std::lower_bound(run.begin(), run.end(), f,
                                        [](const response::SParameterSample& s, long double x) { return s.frequencyMHz < x; });
    if (above != run.end() && above->frequencyMHz == f)
        return {std::abs(above->s11), std::abs(above->s21)};
    if (above == run.begin() || above == run.end())
        throw std::runtime_error("the run does not cover " + std::to_string(static_cast<double>(f)) + " MHz");
    const auto below = std::prev(above);
    const long double t = (f - below->frequencyMHz) / (above->frequencyMHz - below->frequencyMHz);
    const auto mix = [t](auto a, auto b) { return static_cast<double>(std::abs(a) + t * (std::abs(b) - std::abs(a))); };
    return {mix(below->s11, above->s11), mix(below->s21, above->s21)};
}

// The corrected dimensions of `farrowick-calc correct --json --units mm`.
correction::Dimensions DimensionsIn(const char* path)
{
    std::ifstream file(path);
    const nlohmann::json run = nlohmann::json::parse(file);
    if (run.at("units") != "mm")
        throw std::runtime_error("the dimensions are not in mm");
    const nlohmann::json& c = run.at("corrected");
    correction::Dimensions d;
    d.rodLengths = c.at("rodLengths").get<std::vector<long double>>();
    d.spacings = c.at("spacings").get<std::vector<long double>>();
    d.endClearance = c.at("endClearance").get<long double>();
    d.tapHeight = c.at("tapHeight").get<long double>();
    // The screws where the correction had them in.
    if (run.contains("screws") && run["screws"].is_object() && run["screws"].value("mode", "out") != "out") {
        const nlohmann::json& screws = run["screws"];
        geometry::ScrewSetting setting{screws.at("thread").get<std::string>(), {}, screws.at("minimumGap").get<long double>()};
        for (const nlohmann::json& rod : screws.at("rods"))
            setting.depths.push_back(rod.at("depth").get<long double>());
        d.screws = setting;
    }
    return d;
}

// Return loss in dB at f, from |S11| of whatever is set beside the run.
using ReturnLossAt = std::function<double(long double)>;

// A return loss beside the run's, at the run's samples: the largest
// difference in |S11| inside the run's -3 dB band where both return losses
// are under 20 dB (deeper, a dip's depth is noise), and each one's worst
// return loss over the design's F +- 0.8 B.
void CompareCurves(const char* what, const ReturnLossAt& other, const response::SParameterCurve& run, long double f0,
                   long double b)
{
    const response::ResponseFigures band = response::FiguresOf(run);
    if (!band.lower3dBMHz || !band.upper3dBMHz)
        return;
    double largest = 0, worstRun = 1e9, worstOther = 1e9;
    for (const response::SParameterSample& s : run) {
        const double rlRun = -static_cast<double>(response::MagnitudeDb(s.s11));
        const double rlOther = other(s.frequencyMHz);
        if (s.frequencyMHz >= *band.lower3dBMHz && s.frequencyMHz <= *band.upper3dBMHz && rlRun < 20 && rlOther < 20)
            largest = std::max(largest, std::abs(rlRun - rlOther));
        if (std::abs(s.frequencyMHz - f0) <= 0.8L * b) {
            worstRun = std::min(worstRun, rlRun);
            worstOther = std::min(worstOther, rlOther);
        }
    }
    std::printf("%-22s |S11| within %.2f dB of the solver's in its band; worst RL in F +- 0.8 B %.2f dB (solver %.2f dB)\n",
                what, largest, worstOther, worstRun);
}

void CompareCurves(const char* what, const asdrawn::AsDrawnModel& model, const response::SParameterCurve& run,
                   const poles::PoleDesign& design)
{
    const auto rl = [&model](long double f) {
        return -static_cast<double>(response::MagnitudeDb(model.Evaluate(f).s11));
    };
    CompareCurves(what, rl, run, design.inputs.centreFrequency, design.inputs.bandwidth);
}

response::SParameterCurve ReadRun(const char* path)
{
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return response::ParseTouchstone(text);
}

// Two solver runs of one design (another mesh, say), the second as the
// yardstick: how far the solver's own curve moves.
int CompareRuns(char** argv)
{
    const response::SParameterCurve other = ReadRun(argv[4]);
    const response::SParameterCurve run = ReadRun(argv[5]);
    const auto rl = [&other](long double f) { return -20 * std::log10(std::abs(At(other, f).s11)); };
    CompareCurves(argv[4], rl, run, std::strtold(argv[2], nullptr), std::strtold(argv[3], nullptr));
    return 0;
}

void Print(const char* what, const correction::CouplingMatrix& m, double rms)
{
    std::printf("%-22s R %.4f  offsets", what, m.load);
    for (const double v : m.offsets)
        std::printf(" %+.4f", v);
    std::printf("  couplings");
    for (const double v : m.couplings)
        std::printf(" %.4f", v);
    std::printf("  crossings");
    for (const double v : m.crossings)
        std::printf(" %+.4f", v);
    std::printf("  rms %.2g\n", rms);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--runs") {
        try {
            return CompareRuns(argv);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "coupling_study: %s\n", e.what());
            return 1;
        }
    }
    if (argc != 10 && argc != 13 && argc != 14) {
        std::fprintf(stderr, "usage: coupling_study F B DEPTH ROD POLES butterworth|chebyshev RIPPLE CORRECT.json RUN.s2p "
                             "[SCALE LAUNCH NEIGHBOURS [none|wire|strip]]\n       coupling_study --runs F B OTHER.s2p RUN.s2p\n");
        return 2;
    }
    try {
        poles::PoleInputs inputs;
        inputs.centreFrequency = std::strtold(argv[1], nullptr);
        inputs.bandwidth = std::strtold(argv[2], nullptr);
        inputs.boxDepth = std::strtold(argv[3], nullptr);
        inputs.rodDiameter = std::strtold(argv[4], nullptr);
        inputs.poles = std::atoi(argv[5]);
        inputs.response = poles::ParseResponse(argv[6]).value_or(poles::Response::Butterworth);
        inputs.rippleDb = std::strtold(argv[7], nullptr);
        const response::SParameterCurve run = ReadRun(argv[9]);

        const std::optional<asdrawn::TapConductor> tap = bench::TapConductorNamed(argc == 14 ? argv[13] : "none");
        if (!tap) {
            std::fprintf(stderr, "coupling_study: the tap conductor is none, wire or strip\n");
            return 2;
        }
        const poles::PoleDesign design = poles::Design(inputs);
        const correction::Dimensions corrected = DimensionsIn(argv[8]);
        const correction::CouplingMatrix prototype = correction::PrototypeMatrix(design);
        const std::vector<double> grid = correction::ExtractionGrid(design);
        std::vector<correction::MatrixSample> solved;
        for (const double w : grid)
            solved.push_back(At(run, correction::FrequencyAt(design, w)));

        // The solver's matrix is a second start for the model's: from the
        // prototype's alone a model far off tune can stop in a false fit.
        const correction::Extraction e = correction::FitMatrix(grid, solved, prototype);
        const std::vector<correction::CouplingMatrix> starts{prototype, e.matrix};
        Print("prototype", prototype, 0);
        for (const auto& [what, k] : {std::pair{"model", asdrawn::Calibration{}},
                                      std::pair{"model, solver's fit", asdrawn::kSolverFit}}) {
            const correction::Extraction e =
                correction::ExtractMatrix(design, correction::ModelOf(design, corrected, k), starts);
            Print(what, e.matrix, e.rms);
        }
        Print("solver", e.matrix, e.rms);

        // The scale on the neighbours' fringe that gives the solver's
        // couplings and the resonators' offsets from their mean (the mean is
        // the open ends' scale's to set): 1 % in a coupling weighs as 0.02
        // in an offset.
        const auto misfit = [&](double scale) {
            asdrawn::Calibration k;
            k.neighbourFringeScale = scale;
            const correction::CouplingMatrix m =
                correction::ExtractMatrix(design, correction::ModelOf(design, corrected, k), starts).matrix;
            double sum = 0;
            for (std::size_t i = 0; i < m.couplings.size(); ++i)
                sum += std::pow(std::log(m.couplings[i] / e.matrix.couplings[i]) / 0.01, 2);
            const auto mean = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
            const double model = mean(m.offsets);
            const double solver = mean(e.matrix.offsets);
            for (std::size_t i = 0; i < m.offsets.size(); ++i)
                sum += std::pow((m.offsets[i] - model - (e.matrix.offsets[i] - solver)) / 0.02, 2);
            return sum;
        };
        asdrawn::Calibration best;
        best.neighbourFringeScale = numbers::GoldenSectionSearch(misfit, 0.0, 4.0, false, 0.0, 40);
        const correction::Extraction m =
            correction::ExtractMatrix(design, correction::ModelOf(design, corrected, best), starts);
        char what[40];
        std::snprintf(what, sizeof what, "model, neighbours x %.3f", best.neighbourFringeScale);
        Print(what, m.matrix, m.rms);

        for (const auto& [name, k] : {std::pair{"model", asdrawn::Calibration{}},
                                      std::pair{"model, solver's fit", asdrawn::kSolverFit}, std::pair<const char*, asdrawn::Calibration>{what, best}})
            CompareCurves(name, correction::ModelOf(design, corrected, k), run, design);
        if (argc >= 13) {
            const asdrawn::Calibration k{std::strtod(argv[10], nullptr), std::strtod(argv[11], nullptr),
                                         std::strtod(argv[12], nullptr), *tap};
            const correction::Extraction c =
                correction::ExtractMatrix(design, correction::ModelOf(design, corrected, k), starts);
            Print("model, given constants", c.matrix, c.rms);
            CompareCurves("model, given constants", correction::ModelOf(design, corrected, k), run, design);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "coupling_study: %s\n", e.what());
        return 1;
    }
    return 0;
}
