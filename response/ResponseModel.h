// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "design/FilterDesign.h"
#include "response/SParameterCurve.h"

namespace farrowick::response {

// The four synchronously tuned resonators of a computed design as a
// coupling-matrix model: couplings k12, k23, k12 in a chain, external Q Qe
// at both ends, each resonator losing 1/Qu. With W = f/F - F/f,
//     A = diag(1/Qe, 0, 0, 1/Qe) + (jW + 1/Qu) I - jK,
//     S21 = (2/Qe) [A^-1]41,  S11 = 1 - (2/Qe) [A^-1]11,
// the narrow-band model of a coupled-resonator band-pass filter. Qu is taken
// as constant across the curve.
class ResponseModel {
public:
    // The design must be computed (couplings and external Q positive and
    // finite); Qu must be positive, +infinity for no loss. Throws
    // std::invalid_argument otherwise.
    ResponseModel(const FilterDesign& design, long double unloadedQ);

    SParameterSample Evaluate(long double frequencyMHz) const;

    // -d(arg S21)/d(omega), in ns.
    long double GroupDelayNs(long double frequencyMHz) const;

    long double CentreFrequencyMHz() const noexcept { return centre_; }
    long double FractionalBandwidth() const noexcept { return fractionalBandwidth_; }
    long double UnloadedQ() const noexcept { return unloadedQ_; }

private:
    long double centre_;
    long double fractionalBandwidth_;
    long double k12_;
    long double k23_;
    long double externalQ_;
    long double unloadedQ_;
};

// A linear sweep; both ends included.
struct FrequencyRange {
    long double fromMHz = 0;
    long double toMHz = 0;
    int points = 1001;
};

inline constexpr int kMaxPoints = 1000001;

// The pass band and both skirts well below -60 dB: the four-pole prototype
// down to -67 dB (seven half-bandwidths from the centre in the narrow-band
// variable), widened to round numbers; 1001 points.
FrequencyRange DefaultRange(const FilterDesign& design);

// Throws std::invalid_argument with a readable reason unless 0 < from < to,
// both finite, and 2 <= points <= kMaxPoints.
void CheckRange(const FrequencyRange& range);

// The frequencies of a sweep, ascending, both ends exact. Throws as CheckRange.
std::vector<long double> SweepFrequencies(const FrequencyRange& range);

SParameterCurve SampleCurve(const ResponseModel& model, const FrequencyRange& range);

}  // namespace farrowick::response
