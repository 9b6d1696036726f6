// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "response/Touchstone.h"
#include "tuning/BuiltFilter.h"

// The filter as built fitted to its measurement: every resonator's
// detuning, both taps, the loss and the cables' delays by least squares on
// S11 and S21 over the band and its skirts (S21 only above the noise floor).
// First |S11| and |S21| (which the cables leave alone) from the drawing, the
// delays then from the phase against that model, then the complex waves;
// where that misfits, the complex waves from the drawing with the delays of
// the far skirts, then after a scan of each resonator alone, then from
// starts spread about the drawing; so that a filter whose every screw is a
// turn or two off, its reflection zeros merged, is found too. Parameter extraction in the sense of space mapping (J. W. Bandler et
// al., IEEE Trans. MTT-52(1), 2004): the model's own parameters fitted to
// the real response, then the model used to decide the next step.
namespace farrowick::tuning {

// A measurement that cannot be fitted, or does not look like the design:
// the text says why, with the figures.
class FitRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FitOptions {
    double centreMHz = 0;      // the design's F
    double halfWidthMHz = 0;   // and its B: the pass band is F +- B
    std::optional<double> portDelayNs;  // given for both ports: not fitted
    double refuseRmsDb = 3;    // a worse misfit over the band: not this design
    double reachMHz = 0;       // how far a resonator may be off and still be tuned; 0: 3 B
    // The screws alone misfitting by more than this (dB rms over the band),
    // the couplings are fitted too: 0 always, +infinity never.
    double couplingStageRmsDb = 0.3;
};

// A spacing known to this (one standard deviation) is told by the measurement.
inline constexpr double kToldSpacingMm = 0.1;

// One neighbouring pair's spacing as the fit of the couplings found it.
struct SpacingFit {
    double offsetMm = 0;        // + the centres further apart than drawn
    double uncertaintyMm = 0;   // one standard deviation, from the misfit left and the fit's Jacobian
    double couplingChange = 0;  // the pair's coupling against the drawing's, less 1 (BuiltFilter::Couplings)
    bool told = false;          // the measurement pins it: the uncertainty within kToldSpacingMm
};

struct MeasurementFit {
    Deviations deviations;
    double fitRmsDb = 0;   // |S11| and |S21| in dB over F +- B, each level floored as below
    std::optional<double> noiseFloorDb;  // of S21, where its samples were cut off
    double unloadedQ = 0;  // at F
    std::array<double, 2> externalQ{};
    std::array<double, 2> drawnExternalQ{};
    bool onePort = false;
    // What S11 alone leaves uncertain, one phrase each.
    std::vector<std::string> uncertain;
    // Between rods i + 1 and i + 2; empty where the screws alone fitted and
    // the couplings are the drawing's.
    std::vector<SpacingFit> spacings;
    double screwsAloneRmsDb = 0;  // the misfit before the couplings were fitted
    int starts = 0;      // fits run
    double misfit = 0;   // the least-squares sum at the end
};

// The frequencies the fit reads: the measured ones within F +- 3 B, at most
// 241, evenly picked.
std::vector<std::size_t> FitSamples(const response::SParameterCurve& curve, const FitOptions& options);

// The delays (ns) from the phase of the measured S11 and S21 against the
// model with these deviations (its own delays aside): t1 from S11's slope
// (2 t1) where |S11| is above 0.1 in both, t2 from S21's (t1 + t2) where it
// stands above the floor; only beyond skipMHz of the centre (the far
// skirts, where the tuning barely turns the phase), or everywhere for 0.
std::array<double, 2> EstimatePortDelays(const BuiltFilter& built, const response::TouchstoneData& measured,
                                         std::optional<double> floorDb, const Deviations& about, double centreMHz = 0,
                                         double skipMHz = 0);

// Throws FitRefused for a measurement that does not cover the pass band,
// cannot be fitted, misfits by more than the limit or lies beyond the reach.
MeasurementFit FitMeasurement(const BuiltFilter& built, const response::TouchstoneData& measured,
                              const FitOptions& options);

}  // namespace farrowick::tuning
