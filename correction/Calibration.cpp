// SPDX-License-Identifier: GPL-3.0-or-later
#include "correction/Calibration.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "correction/Correction.h"
#include "response/ResponseFigures.h"

namespace farrowick::correction {
namespace {

constexpr long double kCentreTolerance = 1e-4L;  // of the centre
// Of the width: each -3 dB edge then within half a per cent of the width,
// well inside what the correction holds it to.
constexpr long double kWidthTolerance = 1e-2L;
constexpr int kMaxSteps = 12;
constexpr long double kSweepWidths = 6;  // the model's sweep, F +- this many B
constexpr double kScaleStep = 0.02;   // finite differences
constexpr double kLaunchStep = 0.5;   // mm

asdrawn::Calibration Clamped(asdrawn::Calibration c)
{
    c.openEndScale = std::clamp(c.openEndScale, kMinOpenEndScale, kMaxOpenEndScale);
    c.tapLaunchMm = std::clamp(c.tapLaunchMm, kMinTapLaunchMm, kMaxTapLaunchMm);
    return c;
}

bool Close(const SolvedBand& model, const SolvedBand& solved)
{
    return std::abs(model.centreMHz / solved.centreMHz - 1) <= kCentreTolerance &&
           std::abs(model.widthMHz / solved.widthMHz - 1) <= kWidthTolerance;
}

}  // namespace

SolvedBand ModelBand(const poles::PoleDesign& design, const Dimensions& dimensions,
                     const asdrawn::Calibration& calibration)
{
    // Wide enough for a band that a poor constant has moved by several widths.
    const long double f = design.inputs.centreFrequency;
    const long double b = design.inputs.bandwidth;
    const response::SParameterCurve curve =
        asdrawn::SampleCurve(ModelOf(design, dimensions, calibration), {f - kSweepWidths * b, f + kSweepWidths * b, 4001});
    const response::ResponseFigures figures = response::FiguresOf(curve);
    if (!figures.centreMHz || !figures.lower3dBMHz || !figures.upper3dBMHz)
        throw std::runtime_error("the filter as drawn shows no pass band");
    return {*figures.centreMHz, *figures.upper3dBMHz - *figures.lower3dBMHz};
}

CalibrationFit FitCalibration(const poles::PoleDesign& design, const Dimensions& dimensions, const SolvedBand& solved,
                              const asdrawn::Calibration& start)
{
    CalibrationFit fit{Clamped(start), ModelBand(design, dimensions, Clamped(start)), false};
    for (int step = 0; step < kMaxSteps && !(fit.converged = Close(fit.model, solved)); ++step) {
        // The Jacobian of (log centre, log width) in (scale, launch), by
        // forward differences: nearly diagonal, so plain Newton converges.
        asdrawn::Calibration byScale = fit.calibration;
        byScale.openEndScale += kScaleStep;
        asdrawn::Calibration byLaunch = fit.calibration;
        byLaunch.tapLaunchMm += kLaunchStep;
        const SolvedBand s = ModelBand(design, dimensions, byScale);
        const SolvedBand l = ModelBand(design, dimensions, byLaunch);
        const auto logRatio = [](long double a, long double b) { return static_cast<double>(std::log(a / b)); };
        const double a = logRatio(s.centreMHz, fit.model.centreMHz) / kScaleStep;
        const double b = logRatio(l.centreMHz, fit.model.centreMHz) / kLaunchStep;
        const double c = logRatio(s.widthMHz, fit.model.widthMHz) / kScaleStep;
        const double d = logRatio(l.widthMHz, fit.model.widthMHz) / kLaunchStep;
        const double rc = logRatio(solved.centreMHz, fit.model.centreMHz);
        const double rw = logRatio(solved.widthMHz, fit.model.widthMHz);
        const double det = a * d - b * c;
        asdrawn::Calibration next = fit.calibration;
        if (std::abs(d) > 1e-9 && std::isfinite(det) && std::abs(det) > 0) {
            next.openEndScale += (d * rc - b * rw) / det;
            next.tapLaunchMm += (a * rw - c * rc) / det;
        } else if (std::abs(a) > 0) {
            next.openEndScale += rc / a;  // the tap wire gone in the model: the centre alone
        } else {
            break;
        }
        next = Clamped(next);
        if (next == fit.calibration)
            break;  // against a bound: the best the two constants give
        fit.calibration = next;
        fit.model = ModelBand(design, dimensions, next);
    }
    return fit;
}

}  // namespace farrowick::correction
