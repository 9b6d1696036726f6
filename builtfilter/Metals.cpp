// SPDX-License-Identifier: GPL-3.0-or-later
#include "builtfilter/Metals.h"

#include <array>

#include "response/UnloadedQ.h"

namespace farrowick::builtfilter {
namespace {

// Holds one fixed table of metals, which NamedMetals exposes whole, FindMetal searches by name and
// MetalNames joins into a list.
long double ConductivityOf(std::string_view name)
{
    return response::FindConductor(name)->conductivity;
}

const std::array<Metal, 6>& Named()
{
    // Built once, on the first call, and kept until the program ends, so the span from NamedMetals
    // stays valid.
    static const std::array<Metal, 6> metals = {{
        {"aluminium", 23.1e-6L, ConductivityOf("aluminium"), 237},
        {"brass", 19.0e-6L, ConductivityOf("brass"), 120},
        {"copper", 16.5e-6L, ConductivityOf("copper"), 398},
        {"steel", 12.0e-6L, 6.99e6L, 50},
        {"invar", 1.2e-6L, 1.22e6L, 10},
        {"silver-plated-brass", 19.0e-6L, ConductivityOf("silver"), 120},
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
    // Other spellings are replaced before the search, which compares names exactly, including
    // case; the metal returned carries the table's name.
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
