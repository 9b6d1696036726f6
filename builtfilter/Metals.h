// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace farrowick::builtfilter {

// A metal the box, the rods or the screws are made of: how it grows with
// temperature and how it conducts at the surface that carries the current.
struct Metal {
    std::string name;
    long double expansionPerK = 0;  // linear, near 20 C
    long double conductivity = 0;   // S/m at 20 C, of the surface
    double thermalConductivity = 0;  // W/(m K) near 20 C, of the bulk (the heat's path)
};

// aluminium, brass, copper, steel, invar, silver-plated brass, in that order.
// Expansion (1e-6/K, near 20 C): aluminium 23.1, copper 16.5 (CRC Handbook of
// Chemistry and Physics, "Thermal expansion of solids"); brass 19 (CuZn37,
// makers' sheets give 18.7 to 20.3); mild steel 12 (11 to 13); Invar 36 1.2
// (20 to 100 C); silver-plated brass grows as brass, the plating being too
// thin to pull it. Conductivity: copper, brass and aluminium as
// response::NamedConductors has them; steel 6.99e6 (mild steel, 1.43e-7 ohm
// m, its permeability taken as 1: a bare steel box loses more, which is why
// steel is plated); Invar 1.22e6 (8.2e-7 ohm m); silver-plated brass the
// silver's 6.30e7. Thermal conductivity (W/(m K), near 20 C): copper 398,
// aluminium 237 (pure, as its electrical figure; CRC Handbook, "Thermal
// conductivity of metals"); brass 120 (CuZn37, makers' sheets 113 to 121),
// silver-plated brass the brass's; mild steel 50 (45 to 54); Invar 36 10.
std::span<const Metal> NamedMetals() noexcept;

// By name; "aluminum" is aluminium, "silver" silver-plated brass.
std::optional<Metal> FindMetal(std::string_view name);

// The names, comma separated, for the options' help and their refusals.
std::string MetalNames();

}  // namespace farrowick::builtfilter
