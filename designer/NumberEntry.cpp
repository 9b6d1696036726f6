// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/NumberEntry.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

#include "numbers/FloatingPointError.h"
#include "numbers/NumberText.h"

namespace farrowick::designer {

NumberEntry::NumberEntry(int decimals, char separator, QWidget* parent)
    : QLineEdit(parent), decimals_(decimals), separator_(separator)
{
    // Digits, one separator and an exponent: nothing else reaches the text.
    const QString point = QRegularExpression::escape(QString(QLatin1Char(separator)));
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*(%1[0-9]*)?([eE][-+]?[0-9]*)?").arg(point)), this));
    connect(this, &QLineEdit::textEdited, this, &NumberEntry::edited);
}

std::optional<long double> NumberEntry::value() const
{
    const QString shown = text();
    if (shown == valueText_)
        return value_;
    try {
        const ParsedNumber parsed = ParseNumberText(shown.toStdString(), separator_);
        if (parsed.complete)
            return parsed.value;
    } catch (const FloatingPointError&) {
    }
    return std::nullopt;
}

void NumberEntry::setValue(long double value)
{
    value_ = value;
    valueText_ = QString::fromStdString(FormatFixed(value, 18, decimals_, separator_));
    if (text() != valueText_) {
        const bool atEnd = cursorPosition() == text().size();
        setText(valueText_);
        if (atEnd)
            end(false);
    }
}

void NumberEntry::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up: emit stepRequested(+1, false); return;
        case Qt::Key_Down: emit stepRequested(-1, false); return;
        case Qt::Key_PageUp: emit stepRequested(+1, true); return;
        case Qt::Key_PageDown: emit stepRequested(-1, true); return;
        default: break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace farrowick::designer
