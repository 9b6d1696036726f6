// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcResponsePlot.h"

#include <QGuiApplication>
#include <memory>
#include <stdexcept>

#include "responseview/FigureChart.h"
#include "responseview/ResponseChart.h"

namespace farrowick::calc {

// Turns the Qt-free plot descriptions into the chart types of responseview and has those drawn
// into a file. Both savers work alike: make sure an application object exists, copy the
// description field by field with its strings turned into QString, save, and hand a
// std::runtime_error back as its text, so an empty result means success. The savers do not check
// the file name themselves; PlotNameProblem is there for a caller to ask beforehand.
std::optional<std::string> PlotNameProblem(const std::string& path)
{
    if (responseview::IsChartFileName(QString::fromStdString(path)))
        return std::nullopt;
    return "--plot takes a file name ending in .png, .svg or .pdf, got \"" + path + "\"";
}

namespace {

// Fonts and painting need an application object; the calculator never
// shows a window, so the offscreen platform serves with or without a display.
std::unique_ptr<QGuiApplication> OffscreenApplication()
{
    // Qt allows one application object per process, so an existing one is used as it is; the null
    // pointer then leaves its owner in charge of it.
    if (QGuiApplication::instance() != nullptr)
        return nullptr;
    // Qt's chatter about a headless session is no news to the user; real
    // failures come back as the save's error.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Qt picks its platform while the application is constructed, so this has to be set before the
    // object is made. It replaces a value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and the argv pointer for as long as it lives, so
    // these must outlast this function.
    static int argc = 1;
    static char name[] = "farrowick-calc";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

std::vector<std::pair<double, double>> HistogramOf(const std::vector<double>& values, int bins)
{
    return responseview::Histogram(values, bins);
}

std::optional<std::string> SaveFigurePlot(const FigurePlot& plot)
{
    // Held to the end of the function, because the drawing below needs it. One created here goes
    // again on return, and the next save makes its own.
    const std::unique_ptr<QGuiApplication> application = OffscreenApplication();
    responseview::FigureChartContent content;
    content.title = QString::fromStdString(plot.title);
    for (const FigurePlot::Panel& panel : plot.panels) {
        responseview::FigurePanel drawn{QString::fromStdString(panel.xLabel), QString::fromStdString(panel.yLabel), {},
                                        panel.marks};
        for (const FigurePlot::Series& series : panel.series) {
            // Whatever is neither Bars nor Dashed is drawn as a plain line, so a new style needs
            // its own branch here.
            const auto style = series.style == FigurePlot::Style::Bars     ? responseview::SeriesStyle::Bars
                               : series.style == FigurePlot::Style::Dashed ? responseview::SeriesStyle::Dashed
                                                                           : responseview::SeriesStyle::Line;
            drawn.series.push_back({QString::fromStdString(series.name), series.points, style});
        }
        content.panels.push_back(std::move(drawn));
    }
    // Only a std::runtime_error becomes the returned reason; other exceptions, such as
    // std::bad_alloc, pass on to the caller.
    try {
        responseview::SaveFigureChart(QString::fromStdString(plot.path), content);
    } catch (const std::runtime_error& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

std::optional<std::string> SaveResponsePlot(const ResponsePlot& plot)
{
    const std::unique_ptr<QGuiApplication> application = OffscreenApplication();
    responseview::ChartContent content;
    content.curve = plot.curve;
    content.curveName = QString::fromStdString(plot.curveName);
    content.asDrawn = plot.asDrawn;
    content.asDrawnName = QString::fromStdString(plot.asDrawnName);
    content.overlay = plot.overlay;
    content.overlayName = QString::fromStdString(plot.overlayName);
    content.title = QString::fromStdString(plot.title);
    content.lower3dBMHz = plot.lower3dBMHz;
    content.upper3dBMHz = plot.upper3dBMHz;
    content.lower40dBMHz = plot.lower40dBMHz;
    content.upper40dBMHz = plot.upper40dBMHz;
    try {
        responseview::SaveResponseChart(QString::fromStdString(plot.path), content);
    } catch (const std::runtime_error& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

}  // namespace farrowick::calc
