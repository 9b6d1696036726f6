// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

#include "response/SParameterCurve.h"

class QPainter;

namespace farrowick::responseview {

// What one chart shows: the predicted curve pair, optionally the as-drawn
// pair beside it and a (simulated or measured) pair drawn dashed over them, and the band edges
// marked with vertical lines and their frequencies.
struct ChartContent {
    response::SParameterCurve curve;
    std::optional<response::SParameterCurve> asDrawn;  // the filter as drawn, dash-dotted
    std::optional<response::SParameterCurve> overlay;
    // Another design beside this one, dotted; the span stays this design's.
    std::optional<response::SParameterCurve> reference;
    QString curveName = QStringLiteral("predicted");
    QString asDrawnName = QStringLiteral("as drawn");
    QString overlayName = QStringLiteral("simulated");
    QString referenceName = QStringLiteral("reference");
    QString title;
    // The design's -3 dB edges (F - B, F + B) and the computed -40 dB edges.
    std::optional<long double> lower3dBMHz;
    std::optional<long double> upper3dBMHz;
    std::optional<long double> lower40dBMHz;
    std::optional<long double> upper40dBMHz;
};

// Where things go on a chart of a given size: the plot frame and the scales.
// The frequency axis spans the curve (and overlay); the level axis runs from
// kTopDb (a little headroom over 0 dB) down to kBottomDb, anything lower
// being clipped at the frame.
struct ChartLayout {
    static constexpr double kTopDb = 4;
    static constexpr double kBottomDb = -80;

    QRectF plot;
    long double fromMHz = 0;
    long double toMHz = 1;
    // The title as it fits over the plot: its text (cut short with an
    // ellipsis only where even 10 pixels are too large) and pixel size.
    QString title;
    int titlePixelSize = 13;

    double XOf(long double frequencyMHz) const;
    double YOf(long double levelDb) const;
    // The pixel column a vertical mark at this frequency is drawn in.
    int ColumnOf(long double frequencyMHz) const;
};

ChartLayout LayoutChart(const QRectF& area, const ChartContent& content);

// Colours of the marks, drawn as solid unblended lines one pixel wide: a
// slate and an ochre that no curve has (the as-drawn pair is green and
// purple, so marks of those read as curves).
inline const QColor kHalfPowerMarkColour{90, 90, 120};
inline const QColor kStopMarkColour{150, 110, 30};

// How closely the drawn curves follow their samples: through every one
// (files, print), or on screen through fewer, never more than a tenth of a
// pixel away, which is quicker to stroke and looks the same.
enum class CurveDetail { Exact, Screen };

// The one chart routine: the window's chart and the calculator's --plot
// files are both drawn by it. The content needs a curve of two samples or more.
void DrawResponseChart(QPainter& painter, const QRectF& area, const ChartContent& content,
                       CurveDetail detail = CurveDetail::Exact);

inline constexpr QSize kDefaultChartSize{900, 560};

// Writes the chart to `path` as PNG, SVG or PDF according to its suffix
// (case-insensitive), whole or not at all. Throws std::runtime_error with a
// readable reason (unknown suffix, file not writable). Needs a
// QGuiApplication (the offscreen platform will do).
void SaveResponseChart(const QString& path, const ChartContent& content, QSize size = kDefaultChartSize);

// Any chart drawn into a file the same way: PNG, SVG or PDF by the suffix,
// through the one writer, whole or not at all.
using ChartDrawing = std::function<void(QPainter&, const QRectF&)>;
void SaveChart(const QString& path, const QString& title, const ChartDrawing& draw, QSize size = kDefaultChartSize);

// True for the suffixes SaveResponseChart knows.
bool IsChartFileName(const QString& path);

}  // namespace farrowick::responseview
