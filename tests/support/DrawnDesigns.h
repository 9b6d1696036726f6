// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "poles/PoleDesign.h"
#include "support/Designs.h"

namespace farrowick::designs {

// The window's computed record as the design every output takes, to the
// last bit: what the window hands to the templates, the response and the solver.
inline poles::PoleDesign ComputedDesign(long double f, long double b, long double h, long double d)
{
    return poles::FromRecord(Computed(f, b, h, d));
}

// The window's default design, computed, as the one design.
inline poles::PoleDesign DefaultDesign()
{
    return poles::FromRecord(DefaultComputed());
}

}  // namespace farrowick::designs
