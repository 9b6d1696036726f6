// SPDX-License-Identifier: GPL-3.0-or-later
// What the built filter will do, for the corrected 7-pole Chebyshev 0.04 dB
// design at 435 MHz with its M6 screws at their nominal depths: tolerance runs of 1000 samples on 1 and 2 threads (and
// 100 000 by hand with --benchmark_filter), the drift over 101
// temperatures, the power across the band. Targets: 2 s for 1000 samples on
// 2 cores, 3 minutes for 100 000, 1 s for the drift, 0.1 s for the power.
#include <benchmark/benchmark.h>

#include "builtfilter/Drift.h"
#include "builtfilter/Power.h"
#include "builtfilter/Tolerance.h"
#include "correction/Correction.h"

namespace {

using namespace farrowick;

struct Corrected {
    poles::PoleDesign design;
    geometry::FilterGeometry geometry;
};

const Corrected& SevenPoles()
{
    static const Corrected corrected = [] {
        poles::PoleInputs inputs = poles::DefaultInputs();
        inputs.poles = 7;
        inputs.response = poles::Response::Chebyshev;
        inputs.rippleDb = 0.04L;
        const poles::PoleDesign design = poles::Design(inputs);
        correction::CorrectionOptions options;
        options.screws = correction::kBuildersScrews;  // as the calculator corrects it, the screws in
        const correction::Correction c = correction::Correct(design, options);
        return Corrected{correction::CorrectedDesign(design, c.corrected), correction::GeometryOf(design, c.corrected)};
    }();
    return corrected;
}

void Tolerance(benchmark::State& state)
{
    const Corrected& c = SevenPoles();
    builtfilter::ToleranceOptions options;
    options.samples = static_cast<std::size_t>(state.range(0));
    options.threads = static_cast<unsigned>(state.range(1));
    double yield = 0;
    for (auto _ : state) {
        const builtfilter::ToleranceResult result = builtfilter::RunTolerance(c.design, c.geometry, options);
        yield = static_cast<double>(result.yieldAfter);
        benchmark::DoNotOptimize(result);
    }
    state.counters["yieldAfter"] = yield;
}
BENCHMARK(Tolerance)->Args({1000, 1})->Args({1000, 2})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tolerance)->Name("Tolerance100k")->Args({100000, 2})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void Drift(benchmark::State& state)
{
    const Corrected& c = SevenPoles();
    builtfilter::DriftOptions options;
    options.box = *builtfilter::FindMetal("aluminium");
    options.rods = *builtfilter::FindMetal("brass");
    options.screws = options.rods;
    for (auto _ : state)
        benchmark::DoNotOptimize(builtfilter::RunDrift(c.design, c.geometry, options));
}
BENCHMARK(Drift)->Unit(benchmark::kMillisecond)->UseRealTime();

void Power(benchmark::State& state)
{
    const Corrected& c = SevenPoles();
    builtfilter::PowerOptions options;
    options.box = *builtfilter::FindMetal("aluminium");
    options.rods = *builtfilter::FindMetal("copper");
    for (auto _ : state)
        benchmark::DoNotOptimize(builtfilter::RunPower(c.design, c.geometry, options));
}
BENCHMARK(Power)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
