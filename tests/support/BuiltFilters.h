// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "asdrawn/AsDrawnModel.h"
#include "asdrawn/TuningScrew.h"
#include "correction/Correction.h"
#include "correction/Dimensions.h"
#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"
#include "response/Touchstone.h"
#include "tuning/BuiltFilter.h"

// Built filters for the tuning's tests and benchmark: a design corrected
// against the filter as drawn, in copper, and its measurement made with the
// model itself (known deviations, an analyser's noise).
namespace farrowick::builtfilters {

inline constexpr long double kCopper = 5.8e7L;

// The design with its corrected dimensions written in.
inline poles::PoleDesign Corrected(const poles::PoleInputs& inputs)
{
    const poles::PoleDesign design = poles::Design(inputs);
    return correction::CorrectedDesign(design, correction::Correct(design).corrected);
}

inline asdrawn::AsDrawnModel DrawnModel(const poles::PoleDesign& design)
{
    return asdrawn::AsDrawnModel(geometry::BuildGeometry(design), kCopper);
}

inline geometry::FilterGeometry WithScrews(const poles::PoleDesign& design, const geometry::ScrewSetting& screws)
{
    geometry::FilterGeometry g = geometry::BuildGeometry(design);
    geometry::FitScrews(g, screws);
    return g;
}

// The design corrected with its M6 screws this far in (0: out), so that the
// drawing with them there gives the prototype's response.
inline poles::PoleDesign CorrectedWithScrews(const poles::PoleInputs& inputs, long double depthMm)
{
    const poles::PoleDesign design = poles::Design(inputs);
    correction::CorrectionOptions options;
    if (depthMm > 0)
        options.screws = {correction::ScrewMode::Fixed, "M6", correction::kDefaultTuningRangePct, {depthMm}, 0.5L};
    return correction::CorrectedDesign(design, correction::Correct(design, options).corrected);
}

// The Qu scale that gives the drawn filter this unloaded Q at f.
inline double QuScaleFor(const tuning::BuiltFilter& built, double unloadedQ, double frequencyMHz)
{
    return unloadedQ / built.UnloadedQ(tuning::Deviations::None(built.Rods()), frequencyMHz);
}

// The analyser: `points` frequencies evenly over [low, high], complex
// Gaussian noise of rms `noise` on each value (Box-Muller over a fixed
// xorshift), S12 and S22 as one-path analysers write them.
inline response::TouchstoneData Measure(const tuning::BuiltFilter& built, const tuning::Deviations& truth, double low,
                                        double high, int points, double noise, int ports = 2)
{
    std::vector<double> f;
    for (int i = 0; i < points; ++i)
        f.push_back(low + (high - low) * i / (points - 1));
    response::TouchstoneData data;
    data.ports = ports;
    data.curve = built.Curve(truth, f);
    std::uint64_t state = 88172645463325252ull;
    const auto uniform = [&state] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    };
    const auto gaussian = [&] { return std::sqrt(-2 * std::log(uniform())) * std::cos(2 * 3.14159265358979 * uniform()); };
    for (response::SParameterSample& s : data.curve) {
        s.s11 += response::Complex(noise * gaussian(), noise * gaussian()) / std::sqrt(2.0L);
        s.s21 = ports == 2 ? s.s21 + response::Complex(noise * gaussian(), noise * gaussian()) / std::sqrt(2.0L)
                           : response::Complex();
    }
    return data;
}

}  // namespace farrowick::builtfilters
