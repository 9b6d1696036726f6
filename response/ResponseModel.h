// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "response/SParameterCurve.h"

namespace farrowick::response {

// Synchronously tuned resonators in a chain, described without a design:
// what the coupling-matrix model needs of any filter of this kind.
struct CoupledResonators {
    long double centreMHz = 0;
    long double fractionalBandwidth = 0;
    std::vector<long double> couplings;  // k(i,i+1), one fewer than the resonators
    long double externalQ = 0;           // at both ends
};

// The fraction of the power fed in that the resonators dissipate at the
// centre, 1 - |S11|^2 - |S21|^2: what a measured loss is matched on, since
// it leaves out the mismatch of a filter slightly off tune.
long double DissipatedAtCentre(const CoupledResonators& resonators, long double unloadedQ);

// The unloaded Q at which the model dissipates this fraction at the centre,
// to 0.01 %: the same relation of loss to Qu as the model's curve (for
// high Qu the classic 4.343 sum(g) / (FBW Qu) dB), on the side above the Qu
// that dissipates most. +infinity for no loss; empty for a fraction the
// model cannot reach.
std::optional<long double> UnloadedQForLoss(const CoupledResonators& resonators, long double dissipated);

// A linear sweep; both ends included.
struct FrequencyRange {
    long double fromMHz = 0;
    long double toMHz = 0;
    int points = 1001;
};

// The most resonators the model takes.
inline constexpr int kMaxResonators = 16;

// N synchronously tuned resonators as a coupling-matrix model: couplings
// k(i,i+1) in a chain, external Q Qe at both ends, each resonator losing
// 1/Qu. With W = f/F - F/f,
//     A = diag(1/Qe, 0, ..., 0, 1/Qe) + (jW + 1/Qu) I - jK,
//     S21 = (2/Qe) [A^-1]N1,  S11 = 1 - (2/Qe) [A^-1]11,
// the narrow-band model of a coupled-resonator band-pass filter. Qu is taken
// as constant across the curve.
class ResponseModel {
public:
    // 2 to kMaxResonators resonators, couplings and external Q positive and
    // finite; Qu must be positive, +infinity for no loss. Throws
    // std::invalid_argument otherwise.
    ResponseModel(const CoupledResonators& resonators, long double unloadedQ);

    SParameterSample Evaluate(long double frequencyMHz) const;

    // -d(arg S21)/d(omega), in ns.
    long double GroupDelayNs(long double frequencyMHz) const;

    long double CentreFrequencyMHz() const noexcept { return centre_; }
    long double FractionalBandwidth() const noexcept { return fractionalBandwidth_; }
    long double UnloadedQ() const noexcept { return unloadedQ_; }

private:
    long double centre_;
    long double fractionalBandwidth_;
    std::vector<long double> couplings_;
    long double externalQ_;
    long double unloadedQ_;
    // Per frequency invariants: 1/Qu, 1/Qu + 1/Qe, 2/Qe, k(i,i+1)^2 and
    // 2/Qe times the product of the couplings.
    long double resonatorLoss_ = 0;
    long double endLoss_ = 0;
    long double scale_ = 0;
    std::array<long double, kMaxResonators - 1> squares_{};
    long double lastScale_ = 0;
};

inline constexpr int kMaxPoints = 1000001;

// Seven half-bandwidths either side of the centre in the narrow-band
// variable (f/F - F/f = +-7w, where the four-pole prototype is down to
// -67 dB), widened to round numbers; 1001 points. Throws
// std::invalid_argument unless both are positive and finite.
FrequencyRange SevenHalfBandwidths(long double centreMHz, long double fractionalBandwidth);

// Throws std::invalid_argument with a readable reason unless 0 < from < to,
// both finite, and 2 <= points <= kMaxPoints.
void CheckRange(const FrequencyRange& range);

// The sweep's frequency i, 0 to points - 1, both ends exact; the range must
// have passed CheckRange.
long double SweepFrequency(const FrequencyRange& range, int i) noexcept;

// The curve of any model with Evaluate(frequencyMHz) over the sweep: one
// allocation, the size of the curve. Throws as CheckRange.
template <class Model>
SParameterCurve SampleCurveOf(const Model& model, const FrequencyRange& range)
{
    CheckRange(range);
    SParameterCurve curve;
    curve.reserve(static_cast<std::size_t>(range.points));
    for (int i = 0; i < range.points; ++i)
        curve.push_back(model.Evaluate(SweepFrequency(range, i)));
    return curve;
}

SParameterCurve SampleCurve(const ResponseModel& model, const FrequencyRange& range);

}  // namespace farrowick::response
