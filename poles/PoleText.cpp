// SPDX-License-Identifier: GPL-3.0-or-later
#include "poles/PoleText.h"

#include "numbers/Extended.h"
#include "numbers/NumberText.h"

namespace farrowick::poles {

std::string MillimetreText(long double mm, char sep, Millimetres rule)
{
    return FormatFixed(mm, rule == Millimetres::WindowRule ? 4 : 18, 2, sep) + " mm";
}

std::optional<LengthUnit> ParseLengthUnit(std::string_view name)
{
    if (name == "mm")
        return LengthUnit::Millimetres;
    if (name == "in")
        return LengthUnit::Inches;
    return std::nullopt;
}

std::string InchText(long double mm, char sep)
{
    return FormatFixed(mm / 25.4L, 18, 3, sep);
}

std::string LengthWithUnit(long double mm, LengthUnit unit, char sep, Millimetres rule)
{
    return unit == LengthUnit::Inches ? InchText(mm, sep) + " in" : MillimetreText(mm, sep, rule);
}

std::string NotValidWarning(std::string_view reason)
{
    return "the design is NOT VALID (\"" + std::string(reason) + "\"); check it before drilling";
}

std::optional<std::string> FittedRodWarning(std::optional<long double> given, long double drawn, long double depth,
                                            char sep)
{
    // The asked rod as the design's numbers hold it: where long double is
    // wider than the extended type (arm64), reading it rounds it once.
    if (!given || static_cast<long double>(Extended(*given)) == drawn)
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
    return "Chebyshev " + RippleText(in.rippleDb, sep) + " dB";
}

std::string BandwidthBandName(const PoleInputs& in, char sep)
{
    return in.response == Response::Chebyshev ? RippleText(in.rippleDb, sep) + " dB ripple" : "-3 dB";
}

std::string RippleText(long double db, char sep)
{
    // Every digit the design was computed with: 0.014 dB designs other rods than 0.01.
    std::string text = ShortestText(db);
    const std::size_t point = text.find('.');
    if (point == std::string::npos)
        text += ".00";
    else if (text.size() - point < 3)
        text.append(3 - (text.size() - point), '0');
    text[text.find('.')] = sep;
    return text;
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
