// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRectF>
#include <QString>
#include <utility>
#include <vector>

#include "responseview/ResponseChart.h"

class QPainter;

namespace farrowick::responseview {

// A chart of plain figures beside the response: panels stacked down the
// page, each with its own axes, holding lines or histogram bars.
enum class SeriesStyle { Line, Dashed, Bars };

struct FigureSeries {
    QString name;
    std::vector<std::pair<double, double>> points;  // x ascending; bars: each bin's centre and count
    SeriesStyle style = SeriesStyle::Line;
};

struct FigurePanel {
    QString xLabel;
    QString yLabel;
    std::vector<FigureSeries> series;
    std::vector<double> marks;  // vertical lines at these x
};

struct FigureChartContent {
    QString title;
    std::vector<FigurePanel> panels;
};

// Draws as many of the panels as fit the area at 150 pixels or more each,
// the first ones, one below the other.
void DrawFigureChart(QPainter& painter, const QRectF& area, const FigureChartContent& content);

// Through SaveChart; throws std::runtime_error as it does.
void SaveFigureChart(const QString& path, const FigureChartContent& content, QSize size = kDefaultChartSize);

// Counts of `values` in `bins` equal bins over their range, as bar points.
std::vector<std::pair<double, double>> Histogram(const std::vector<double>& values, int bins);

}  // namespace farrowick::responseview
