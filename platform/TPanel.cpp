// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace farrowick::platform {

namespace {

// Draws a one-pixel bevel on the edge of rect and returns the rect inside it.
// Bottom and right come last, so a one-pixel panel shows its shadow side.
QRect DrawBevel(QPainter& painter, QRect rect, TPanel::Bevel bevel, const QPalette& palette)
{
    // Both early returns hand back the rect as given: a bevel of none takes no room from the
    // caption, and the second call in paintEvent may get an empty rect when the first bevel used
    // up a tiny panel.
    if (bevel == TPanel::BvNone || rect.isEmpty())
        return rect;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor& topLeft = bevel == TPanel::BvRaised ? light : dark;
    const QColor& bottomRight = bevel == TPanel::BvRaised ? dark : light;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), topLeft);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
    // A 100 x 20 rect leaves 98 x 18. One pixel wide leaves a width of -1, which isEmpty reports,
    // so nothing more is drawn.
    return rect.adjusted(1, 1, -1, -1);
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Qt no longer clears the background before a paint, so paintEvent must itself fill the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::setCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    // Keeps the name that assistive tools read in step with the painted text.
    setAccessibleName(caption);
    update();
}

void TPanel::setBevelOuter(Bevel bevel)
{
    if (bevel == bevelOuter_)
        return;
    bevelOuter_ = bevel;
    update();
}

void TPanel::setBevelInner(Bevel bevel)
{
    if (bevel == bevelInner_)
        return;
    bevelInner_ = bevel;
    update();
}

void TPanel::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

void TPanel::setFontColor(const QColor& color)
{
    if (color == fontColor_)
        return;
    fontColor_ = color;
    update();
}

void TPanel::setAlignment(Qt::Alignment alignment)
{
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    update();
}

QString TPanel::description() const
{
    return accessibleDescription();
}

void TPanel::setDescription(const QString& description)
{
    setAccessibleDescription(description);
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), color_.isValid() ? color_ : pal.color(QPalette::Window));

    QRect inner = DrawBevel(painter, rect(), bevelOuter_, pal);
    inner = DrawBevel(painter, inner, bevelInner_, pal);

    if (caption_.isEmpty() || inner.isEmpty())
        return;
    // Without the clip a caption wider than the panel would be drawn over the bevels.
    painter.setClipRect(inner);
    painter.setFont(font());
    painter.setPen(fontColor_.isValid() ? fontColor_ : pal.color(QPalette::WindowText));
    // The vertical part of alignment_ is dropped here, so setting AlignTop does not move the
    // caption up.
    const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
    painter.drawText(inner, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), caption_);
}

void TPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    event->accept();
}

void TPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // The flag is cleared before the signal goes out, so a slot finds the panel released. A left
    // release outside clears it too, without a click.
    const bool wasPressed = pressed_;
    pressed_ = false;
    event->accept();
    // Needs a press that began on this panel; emitting comes last, so no member is touched after
    // the slots have run.
    if (wasPressed && rect().contains(event->position().toPoint()))
        emit clicked();
}

}  // namespace farrowick::platform
