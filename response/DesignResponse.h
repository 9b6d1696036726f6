// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "poles/PoleDesign.h"
#include "response/ResponseFigures.h"
#include "response/ResponseModel.h"
#include "response/UnloadedQ.h"

// The predicted response of a design: the coupling-matrix model of its N
// resonators, the span that shows it, and the loss of its metal.
namespace farrowick::response {

// The design's resonators for the coupling-matrix model. Throws
// std::invalid_argument for a design without dimensions.
CoupledResonators ResonatorsOf(const poles::PoleDesign& design);

// The pass band and both skirts down to about -67 dB of the prototype
// (at most twelve half-bandwidths out), widened to round numbers; 1001
// points. Four Butterworth poles give the window's range.
FrequencyRange DefaultRange(const poles::PoleDesign& design);

// The rods' unloaded Q in the given metal (response::RodUnloadedQ with the
// fitted rod); +infinity for a perfect conductor.
long double UnloadedQOf(const poles::PoleDesign& design, const Conductor& metal);

ResponseModel ModelOf(const poles::PoleDesign& design, const Conductor& metal);

// -20 log10 |S21| at the centre frequency with the metal's loss, dB.
long double InsertionLossDb(const poles::PoleDesign& design, const Conductor& metal);

// The sampled curve over the range (DefaultRange unless given).
SParameterCurve ResponseCurve(const poles::PoleDesign& design, const Conductor& metal,
                              const FrequencyRange& range);
SParameterCurve ResponseCurve(const poles::PoleDesign& design, const Conductor& metal);

}  // namespace farrowick::response
