// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include "templates/SheetPlan.h"

class QPainter;

namespace farrowick::templates {

// The painter's unit while a sheet is painted: 0.01 mm, so that font sizes,
// which Qt takes in whole pixels, can be given to a hundredth of a millimetre.
inline constexpr double kUnitsPerMm = 100;

// Colours a reader of the printed sheet (or a test of it) can tell apart:
// drill marks are the only red, tile alignment marks the only blue.
struct SheetColours {
    static constexpr unsigned kOutline = 0x000000;
    static constexpr unsigned kDrill = 0xD20000;
    static constexpr unsigned kAlign = 0x0046C8;
    static constexpr unsigned kTrim = 0x8C8C8C;
};

// Paints one sheet of the plan with its top-left corner at the painter's
// origin, in units of 0.01 mm. The one drawing routine behind both the PDF
// and the SVG.
void PaintSheet(QPainter& painter, const SheetPlan& plan, std::size_t index);

}  // namespace farrowick::templates
