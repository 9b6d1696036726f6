// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcResponsePlot.h"

// The calculator of a build without the window: no charts.
namespace farrowick::calc {

std::optional<std::string> PlotNameProblem(const std::string&)
{
    return std::string("--plot needs a build with the window (FARROWICK_WITH_GUI)");
}

std::optional<std::string> SaveResponsePlot(const ResponsePlot&)
{
    return PlotNameProblem({});
}

std::vector<std::pair<double, double>> HistogramOf(const std::vector<double>&, int)
{
    return {};
}

std::optional<std::string> SaveFigurePlot(const FigurePlot&)
{
    return PlotNameProblem({});
}

}  // namespace farrowick::calc
