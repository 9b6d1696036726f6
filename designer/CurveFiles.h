// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "responseview/ResponseChart.h"

namespace farrowick::designer {

// One curve the chart shows, as its files name it.
struct ShownCurve {
    QString name;  // the legend's: "predicted", "as drawn, corrected" ...
    QString tag;   // in the file name: "predicted", "as-drawn", "simulated", "reference"
    const response::SParameterCurve* curve = nullptr;
    bool solved = false;  // by the field solver: written passive
};

// Every curve on the chart, in the legend's order.
std::vector<ShownCurve> ShownCurves(const responseview::ChartContent& content);

// The file each curve goes to: "filter.csv" gives "filter-predicted.csv",
// "filter-as-drawn.csv" ...
QStringList CurveFilePaths(const QString& path, const std::vector<ShownCurve>& curves);

// Each curve to its file, CSV or Touchstone by the ending (.csv, .s2p), the
// Touchstone header naming the design and the curve, through the one writer.
// An empty text, or what went wrong (files before it stay written).
QString WriteCurveFiles(const QString& path, const std::vector<ShownCurve>& curves, const QString& design);

}  // namespace farrowick::designer
