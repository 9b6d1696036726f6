// SPDX-License-Identifier: GPL-3.0-or-later
#include "poles/PoleText.h"

#include "numbers/NumberText.h"

namespace farrowick::poles {

std::string MillimetreText(long double mm, char sep, Millimetres rule)
{
    return FormatFixed(mm, rule == Millimetres::WindowRule ? 4 : 18, 2, sep) + " mm";
}

std::string NotValidWarning(std::string_view reason)
{
    return "the design is NOT VALID (\"" + std::string(reason) + "\"); check it before drilling";
}

std::optional<std::string> FittedRodWarning(std::optional<long double> given, long double drawn, long double depth,
                                            char sep)
{
    if (!given || *given == drawn)
        return std::nullopt;
    const auto mm = [sep](long double value) { return MillimetreText(value, sep, Millimetres::Hundredths); };
    return "the rod diameter of " + mm(*given) + " does not fit the box " + mm(depth) + " deep: drawn as " + mm(drawn);
}

DimensionTexts TextsOf(const PoleDesign& pd, char sep, Millimetres rule)
{
    DimensionTexts t;
    if (!pd.validity.HasDimensions())
        return t;
    t.quarterWave = MillimetreText(pd.quarterWave, sep, rule);
    t.rodLength = MillimetreText(pd.rodLength, sep, rule);
    t.endClearance = MillimetreText(pd.endClearance, sep, rule);
    for (const long double s : pd.spacings)
        t.spacings.push_back(MillimetreText(s, sep, rule));
    for (const RodDimensions& rod : pd.rods)
        t.positions.push_back(MillimetreText(rod.position, sep, rule));
    t.tapHeight = MillimetreText(pd.tapHeight, sep, rule);
    t.boxWidth = MillimetreText(pd.boxWidth, sep, rule);
    t.boxDepth = MillimetreText(pd.inputs.boxDepth, sep, rule);
    t.rodDiameter = MillimetreText(pd.rodDiameter, sep, rule);
    t.fractionalBandwidth = FormatFixed(pd.fractionalBandwidth, 4, 4, sep);
    return t;
}

std::string ResponseText(const PoleInputs& in, char sep)
{
    if (in.response == Response::Butterworth)
        return "Butterworth";
    return "Chebyshev " + FormatFixed(in.rippleDb, 3, 2, sep) + " dB";
}

std::string StandingName(Standing standing)
{
    switch (standing) {
    case Standing::Valid: return "valid";
    case Standing::Critical: return "critical";
    case Standing::NotValid: return "not valid";
    case Standing::Refused: return "refused";
    }
    return "refused";
}

std::string WallName(Wall wall)
{
    return wall == Wall::Bottom ? "bottom" : "top";
}

}  // namespace farrowick::poles
