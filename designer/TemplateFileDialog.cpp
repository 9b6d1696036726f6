// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/TemplateFileDialog.h"

#include <QFileDialog>
#include <QObject>

#include "templates/TemplateWriter.h"

namespace farrowick::designer {

QString AskTemplatePath(QWidget* parent, const QString& suggestedName)
{
    const QString pdf = QObject::tr("PDF, pages to print (*.pdf)");
    const QString svg = QObject::tr("SVG, one drawing in mm (*.svg)");
    const QString dxf = QObject::tr("DXF for CAD and CAM, mm (*.dxf)");
    QString chosen = pdf;
    QString path = QFileDialog::getSaveFileName(parent, QObject::tr("Save Drilling Template"), suggestedName,
                                                pdf + QStringLiteral(";;") + svg + QStringLiteral(";;") + dxf, &chosen);
    if (!path.isEmpty() && !templates::FormatFromPath(path.toStdString()))
        path += chosen == svg ? QStringLiteral(".svg") : chosen == dxf ? QStringLiteral(".dxf") : QStringLiteral(".pdf");
    return path;
}

}  // namespace farrowick::designer
