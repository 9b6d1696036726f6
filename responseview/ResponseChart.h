// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "response/SParameterCurve.h"

class QPainter;

namespace farrowick::responseview {

// The eight curves a chart can hold, in the legend's order.
enum class Trace { S21, S11, AsDrawnS21, AsDrawnS11, OverlayS21, OverlayS11, ReferenceS21, ReferenceS11 };
inline constexpr std::size_t kTraceCount = 8;

struct FrequencySpan {
    long double fromMHz = 0;
    long double toMHz = 0;
};

struct LevelSpan {
    double topDb = 0;
    double bottomDb = 0;
};

// What the viewer chose: the spans on show (the predicted curve's ends and
// the default levels unless set), the curves switched off in the legend and
// the frequencies marked, each with its levels under the plot.
struct ChartViewState {
    std::optional<FrequencySpan> frequency;
    std::optional<LevelSpan> level;
    std::array<bool, kTraceCount> hidden{};
    std::vector<long double> markersMHz;
};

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
    ChartViewState view;

    const response::SParameterCurve* CurveOf(Trace trace) const;  // null where the chart has none
    QString NameOf(Trace trace) const;                              // "|S21| predicted"
};

// Where things go on a chart of a given size: the plot frame and the scales.
// Unless the view sets them, the frequency axis spans the predicted curve
// (the design's band and skirts: a wider overlay is cut, not the band
// squeezed) and the level axis runs from kTopDb (a little headroom over
// 0 dB) down to kBottomDb, anything beyond being clipped at the frame. The
// band marks' labels sit in a strip above the frame, clear of the curves.
struct ChartLayout {
    static constexpr double kTopDb = 4;
    static constexpr double kBottomDb = -80;

    QRectF plot;
    long double fromMHz = 0;
    long double toMHz = 1;
    double topDb = kTopDb;
    double bottomDb = kBottomDb;
    // The title as it fits over the plot: its text (cut short with an
    // ellipsis only where even 10 pixels are too large) and pixel size.
    QString title;
    int titlePixelSize = 13;

    double XOf(long double frequencyMHz) const;
    double YOf(long double levelDb) const;
    long double FrequencyAt(double x) const;
    double LevelAt(double y) const;
    // The pixel column a vertical mark at this frequency is drawn in.
    int ColumnOf(long double frequencyMHz) const;
};

ChartLayout LayoutChart(const QRectF& area, const ChartContent& content);

// The span a reset returns to (the predicted curve's ends), and the widest
// one may zoom out to: every curve's ends.
FrequencySpan HomeSpan(const ChartContent& content);
FrequencySpan FullSpan(const ChartContent& content);

// The curve whose legend entry (its sample line or text) is at `point`.
std::optional<Trace> LegendTraceAt(const QRectF& area, const ChartContent& content, QPointF point);

// What each curve on show reads at the frequency, a line each, after the
// frequency's own: "432.117 MHz", "|S21| predicted  -0.52 dB", ...
QStringList ReadoutLines(const ChartContent& content, long double frequencyMHz);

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
