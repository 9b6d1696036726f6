// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "design/FilterDesign.h"
#include "templates/SheetPlan.h"
#include "templates/TemplateOptions.h"

namespace farrowick::templates {

// Writes the sheet set for a computed design to `path` in `format`: the file
// appears whole or not at all (a temporary file beside it is renamed over it).
// PDF and SVG need a QGuiApplication (fonts). Throws TemplateError with a
// message for the user.
void WriteTemplates(const std::string& path, Format format, const FilterDesign& design,
                    const TemplateOptions& options);

// The same for an N-pole design with dimensions.
void WriteTemplates(const std::string& path, Format format, const poles::PoleDesign& design,
                    const TemplateOptions& options);

// The writers behind it, each on a plan already made, to an open path.
void WritePdf(const std::string& path, const SheetPlan& plan);
void WriteSvg(const std::string& path, const SheetPlan& plan);
void WriteDxf(const std::string& path, const SheetPlan& plan);

// Where the DXF puts each part: its lower-left corner in the drawing, mm.
struct DxfPlacement {
    double x;
    double y;
};
DxfPlacement DxfPartOrigin(const SheetPlan& plan, geometry::Wall wall);

}  // namespace farrowick::templates
