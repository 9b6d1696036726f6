// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace farrowick::response {

// The metal of the rods and covers. Conductivity in S/m; +infinity for a
// perfect conductor, which loses nothing.
struct Conductor {
    std::string name;  // "copper", ..., or the conductivity as the user gave it
    long double conductivity = 0;
};

// copper, brass, aluminium, silver, pec, in that order. Bulk values at 20 C:
// alloys, plating, roughness and joints only lower them.
std::span<const Conductor> NamedConductors() noexcept;

// The conductivities the loss models take, S/m. Below, the skin depth nears
// the rods' and walls' size (at 20 MHz, 0.36 mm at the least; the
// incremental-inductance rule needs it far below them, and the as-drawn
// network turns singular near 1e-10); above, beyond any metal, the perfect
// conductor stands for it.
inline constexpr long double kLeastConductivity = 1e5L;
inline constexpr long double kGreatestConductivity = 1e9L;

// A named metal, or a conductivity in S/m from kLeastConductivity to
// kGreatestConductivity ("3.5e7"). "aluminum" and "perfect" are other
// names of aluminium and pec.
std::optional<Conductor> FindConductor(std::string_view text);

// Unloaded Q of one quarter-wave round rod of diameter d midway between two
// parallel ground planes (the covers) spaced b, at frequency f, with the
// loss of the wall it is shorted to.
//
// The line: Wheeler's incremental-inductance rule (H. A. Wheeler, "Formulas
// for the skin effect", Proc. IRE 30(9), pp. 412-424, Sept. 1942) applied to
// the impedance of a round wire between grounded parallel planes,
// Z0 = (eta0 / 2 pi) ln(4b / (pi d)) (e.g. Reference Data for Radio Engineers,
// "138 log10(4b / pi d)" for air): receding every metal surface by dn gives
// alpha = Rs (1/b + 1/d) / (2 pi Z0) with Rs = sqrt(pi f mu0 / sigma), and a
// TEM resonator has Q = beta / (2 alpha), so
//     Q_line = 2 pi^2 Z0 / (lambda Rs (1/b + 1/d)).
// The wall: ShortedWallQ, 1/Qu = 1/Q_line + 1/Q_wall.
// Assumed: TEM mode, air, rod midway between infinitely wide planes (side
// walls, end walls and the neighbouring rods ignored),
// smooth surfaces, skin depth far below d; the impedance formula holds to
// about 1 % for d/b up to 0.5 and reads high beyond, so Qu does too. A real
// box reaches less. Infinite for a perfect conductor.
// Throws std::domain_error unless 0 < d < 4b/pi, f > 0 and sigma > 0.
long double RodUnloadedQ(long double boxDepthMm, long double rodDiameterMm, long double frequencyMHz,
                         long double conductivity);

// The Q that the wall a quarter-wave TEM rod is shorted to alone would give
// it. The rod's current I0 spreads into the wall there as the magnetic field
// of the line's cross-section, whose surface current the wall carries, so
// it dissipates (Rs / 2) I0^2 L' / mu0 (for a rod between two planes, the
// radial I0 / (2 pi r) integrated from the rod's surface out to 2b / pi),
// against the energy the line stores, L' I0^2 lambda / 16:
//     Q_wall = omega mu0 lambda / (8 Rs) = pi eta0 / (4 Rs),
// whatever the line's impedance. Copper at 1296 MHz: 31 500. Infinite for a
// perfect conductor; throws std::domain_error unless f > 0 and sigma > 0.
long double ShortedWallQ(long double frequencyMHz, long double conductivity);

}  // namespace farrowick::response
