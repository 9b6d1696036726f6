// SPDX-License-Identifier: GPL-3.0-or-later
#include "tuning/MeasurementFit.h"

#include <chrono>
#include <cmath>
#include <iostream>

#include <gtest/gtest.h>

#include "support/BuiltFilters.h"

namespace farrowick::tuning {
namespace {

void Try(const BuiltFilter& built, Deviations truth, const char* name)
{
    const response::TouchstoneData m = builtfilters::Measure(built, truth, 395, 475, 801, std::pow(10.0, -50.0 / 20));
    FitOptions o;
    o.centreMHz = 435;
    o.halfWidthMHz = 8;
    o.refuseRmsDb = 1e9;
    o.reachMHz = 1e9;
    const auto est = EstimatePortDelays(built, m, -50, Deviations::None(4));
    std::cout << name << ": est delays " << est[0] << " " << est[1] << "\n";
    const auto t0 = std::chrono::steady_clock::now();
    const MeasurementFit fit = FitMeasurement(built, m, o);
    const auto t1 = std::chrono::steady_clock::now();
    std::cout << "time " << std::chrono::duration<double>(t1 - t0).count() << " starts " << fit.starts << " rms " << fit.fitRmsDb << " misfit " << fit.misfit << "\n";
    for (double v : fit.deviations.resonatorMHz) std::cout << v << " ";
    std::cout << "\ntaps " << fit.deviations.tapMm[0] << " " << fit.deviations.tapMm[1] << " qs " << fit.deviations.unloadedQScale << " Qu " << fit.unloadedQ
              << " delays " << fit.deviations.portDelayNs[0] << " " << fit.deviations.portDelayNs[1] << " Qe " << fit.externalQ[0] << " " << fit.externalQ[1] << " drawn " << fit.drawnExternalQ[0] << "\n";
}

TEST(Explore, Default)
{
    const poles::PoleDesign design = builtfilters::Corrected(poles::DefaultInputs());
    const asdrawn::AsDrawnModel model = builtfilters::DrawnModel(design);
    const BuiltFilter built(model);
    Deviations truth = Deviations::None(4);
    truth.unloadedQScale = builtfilters::QuScaleFor(built, 800, 435);
    std::cout << "qs " << truth.unloadedQScale << "\n";
    Try(built, truth, "nothing");
    truth.portDelayNs = {1.5, 1.5};
    Try(built, truth, "delays");
    truth.resonatorMHz = {-2, 1, 1.5, -1};
    Try(built, truth, "small");
    truth.tapMm = {1, 0};
    Try(built, truth, "small+tap");
    truth.resonatorMHz = {-9, 6, 11, -4};
    Try(built, truth, "large");
}

}  // namespace
}  // namespace farrowick::tuning
