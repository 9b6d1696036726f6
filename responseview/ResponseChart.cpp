// SPDX-License-Identifier: GPL-3.0-or-later
#include "responseview/ResponseChart.h"

#include "response/ResponseFigures.h"
#include "system/OutputFile.h"
#include "system/PaintWhole.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace farrowick::responseview {
namespace {

using response::MagnitudeDb;
using response::SParameterCurve;

constexpr double kLeftMargin = 58;
constexpr double kRightMargin = 18;
constexpr double kTopMargin = 44;
constexpr double kBottomMargin = 46;

const QColor kS21Colour{0, 70, 200};
const QColor kS11Colour{200, 30, 30};
const QColor kS21OverlayColour{0, 150, 190};
const QColor kS11OverlayColour{230, 130, 0};
const QColor kS21AsDrawnColour{0, 130, 60};
const QColor kS11AsDrawnColour{150, 60, 170};
const QColor kS21ReferenceColour{30, 30, 30};
const QColor kS11ReferenceColour{125, 125, 125};
const QColor kGridColour{215, 215, 215};
const QColor kTextColour{40, 40, 40};

bool IsTransmission(Trace trace)
{
    return trace == Trace::S21 || trace == Trace::AsDrawnS21 || trace == Trace::OverlayS21 ||
           trace == Trace::ReferenceS21;
}

// A 1-2-5 step giving about `count` intervals over the span.
double NiceStep(double span, int count)
{
    const double raw = span / count;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (decade * factor >= raw)
            return decade * factor;
    }
    return decade * 10;
}

int DecimalsFor(double step)
{
    return std::clamp(static_cast<int>(std::ceil(-std::log10(step))), 0, 6);
}

QString MegahertzText(long double frequency, int decimals)
{
    return QString::number(static_cast<double>(frequency), 'f', decimals);
}

QFont ChartFont(double pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(static_cast<int>(pixelSize));
    font.setBold(bold);
    return font;
}

// On screen a tenth of a pixel is beyond seeing, and the stroke's cost
// follows the number of points.
constexpr double kScreenTolerance = 0.1;

// The points of `line` to keep so that the polyline through them strays
// from every dropped point by at most `tolerance` (Douglas-Peucker, without
// recursion). The ends are always kept.
std::vector<QPointF> Simplified(const std::vector<QPointF>& line, double tolerance)
{
    if (line.size() < 3)
        return line;
    std::vector<bool> keep(line.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, line.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        const QPointF a = line[first];
        const QPointF chord = line[last] - a;
        const double lengthSquared = QPointF::dotProduct(chord, chord);
        // Compared as cross product against tolerance times chord length, or
        // as the distance from the start where the chord's ends meet.
        double farthest = tolerance * tolerance * (lengthSquared > 0 ? lengthSquared : 1);
        std::size_t at = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const QPointF d = line[i] - a;
            const double cross = chord.x() * d.y() - chord.y() * d.x();
            const double off = lengthSquared > 0 ? cross * cross : QPointF::dotProduct(d, d);
            if (off > farthest) {
                farthest = off;
                at = i;
            }
        }
        if (at != first) {
            keep[at] = true;
            spans.emplace_back(first, at);
            spans.emplace_back(at, last);
        }
    }
    std::vector<QPointF> kept;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (keep[i])
            kept.push_back(line[i]);
    }
    return kept;
}

// The curve's points: exactly, or for the screen in double precision, which
// differs from the exact points by far less than the tolerance. Only the
// samples in the span and one beyond each end: zoomed far in, the rest
// would lie thousands of plot widths away. Far below the frame is as good
// as at it, and keeps the path's numbers small.
std::vector<QPointF> CurvePoints(const ChartLayout& layout, const SParameterCurve& curve, bool transmission,
                                 CurveDetail detail, double pixelRatio)
{
    const auto byFrequency = [](const response::SParameterSample& s, long double f) { return s.frequencyMHz < f; };
    auto first = std::lower_bound(curve.begin(), curve.end(), layout.fromMHz, byFrequency);
    auto last = std::lower_bound(first, curve.end(), layout.toMHz, byFrequency);
    first = first == curve.begin() ? first : first - 1;
    last = last == curve.end() ? last : last + 1;
    const double floorDb = layout.bottomDb - (layout.topDb - layout.bottomDb);
    std::vector<QPointF> points;
    points.reserve(static_cast<std::size_t>(last - first));
    if (detail == CurveDetail::Exact) {
        for (auto sample = first; sample != last; ++sample) {
            const long double level =
                std::max<long double>(floorDb, MagnitudeDb(transmission ? sample->s21 : sample->s11));
            points.emplace_back(layout.XOf(sample->frequencyMHz), layout.YOf(level));
        }
        return points;
    }
    const double from = static_cast<double>(layout.fromMHz);
    const double perMHz = layout.plot.width() / static_cast<double>(layout.toMHz - layout.fromMHz);
    const double perDb = layout.plot.height() / (layout.topDb - layout.bottomDb);
    for (auto sample = first; sample != last; ++sample) {
        const double power = static_cast<double>(std::norm(transmission ? sample->s21 : sample->s11));
        const double level = power > 0 ? std::max(floorDb, 10 * std::log10(power)) : floorDb;
        points.emplace_back(layout.plot.left() + (static_cast<double>(sample->frequencyMHz) - from) * perMHz,
                            layout.plot.top() + (layout.topDb - level) * perDb);
    }
    const double pixel = 1 / std::max(1.0, pixelRatio);
    return Simplified(points, kScreenTolerance * pixel);
}

void DrawCurve(QPainter& painter, const ChartLayout& layout, const SParameterCurve& curve, bool transmission,
               const QPen& pen, CurveDetail detail)
{
    const std::vector<QPointF> points = CurvePoints(layout, curve, transmission, detail,
                                                    painter.device()->devicePixelRatioF());
    if (points.size() < 2)
        return;
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

const QColor kMarkerColour{70, 70, 70};
const QColor kHiddenColour{175, 175, 175};

// The strip above the plot: a row of labels for the -3 dB marks, one for
// the -40 dB marks and one for the markers' numbers, each where it is used.
double MarkRowHeight()
{
    return QFontMetricsF(ChartFont(11)).height() + 6;
}

int StripRows(const ChartContent& content)
{
    int rows = 0;
    if (content.lower3dBMHz || content.upper3dBMHz)
        rows = 1;
    if (content.lower40dBMHz || content.upper40dBMHz)
        rows = 2;
    if (!content.view.markersMHz.empty())
        rows = 3;
    return rows;
}

double LabelTop(const ChartLayout& layout, int stripRows, int row)
{
    return layout.plot.top() - (stripRows - row) * MarkRowHeight() + 2;
}

// A label in its row beside its line, clamped over the plot's width, on a
// white ground.
void DrawLabel(QPainter& painter, const ChartLayout& layout, double top, int column, bool left, const QString& text,
               const QColor& colour)
{
    const QFontMetricsF metrics(painter.font());
    const QSizeF size = metrics.size(Qt::TextSingleLine, text) + QSizeF(6, 2);
    double x = left ? column - 3 - size.width() : column + 4;
    x = std::clamp(x, layout.plot.left() + 1, std::max(layout.plot.left() + 1, layout.plot.right() - size.width() - 1));
    const QRectF box(x, top, size.width(), size.height());
    painter.fillRect(box, QColor(255, 255, 255, 225));
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, text);
}

// A vertical line unblended and on a whole column, so that it lands in
// exactly one.
void DrawColumn(QPainter& painter, const ChartLayout& layout, int column, const QPen& pen)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    painter.drawLine(QLineF(column, layout.plot.top(), column, layout.plot.bottom()));
    painter.setRenderHint(QPainter::Antialiasing, true);
}

bool InSpan(const ChartLayout& layout, long double frequencyMHz)
{
    return frequencyMHz >= layout.fromMHz && frequencyMHz <= layout.toMHz;
}

struct Mark {
    std::optional<long double> frequency;
    QString text;
    QColor colour;
    int row;
    bool labelLeft;
};

void DrawMarks(QPainter& painter, const ChartLayout& layout, const ChartContent& content, int decimals)
{
    const Mark marks[] = {
        {content.lower3dBMHz, QStringLiteral("-3 dB"), kHalfPowerMarkColour, 0, true},
        {content.upper3dBMHz, QStringLiteral("-3 dB"), kHalfPowerMarkColour, 0, false},
        {content.lower40dBMHz, QStringLiteral("-40 dB"), kStopMarkColour, 1, true},
        {content.upper40dBMHz, QStringLiteral("-40 dB"), kStopMarkColour, 1, false},
    };
    painter.setFont(ChartFont(11));
    const int rows = StripRows(content);
    for (const Mark& mark : marks) {
        if (!mark.frequency || !InSpan(layout, *mark.frequency))
            continue;
        const int column = layout.ColumnOf(*mark.frequency);
        DrawColumn(painter, layout, column, QPen(mark.colour, 0));
        DrawLabel(painter, layout, LabelTop(layout, rows, mark.row), column, mark.labelLeft,
                  mark.text + QLatin1Char(' ') + MegahertzText(*mark.frequency, decimals), mark.colour);
    }
}

QString MarkerName(std::size_t index)
{
    return QStringLiteral("M%1").arg(index + 1);
}

void DrawMarkers(QPainter& painter, const ChartLayout& layout, const ChartContent& content)
{
    painter.setFont(ChartFont(11));
    const std::vector<long double>& markers = content.view.markersMHz;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (!InSpan(layout, markers[i]))
            continue;
        const int column = layout.ColumnOf(markers[i]);
        DrawColumn(painter, layout, column, QPen(kMarkerColour, 0, Qt::DashLine));
        DrawLabel(painter, layout, LabelTop(layout, StripRows(content), 2), column, false, MarkerName(i), kMarkerColour);
    }
}

struct LegendEntry {
    QString text;
    QPen pen;
    Trace trace = Trace::S21;
    double width = 0;  // of the text
    QPointF end;       // where the text ends, on the height of its sample line
};

struct Legend {
    std::vector<LegendEntry> entries;
    int rows = 1;
    double rowHeight = 0;
};

constexpr double kSampleLine = 26;  // a legend entry's sample line and the gap to its text
constexpr double kEntryGap = 16;

QRectF EntryBox(const LegendEntry& entry, double rowHeight)
{
    return QRectF(entry.end.x() - entry.width - kSampleLine, entry.end.y() - rowHeight / 2, entry.width + kSampleLine,
                  rowHeight);
}

// Under the title, a row more wherever the last is full; the plot starts
// below the last row.
Legend PlaceLegend(const QRectF& area, const ChartContent& content)
{
    Legend legend;
    std::vector<LegendEntry>& entries = legend.entries;
    // |S21| and |S11| of each curve on show, in the order they are drawn.
    const auto add = [&entries, &content](Trace s21, Trace s11, QColor s21Colour, QColor s11Colour,
                                          Qt::PenStyle style) {
        entries.push_back({content.NameOf(s21), QPen(s21Colour, 2, style), s21, 0, {}});
        entries.push_back({content.NameOf(s11), QPen(s11Colour, 2, style), s11, 0, {}});
    };
    add(Trace::S21, Trace::S11, kS21Colour, kS11Colour, Qt::SolidLine);
    if (content.asDrawn)
        add(Trace::AsDrawnS21, Trace::AsDrawnS11, kS21AsDrawnColour, kS11AsDrawnColour, Qt::DashDotLine);
    if (content.overlay)
        add(Trace::OverlayS21, Trace::OverlayS11, kS21OverlayColour, kS11OverlayColour, Qt::DashLine);
    if (content.reference)
        add(Trace::ReferenceS21, Trace::ReferenceS11, kS21ReferenceColour, kS11ReferenceColour, Qt::DotLine);
    const QFontMetricsF metrics(ChartFont(11));
    legend.rowHeight = metrics.height();
    // Rows are filled in reading order, each set against the right margin.
    const double available = area.width() - kLeftMargin - kRightMargin;
    std::vector<std::vector<LegendEntry*>> rows(1);
    double used = 0;
    for (LegendEntry& entry : entries) {
        entry.width = metrics.horizontalAdvance(entry.text);
        if (!rows.back().empty() && used + entry.width + kSampleLine > available) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(&entry);
        used += entry.width + kSampleLine + kEntryGap;
    }
    legend.rows = static_cast<int>(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        double right = area.right() - kRightMargin;
        const double y = area.top() + kTopMargin - 12 + static_cast<double>(row) * legend.rowHeight;
        for (auto entry = rows[row].rbegin(); entry != rows[row].rend(); ++entry) {
            (*entry)->end = QPointF(right, y);
            right -= (*entry)->width + kSampleLine + kEntryGap;
        }
    }
    return legend;
}

// A curve switched off keeps its entry, greyed, so that a click brings it back.
void DrawLegend(QPainter& painter, const Legend& legend, const ChartViewState& view)
{
    const QFont font = ChartFont(11);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const LegendEntry& entry : legend.entries) {
        const bool hidden = view.hidden[static_cast<std::size_t>(entry.trace)];
        const double width = entry.width;
        const double right = entry.end.x(), y = entry.end.y();
        painter.setPen(hidden ? kHiddenColour : kTextColour);
        painter.drawText(QPointF(right - width, y + metrics.ascent() / 2 - 1), entry.text);
        QPen pen = entry.pen;
        if (hidden)
            pen.setColor(kHiddenColour);
        painter.setPen(pen);
        painter.drawLine(QLineF(right - width - kSampleLine, y, right - width - 4, y));
    }
}

// The markers' readings, a line each under the axis's name.
QStringList MarkerLines(const ChartContent& content)
{
    QStringList lines;
    for (std::size_t i = 0; i < content.view.markersMHz.size(); ++i)
        lines << MarkerName(i) + QStringLiteral("  ") +
                     ReadoutLines(content, content.view.markersMHz[i]).join(QStringLiteral("   "));
    return lines;
}

}  // namespace

const response::SParameterCurve* ChartContent::CurveOf(Trace trace) const
{
    switch (trace) {
    case Trace::S21:
    case Trace::S11:
        return &curve;
    case Trace::AsDrawnS21:
    case Trace::AsDrawnS11:
        return asDrawn ? &*asDrawn : nullptr;
    case Trace::OverlayS21:
    case Trace::OverlayS11:
        return overlay ? &*overlay : nullptr;
    case Trace::ReferenceS21:
    case Trace::ReferenceS11:
        return reference ? &*reference : nullptr;
    }
    return nullptr;
}

QString ChartContent::NameOf(Trace trace) const
{
    const bool transmission = IsTransmission(trace);
    const QString& name = trace == Trace::S21 || trace == Trace::S11               ? curveName
                          : trace == Trace::AsDrawnS21 || trace == Trace::AsDrawnS11 ? asDrawnName
                          : trace == Trace::OverlayS21 || trace == Trace::OverlayS11 ? overlayName
                                                                                      : referenceName;
    return (transmission ? QStringLiteral("|S21| ") : QStringLiteral("|S11| ")) + name;
}

double ChartLayout::XOf(long double frequencyMHz) const
{
    return plot.left() + static_cast<double>((frequencyMHz - fromMHz) / (toMHz - fromMHz)) * plot.width();
}

double ChartLayout::YOf(long double levelDb) const
{
    return plot.top() + static_cast<double>((topDb - levelDb) / (topDb - bottomDb)) * plot.height();
}

long double ChartLayout::FrequencyAt(double x) const
{
    return fromMHz + (toMHz - fromMHz) * static_cast<long double>((x - plot.left()) / plot.width());
}

double ChartLayout::LevelAt(double y) const
{
    return topDb - (topDb - bottomDb) * (y - plot.top()) / plot.height();
}

int ChartLayout::ColumnOf(long double frequencyMHz) const
{
    return static_cast<int>(std::lround(XOf(frequencyMHz)));
}

FrequencySpan HomeSpan(const ChartContent& content)
{
    if (content.curve.empty())
        return {0, 1};
    FrequencySpan span{content.curve.front().frequencyMHz, content.curve.back().frequencyMHz};
    if (!(span.toMHz > span.fromMHz))
        span.toMHz = span.fromMHz + 1;
    return span;
}

FrequencySpan FullSpan(const ChartContent& content)
{
    FrequencySpan span = HomeSpan(content);
    for (const auto* extra : {&content.asDrawn, &content.overlay}) {
        if (*extra && !(*extra)->empty()) {
            span.fromMHz = std::min(span.fromMHz, (*extra)->front().frequencyMHz);
            span.toMHz = std::max(span.toMHz, (*extra)->back().frequencyMHz);
        }
    }
    return span;
}

QStringList ReadoutLines(const ChartContent& content, long double frequencyMHz)
{
    QStringList lines{MegahertzText(frequencyMHz, 3) + QStringLiteral(" MHz")};
    for (std::size_t i = 0; i < kTraceCount; ++i) {
        const auto trace = static_cast<Trace>(i);
        const response::SParameterCurve* curve = content.CurveOf(trace);
        if (curve == nullptr || content.view.hidden[i])
            continue;
        const std::optional<response::LevelsDb> levels = response::LevelsAt(*curve, frequencyMHz);
        if (!levels)
            continue;
        const bool transmission = IsTransmission(trace);
        lines << content.NameOf(trace) + QStringLiteral("  ") +
                     QString::number(static_cast<double>(transmission ? levels->s21Db : levels->s11Db), 'f', 2) +
                     QStringLiteral(" dB");
    }
    return lines;
}

namespace {

ChartLayout LayoutBelow(const Legend& legend, const QRectF& area, const ChartContent& content)
{
    ChartLayout layout;
    const double markerRows = static_cast<double>(content.view.markersMHz.size()) * legend.rowHeight;
    layout.plot = area.adjusted(kLeftMargin,
                                kTopMargin + (legend.rows - 1) * legend.rowHeight + StripRows(content) * MarkRowHeight(),
                                -kRightMargin, -kBottomMargin - markerRows);
    // A long title (a metal's full name) in a narrow chart: smaller rather
    // than clipped at the frame.
    const double room = layout.plot.width();
    for (;; --layout.titlePixelSize) {
        const QFontMetricsF metrics(ChartFont(layout.titlePixelSize, true));
        if (layout.titlePixelSize == 10 || metrics.horizontalAdvance(content.title) <= room) {
            layout.title = metrics.elidedText(content.title, Qt::ElideRight, room);
            break;
        }
    }
    const FrequencySpan span = content.view.frequency.value_or(HomeSpan(content));
    layout.fromMHz = span.fromMHz;
    layout.toMHz = span.toMHz > span.fromMHz ? span.toMHz : span.fromMHz + 1;
    if (content.view.level && content.view.level->topDb > content.view.level->bottomDb) {
        layout.topDb = content.view.level->topDb;
        layout.bottomDb = content.view.level->bottomDb;
    }
    return layout;
}

}  // namespace

ChartLayout LayoutChart(const QRectF& area, const ChartContent& content)
{
    return LayoutBelow(PlaceLegend(area, content), area, content);
}

std::optional<Trace> LegendTraceAt(const QRectF& area, const ChartContent& content, QPointF point)
{
    const Legend legend = PlaceLegend(area, content);
    for (const LegendEntry& entry : legend.entries) {
        if (EntryBox(entry, legend.rowHeight).contains(point))
            return entry.trace;
    }
    return std::nullopt;
}

namespace {

// The grid and its scales; the decimals of the frequency ticks.
int DrawGrid(QPainter& painter, const ChartLayout& layout)
{
    const QRectF& plot = layout.plot;
    const QFont tickFont = ChartFont(11);
    const QFontMetricsF tickMetrics(tickFont);
    painter.setFont(tickFont);
    const double step = NiceStep(static_cast<double>(layout.toMHz - layout.fromMHz), 8);
    const int decimals = DecimalsFor(step);
    for (double f = std::ceil(static_cast<double>(layout.fromMHz) / step) * step;
         f <= static_cast<double>(layout.toMHz) + step * 1e-9; f += step) {
        const double x = layout.XOf(f);
        painter.setPen(QPen(kGridColour, 1));
        painter.drawLine(QLineF(x, plot.top(), x, plot.bottom()));
        painter.setPen(kTextColour);
        const QString text = QString::number(f, 'f', decimals);
        painter.drawText(QPointF(x - tickMetrics.horizontalAdvance(text) / 2, plot.bottom() + 16), text);
    }
    // Ten decibels a line over the whole scale, finer where zoomed in.
    const double levelStep = NiceStep(layout.topDb - layout.bottomDb, 9);
    const int levelDecimals = DecimalsFor(levelStep);
    for (double level = std::floor(layout.topDb / levelStep) * levelStep; level >= layout.bottomDb - levelStep * 1e-9;
         level -= levelStep) {
        const double y = layout.YOf(level);
        painter.setPen(QPen(kGridColour, 1));
        painter.drawLine(QLineF(plot.left(), y, plot.right(), y));
        painter.setPen(kTextColour);
        const QString text = QString::number(std::abs(level) < levelStep * 1e-9 ? 0.0 : level, 'f', levelDecimals);
        painter.drawText(QPointF(plot.left() - 6 - tickMetrics.horizontalAdvance(text), y + tickMetrics.ascent() / 2 - 1),
                         text);
    }
    return decimals;
}

// The axes' names, the title and the markers' readings.
void DrawTitles(QPainter& painter, const QRectF& area, const ChartLayout& layout, const ChartContent& content)
{
    const QRectF& plot = layout.plot;
    painter.setPen(kTextColour);
    painter.drawText(QRectF(plot.left(), plot.bottom() + 22, plot.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Frequency (MHz)"));
    painter.drawText(QRectF(area.left() + 4, plot.top() - 18, kLeftMargin, 16), Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("dB"));
    const QFontMetricsF metrics(painter.font());
    double y = plot.bottom() + kBottomMargin - 4;
    for (const QString& line : MarkerLines(content)) {
        painter.drawText(QPointF(plot.left(), y + metrics.ascent()),
                         metrics.elidedText(line, Qt::ElideRight, area.right() - plot.left() - 4));
        y += metrics.height();
    }
    if (!layout.title.isEmpty()) {
        painter.setFont(ChartFont(layout.titlePixelSize, true));
        painter.drawText(QRectF(plot.left(), area.top() + 6, plot.width(), 20), Qt::AlignLeft | Qt::AlignTop,
                         layout.title);
    }
}

// The curves on show, clipped at the frame: another design dotted under
// all, the filter as drawn dash-dotted beside the prediction, the overlay
// dashed over it.
void DrawCurves(QPainter& painter, const ChartLayout& layout, const ChartContent& content, CurveDetail detail)
{
    struct Stroke {
        Trace trace;
        QPen pen;
    };
    const Stroke strokes[] = {
        {Trace::ReferenceS11, QPen(kS11ReferenceColour, 1.6, Qt::DotLine)},
        {Trace::ReferenceS21, QPen(kS21ReferenceColour, 1.6, Qt::DotLine)},
        {Trace::S11, QPen(kS11Colour, 1.6)},
        {Trace::S21, QPen(kS21Colour, 1.6)},
        {Trace::AsDrawnS11, QPen(kS11AsDrawnColour, 1.6, Qt::DashDotLine)},
        {Trace::AsDrawnS21, QPen(kS21AsDrawnColour, 1.6, Qt::DashDotLine)},
        {Trace::OverlayS11, QPen(kS11OverlayColour, 1.6, Qt::DashLine)},
        {Trace::OverlayS21, QPen(kS21OverlayColour, 1.6, Qt::DashLine)},
    };
    painter.save();
    painter.setClipRect(layout.plot);
    for (const Stroke& stroke : strokes) {
        const response::SParameterCurve* curve = content.CurveOf(stroke.trace);
        if (curve == nullptr || curve->size() < 2 || content.view.hidden[static_cast<std::size_t>(stroke.trace)])
            continue;
        DrawCurve(painter, layout, *curve, IsTransmission(stroke.trace), stroke.pen, detail);
    }
    painter.restore();
}

// The frame, drawn sharp over everything inside it.
void DrawFrame(QPainter& painter, const QRectF& plot)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kTextColour, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    painter.setRenderHint(QPainter::Antialiasing, true);
}

}  // namespace

void DrawResponseChart(QPainter& painter, const QRectF& area, const ChartContent& content, CurveDetail detail)
{
    painter.save();
    painter.fillRect(area, Qt::white);
    const Legend legend = PlaceLegend(area, content);
    const ChartLayout layout = LayoutBelow(legend, area, content);
    if (content.curve.size() < 2 || layout.plot.width() < 20 || layout.plot.height() < 20) {
        painter.restore();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const int decimals = DrawGrid(painter, layout);
    DrawTitles(painter, area, layout, content);
    DrawCurves(painter, layout, content, detail);
    DrawMarks(painter, layout, content, std::max(decimals + 1, 1));
    DrawMarkers(painter, layout, content);
    DrawFrame(painter, layout.plot);
    DrawLegend(painter, legend, content.view);
    painter.restore();
}

bool IsChartFileName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("svg") || suffix == QLatin1String("pdf");
}

namespace {

// The whole file in memory, so that it reaches the disk through the one writer.
QByteArray ChartFile(const QString& suffix, const QString& title, const ChartDrawing& draw, QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    bool drawn = true;
    if (suffix == QLatin1String("png")) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            draw(painter, area);
        }
        drawn = image.save(&buffer, "PNG");
    } else if (suffix == QLatin1String("svg")) {
        auto svg = std::make_unique<QSvgGenerator>();
        svg->setOutputDevice(&buffer);
        svg->setSize(size);
        svg->setViewBox(area);
        svg->setTitle(title);
        drawn = system::PaintWhole<QPainter>(std::move(svg), [&](QSvgGenerator&, QPainter& painter) { draw(painter, area); });
    } else {
        // 96 dots per inch on a page of the chart's own size: one dot per pixel.
        auto pdf = std::make_unique<QPdfWriter>(&buffer);
        pdf->setResolution(96);
        pdf->setPageSize(QPageSize(QSizeF(size.width() * 0.75, size.height() * 0.75), QPageSize::Point,
                                   QString(), QPageSize::ExactMatch));
        pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf->setTitle(title);
        pdf->setCreator(QStringLiteral("Farrowick"));
        drawn = system::PaintWhole<QPainter>(std::move(pdf), [&](QPdfWriter&, QPainter& painter) { draw(painter, area); });
    }
    if (!drawn || bytes.isEmpty())
        throw std::runtime_error("the " + suffix.toUpper().toStdString() + " chart could not be drawn");
    return bytes;
}

}  // namespace

void SaveChart(const QString& path, const QString& title, const ChartDrawing& draw, QSize size)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!IsChartFileName(path))
        throw std::runtime_error("cannot tell the chart format of " + path.toStdString() +
                                 ": the name must end in .png, .svg or .pdf");
    const std::string name = QFile::encodeName(path).toStdString();
    // Refused before the drawing, which takes a while for a long curve.
    if (const std::optional<std::string> problem = system::OutputFileProblem(name))
        throw std::runtime_error(*problem);
    QByteArray bytes;
    try {
        bytes = ChartFile(suffix, title, draw, size);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("cannot write " + name + ": " + error.what());
    }
    system::WriteOutputFile(name, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void SaveResponseChart(const QString& path, const ChartContent& content, QSize size)
{
    SaveChart(path, content.title,
              [&content](QPainter& painter, const QRectF& area) { DrawResponseChart(painter, area, content); }, size);
}

}  // namespace farrowick::responseview
