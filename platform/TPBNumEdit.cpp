// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TPBNumEdit.h"

#include "platform/HandlerDispatch.h"
#include "numbers/NumberText.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QValidator>
#include <stdexcept>
#include <string>

namespace farrowick::platform {

namespace {

// Strips whatever the entry refuses from every change of its text, so pasted,
// dropped and composed text pass the same filter as typed keys.
class EntryFilter : public QValidator {
public:
    explicit EntryFilter(TPBNumEdit* entry) : QValidator(entry), entry_(entry) {}

    State validate(QString& text, int& pos) const override
    {
        const QString kept = entry_->shaped(text);
        if (kept == text)
            return Acceptable;
        pos = entry_->shaped(text.left(pos)).size();  // shaping a prefix gives a prefix
        text = kept;
        QApplication::beep();
        return Acceptable;
    }

private:
    TPBNumEdit* entry_;
};

bool HasMantissaDigit(const std::string& text)
{
    for (char c : text) {
        if (c == 'E' || c == 'e')
            return false;
        if (c >= '0' && c <= '9')
            return true;
    }
    return false;
}

}  // namespace

TPBNumEdit::TPBNumEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new EntryFilter(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        setAccessibleName(text);
        // The filter can put back the very text that was there before.
        if (settingText_ || text == lastText_)
            return;
        lastText_ = text;
        userChanging_ = true;
        RunHandler(onChange);
        userChanging_ = false;
    });
}

QString TPBNumEdit::filtered(const QString& text) const
{
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('e'))
            c = QLatin1Char('E');
        if (c.isDigit() && c.unicode() < 0x80)
            kept.append(c);
        else if (c == QLatin1Char('-') || c == QLatin1Char('E') || c == QLatin1Char(separator_))
            kept.append(c);
    }
    return kept;
}

namespace {

// Where a text stands in the shape of a number being typed.
enum class Shape { Start, Sign, Mantissa, Fraction, Exponent, ExponentSign, ExponentDigits };

// Moves on by one character; false when the character breaks the shape.
bool Advance(Shape& shape, QChar c, char separator)
{
    if (c.unicode() >= '0' && c.unicode() <= '9') {
        if (shape == Shape::Start || shape == Shape::Sign)
            shape = Shape::Mantissa;
        else if (shape == Shape::Exponent || shape == Shape::ExponentSign)
            shape = Shape::ExponentDigits;
        return true;
    }
    if (c == QLatin1Char('-')) {
        if (shape != Shape::Start && shape != Shape::Exponent)
            return false;
        shape = shape == Shape::Start ? Shape::Sign : Shape::ExponentSign;
        return true;
    }
    if (c == QLatin1Char(separator)) {
        if (shape != Shape::Start && shape != Shape::Sign && shape != Shape::Mantissa)
            return false;
        shape = Shape::Fraction;
        return true;
    }
    if (c == QLatin1Char('E')) {
        if (shape == Shape::Exponent || shape == Shape::ExponentSign || shape == Shape::ExponentDigits)
            return false;
        shape = Shape::Exponent;
        return true;
    }
    return false;
}

}  // namespace

bool TPBNumEdit::acceptable(const QString& text) const
{
    Shape shape = Shape::Start;
    for (const QChar c : text)
        if (!Advance(shape, c, separator_))
            return false;
    return true;
}

QString TPBNumEdit::shaped(const QString& text) const
{
    QString kept;
    Shape shape = Shape::Start;
    for (const QChar c : filtered(text))
        if (Advance(shape, c, separator_))  // a refused character leaves the shape as it was
            kept.append(c);
    return kept;
}

int TPBNumEdit::caretAfterRewrite(const QString& before, int caret, const QString& after) const
{
    // What the user typed still leads the new text: the caret stays after it.
    if (after.startsWith(before.left(caret)))
        return caret;
    // Otherwise the typed characters now read as the integer part ("1E3"
    // becomes "1000.000"): the caret goes to its end.
    int end = after.startsWith(QLatin1Char('-')) ? 1 : 0;
    while (end < after.size() && after.at(end).isDigit())
        ++end;
    return end;
}

void TPBNumEdit::setEntryText(const QString& text)
{
    if (text == this->text())
        return;
    const QString before = this->text();
    const int caret = cursorPosition();
    settingText_ = true;
    setText(text);
    settingText_ = false;
    // A rewrite while the user types keeps the caret where the typing goes on.
    if (userChanging_)
        setCursorPosition(caretAfterRewrite(before, caret, this->text()));
    lastText_ = this->text();
    if (onChange)
        onChange();
}

QString TPBNumEdit::withTyped(const QString& typed) const
{
    QString next = text();
    if (hasSelectedText())
        next.replace(selectionStart(), selectedText().size(), typed);
    else
        next.insert(cursorPosition(), typed);
    return next;
}

void TPBNumEdit::keyPressEvent(QKeyEvent* event)
{
    // A paste of which nothing is accepted leaves the text, and its
    // selection, alone, as if each character had been typed and refused.
    if (event->matches(QKeySequence::Paste)) {
        const QString pasted = QGuiApplication::clipboard()->text();
        if (!pasted.isEmpty() && shaped(withTyped(pasted)) == withTyped(QString())) {
            QApplication::beep();
            event->accept();
            return;
        }
    }
    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (command || typed.isEmpty() || !typed.at(0).isPrint()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString kept = filtered(typed);
    const bool fits = !kept.isEmpty() && acceptable(withTyped(kept));
    if (kept.size() != typed.size() || !fits)
        QApplication::beep();
    if (!fits) {
        event->accept();
        return;
    }
    if (kept == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent replacement(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                          event->nativeVirtualKey(), event->nativeModifiers(), kept,
                          event->isAutoRepeat(), quint16(event->count()));
    QLineEdit::keyPressEvent(&replacement);
    event->setAccepted(replacement.isAccepted());
}

void TPBNumEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // Only a move to another control of this window; the new focus is already set.
    const QWidget* next = QApplication::focusWidget();
    if (!next || next == this || next->window() != window())
        return;
    // Later, so an error box does not open in the middle of the focus change.
    QMetaObject::invokeMethod(this, &TPBNumEdit::reformat, Qt::QueuedConnection);
}

void TPBNumEdit::reformat()
{
    RunHandler([this] {
        const std::string text = this->text().toStdString();
        const ParsedNumber number = ParseNumber(text, separator_);
        if (!number.complete || !HasMantissaDigit(text))
            throw std::runtime_error("'" + text + "' is not a valid floating point value");
        setEntryText(QString::fromStdString(FormatFixed(number.value, 18, decimals_, separator_)));
    });
}

}  // namespace farrowick::platform
