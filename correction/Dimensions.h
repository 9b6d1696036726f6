// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "geometry/FilterGeometry.h"
#include "poles/PoleDesign.h"

namespace farrowick::correction {

// The dimensions a correction may move, mm, as the builder cuts them. The
// layout stays symmetric end for end (rod i and rod N + 1 - i alike), as the
// prototype is, but for a hundredth where the two of a pair round apart on
// the builder's grid; the box's inside length follows the spacings and the end
// clearance, its inside height (the design's quarter wave), the depth and
// the one rod diameter stay the design's.
struct Dimensions {
    std::vector<long double> rodLengths;  // rods 1..N, from the grounded wall's inside face
    std::vector<long double> spacings;    // centre to centre, rods i and i + 1
    long double endClearance = 0;         // end rod's centre to its end wall, both ends
    long double tapHeight = 0;            // from the grounded wall's inside face, both ends
    // The tuning screws, held where they are while the rest moves; none:
    // the screws out.
    std::optional<geometry::ScrewSetting> screws = std::nullopt;

    long double BoxWidth() const noexcept;
    // Rod `index`'s centre from the left end wall's inside face (0-based;
    // an index past the last spacing counts them all).
    long double Position(std::size_t index) const noexcept;

    friend bool operator==(const Dimensions&, const Dimensions&) = default;
};

// The design's own dimensions. Throws std::invalid_argument for a design
// without dimensions.
Dimensions DimensionsOf(const poles::PoleDesign& design);

// A length to the builder's 0.01 mm grid, nearest (halves away from zero),
// in the caller's precision: the one rounding of every corrected dimension.
template <std::floating_point Real>
Real RoundToHundredth(Real mm)
{
    return std::round(mm * 100) / 100;
}

// To the builder's 0.01 mm.
Dimensions Rounded(const Dimensions& dimensions);

// The design with these dimensions written in: its spacings, end clearance,
// box length, tap height and rods (each its own length; rodLength the end
// rods'). Every output that takes a design takes it, so templates, the
// as-drawn model and the field solver all see the corrected filter.
poles::PoleDesign CorrectedDesign(const poles::PoleDesign& design, const Dimensions& dimensions);

// The layout of the design with these dimensions and their screws (the
// options' where they set any). Throws
// geometry::GeometryError where they cannot be built (a rod reaching its
// facing wall, rods that touch, a tap beyond its rod).
geometry::FilterGeometry GeometryOf(const poles::PoleDesign& design, const Dimensions& dimensions,
                                    const geometry::GeometryOptions& options = {});

// One dimension by name, for the tables: "rod 1 length", "spacing 1-2",
// "end clearance", "tap height"; every rod and spacing in order, then the
// end clearance and the tap height.
struct NamedDimension {
    std::string name;
    long double value = 0;
};
std::vector<NamedDimension> Named(const Dimensions& dimensions);

}  // namespace farrowick::correction
