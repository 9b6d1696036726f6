// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "response/SParameterCurve.h"

namespace farrowick::calc {

// A chart for the calculator's --plot, described without Qt so that the
// command itself stays Qt-free; builds without the window cannot draw it.
struct ResponsePlot {
    std::string path;
    std::string title;  // UTF-8
    response::SParameterCurve curve;
    std::string curveName = "predicted";
    std::optional<response::SParameterCurve> asDrawn;  // the filter as drawn, beside the curve
    std::string asDrawnName = "as drawn";
    std::optional<response::SParameterCurve> overlay;  // simulated, drawn dashed over the curve
    std::string overlayName = "simulated";
    std::optional<long double> lower3dBMHz;
    std::optional<long double> upper3dBMHz;
    std::optional<long double> lower40dBMHz;
    std::optional<long double> upper40dBMHz;
};

// A chart of plain figures (responseview::FigureChart), described without Qt:
// panels down the page, each of lines or histogram bars.
struct FigurePlot {
    enum class Style { Line, Dashed, Bars };
    struct Series {
        std::string name;
        std::vector<std::pair<double, double>> points;  // bars: each bin's centre and count
        Style style = Style::Line;
    };
    struct Panel {
        std::string xLabel, yLabel;
        std::vector<Series> series;
        std::vector<double> marks;  // vertical lines
    };
    std::string path;
    std::string title;  // UTF-8
    std::vector<Panel> panels;
};

// Counts of `values` in `bins` equal bins over their range, as bar points.
std::vector<std::pair<double, double>> HistogramOf(const std::vector<double>& values, int bins);

// Draws it into the file, whole or not at all; the reason on failure.
std::optional<std::string> SaveFigurePlot(const FigurePlot& plot);

// Why this file name cannot take a chart, if it cannot (its suffix, or a
// build without charts).
std::optional<std::string> PlotNameProblem(const std::string& path);

// Draws the chart into the file, whole or not at all; the reason on failure.
std::optional<std::string> SaveResponsePlot(const ResponsePlot& plot);

}  // namespace farrowick::calc
