// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <string>

#include "templates/SheetPlan.h"
#include "templates/TemplateOptions.h"

namespace farrowick::templates {

// Writes the sheet set for a design with dimensions to `path` in `format`:
// the file appears whole or not at all, through the one output writer.
// PDF and SVG need a QGuiApplication (fonts). Throws TemplateError with a
// message for the user.
void WriteTemplates(const std::string& path, Format format, const poles::PoleDesign& design,
                    const TemplateOptions& options);

// The writers behind it, each on a plan already made, to an open path.
void WritePdf(const std::string& path, const SheetPlan& plan);
void WriteSvg(const std::string& path, const SheetPlan& plan);
void WriteDxf(const std::string& path, const SheetPlan& plan);

// Each format's whole file, made in memory.
QByteArray PdfFile(const SheetPlan& plan);
QByteArray SvgFile(const SheetPlan& plan);
std::string DxfFile(const SheetPlan& plan);

// Where the DXF puts each part: its lower-left corner in the drawing, mm.
struct DxfPlacement {
    double x;
    double y;
};
DxfPlacement DxfPartOrigin(const SheetPlan& plan, geometry::Wall wall);

}  // namespace farrowick::templates
