// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>
#include <optional>
#include <vector>

#include "fieldsolver/ProbeFile.h"

namespace farrowick::fieldsolver {

// The late ringing of a probe signal as a sum of damped sinusoids,
//     value(t_last + m step) = sum_k amplitude_k pole_k^m,  m = 0, 1, ...
// fitted by Prony's method (linear prediction, the roots of its polynomial,
// then the amplitudes by least squares) over the series' last samples.
// A filter's resonators ring on after the run has ended; summing this model
// from the last sample to infinity stands in for the part the run cut off.
struct RingDown {
    double lastTime = 0;  // s
    double step = 0;      // s, the series' sample spacing
    std::vector<std::complex<double>> poles;       // every |pole| < 1
    std::vector<std::complex<double>> amplitudes;  // at the last sample
    double residual = 0;  // rms misfit over the window, relative to the window's rms
};

// A model this close ends the search for one with fewer modes; one that
// misses by more than kRingDownMaxResidual is not trusted at all.
constexpr double kRingDownCloseResidual = 1e-3;
constexpr double kRingDownMaxResidual = 0.05;

// Empty when the series is not evenly sampled, too short, or no stable model
// of up to 24 modes matches its window within kRingDownMaxResidual.
std::optional<RingDown> FitRingDown(const ProbeSeries& series);

// The ringing of several probes of one run, fitted together: after the
// excitation every probe rings with the same natural frequencies, so one
// linear prediction over all windows gives poles that the noise of one
// signal cannot pull, and each signal gets its own amplitudes. The residual
// is the worst signal's. Empty as above, or when the series' sample
// spacings differ.
std::optional<std::vector<RingDown>> FitRingDowns(const std::vector<const ProbeSeries*>& series);

// The Fourier sum of the model over the samples after the last one, with the
// same weights as Spectrum's (each sample times the step).
std::complex<double> TailSpectrum(const RingDown& ring, double frequencyHz);

}  // namespace farrowick::fieldsolver
