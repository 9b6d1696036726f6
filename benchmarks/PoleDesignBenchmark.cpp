// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include "poles/PoleDesign.h"
#include "response/DesignResponse.h"

namespace farrowick::poles {
namespace {

PoleInputs Chebyshev(int poles)
{
    PoleInputs in = DefaultInputs();
    in.poles = poles;
    in.response = Response::Chebyshev;
    in.rippleDb = 0.1L;
    return in;
}

// The design alone: prototype, dimensions, band figures and verdict.
void BM_Design(benchmark::State& state)
{
    const PoleInputs in = Chebyshev(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PoleDesign design = Design(in);
        benchmark::DoNotOptimize(design);
    }
}
BENCHMARK(BM_Design)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);

// What a change of an input costs the designer: the design and its
// 1001-point response in copper.
void BM_DesignAndResponse1001(benchmark::State& state)
{
    const PoleInputs in = Chebyshev(static_cast<int>(state.range(0)));
    const response::Conductor copper = *response::FindConductor("copper");
    for (auto _ : state) {
        const PoleDesign design = Design(in);
        response::SParameterCurve curve = ResponseCurve(design, copper);
        benchmark::DoNotOptimize(curve.data());
    }
}
BENCHMARK(BM_DesignAndResponse1001)->Arg(4)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace farrowick::poles
