// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "response/DesignResponse.h"
#include "response/ResponseModel.h"
#include "response/UnloadedQ.h"
#include "support/DrawnDesigns.h"

// The sample curve of the response tests and benchmarks: the window's
// default design through the coupling-matrix model.
namespace farrowick::designs {

// The default design's model with its rods' unloaded Q in a metal of this
// conductivity (S/m; +infinity for no loss).
inline response::ResponseModel DefaultModel(long double conductivity)
{
    return response::ModelOf(DefaultDesign(), response::Conductor{"", conductivity});
}

// Its curve over the range.
inline response::SParameterCurve DefaultCurve(long double conductivity, const response::FrequencyRange& range)
{
    return response::SampleCurve(DefaultModel(conductivity), range);
}

}  // namespace farrowick::designs
