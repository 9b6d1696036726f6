// SPDX-License-Identifier: GPL-3.0-or-later
// How far the tuning's advice from a field-solver measurement lies from the
// known error, with each calibration of the as-drawn model, the couplings
// fitted or not: the two stored draft runs of the default design built with
// its screws off known depths (tests/tuning/data), the dimensions they were
// solved with beside them. Each screw's advice over its error, rounded to
// eighths and as fitted, the fit's common bias (the mean of the fitted
// depths less the true ones: the model's own centre against the solver's)
// and each screw's advice over its error with that bias taken out, as a
// common offset known beforehand would take it.
// By hand; docs/performance.md records its answer:
//   tuning_solver_study tests/tuning/data
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "correction/Dimensions.h"
#include "correction/DimensionsFile.h"
#include "poles/PoleDesign.h"
#include "tuning/Advice.h"

namespace {

using namespace farrowick;

std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Run {
    const char* file;
    double depths[4];  // as built, mm (M6: a turn a mm)
};

constexpr Run kRuns[] = {{"solver-detuned-default.s2p", {3.67, 3.63, 4.63, 2.16}},
                         {"solver-round1-default.s2p", {3.045, 4.13, 4.255, 2.785}}};

void Study(const std::string& folder, const char* name, const asdrawn::Calibration& calibration,
           const geometry::FilterGeometry& drawing, bool couplings)
{
    const asdrawn::AsDrawnModel model(drawing, 5.8e7L, calibration);
    const tuning::BuiltFilter built(model);
    for (const Run& run : kRuns) {
        const response::TouchstoneData measured = response::ReadTouchstone(Read(folder + "/" + run.file), 2);
        tuning::FitOptions options{435, 8, std::nullopt, 3, 0};
        options.couplingStageRmsDb = couplings ? 0.3 : INFINITY;
        const tuning::MeasurementFit fit = tuning::FitMeasurement(built, measured, options);
        const tuning::Advice advice = tuning::AdviseFrom(built, model, drawing, fit);
        std::printf("%-10s %-9s %-28s rms %.3f |", name, couplings ? "couplings" : "screws", run.file, fit.fitRmsDb);
        double bias = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const double nominal = static_cast<double>(drawing.screws[i].depth), error = run.depths[i] - nominal;
            std::printf(" %5.2f (%5.2f)", -advice.screws[i].turns / error, (advice.screws[i].fittedMm - nominal) / error);
            bias += (advice.screws[i].fittedMm - run.depths[i]) / 4;
        }
        std::printf(" | bias %+.3f mm |", bias);
        for (std::size_t i = 0; i < 4; ++i) {
            const double nominal = static_cast<double>(drawing.screws[i].depth), error = run.depths[i] - nominal;
            std::printf(" %5.2f", (advice.screws[i].fittedMm - bias - nominal) / error);
        }
        std::printf(" |");
        for (const tuning::SpacingFit& s : fit.spacings) std::printf(" %+.2f", s.offsetMm);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tuning_solver_study DATA_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::optional<correction::HandedDimensions> solved = correction::ParseDimensionsFile(Read(folder + "/solver-default-dimensions.txt"));
    if (!solved || !solved->dimensions.screws) {
        std::fprintf(stderr, "no dimensions with screws in %s\n", folder.c_str());
        return 1;
    }
    const geometry::FilterGeometry drawing = correction::GeometryOf(poles::Design(poles::DefaultInputs()), solved->dimensions);
    std::printf("each screw's advice / error, rounded to eighths (as fitted) | bias | as fitted less the bias | spacings\n");
    const std::pair<const char*, asdrawn::Calibration> calibrations[] = {{"as solved", solved->calibration},
                                                                        {"solver fit", asdrawn::kSolverFit}};
    for (const auto& [name, calibration] : calibrations)
        for (const bool couplings : {false, true})
            Study(folder, name, calibration, drawing, couplings);
    return 0;
}
