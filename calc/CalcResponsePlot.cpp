// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcResponsePlot.h"

#include <QGuiApplication>
#include <memory>
#include <stdexcept>

#include "responseview/ResponseChart.h"

namespace farrowick::calc {

std::optional<std::string> PlotNameProblem(const std::string& path)
{
    if (responseview::IsChartFileName(QString::fromStdString(path)))
        return std::nullopt;
    return "--plot takes a file name ending in .png, .svg or .pdf, got \"" + path + "\"";
}

std::optional<std::string> SaveResponsePlot(const ResponsePlot& plot)
{
    // Fonts and painting need an application object; the calculator never
    // shows a window, so the offscreen platform serves with or without a display.
    std::unique_ptr<QGuiApplication> application;
    if (QGuiApplication::instance() == nullptr) {
        // Qt's chatter about a headless session is no news to the user; real
        // failures come back as the save's error.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "farrowick-calc";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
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
