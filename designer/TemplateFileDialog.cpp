// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/TemplateFileDialog.h"

#include <QObject>

#include "platform/SaveFileDialog.h"

namespace farrowick::designer {

QString AskTemplatePath(QWidget* parent, const QString& suggestedName)
{
    return platform::AskSavePath(parent, QObject::tr("Save Drilling Template"), suggestedName,
                                 {{QObject::tr("PDF, pages to print (*.pdf)"), QStringLiteral("pdf")},
                                  {QObject::tr("SVG, one drawing in mm (*.svg)"), QStringLiteral("svg")},
                                  {QObject::tr("DXF for CAD and CAM, mm (*.dxf)"), QStringLiteral("dxf")}});
}

}  // namespace farrowick::designer
