// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numbers>

#include "asdrawn/AsDrawnModel.h"
#include "asdrawn/OpenEnd.h"
#include "response/DesignResponse.h"
#include "response/UnloadedQ.h"
#include "support/Designs.h"

namespace farrowick::asdrawn {
namespace {

// Ten interdigital rods as the default design spaces them (19.05 mm box,
// 9.52 mm rods, centres 26.6 and 29.7 mm apart), taps and open ends as drawn.
LineNetworkLayout TenRods()
{
    LineNetworkLayout layout;
    layout.depth = 19.05;
    layout.conductivity = 5.8e7;
    const double height = 172.3;
    const double length = 163.7;
    double x = 13.335;
    for (int i = 0; i < 10; ++i) {
        LineRod rod;
        rod.x = x;
        rod.radius = 4.76;
        const bool below = i % 2 == 0;
        rod.bottom = below ? 0 : height - length;
        rod.top = below ? length : height;
        rod.bottomEnd = below ? RodEnd::Grounded : RodEnd::Open;
        rod.topEnd = below ? RodEnd::Open : RodEnd::Grounded;
        (below ? rod.topCapacitance : rod.bottomCapacitance) = OpenEndCapacitance(4.76, height - length, 55);
        layout.rods.push_back(rod);
        x += i == 0 || i == 8 ? 26.6 : 29.7;  // end pairs coupled more
    }
    layout.width = layout.rods.back().x + 13.335;
    layout.taps = {LineTap{0, 20, 175, 8.6}, LineTap{9, height - 20, 175, 8.6}};
    return layout;
}

// The layout's cross-section: the rods' places and radii in the box.
CrossSection SectionOf(const LineNetworkLayout& layout)
{
    CrossSection section{layout.width, layout.depth, {}};
    for (const LineRod& rod : layout.rods)
        section.rods.push_back({rod.x, rod.radius});
    return section;
}

// The solver remembers the sections it solved last; a keystroke moves the
// rods, so each run here widens the box by a nanometre to miss that memory
// and time the solve itself.
template <typename Mm>
Mm Nudged(Mm mm, std::int64_t run)
{
    return mm + Mm(1e-6) * static_cast<Mm>(run);
}

void BM_CapacitanceMatrix10Rods(benchmark::State& state)
{
    CrossSection section = SectionOf(TenRods());
    const double width = section.width;
    std::int64_t run = 0;
    for (auto _ : state) {
        section.width = Nudged(width, ++run);
        Matrix<double> c = CapacitanceMatrix(section);
        benchmark::DoNotOptimize(c.a.data());
    }
}
BENCHMARK(BM_CapacitanceMatrix10Rods)->Unit(benchmark::kMillisecond);

// Everything a keystroke costs: the full cross-section (the rods' own
// impedances), the network's sections and loss, and 1001 frequencies;
// with the argument 1, the open ends' fringe to their neighbours too.
void BM_AsDrawnResponse10Rods1001(benchmark::State& state)
{
    LineNetworkLayout layout = TenRods();
    if (state.range(0) != 0)
        AddNeighbourFringes(layout, 1);
    CrossSection section = SectionOf(layout);
    const double width = layout.width;
    std::int64_t run = 0;
    for (auto _ : state) {
        layout.width = section.width = Nudged(width, ++run);
        Matrix<double> c = CapacitanceMatrix(section);
        benchmark::DoNotOptimize(c.a.data());
        const CoupledLineNetwork network(layout);
        for (int i = 0; i < 1001; ++i) {
            const response::SParameterSample s = network.Evaluate(400 + 0.1L * i);
            benchmark::DoNotOptimize(s);
        }
    }
}
BENCHMARK(BM_AsDrawnResponse10Rods1001)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The default design through the whole model, curve and figures; with the
// argument 1, with the solver's fit (the neighbours' fringe and the tap
// strip's shadow, two cross-section field solves more); 2, with M6 tuning
// screws 6 mm in (target: at most 20 % over 0); 3, with the two derived
// terms alone (the tap wire's own cross-section with its wall, and the open
// ends' dynamic factor at every frequency).
void BM_AsDrawnDefaultDesign(benchmark::State& state)
{
    const poles::PoleDesign design = poles::FromRecord(designs::DefaultComputed());
    geometry::GeometryOptions options;
    if (state.range(0) == 2)
        options.screws = geometry::ScrewSetting{"M6", {6}};
    geometry::FilterGeometry layout = geometry::BuildGeometry(design, options);
    const response::FrequencyRange range = response::DefaultRange(design);
    Calibration calibration = state.range(0) == 1 ? kSolverFit : Calibration{};
    if (state.range(0) == 3)
        calibration.tapWireBesideWall = calibration.dynamicEnds = true;
    const long double length = layout.insideLength;
    std::int64_t run = 0;
    for (auto _ : state) {
        layout.insideLength = Nudged(length, ++run);
        const AsDrawnModel model(layout, 5.8e7L, calibration);
        const response::SParameterCurve curve = SampleCurve(model, range);
        const AsDrawnFigures figures = FiguresOf(model, design, curve);
        benchmark::DoNotOptimize(figures);
    }
}
BENCHMARK(BM_AsDrawnDefaultDesign)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace farrowick::asdrawn
