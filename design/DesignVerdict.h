// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "design/FilterDesign.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {

enum class VerdictColour { Red, Fuchsia, Teal, Black };

struct Rgb {
    int red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

Rgb ColourRgb(VerdictColour colour) noexcept;
// Lower-case name: "red", "fuchsia", "teal", "black".
std::string_view ColourName(VerdictColour colour) noexcept;

// What the verdict line (Panel25) and its note (Label24) show. The note's
// colour is empty when the note is left as it was.
struct Verdict {
    std::string_view text;
    VerdictColour colour;
    std::optional<VerdictColour> noteColour;
    friend bool operator==(const Verdict&, const Verdict&) = default;
};

// The verdict when the frequency is too low to design.
Verdict GuardVerdict() noexcept;

// The bandwidth judgement, then the rod judgement, which overrides the line only.
Verdict JudgeDesign(const FilterDesign& design) noexcept;
// The same judgement of a design's fractional bandwidth, rod diameter and box
// depth (mm), for a design held outside the record.
Verdict JudgeDesign(Extended fractionalBandwidth, Extended rodDiameter, Extended boxDepth) noexcept;

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
