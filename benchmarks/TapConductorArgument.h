// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "asdrawn/AsDrawnModel.h"

namespace farrowick::bench {

// The studies' name for a tap conductor: none, wire or strip.
inline std::optional<asdrawn::TapConductor> TapConductorNamed(std::string_view name)
{
    if (name == "none")
        return asdrawn::TapConductor::None;
    if (name == "wire")
        return asdrawn::TapConductor::Wire;
    if (name == "strip")
        return asdrawn::TapConductor::SolverStrip;
    return std::nullopt;
}

}  // namespace farrowick::bench
