// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/DesignVerdict.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {

Rgb ColourRgb(VerdictColour colour) noexcept
{
    switch (colour) {
    case VerdictColour::Red: return {255, 0, 0};
    case VerdictColour::Fuchsia: return {255, 0, 255};
    case VerdictColour::Teal: return {0, 128, 128};
    case VerdictColour::Black: return {0, 0, 0};
    }
    return {0, 0, 0};
}

std::string_view ColourName(VerdictColour colour) noexcept
{
    switch (colour) {
    case VerdictColour::Red: return "red";
    case VerdictColour::Fuchsia: return "fuchsia";
    case VerdictColour::Teal: return "teal";
    case VerdictColour::Black: return "black";
    }
    return "black";
}

Verdict GuardVerdict() noexcept
{
    return {"Design is NOT VALID ... frequency too small", VerdictColour::Red, std::nullopt};
}

Verdict JudgeDesign(const FilterDesign& design) noexcept
{
    return JudgeDesign(design.FractionalBandwidth, design.RodDiameter, design.BoxDepth);
}

Verdict JudgeDesign(Extended w, Extended rodDiameter, Extended boxDepth) noexcept
{
    // Thresholds are the extended values nearest to 0.1 and 0.01, both ends valid.
    Verdict verdict;
    if (w > 0.1L) {
        verdict = {"Design is NOT VALID ... bandwidth is too large", VerdictColour::Red, VerdictColour::Red};
    } else if (w < 0.01L) {
        verdict = {"Construction is VERY CRITICAL for these Parameters", VerdictColour::Fuchsia,
                   VerdictColour::Fuchsia};
    } else {
        verdict = {"Design is VALID for these Parameters", VerdictColour::Teal, VerdictColour::Black};
    }
    if (rodDiameter >= boxDepth - 1) {
        verdict.text = "Design is NOT VALID ... Rod size is too large for box depth";
        verdict.colour = VerdictColour::Red;
    }
    return verdict;
}

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
