// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

#include "poles/PoleDesign.h"
#include "responseview/ResponseChart.h"

class QPagedPaintDevice;
class QPainter;
class QTableWidget;

namespace farrowick::designer {

// A table as the sheet prints it: its headers (a line break where the
// window breaks them), its rows.
struct SheetTable {
    QStringList headers;
    QList<QStringList> rows;
};
SheetTable TableOf(const QTableWidget& table);

// What the printed designer sheet holds: the design and its verdict, the
// drawing of what is cut, the chart as the window shows it, the tables.
struct SheetContent {
    QString title;    // "435.000 MHz ±8.00 MHz, 4 poles Butterworth, Copper"
    QStringList notes;  // the verdict, the dimensions in use
    poles::PoleDesign drawn;
    std::vector<long double> screwDepths;
    char separator = '.';
    responseview::ChartContent chart;
    std::vector<SheetTable> tables;
    QString foot;     // the program and its version
};

// Where each part goes on a landscape page of `page` logical units.
struct SheetParts {
    QRectF heading, drawing, chart;
    std::vector<QRectF> tables;
    QRectF foot;
};
SheetParts LayOutSheet(const QRectF& page, const SheetContent& content);

// The sheet in logical units of about a screen pixel, whatever the device.
void PaintDesignerSheet(QPainter& painter, const QRectF& page, const SheetContent& content);

// One page on the printer (or its PDF file), landscape; false where the
// device cannot be painted.
bool PrintDesignerSheet(QPagedPaintDevice& device, const SheetContent& content);

}  // namespace farrowick::designer
