// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include "response/ResponseFigures.h"
#include "response/DesignResponse.h"
#include "response/ResponseModel.h"
#include "response/UnloadedQ.h"
#include "support/Curves.h"

namespace farrowick::response {
namespace {

// The default design in copper over its default 1001-point range.
void BM_SampleCurve1001(benchmark::State& state)
{
    const ResponseModel model = designs::DefaultModel(FindConductor("copper")->conductivity);
    const FrequencyRange range = DefaultRange(designs::DefaultDesign());
    for (auto _ : state) {
        SParameterCurve curve = SampleCurve(model, range);
        benchmark::DoNotOptimize(curve.data());
    }
}
BENCHMARK(BM_SampleCurve1001)->Unit(benchmark::kMicrosecond);

// The curve and then its figures, edges refined on the model: what the
// window does on every change of an input.
void BM_CurveAndFigures1001(benchmark::State& state)
{
    const poles::PoleDesign design = designs::DefaultDesign();
    for (auto _ : state) {
        const ResponseModel model = ModelOf(design, *FindConductor("copper"));
        const SParameterCurve curve = SampleCurve(model, DefaultRange(design));
        ResponseFigures figures = FiguresOf(model, curve);
        benchmark::DoNotOptimize(figures);
    }
}
BENCHMARK(BM_CurveAndFigures1001)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace farrowick::response
