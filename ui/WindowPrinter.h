// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>

class QPaintDevice;
class QPrinter;
class QWidget;

namespace farrowick {

// The client area as it shows now: the window colour, the surface with its
// labels, then every visible control in stacking order. No caption, menu or frame.
QImage ClientImage(QWidget* client);

// a * b / c with integer rounding (half away from zero), as the page scaling needs.
int MulDiv(int a, int b, int c);

// The printed size of an image: its physical size on the screen, in printer dots.
QSize PrintedSize(QSize image, int printerDpiX, int printerDpiY, int screenDpiX, int screenDpiY);

// One page with the image at the top-left of the printable area, cut off
// beyond it. The page and the job are ended also when drawing fails.
void PrintClientImage(QPrinter& printer, const QImage& image, int screenDpiX, int screenDpiY);

// The drawing of that page on any device (tests use one that fails): throws
// std::runtime_error when the device cannot start or cannot finish the job.
void PaintClientPage(QPaintDevice& page, const QImage& image, int screenDpiX, int screenDpiY);

}  // namespace farrowick
