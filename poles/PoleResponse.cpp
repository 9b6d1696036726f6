// SPDX-License-Identifier: GPL-3.0-or-later
#include "poles/PoleResponse.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace farrowick::poles {
namespace {

// The prototype's -67 dB point, where the window's four-pole span ends.
constexpr long double kSpanAttenuationDb = 67;
constexpr long double kWidestSpan = 12;

void RequireDimensions(const PoleDesign& design)
{
    if (!design.validity.HasDimensions())
        throw std::invalid_argument("the design has no dimensions");
}

// The window's range for a record with this centre and bandwidth.
FilterDesign RangeRecord(const PoleDesign& design)
{
    FilterDesign record;
    record.CentreFrequency = design.inputs.centreFrequency;
    record.FractionalBandwidth = design.fractionalBandwidth;
    return record;
}

}  // namespace

response::CoupledResonators ResonatorsOf(const PoleDesign& design)
{
    RequireDimensions(design);
    return {design.inputs.centreFrequency, design.fractionalBandwidth, design.couplings, design.externalQ};
}

response::FrequencyRange DefaultRange(const PoleDesign& design)
{
    RequireDimensions(design);
    const response::FrequencyRange window = response::DefaultRange(RangeRecord(design));
    if (design.inputs.poles == 4 && design.inputs.response == Response::Butterworth)
        return window;
    // The window's range spans +-7 in the prototype's variable; scale it.
    // Out to the -67 dB point, on a half step, twelve at most.
    const long double reach =
        std::min(kWidestSpan, std::ceil(NormalisedFrequencyAt(design.inputs, kSpanAttenuationDb) * 2) / 2);
    FilterDesign scaled = RangeRecord(design);
    scaled.FractionalBandwidth = design.fractionalBandwidth * reach / 7;
    return response::DefaultRange(scaled);
}

long double UnloadedQOf(const PoleDesign& design, const response::Conductor& metal)
{
    RequireDimensions(design);
    return response::RodUnloadedQ(design.inputs.boxDepth, design.rodDiameter, design.inputs.centreFrequency,
                                  metal.conductivity);
}

response::ResponseModel ModelOf(const PoleDesign& design, const response::Conductor& metal)
{
    return response::ResponseModel(ResonatorsOf(design), UnloadedQOf(design, metal));
}

long double InsertionLossDb(const PoleDesign& design, const response::Conductor& metal)
{
    const response::ResponseModel model = ModelOf(design, metal);
    return -response::MagnitudeDb(model.Evaluate(design.inputs.centreFrequency).s21);
}

response::SParameterCurve ResponseCurve(const PoleDesign& design, const response::Conductor& metal,
                                        const response::FrequencyRange& range)
{
    return response::SampleCurve(ModelOf(design, metal), range);
}

response::SParameterCurve ResponseCurve(const PoleDesign& design, const response::Conductor& metal)
{
    return ResponseCurve(design, metal, DefaultRange(design));
}

}  // namespace farrowick::poles
