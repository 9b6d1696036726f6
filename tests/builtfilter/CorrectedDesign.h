// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "correction/Correction.h"
#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"

namespace farrowick::builtfilter {

// A 5-pole Chebyshev 0.1 dB design at 435 MHz, corrected against the filter
// as drawn (corrected once per test program): a filter whose as-drawn
// response is the prototype's, so that its figures move only by what a test
// does to it.
struct CorrectedDesign {
    poles::PoleDesign design;
    geometry::FilterGeometry geometry;
};

inline const CorrectedDesign& FivePoles()
{
    static const CorrectedDesign corrected = [] {
        poles::PoleInputs inputs = poles::DefaultInputs();
        inputs.poles = 5;
        inputs.response = poles::Response::Chebyshev;
        inputs.rippleDb = 0.1L;
        const poles::PoleDesign design = poles::Design(inputs);
        const poles::PoleDesign moved = correction::CorrectedDesign(design, correction::Correct(design).corrected);
        return CorrectedDesign{moved, geometry::BuildGeometry(moved)};
    }();
    return corrected;
}

}  // namespace farrowick::builtfilter
