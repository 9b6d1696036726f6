// SPDX-License-Identifier: GPL-3.0-or-later
// The field solver's convergence study: the default design solved on each
// rod cell size given, side by side as the cores allow, each printed as it
// ends (Ctrl-C, SIGTERM or SIGHUP stop every run and remove its scratch), then
// the extrapolation from every three neighbouring levels. Run by hand (the
// finest levels take hours); docs/performance.md records its answer. Each
// run's curve is written to mesh-CELL.s2p in the working folder. With
// --corrected, a four-pole Butterworth design's corrected dimensions in place
// of the default design, as `farrowick-calc simulate --corrected` runs them.
//   mesh_study CELL_MM...    e.g. mesh_study 0.95 0.68 0.48 0.34 0.24
//   mesh_study --corrected F B DEPTH ROD CELL_MM...
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "correction/Correction.h"
#include "fieldsolver/FieldCheck.h"
#include "numbers/FixedText.h"
#include "poles/PoleDesign.h"
#include "response/ResponseWriters.h"
#include "system/OutputFile.h"

namespace {

using namespace farrowick;

std::atomic<bool> g_stop{false};

extern "C" void OnStop(int) { g_stop.store(true); }

void StopOnSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// The centre at the staircase's first order, the width only where an order fits.
void PrintEstimate(const char* what, const std::vector<fieldsolver::MeshSample>& samples, bool orderKnown)
{
    const auto e = orderKnown ? fieldsolver::Extrapolate(samples) : fieldsolver::EstimateWithoutOrder(samples);
    if (e && e->extrapolated)
        std::printf("  %s %.3f MHz, order %.2f, spread %.3f MHz\n", what, e->estimate, e->order, e->spread);
    else if (e)
        std::printf("  %s %.3f MHz, the finest level's (no order fits), spread %.3f MHz\n", what, e->estimate,
                    e->spread);
}

}  // namespace

int main(int argc, char** argv)
{
    poles::PoleInputs inputs = poles::DefaultInputs();
    const bool corrected = argc > 5 && std::string(argv[1]) == "--corrected";
    if (corrected) {
        inputs.centreFrequency = std::strtold(argv[2], nullptr);
        inputs.bandwidth = std::strtold(argv[3], nullptr);
        inputs.boxDepth = std::strtold(argv[4], nullptr);
        inputs.rodDiameter = std::strtold(argv[5], nullptr);
    }
    std::vector<double> cells;
    for (int k = corrected ? 6 : 1; k < argc; ++k) {
        char* end = nullptr;
        const double cell = std::strtod(argv[k], &end);
        if (*end != '\0' || !(cell > 0.05 && cell < 5)) {
            std::fprintf(stderr, "mesh_study: not a cell size in mm: %s\n", argv[k]);
            return 2;
        }
        cells.push_back(cell);
    }
    if (cells.empty()) {
        std::fprintf(stderr, "usage: mesh_study [--corrected F B DEPTH ROD] CELL_MM...\n");
        return 2;
    }
    std::vector<fieldsolver::MeshSample> centres, widths;
    std::printf("cell mm  cells  timesteps  seconds  centre MHz  width MHz  worst |S11|^2+|S21|^2\n");
    try {
        poles::PoleDesign design = poles::Design(inputs);
        if (corrected)
            design = correction::CorrectedDesign(design, correction::Correct(design).corrected);
        StopOnSignals();
        fieldsolver::CheckOptions options;
        options.cells = cells;
        options.cancel = &g_stop;
        options.solved = [&](const std::string&, const fieldsolver::MeshRun& run) {
            std::printf("%.3f  %lld  %lld  %.0f  %.3f  %.3f  %.4f\n", run.rodCell, run.cells, run.timesteps,
                        run.seconds, run.band->centreMHz, run.band->widthMHz, run.worstPowerSum);
            std::fflush(stdout);
            const std::string cellText = FixedText(run.rodCell, 3);
            system::WriteOutputFile("mesh-" + cellText + ".s2p",
                                      response::TouchstoneText(run.curve, {"rod cell " + cellText + " mm"}));
        };
        for (const fieldsolver::MeshRun& run : fieldsolver::CheckDesign(design, options).runs) {
            centres.push_back({run.rodCell, run.band->centreMHz});
            widths.push_back({run.rodCell, run.band->widthMHz});
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mesh_study: %s\n", e.what());
        return 1;
    }
    for (std::size_t k = 0; k + 1 < centres.size(); ++k) {
        const std::size_t last = std::min(centres.size(), k + 3);
        std::printf("levels %zu to %zu:\n", k + 1, last);
        PrintEstimate("centre", {centres.begin() + static_cast<long>(k), centres.begin() + static_cast<long>(last)}, true);
        PrintEstimate("width ", {widths.begin() + static_cast<long>(k), widths.begin() + static_cast<long>(last)}, false);
    }
    return 0;
}
