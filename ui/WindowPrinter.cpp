// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowPrinter.h"

#include <QPainter>
#include <QPrinter>
#include <QWidget>
#include <cstdint>
#include <stdexcept>

namespace farrowick {

// Renders the widget tree offscreen, so the result does not depend on what covers the window on
// screen.
QImage ClientImage(QWidget* client)
{
    // A new QImage holds uninitialised pixels, so the fill has to come before render.
    QImage image(client->size(), QImage::Format_RGB32);
    image.fill(client->palette().color(QPalette::Window));
    client->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is taken in 64 bits because two ints can overflow 32.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = (c < 0 ? -c : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    // Rounding works on magnitudes and the sign returns afterwards: for -7 * 1 / 2, (7 + 1) / 2 =
    // 4 gives -4.
    const std::int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QSize PrintedSize(QSize image, int printerDpiX, int printerDpiY, int screenDpiX, int screenDpiY)
{
    // 960 pixels at 96 dpi become 6000 dots at 600 dpi, ten inches on both.
    return {MulDiv(image.width(), printerDpiX, screenDpiX), MulDiv(image.height(), printerDpiY, screenDpiY)};
}

void PrintClientImage(QPrinter& printer, const QImage& image, int screenDpiX, int screenDpiY)
{
    // The job settings must precede the painter's begin, which starts the job.
    printer.setDocName(QString());
    printer.setFullPage(false);  // origin at the printable area's top-left
    PaintClientPage(printer, image, screenDpiX, screenDpiY);
}

void PaintClientPage(QPaintDevice& page, const QImage& image, int screenDpiX, int screenDpiY)
{
    QPainter painter;
    if (!painter.begin(&page))
        throw std::runtime_error("Printing failed: the printer could not start the job");
    const QSize size = PrintedSize(image.size(), page.logicalDpiX(), page.logicalDpiY(), screenDpiX, screenDpiY);
    // An image larger than the page is clipped, not shrunk, which keeps its physical size.
    painter.setClipRect(QRect(QPoint(0, 0), QSize(page.width(), page.height())));
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    // Ended explicitly because the painter's destructor would discard the failure result.
    if (!painter.end())
        throw std::runtime_error("Printing failed: the printer could not finish the job");
}

}  // namespace farrowick
