// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <optional>
#include <vector>

#include "fieldsolver/ProbeFile.h"
#include "response/SParameterCurve.h"

namespace farrowick::fieldsolver {

struct PortSignals {
    ProbeSeries voltage;  // rod side minus wall side
    ProbeSeries current;  // flowing into the filter
};

constexpr double kReferenceOhms = 50;

// Fourier sum of a series at one frequency, each sample weighted by its own
// time step, so voltage and current may sit on different time axes.
std::complex<double> Spectrum(const ProbeSeries& series, double frequencyHz);

// What becomes of the ringing that the run cut off.
enum class Ringing {
    Cut,       // the spectra end with the samples, as if the signals stopped there
    Extended,  // each signal's fitted ring-down (RingDown.h) is summed on to infinity
};

// S11 and S21 with port 1 driven and port 2 terminated in the reference:
// a = (U + Z I) / 2 and b = (U - Z I) / 2 at each port, the wave that port 2's
// load reflects (a2) taken out by the filter's symmetry (S22 = S11).
// The four probes' ringing is fitted together (FitRingDowns), else each
// alone; a signal whose ringing no model fits is taken as cut.
response::SParameterCurve ComputeSParameters(const PortSignals& port1, const PortSignals& port2,
                                       const std::vector<double>& frequenciesHz,
                                       Ringing ringing = Ringing::Extended);

// The largest |S11|^2 + |S21|^2 over the curve: at most 1 for a passive
// filter, and for perfect conductors 1 within the solver's error.
double WorstPowerSum(const response::SParameterCurve& curve);
constexpr double kPowerSumLimit = 1.005;

// What a user reads off the curve, from the predicted response's figures: the band where |S21| is within 3 dB of its peak, its
// centre (geometric mean of the edges) and width, the losses at the centre
// and the worst return loss inside the band. Empty when the curve has no
// peak with both edges.
struct BandFigures {
    double lowerMHz = 0, upperMHz = 0, centreMHz = 0, widthMHz = 0;
    double insertionLossDb = 0;   // at the centre
    double returnLossDb = 0;      // at the centre
    double worstReturnLossDb = 0; // the response figures' worst return loss (their span)
};

std::optional<BandFigures> FindBand(const response::SParameterCurve& curve);

}  // namespace farrowick::fieldsolver
