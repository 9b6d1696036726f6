// SPDX-License-Identifier: GPL-3.0-or-later
#include "response/UnloadedQ.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "numbers/PhysicalConstants.h"

namespace farrowick::response {
namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kSpeedOfLight = numbers::kSpeedOfLight;      // m/s
constexpr long double kEta0 = numbers::kFreeSpaceImpedance;        // ohm

// Resistivities at 20 C: copper 1.724e-8 (annealed standard), brass about
// 6.3e-8 (CuZn37, 28 % of copper), aluminium 2.65e-8 (pure), silver 1.59e-8.
const std::array<Conductor, 5> kNamed = {{
    {"copper", 5.80e7L},
    {"brass", 1.59e7L},
    {"aluminium", 3.77e7L},
    {"silver", 6.30e7L},
    {"pec", std::numeric_limits<long double>::infinity()},
}};

// What both loss models refuse alike.
void CheckLossInputs(long double frequencyMHz, long double conductivity)
{
    if (!(frequencyMHz > 0) || !std::isfinite(frequencyMHz))
        throw std::domain_error("the frequency must be positive");
    if (!(conductivity > 0))
        throw std::domain_error("the conductivity must be positive");
}

}  // namespace

std::span<const Conductor> NamedConductors() noexcept
{
    return kNamed;
}

std::optional<Conductor> FindConductor(std::string_view text)
{
    for (const Conductor& conductor : kNamed) {
        if (text == conductor.name)
            return conductor;
    }
    if (text == "aluminum")
        return kNamed[2];
    if (text == "perfect")
        return kNamed[4];
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !(value >= kLeastConductivity) ||
        !(value <= kGreatestConductivity))
        return std::nullopt;
    return Conductor{std::string(text), static_cast<long double>(value)};
}

long double RodUnloadedQ(long double boxDepthMm, long double rodDiameterMm, long double frequencyMHz,
                         long double conductivity)
{
    const long double b = boxDepthMm * 1e-3L;
    const long double d = rodDiameterMm * 1e-3L;
    if (!(d > 0) || !(b > 0) || !(4 * b / (kPi * d) > 1) || !std::isfinite(b))
        throw std::domain_error("the rod must be thinner than 4/pi of the box depth");
    CheckLossInputs(frequencyMHz, conductivity);
    if (std::isinf(conductivity))
        return std::numeric_limits<long double>::infinity();

    const long double f = frequencyMHz * 1e6L;
    const long double lambda = kSpeedOfLight / f;
    const long double z0 = kEta0 / (2 * kPi) * std::log(4 * b / (kPi * d));
    const long double rs = numbers::SurfaceResistance(f, conductivity);
    const long double line = 2 * kPi * kPi * z0 / (lambda * rs * (1 / b + 1 / d));
    return 1 / (1 / line + 1 / ShortedWallQ(frequencyMHz, conductivity));
}

long double ShortedWallQ(long double frequencyMHz, long double conductivity)
{
    CheckLossInputs(frequencyMHz, conductivity);
    if (std::isinf(conductivity))
        return std::numeric_limits<long double>::infinity();
    return kPi * kEta0 / (4 * numbers::SurfaceResistance(frequencyMHz * 1e6L, conductivity));
}

}  // namespace farrowick::response
