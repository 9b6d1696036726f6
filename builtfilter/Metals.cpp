// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/Metals.h"

#include <array>

#include "response/UnloadedQ.h"

namespace farrowick::builtfilter {
namespace {

long double ConductivityOf(std::string_view name)
{
    return response::FindConductor(name)->conductivity;
}

const std::array<Metal, 6>& Named()
{
    static const std::array<Metal, 6> metals = {{
        {"aluminium", 23.1e-6L, ConductivityOf("aluminium")},
        {"brass", 19.0e-6L, ConductivityOf("brass")},
        {"copper", 16.5e-6L, ConductivityOf("copper")},
        {"steel", 12.0e-6L, 6.99e6L},
        {"invar", 1.2e-6L, 1.22e6L},
        {"silver-plated-brass", 19.0e-6L, ConductivityOf("silver")},
    }};
    return metals;
}

}  // namespace

std::span<const Metal> NamedMetals() noexcept
{
    return Named();
}

std::optional<Metal> FindMetal(std::string_view name)
{
    if (name == "aluminum")
        name = "aluminium";
    if (name == "silver")
        name = "silver-plated-brass";
    for (const Metal& metal : Named()) {
        if (metal.name == name)
            return metal;
    }
    return std::nullopt;
}

std::string MetalNames()
{
    std::string names;
    for (const Metal& metal : Named())
        names += (names.empty() ? "" : ", ") + metal.name;
    return names;
}

}  // namespace farrowick::builtfilter
