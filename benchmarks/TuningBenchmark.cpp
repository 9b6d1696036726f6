// SPDX-License-Identifier: GPL-3.0-or-later
// The fit of the filter as built to a measurement, for N = 4, 5 and 7 rods
// (target: under 2 s on one core for N <= 7). Each measurement is made with
// the model: every screw off by up to 1.5 turns, a tap 1 mm high, Qu 800,
// 1.5 ns of cable on each port, noise at -50 dB, 801 frequencies over
// F +- 6 B; the second set with the middle spacing 0.5 mm wide besides, so
// that the couplings are fitted too. By hand:
//     taskset -c 0 build/benchmarks/tuning_benchmarks --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/BuiltFilters.h"
#include "tuning/MeasurementFit.h"

namespace farrowick::tuning {
namespace {

poles::PoleInputs InputsFor(int rods)
{
    switch (rods) {
    case 5: return {1296, 20, 19.05L, 9.52L, 5, poles::Response::Chebyshev, 0.1L};
    case 7: return {435, 8, 19.05L, 9.52L, 7, poles::Response::Chebyshev, 0.1L};
    default: return poles::DefaultInputs();
    }
}

// The design corrected with M6 screws 1.75 mm in, built with each screw off by up
// to 1.5 turns (a fixed draw), as the tuning tests build theirs.
struct Bench {
    poles::PoleDesign design;
    std::unique_ptr<asdrawn::AsDrawnModel> model;
    std::unique_ptr<BuiltFilter> built;
    response::TouchstoneData measured;
    FitOptions options;

    explicit Bench(int rods, double middleSpacingMm = 0)
        : design(builtfilters::CorrectedWithScrews(InputsFor(rods), 1.75L))
    {
        model = std::make_unique<asdrawn::AsDrawnModel>(builtfilters::WithScrews(design, {"M6", {1.75L}, 0.5L}), builtfilters::kCopper);
        built = std::make_unique<BuiltFilter>(*model);
        std::vector<long double> depths;
        unsigned seed = 7;
        for (int i = 0; i < rods; ++i) {
            seed = seed * 1103515245u + 12345u;
            depths.push_back(1.75L + 1.5L * (static_cast<long double>((seed >> 8) % 20001) / 10000 - 1));
        }
        const asdrawn::AsDrawnModel truthModel(builtfilters::WithScrews(design, {"M6", depths, 0.5L}), builtfilters::kCopper);
        const BuiltFilter truthFilter(truthModel);
        const double f = static_cast<double>(design.inputs.centreFrequency);
        const double b = static_cast<double>(design.inputs.bandwidth);
        Deviations truth = Deviations::None(built->Rods());
        truth.tapMm = {1, 0};
        truth.unloadedQScale = builtfilters::QuScaleFor(*built, 800, f);
        truth.portDelayNs = {1.5, 1.5};
        if (middleSpacingMm != 0) {
            truth.spacingMm.assign(built->Rods() - 1, 0.0);
            truth.spacingMm[(built->Rods() - 1) / 2] = middleSpacingMm;
        }
        measured = builtfilters::Measure(truthFilter, truth, f - 6 * b, f + 6 * b, 801, 0.0031622776601683794);
        options = {f, b, std::nullopt, 3, 0};
    }
};

void Fit(benchmark::State& state, const Bench& bench)
{
    int starts = 0;
    double rms = 0;
    for (auto _ : state) {
        const MeasurementFit fit = FitMeasurement(*bench.built, bench.measured, bench.options);
        starts = fit.starts;
        rms = fit.fitRmsDb;
        benchmark::DoNotOptimize(fit.misfit);
    }
    state.counters["starts"] = starts;
    state.counters["fitRmsDb"] = rms;
}

void BM_FitMeasurement(benchmark::State& state) { Fit(state, Bench(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_FitMeasurement)->Arg(4)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_FitMeasurementOneSpacingOff(benchmark::State& state) { Fit(state, Bench(static_cast<int>(state.range(0)), 0.5)); }
BENCHMARK(BM_FitMeasurementOneSpacingOff)->Arg(4)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace farrowick::tuning
