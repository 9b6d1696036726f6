// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "asdrawn/AsDrawnModel.h"
#include "correction/Dimensions.h"

// The dimensions a correction hands on to another program (the calculator's
// confirmation to the window that asked for it): the set, the model's
// calibration that gave it, and whether the field solver agreed. Lines of
// "key = value", each number as the shortest text that reads back to the
// same 80 bits:
//
//   farrowick corrected dimensions 1
//   rod lengths = 168.55 168.55 168.55 168.55
//   spacings = 26.75 30.42 26.75
//   end clearance = 28.1
//   tap height = 23.85
//   calibration = 1.0274 -1.95 1 strip
//   confirmed = yes
//   screws = M6 0.5 3.17 4.38 4.38 3.16      (where the screws are in: thread, minimum gap, depths)
namespace farrowick::correction {

struct HandedDimensions {
    Dimensions dimensions;
    asdrawn::Calibration calibration;
    bool confirmed = false;  // by the field solver, within the targets

    friend bool operator==(const HandedDimensions&, const HandedDimensions&) = default;
};

std::string DimensionsFileText(const HandedDimensions& handed);

// Nothing for a text that is not whole: another first line or version, a
// key missing or twice, a number that does not read, a count of spacings
// that is not one less than the rods'.
std::optional<HandedDimensions> ParseDimensionsFile(std::string_view text);

}  // namespace farrowick::correction
