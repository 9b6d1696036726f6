// SPDX-License-Identifier: GPL-3.0-or-later
// Where the as-drawn model and a field-solver run of the same corrected
// dimensions part: the coupling matrix fitted to the solver's |S11| beside
// the one fitted to the model's, and the prototype's. A return loss that
// differs tells little by itself; the matrices say whether it is a
// resonator's tuning, a coupling or the load. Run by hand on the Touchstone
// file of `farrowick-calc simulate --corrected -o RUN.s2p` with the
// dimensions it was run on, from `farrowick-calc correct --json` (today's
// correction may cut them otherwise); docs/performance.md records its answer.
//   coupling_study F B DEPTH ROD POLES butterworth|chebyshev RIPPLE CORRECT.json RUN.s2p
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "correction/Correction.h"
#include "correction/Extraction.h"
#include "correction/Targets.h"
#include "response/Touchstone.h"

namespace {

using namespace farrowick;

// |S11| and |S21| of the run at f, linear between its samples; the fit reads
// magnitudes only.
correction::MatrixSample At(const response::SParameterCurve& run, long double f)
{
    const auto above = std::lower_bound(run.begin(), run.end(), f,
                                        [](const response::SParameterSample& s, long double x) { return s.frequencyMHz < x; });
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
    d.rodLengths = c.at("rod_lengths").get<std::vector<long double>>();
    d.spacings = c.at("spacings").get<std::vector<long double>>();
    d.endClearance = c.at("end_clearance").get<long double>();
    d.tapHeight = c.at("tap_height").get<long double>();
    return d;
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
    if (argc != 10) {
        std::fprintf(stderr,
                     "usage: coupling_study F B DEPTH ROD POLES butterworth|chebyshev RIPPLE CORRECT.json RUN.s2p\n");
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
        std::ifstream file(argv[9]);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const response::SParameterCurve run = response::ParseTouchstone(text);

        const poles::PoleDesign design = poles::Design(inputs);
        const correction::Dimensions corrected = DimensionsIn(argv[8]);
        const correction::CouplingMatrix prototype = correction::PrototypeMatrix(design);
        const std::vector<double> grid = correction::ExtractionGrid(design);
        std::vector<correction::MatrixSample> solved;
        for (const double w : grid)
            solved.push_back(At(run, correction::FrequencyAt(design, w)));

        Print("prototype", prototype, 0);
        for (const auto& [what, k] : {std::pair{"model", asdrawn::Calibration{}},
                                      std::pair{"model, solver's fit", asdrawn::kSolverFit}}) {
            const correction::Extraction e =
                correction::ExtractMatrix(design, correction::ModelOf(design, corrected, k), {prototype});
            Print(what, e.matrix, e.rms);
        }
        const correction::Extraction e = correction::FitMatrix(grid, solved, prototype);
        Print("solver", e.matrix, e.rms);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "coupling_study: %s\n", e.what());
        return 1;
    }
    return 0;
}
