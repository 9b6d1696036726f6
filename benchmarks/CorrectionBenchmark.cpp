// SPDX-License-Identifier: GPL-3.0-or-later
// The correction of an N-pole Chebyshev 0.04 dB design at 435 MHz against the
// filter as drawn, N = 3 to 9 (target: under one second for N <= 7).
#include <benchmark/benchmark.h>

#include "correction/Correction.h"

namespace {

using namespace farrowick;

void Correction(benchmark::State& state)
{
    poles::PoleInputs inputs = poles::DefaultInputs();
    inputs.poles = static_cast<int>(state.range(0));
    inputs.response = poles::Response::Chebyshev;
    inputs.rippleDb = 0.04L;
    const poles::PoleDesign design = poles::Design(inputs);
    bool met = false;
    int builds = 0;
    for (auto _ : state) {
        const correction::Correction c = correction::Correct(design);
        met = c.Met();
        builds = c.modelBuilds;
        benchmark::DoNotOptimize(c);
    }
    state.counters["met"] = met ? 1 : 0;
    state.counters["builds"] = builds;
}
BENCHMARK(Correction)->DenseRange(3, 9)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same with the screws at the nominal depth (target: at most 20 % more
// than with the screws out; each screw follows its rod through the one
// correction).
void CorrectionWithScrews(benchmark::State& state)
{
    poles::PoleInputs inputs = poles::DefaultInputs();
    inputs.poles = static_cast<int>(state.range(0));
    inputs.response = poles::Response::Chebyshev;
    inputs.rippleDb = 0.04L;
    const poles::PoleDesign design = poles::Design(inputs);
    correction::CorrectionOptions options;
    options.screws = correction::kBuildersScrews;
    bool met = false;
    int builds = 0;
    for (auto _ : state) {
        const correction::Correction c = correction::Correct(design, options);
        met = c.Met() && c.TuningMet();
        builds = c.modelBuilds;
        benchmark::DoNotOptimize(c);
    }
    state.counters["met"] = met ? 1 : 0;
    state.counters["builds"] = builds;
}
BENCHMARK(CorrectionWithScrews)->DenseRange(3, 9)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The default design (4-pole Butterworth) as farrowick-calc correct has it:
// 0 with the screws out, 1 with the builder's screws.
void CorrectionOfTheDefault(benchmark::State& state)
{
    const poles::PoleDesign design = poles::Design(poles::DefaultInputs());
    correction::CorrectionOptions options;
    if (state.range(0) == 1)
        options.screws = correction::kBuildersScrews;
    bool met = false;
    for (auto _ : state) {
        const correction::Correction c = correction::Correct(design, options);
        met = c.Met() && c.TuningMet();
        benchmark::DoNotOptimize(c);
    }
    state.counters["met"] = met ? 1 : 0;
}
BENCHMARK(CorrectionOfTheDefault)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
