// SPDX-License-Identifier: GPL-3.0-or-later
#include "response/DesignResponse.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace farrowick::response {

using poles::PoleDesign;

namespace {

// The prototype's -67 dB point, where the window's four-pole span ends.
constexpr long double kSpanAttenuationDb = 67;
// Prototypes with few poles fall off slowly: two Butterworth poles reach 67 dB only near w' = 47,
// which would squeeze the pass band into a sliver of the chart.
constexpr long double kWidestSpan = 12;

void RequireDimensions(const PoleDesign& design)
{
    if (!design.validity.HasDimensions())
        throw std::invalid_argument("the design has no dimensions");
}

}  // namespace

CoupledResonators ResonatorsOf(const PoleDesign& design)
{
    RequireDimensions(design);
    // The values are matched by position, so this order must follow the declaration of
    // CoupledResonators.
    return {design.inputs.centreFrequency, design.fractionalBandwidth, design.couplings, design.externalQ};
}

FrequencyRange DefaultRange(const PoleDesign& design)
{
    RequireDimensions(design);
    const long double centre = design.inputs.centreFrequency;
    if (poles::WindowsPrototype(design.inputs))
        return SevenHalfBandwidths(centre, design.fractionalBandwidth);
    // The window's range spans +-7 in the prototype's variable; scale it.
    // Out to the -67 dB point, on a half step, twelve at most.
    const long double reach =
        std::min(kWidestSpan, std::ceil(poles::NormalisedFrequencyAt(design.inputs, kSpanAttenuationDb) * 2) / 2);
    // SevenHalfBandwidths goes seven half-widths out, so the width is scaled by reach / 7. Five
    // Butterworth poles reach 67 dB at w' = 4.68, which rounds up to 5, and 5/7 of the width then
    // spans +-5.
    const long double scaled = design.fractionalBandwidth * reach / 7;
    return SevenHalfBandwidths(centre, scaled);
}

long double UnloadedQOf(const PoleDesign& design, const Conductor& metal)
{
    RequireDimensions(design);
    return RodUnloadedQ(design.inputs.boxDepth, design.rodDiameter, design.inputs.centreFrequency, metal.conductivity);
}

ResponseModel ModelOf(const PoleDesign& design, const Conductor& metal)
{
    // Both helpers reject a design without dimensions, so no check is needed here.
    return ResponseModel(ResonatorsOf(design), UnloadedQOf(design, metal));
}

long double InsertionLossDb(const PoleDesign& design, const Conductor& metal)
{
    const ResponseModel model = ModelOf(design, metal);
    // Read at the design's own F, whereas the figures measured from a curve use the centre of the
    // half-power edges found. Power reflected at F counts as well as power lost in the metal.
    return -MagnitudeDb(model.Evaluate(design.inputs.centreFrequency).s21);
}

SParameterCurve ResponseCurve(const PoleDesign& design, const Conductor& metal, const FrequencyRange& range)
{
    return SampleCurve(ModelOf(design, metal), range);
}

SParameterCurve ResponseCurve(const PoleDesign& design, const Conductor& metal)
{
    return ResponseCurve(design, metal, DefaultRange(design));
}

}  // namespace farrowick::response
