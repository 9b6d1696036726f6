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
// prototype is, but for a step where the two of a pair round apart on
// the builder's grid (two where the grid's search parts them); the box's inside length follows the spacings and the end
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

// The builder's grid: the step every corrected dimension is cut to, a whole
// fraction of a millimetre that a decimal length can hold (0.01 mm unless
// asked; 0.005 mm for CNC work). Kept as steps per millimetre, so that the
// hundredth rounds exactly as `mm * 100`.
struct Grid {
    int stepsPerMm = 100;

    long double Step() const noexcept { return 1.0L / stepsPerMm; }
    // The decimals a length on the grid needs in mm: 2 for 0.01, 3 for 0.005.
    int Decimals() const noexcept;

    friend bool operator==(const Grid&, const Grid&) = default;
};

inline constexpr Grid kBuildersGrid{};
inline constexpr long double kFinestGridMm = 0.001L;
inline constexpr long double kCoarsestGridMm = 0.1L;

// The grid of that step, mm; none unless it lies from kFinestGridMm to
// kCoarsestGridMm and a millimetre holds a whole number of it.
std::optional<Grid> GridOf(long double stepMm);

// A length to the grid, nearest (halves away from zero), in the caller's
// precision: the one rounding of every corrected dimension.
template <std::floating_point Real>
Real RoundToGrid(Real mm, Grid grid)
{
    return std::round(mm * grid.stepsPerMm) / grid.stepsPerMm;
}

template <std::floating_point Real>
Real RoundToHundredth(Real mm)
{
    return RoundToGrid(mm, kBuildersGrid);
}

// A length to the grid on one side: at or below it, or at or above it.
template <std::floating_point Real>
Real GridStepBy(Real mm, bool up, Grid grid)
{
    return (up ? std::ceil(mm * grid.stepsPerMm) : std::floor(mm * grid.stepsPerMm)) / grid.stepsPerMm;
}

// To the grid; the screws' depths to the grid's step at or above them
// (shallower, never past the minimum gap).
Dimensions Rounded(const Dimensions& dimensions, Grid grid = kBuildersGrid);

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
