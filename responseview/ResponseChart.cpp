// SPDX-License-Identifier: GPL-3.0-or-later
#include "responseview/ResponseChart.h"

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

// Far below the frame is as good as at it, and keeps the path's numbers small.
constexpr long double kCurveFloorDb = ChartLayout::kBottomDb - 20;

// The curve's points: exactly, or for the screen in double precision, which
// differs from the exact points by far less than the tolerance.
std::vector<QPointF> CurvePoints(const ChartLayout& layout, const SParameterCurve& curve, bool transmission,
                                 CurveDetail detail, double pixelRatio)
{
    std::vector<QPointF> points;
    points.reserve(curve.size());
    if (detail == CurveDetail::Exact) {
        for (const response::SParameterSample& sample : curve) {
            const long double level = std::max(kCurveFloorDb, MagnitudeDb(transmission ? sample.s21 : sample.s11));
            points.emplace_back(layout.XOf(sample.frequencyMHz), layout.YOf(level));
        }
        return points;
    }
    const double from = static_cast<double>(layout.fromMHz);
    const double perMHz = layout.plot.width() / static_cast<double>(layout.toMHz - layout.fromMHz);
    const double perDb = layout.plot.height() / (ChartLayout::kTopDb - ChartLayout::kBottomDb);
    for (const response::SParameterSample& sample : curve) {
        const double power = static_cast<double>(std::norm(transmission ? sample.s21 : sample.s11));
        const double level = power > 0 ? std::max<double>(kCurveFloorDb, 10 * std::log10(power)) : kCurveFloorDb;
        points.emplace_back(layout.plot.left() + (static_cast<double>(sample.frequencyMHz) - from) * perMHz,
                            layout.plot.top() + (ChartLayout::kTopDb - level) * perDb);
    }
    const double pixel = 1 / std::max(1.0, pixelRatio);
    return Simplified(points, kScreenTolerance * pixel);
}

void DrawCurve(QPainter& painter, const ChartLayout& layout, const SParameterCurve& curve, bool transmission,
               const QPen& pen, CurveDetail detail)
{
    const std::vector<QPointF> points = CurvePoints(layout, curve, transmission, detail,
                                                    painter.device()->devicePixelRatioF());
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

struct Mark {
    std::optional<long double> frequency;
    QString text;
    QColor colour;
    int row;  // label row below the top of the plot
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
    const QFont font = ChartFont(11);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const Mark& mark : marks) {
        if (!mark.frequency || *mark.frequency < layout.fromMHz || *mark.frequency > layout.toMHz)
            continue;
        // Unblended and on a whole column, so the line lands in exactly one.
        const int column = layout.ColumnOf(*mark.frequency);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(mark.colour, 0));
        painter.drawLine(QLineF(column, layout.plot.top(), column, layout.plot.bottom()));

        painter.setRenderHint(QPainter::Antialiasing, true);
        const QString label = mark.text + QLatin1Char(' ') + MegahertzText(*mark.frequency, decimals);
        const QSizeF size = metrics.size(Qt::TextSingleLine, label) + QSizeF(6, 2);
        double left = mark.labelLeft ? column - 3 - size.width() : column + 4;
        left = std::clamp(left, layout.plot.left() + 1, layout.plot.right() - size.width() - 1);
        const QRectF box(left, layout.plot.top() + 4 + mark.row * (size.height() + 4), size.width(), size.height());
        painter.fillRect(box, QColor(255, 255, 255, 225));
        painter.setPen(mark.colour);
        painter.drawText(box, Qt::AlignCenter, label);
    }
}

struct LegendEntry {
    QString text;
    QPen pen;
    double width = 0;  // of the text
    QPointF end;       // where the text ends, on the height of its sample line
};

struct Legend {
    std::vector<LegendEntry> entries;
    int rows = 1;
    double rowHeight = 0;
};

// Under the title, a row more wherever the last is full; the plot starts
// below the last row.
Legend PlaceLegend(const QRectF& area, const ChartContent& content)
{
    Legend legend;
    std::vector<LegendEntry>& entries = legend.entries;
    // |S21| and |S11| of each curve on show, in the order they are drawn.
    const auto add = [&entries](const QString& name, QColor s21, QColor s11, Qt::PenStyle style) {
        entries.push_back({QStringLiteral("|S21| ") + name, QPen(s21, 2, style), 0, {}});
        entries.push_back({QStringLiteral("|S11| ") + name, QPen(s11, 2, style), 0, {}});
    };
    add(content.curveName, kS21Colour, kS11Colour, Qt::SolidLine);
    if (content.asDrawn)
        add(content.asDrawnName, kS21AsDrawnColour, kS11AsDrawnColour, Qt::DashDotLine);
    if (content.overlay)
        add(content.overlayName, kS21OverlayColour, kS11OverlayColour, Qt::DashLine);
    if (content.reference)
        add(content.referenceName, kS21ReferenceColour, kS11ReferenceColour, Qt::DotLine);
    const QFontMetricsF metrics(ChartFont(11));
    legend.rowHeight = metrics.height();
    // Each entry is its sample line (26), its text and a gap (16). Rows
    // are filled in reading order, each set against the right margin.
    const double available = area.width() - kLeftMargin - kRightMargin;
    std::vector<std::vector<LegendEntry*>> rows(1);
    double used = 0;
    for (LegendEntry& entry : entries) {
        entry.width = metrics.horizontalAdvance(entry.text);
        if (!rows.back().empty() && used + entry.width + 26 > available) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(&entry);
        used += entry.width + 42;
    }
    legend.rows = static_cast<int>(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        double right = area.right() - kRightMargin;
        const double y = area.top() + kTopMargin - 12 + static_cast<double>(row) * legend.rowHeight;
        for (auto entry = rows[row].rbegin(); entry != rows[row].rend(); ++entry) {
            (*entry)->end = QPointF(right, y);
            right -= (*entry)->width + 42;
        }
    }
    return legend;
}

void DrawLegend(QPainter& painter, const Legend& legend)
{
    const QFont font = ChartFont(11);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const LegendEntry& entry : legend.entries) {
        const double width = entry.width;
        const double right = entry.end.x(), y = entry.end.y();
        painter.setPen(kTextColour);
        painter.drawText(QPointF(right - width, y + metrics.ascent() / 2 - 1), entry.text);
        painter.setPen(entry.pen);
        painter.drawLine(QLineF(right - width - 26, y, right - width - 4, y));
    }
}

}  // namespace

double ChartLayout::XOf(long double frequencyMHz) const
{
    return plot.left() + static_cast<double>((frequencyMHz - fromMHz) / (toMHz - fromMHz)) * plot.width();
}

double ChartLayout::YOf(long double levelDb) const
{
    return plot.top() + static_cast<double>((kTopDb - levelDb) / (kTopDb - kBottomDb)) * plot.height();
}

int ChartLayout::ColumnOf(long double frequencyMHz) const
{
    return static_cast<int>(std::lround(XOf(frequencyMHz)));
}

namespace {

ChartLayout LayoutBelow(const Legend& legend, const QRectF& area, const ChartContent& content)
{
    ChartLayout layout;
    layout.plot = area.adjusted(kLeftMargin, kTopMargin + (legend.rows - 1) * legend.rowHeight, -kRightMargin,
                                -kBottomMargin);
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
    if (content.curve.empty())
        return layout;
    layout.fromMHz = content.curve.front().frequencyMHz;
    layout.toMHz = content.curve.back().frequencyMHz;
    for (const auto* extra : {&content.asDrawn, &content.overlay}) {
        if (*extra && !(*extra)->empty()) {
            layout.fromMHz = std::min(layout.fromMHz, (*extra)->front().frequencyMHz);
            layout.toMHz = std::max(layout.toMHz, (*extra)->back().frequencyMHz);
        }
    }
    if (!(layout.toMHz > layout.fromMHz))
        layout.toMHz = layout.fromMHz + 1;
    return layout;
}

}  // namespace

ChartLayout LayoutChart(const QRectF& area, const ChartContent& content)
{
    return LayoutBelow(PlaceLegend(area, content), area, content);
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
    for (int level = 0; level >= ChartLayout::kBottomDb; level -= 10) {
        const double y = layout.YOf(level);
        painter.setPen(QPen(kGridColour, 1));
        painter.drawLine(QLineF(plot.left(), y, plot.right(), y));
        painter.setPen(kTextColour);
        const QString text = QString::number(level);
        painter.drawText(QPointF(plot.left() - 6 - tickMetrics.horizontalAdvance(text), y + tickMetrics.ascent() / 2 - 1),
                         text);
    }
    return decimals;
}

// The axes' names and the title.
void DrawTitles(QPainter& painter, const QRectF& area, const ChartLayout& layout)
{
    const QRectF& plot = layout.plot;
    painter.setPen(kTextColour);
    painter.drawText(QRectF(plot.left(), plot.bottom() + 22, plot.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Frequency (MHz)"));
    painter.drawText(QRectF(area.left() + 4, plot.top() - 18, kLeftMargin, 16), Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("dB"));
    if (!layout.title.isEmpty()) {
        painter.setFont(ChartFont(layout.titlePixelSize, true));
        painter.drawText(QRectF(plot.left(), area.top() + 6, plot.width(), 20), Qt::AlignLeft | Qt::AlignTop,
                         layout.title);
    }
}

// The curves, clipped at the frame: the filter as drawn dash-dotted beside
// the prediction, the overlay dashed over it, another design dotted under all.
void DrawCurves(QPainter& painter, const ChartLayout& layout, const ChartContent& content, CurveDetail detail)
{
    painter.save();
    painter.setClipRect(layout.plot);
    if (content.reference && content.reference->size() >= 2) {
        DrawCurve(painter, layout, *content.reference, false, QPen(kS11ReferenceColour, 1.6, Qt::DotLine), detail);
        DrawCurve(painter, layout, *content.reference, true, QPen(kS21ReferenceColour, 1.6, Qt::DotLine), detail);
    }
    DrawCurve(painter, layout, content.curve, false, QPen(kS11Colour, 1.6), detail);
    DrawCurve(painter, layout, content.curve, true, QPen(kS21Colour, 1.6), detail);
    if (content.asDrawn && content.asDrawn->size() >= 2) {
        DrawCurve(painter, layout, *content.asDrawn, false, QPen(kS11AsDrawnColour, 1.6, Qt::DashDotLine), detail);
        DrawCurve(painter, layout, *content.asDrawn, true, QPen(kS21AsDrawnColour, 1.6, Qt::DashDotLine), detail);
    }
    if (content.overlay && content.overlay->size() >= 2) {
        DrawCurve(painter, layout, *content.overlay, false, QPen(kS11OverlayColour, 1.6, Qt::DashLine), detail);
        DrawCurve(painter, layout, *content.overlay, true, QPen(kS21OverlayColour, 1.6, Qt::DashLine), detail);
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
    DrawTitles(painter, area, layout);
    DrawCurves(painter, layout, content, detail);
    DrawMarks(painter, layout, content, std::max(decimals + 1, 1));
    DrawFrame(painter, layout.plot);
    DrawLegend(painter, legend);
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
