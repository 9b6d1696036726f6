// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "design/DesignComputation.h"
#include "design/DesignInputs.h"
#include "design/FilterDesign.h"

namespace farrowick::designs {

// A record holding just the four inputs: F and B in MHz, h and d in mm.
inline FilterDesign WithInputs(long double f, long double b, long double h, long double d)
{
    FilterDesign design;
    design.CentreFrequency = f;
    design.Bandwidth = b;
    design.BoxDepth = h;
    design.RodDiameter = d;
    return design;
}

// The same record after the computation.
inline FilterDesign Computed(long double f, long double b, long double h, long double d)
{
    FilterDesign design = WithInputs(f, b, h, d);
    ComputeDesign(design);
    return design;
}

// The window's default design (435 MHz, 8 MHz, 19.05 mm box, 9.52 mm rod),
// computed.
inline FilterDesign DefaultComputed()
{
    FilterDesign design;
    LoadDefaultDesign(design);
    ComputeDesign(design);
    return design;
}

}  // namespace farrowick::designs
