// SPDX-License-Identifier: GPL-3.0-or-later
#include "responseview/FigureChart.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace farrowick::responseview {
namespace {

// Draws charts of plain figures as panels stacked down a white area, and counts values into
// histogram bars for them. DrawFigureChart settles how many panels fit, shares the height among
// them and hands each box to DrawPanel, which first runs over the points to find the axis ranges
// and then maps figures to pixels through them. One SeriesColours goes through the panels of a
// chart in order, so the colour a name gets depends on the panels drawn before. SaveFigureChart
// hands the same drawing to SaveChart, so a saved chart is laid out by the same code as a painted
// one.
constexpr double kLeft = 70, kRight = 18, kTop = 40, kBottom = 44, kGap = 30;
constexpr double kLeastPanel = 150;  // a panel's height with its scales
const QColor kGrid{215, 215, 215};
const QColor kText{40, 40, 40};
const QColor kMark{0, 128, 0};
const std::array<QColor, 6> kColours = {QColor{0, 70, 200}, QColor{200, 30, 30}, QColor{0, 130, 60},
                                        QColor{230, 130, 0}, QColor{150, 60, 170}, QColor{0, 150, 190}};

QFont Font(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The tick distance is the smallest of 1, 2 or 5 times a power of ten that is not below span /
// count: a span of 37 in 8 gives 4.625, hence 5. The span must be above zero for the logarithm;
// DrawPanel widens its ranges first.
double Step(double span, int count)
{
    const double raw = span / count;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0})
        if (decade * factor >= raw)
            return decade * factor;
    return decade * 10;
}

// Starts inverted, so the first value taken becomes both ends. A range that took nothing stays
// infinite, which DrawPanel checks for.
struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void Take(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    void Widen()
    {
        if (!(high > low)) {
            // A lone value gets a thousandth of itself on either side (5 becomes 4.995 to 5.005)
            // and zero gets 1e-9, so that the scales do not divide by zero.
            const double pad = std::max(std::abs(low) * 1e-3, 1e-9);
            low -= pad;
            high += pad;
        }
    }
};

// A series takes the colour its name had in an earlier panel (rod 2 is
// one colour in every panel of a chart), a new or unnamed one the next.
class SeriesColours {
public:
    QColor Of(const QString& name)
    {
        for (const auto& [given, colour] : given_)
            if (!name.isEmpty() && given == name)
                return colour;
        // Unnamed series are entered too and so move the count on; the seventh entry starts over
        // with the first colour.
        const QColor colour = kColours[given_.size() % kColours.size()];
        given_.emplace_back(name, colour);
        return colour;
    }

private:
    std::vector<std::pair<QString, QColor>> given_;
};

// The bars are taken as evenly spaced, so the first two centres give the width; a single bar has
// no neighbour and is 1 wide.
double BarWidth(const FigureSeries& s)
{
    return s.points.size() > 1 ? s.points[1].first - s.points[0].first : 1;
}

void DrawPanel(QPainter& painter, const QRectF& box, const FigurePanel& panel, SeriesColours& colours)
{
    Range x, y;
    for (const FigureSeries& s : panel.series) {
        for (const auto& [px, py] : s.points) {
            // Points are bar centres, so half a bar is added on both sides, or the outer bars
            // would be cut at the frame. Bars also take in y = 0, the base they stand on.
            const double half = s.style == SeriesStyle::Bars ? BarWidth(s) / 2 : 0;
            x.Take(px - half);
            x.Take(px + half);
            y.Take(py);
            if (s.style == SeriesStyle::Bars)
                y.Take(0);
        }
    }
    for (const double m : panel.marks)
        x.Take(m);
    // With no points there is no y range, even if marks gave an x range. The size test leaves at
    // least 20 pixels of plot inside the margins.
    if (!std::isfinite(x.low) || !std::isfinite(y.low) || box.height() < kBottom + 20 || box.width() < kLeft + kRight + 20)
        return;
    x.Widen();
    y.Widen();
    const double yPad = (y.high - y.low) * 0.05;
    y.high += yPad;
    // A range that starts at zero keeps zero on the frame, so counts of 0 to 40 get a scale of 0
    // to 42 with the bars standing on its lower edge.
    if (y.low != 0)
        y.low -= yPad;
    const QRectF plot(box.left() + kLeft, box.top(), box.width() - kLeft - kRight, box.height() - kBottom);
    const auto X = [&](double v) { return plot.left() + (v - x.low) / (x.high - x.low) * plot.width(); };
    const auto Y = [&](double v) { return plot.bottom() - (v - y.low) / (y.high - y.low) * plot.height(); };
    const QFont ticks = Font(11);
    const QFontMetricsF metrics(ticks);
    painter.setFont(ticks);
    // About one tick per 80 pixels across and 40 down.
    const double xs = Step(x.high - x.low, std::clamp(static_cast<int>(plot.width() / 80), 2, 8));
    const double ys = Step(y.high - y.low, std::clamp(static_cast<int>(plot.height() / 40), 2, 5));
    // Enough decimals to tell the ticks apart: a step of 0.5 needs 1, 0.05 needs 2, 20 needs none.
    const int xd = std::clamp(static_cast<int>(std::ceil(-std::log10(xs))), 0, 6);
    const int yd = std::clamp(static_cast<int>(std::ceil(-std::log10(ys))), 0, 6);
    // From the first multiple of the step inside the range. The small allowance at the end keeps
    // the last tick when repeated adding has overshot it slightly.
    for (double v = std::ceil(x.low / xs) * xs; v <= x.high + xs * 1e-9; v += xs) {
        painter.setPen(QPen(kGrid, 1));
        painter.drawLine(QLineF(X(v), plot.top(), X(v), plot.bottom()));
        painter.setPen(kText);
        const QString t = QString::number(v, 'f', xd);
        painter.drawText(QPointF(X(v) - metrics.horizontalAdvance(t) / 2, plot.bottom() + 16), t);
    }
    for (double v = std::ceil(y.low / ys) * ys; v <= y.high + ys * 1e-9; v += ys) {
        painter.setPen(QPen(kGrid, 1));
        painter.drawLine(QLineF(plot.left(), Y(v), plot.right(), Y(v)));
        painter.setPen(kText);
        const QString t = QString::number(v, 'f', yd);
        painter.drawText(QPointF(plot.left() - 6 - metrics.horizontalAdvance(t), Y(v) + metrics.ascent() / 2 - 1), t);
    }
    painter.drawText(QRectF(plot.left(), plot.bottom() + 22, plot.width(), 18), Qt::AlignHCenter | Qt::AlignTop,
                     panel.xLabel);
    painter.drawText(QRectF(plot.left() + 4, plot.top() + 2, plot.width(), 16), Qt::AlignLeft | Qt::AlignTop, panel.yLabel);
    painter.save();
    // The clip holds for series, names and marks, and the restore drops it before the frame, whose
    // line would otherwise lose its outer part.
    painter.setClipRect(plot);
    double legendY = plot.top() + 4;
    for (const FigureSeries& s : panel.series) {
        QColor c = colours.Of(s.name);
        if (s.style == SeriesStyle::Bars) {
            QColor fill = c;
            fill.setAlpha(90);
            painter.setPen(QPen(c, 1));
            painter.setBrush(fill);
            const double w = BarWidth(s);
            for (const auto& [px, py] : s.points)
                painter.drawRect(QRectF(QPointF(X(px - w / 2), Y(py)), QPointF(X(px + w / 2), Y(0))));
            painter.setBrush(Qt::NoBrush);
        } else {
            QPainterPath path;
            for (std::size_t i = 0; i < s.points.size(); ++i) {
                const QPointF p(X(s.points[i].first), Y(s.points[i].second));
                i == 0 ? path.moveTo(p) : path.lineTo(p);
            }
            painter.setPen(QPen(c, 1.6, s.style == SeriesStyle::Dashed ? Qt::DashLine : Qt::SolidLine));
            painter.drawPath(path);
        }
        if (!s.name.isEmpty()) {
            const double w = metrics.horizontalAdvance(s.name);
            painter.setPen(QPen(c, 2));
            painter.drawLine(QLineF(plot.right() - w - 34, legendY + 7, plot.right() - w - 12, legendY + 7));
            painter.setPen(kText);
            painter.drawText(QPointF(plot.right() - w - 6, legendY + 11), s.name);
            legendY += 16;
        }
    }
    painter.setPen(QPen(kMark, 1));
    for (const double m : panel.marks)
        painter.drawLine(QLineF(X(m), plot.top(), X(m), plot.bottom()));
    painter.restore();
    painter.setPen(QPen(kText, 0));
    painter.drawRect(plot);
}

}  // namespace

void DrawFigureChart(QPainter& painter, const QRectF& area, const FigureChartContent& content)
{
    painter.save();
    painter.fillRect(area, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(kText);
    painter.setFont(Font(13, true));
    painter.drawText(QRectF(area.left() + kLeft, area.top() + 8, area.width() - kLeft - kRight, 20),
                     Qt::AlignLeft | Qt::AlignTop, content.title);
    // As many panels as fit at kLeastPanel each, the first ones.
    const double top = content.title.isEmpty() ? 8 : kTop;
    // N panels need N heights and N - 1 gaps, hence the gap added on top: 600 pixels with a title
    // give (600 - 40 + 30) / 180 = 3.3, so three panels of about 167 pixels. At least one is
    // drawn, however low the area.
    const auto fitting = static_cast<std::size_t>(std::max(1.0, (area.height() - top + kGap) / (kLeastPanel + kGap)));
    // Not below 1 even without panels, since the next line divides by n; the loop then has nothing
    // to draw.
    const std::size_t n = std::max<std::size_t>(std::min(content.panels.size(), fitting), 1);
    const double height = (area.height() - top - kGap * static_cast<double>(n - 1)) / static_cast<double>(n);
    SeriesColours colours;
    for (std::size_t i = 0; i < std::min(n, content.panels.size()); ++i) {
        const QRectF box(area.left(), area.top() + top + static_cast<double>(i) * (height + kGap), area.width(), height);
        DrawPanel(painter, box, content.panels[i], colours);
    }
    painter.restore();
}

void SaveFigureChart(const QString& path, const FigureChartContent& content, QSize size)
{
    SaveChart(path, content.title, [&content](QPainter& painter, const QRectF& area) { DrawFigureChart(painter, area, content); },
              size);
}

// No values or no bins give no bars. Otherwise there are `bins` bars, empty bins included with a
// count of 0. Values 0, 1, 2 and 4 in two bins give width 2, centres 1 and 3, and two values in
// each.
std::vector<std::pair<double, double>> Histogram(const std::vector<double>& values, int bins)
{
    std::vector<std::pair<double, double>> bars;
    if (values.empty() || bins < 1)
        return bars;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // Where the values are all equal the width is 1 rather than 0, and they fall in the first bin.
    const double from = *low, width = *high > *low ? (*high - *low) / bins : 1;
    std::vector<double> counts(static_cast<std::size_t>(bins), 0);
    // The highest value divides to the index `bins`, one past the end, and is counted in the last
    // bin.
    for (const double v : values)
        counts[std::min(static_cast<std::size_t>((v - from) / width), counts.size() - 1)] += 1;
    for (int i = 0; i < bins; ++i)
        bars.emplace_back(from + (i + 0.5) * width, counts[static_cast<std::size_t>(i)]);
    return bars;
}

}  // namespace farrowick::responseview
