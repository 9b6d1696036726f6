// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/DesignerSheet.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTableWidget>
#include <algorithm>

#include "designer/TopView.h"

namespace farrowick::designer {
namespace {

// A landscape page this many units wide: about a screen's pixels, so the
// drawing's and the chart's fixed sizes read as they do in the window.
constexpr double kPageUnits = 1120;
// The blank border kept on all four sides of the page, in logical units.
constexpr double kMargin = 8;
constexpr double kGap = 10;
constexpr int kTextPixels = 9;
constexpr int kTitlePixels = 14;

// Sized in pixels rather than points, so that the text is measured in logical units and scales
// with the painter's window like everything else on the sheet, whatever the device's resolution.
QFont SheetFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The line pitch shared by layout and painting. Both must take it from here, or the painted rows
// would drift out of the rectangles laid out for them.
double LineHeight(int pixels)
{
    return QFontMetricsF(SheetFont(pixels)).height();
}

// The line count of the tallest header: one line break in any header gives 2. It starts at 1, so
// that a table always has room for a header row.
int HeaderLines(const SheetTable& table)
{
    int lines = 1;
    for (const QString& header : table.headers)
        lines = std::max(lines, static_cast<int>(header.count(QLatin1Char('\n'))) + 1);
    return lines;
}

// Must cover what PaintTable draws: five rows under a two-line header take 7 lines, and the 4
// spare units hold the 3 that the rule and its spacing use.
double TableHeight(const SheetTable& table)
{
    return LineHeight(kTextPixels) * static_cast<double>(table.rows.size() + HeaderLines(table)) + 4;
}

// Each column as wide as its widest cell, the spare room shared.
std::vector<double> ColumnWidths(const SheetTable& table, double width)
{
    // Headers are painted bold and cells plain, so each is measured in its own weight.
    const QFontMetricsF bold(SheetFont(kTextPixels, true));
    const QFontMetricsF plain(SheetFont(kTextPixels));
    std::vector<double> widths(static_cast<std::size_t>(table.headers.size()), 0);
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // A header's lines are measured one by one, since its width is that of its longest line.
        // The 8 added is the padding of 4 on each side that PaintTable takes off again.
        for (const QString& line : table.headers[static_cast<int>(c)].split(QLatin1Char('\n')))
            widths[c] = std::max(widths[c], bold.horizontalAdvance(line) + 8);
        for (const QStringList& row : table.rows)
            widths[c] = std::max(widths[c], plain.horizontalAdvance(row.value(static_cast<int>(c))) + 8);
    }
    double used = 0;
    for (const double w : widths)
        used += w;
    // Three columns that need 300 of 360 units get 20 more each, so the last one ends at the
    // area's right edge. A table without columns never reaches the division.
    if (used < width && !widths.empty())
        for (double& w : widths)
            w += (width - used) / static_cast<double>(widths.size());
    return widths;
}

void PaintTable(QPainter& painter, const QRectF& area, const SheetTable& table)
{
    const std::vector<double> widths = ColumnWidths(table, area.width());
    const double line = LineHeight(kTextPixels);
    const int headerLines = HeaderLines(table);
    // Shared by headers and rows, so both use the same column edges. The first column is aligned
    // left as the row's label, the others right. A row shorter than the headers paints empty
    // cells.
    const auto paintRow = [&](const QStringList& cells, double y, bool header) {
        painter.setFont(SheetFont(kTextPixels, header));
        double x = area.left();
        for (std::size_t c = 0; c < widths.size(); ++c) {
            // A header cell spans all header lines, which centres a one-line header beside a
            // two-line one.
            const QRectF cell(x + 4, y, widths[c] - 8, header ? line * headerLines : line);
            painter.drawText(cell, Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight),
                             cells.value(static_cast<int>(c)));
            x += widths[c];
        }
    };
    paintRow(table.headers, area.top(), true);
    // The rule lies 1 unit below the headers and the rows begin 2 below it, within the 4 spare
    // units of TableHeight.
    const double ruled = area.top() + line * headerLines + 1;
    painter.drawLine(QPointF(area.left(), ruled), QPointF(area.right(), ruled));
    double y = ruled + 2;
    for (const QStringList& row : table.rows) {
        paintRow(row, y, false);
        y += line;
    }
}

}  // namespace

// Copies the texts out of the widget. Every column needs a header item, as its text is read
// unchecked; a cell without an item becomes an empty text, which keeps later cells in their
// columns.
SheetTable TableOf(const QTableWidget& table)
{
    SheetTable sheet;
    for (int column = 0; column < table.columnCount(); ++column)
        sheet.headers << table.horizontalHeaderItem(column)->text();
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << (table.item(row, column) ? table.item(row, column)->text() : QString());
        sheet.rows << cells;
    }
    return sheet;
}

// Heading, foot and tables take the height their text needs; the two pictures share whatever
// remains.
SheetParts LayOutSheet(const QRectF& page, const SheetContent& content)
{
    SheetParts parts;
    const QRectF inside = page.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // The title line, one line for each note, and 4 units, of which PaintDesignerSheet puts 2
    // under the title.
    const double heading = LineHeight(kTitlePixels) + LineHeight(kTextPixels) * static_cast<double>(content.notes.size()) + 4;
    parts.heading = QRectF(inside.topLeft(), QSizeF(inside.width(), heading));
    const double foot = LineHeight(kTextPixels);
    parts.foot = QRectF(inside.left(), inside.bottom() - foot, inside.width(), foot);
    // The tables from the foot up, the pictures in what is left between.
    double bottom = parts.foot.top() - kGap;
    // Walks from the last table to the first, so the last one rests just above the foot. Inserting
    // at the front puts the rectangles back in the order of `content.tables`, which
    // PaintDesignerSheet relies on when it pairs them by index.
    for (auto table = content.tables.rbegin(); table != content.tables.rend(); ++table) {
        const double height = TableHeight(*table);
        parts.tables.insert(parts.tables.begin(), QRectF(inside.left(), bottom - height, inside.width(), height));
        bottom -= height + kGap;
    }
    const double top = parts.heading.bottom() + kGap;
    // On a page 1120 wide, 1104 lie inside the margins, and each picture gets (1104 - 10) / 2 =
    // 547.
    const double half = (inside.width() - kGap) / 2;
    // Where the tables leave no room, the pictures get height 0 instead of a negative one.
    parts.drawing = QRectF(inside.left(), top, half, std::max(0.0, bottom - top));
    parts.chart = QRectF(inside.left() + half + kGap, top, half, std::max(0.0, bottom - top));
    return parts;
}

void PaintDesignerSheet(QPainter& painter, const QRectF& page, const SheetContent& content)
{
    const SheetParts parts = LayOutSheet(page, content);
    painter.setPen(Qt::black);
    painter.setFont(SheetFont(kTitlePixels, true));
    const double title = LineHeight(kTitlePixels);
    painter.drawText(QRectF(parts.heading.topLeft(), QSizeF(parts.heading.width(), title)), Qt::AlignLeft,
                     content.title);
    painter.setFont(SheetFont(kTextPixels));
    double y = parts.heading.top() + title + 2;
    for (const QString& note : content.notes) {
        painter.drawText(QRectF(parts.heading.left(), y, parts.heading.width(), LineHeight(kTextPixels)),
                         Qt::AlignLeft, note);
        y += LineHeight(kTextPixels);
    }
    const QFont drawingFont = SheetFont(kTextPixels);
    const TopViewPicture picture = LayOutTopView(content.drawn, parts.drawing, drawingFont, content.separator,
                                                 poles::Millimetres::Hundredths, content.screwDepths);
    PaintTopView(painter, picture, drawingFont);
    // A curve needs two points to make a line; with fewer, the chart's half stays blank.
    if (content.chart.curve.size() >= 2)
        responseview::DrawResponseChart(painter, parts.chart, content.chart);
    // Set again because the drawing and the chart were painted with this same painter and may have
    // left another pen.
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < parts.tables.size(); ++i)
        PaintTable(painter, parts.tables[i], content.tables[i]);
    painter.setFont(SheetFont(kTextPixels));
    painter.drawText(parts.foot, Qt::AlignRight | Qt::AlignVCenter, content.foot);
}

bool PrintDesignerSheet(QPagedPaintDevice& device, const SheetContent& content)
{
    // Comes before the painter begins, so that the page and the viewport read below are already
    // landscape.
    device.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QRect viewport = painter.viewport();
    const double units = kPageUnits;
    // Keeps the page's proportions: a viewport of 2800 by 1980 gives 1120 * 1980 / 2800 = 792
    // units. The 1 guards against dividing by an empty viewport's width.
    const double height = units * viewport.height() / std::max(1, viewport.width());
    // From here the painter maps logical units onto the device's pixels, so the painting code
    // needs no resolution.
    painter.setWindow(QRect(0, 0, static_cast<int>(units), static_cast<int>(height)));
    painter.setRenderHint(QPainter::Antialiasing);
    PaintDesignerSheet(painter, QRectF(0, 0, units, height), content);
    return painter.end();
}

}  // namespace farrowick::designer
