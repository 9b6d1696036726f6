// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TLabel.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

namespace farrowick::platform {

// Sets up and maintains a plain-text label that can size itself to its text. Turning autoSize on,
// a new caption and a font change all lead to fitToText, the latter two only while autoSize_ is
// set.
TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
}

void TLabel::setAutoSize(bool on)
{
    autoSize_ = on;
    if (autoSize_)
        fitToText();
}

void TLabel::setFontColor(const QColor& color)
{
    fontColor_ = color;
    QPalette pal = palette();
    if (color.isValid()) {
        pal.setColor(QPalette::WindowText, color);
    } else {
        // Back to the text colour this label would inherit.
        const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
        // The setColor call without a group fills all three groups, so each one has to be restored
        // separately.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            pal.setColor(group, QPalette::WindowText, inherited.color(group, QPalette::WindowText));
    }
    setPalette(pal);
}

void TLabel::setCaption(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    if (autoSize_)
        fitToText();
}

void TLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    // QLabel may leave the press ignored, and Qt would then pass it to the parent; accepting it
    // after the base call ends it here.
    event->accept();
}

void TLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    event->accept();
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && autoSize_)
        fitToText();
}

void TLabel::fitToText()
{
    const QFontMetrics metrics(font());
    // An empty text gives width 0 but still the height of one line.
    resize(metrics.horizontalAdvance(text()), metrics.height());
}

}  // namespace farrowick::platform
