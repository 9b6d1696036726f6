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
        const QString kept = entry_->filtered(text);
        if (kept == text)
            return Acceptable;
        pos = entry_->filtered(text.left(pos)).size();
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
        RunHandler(onChange);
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

void TPBNumEdit::setEntryText(const QString& text)
{
    if (text == this->text())
        return;
    settingText_ = true;
    setText(text);
    settingText_ = false;
    lastText_ = this->text();
    if (onChange)
        onChange();
}

void TPBNumEdit::keyPressEvent(QKeyEvent* event)
{
    // A paste of which nothing is accepted leaves the text, and its
    // selection, alone, as if each character had been typed and refused.
    if (event->matches(QKeySequence::Paste)) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard->text().isEmpty() && filtered(clipboard->text()).isEmpty()) {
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
    if (kept.size() != typed.size())
        QApplication::beep();
    if (kept.isEmpty()) {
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
