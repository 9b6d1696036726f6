// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <functional>

namespace farrowick::platform {

// The numeric entry. From the keyboard and from pasted text it takes only
// digits, "-", "E" (a typed "e" becomes "E") and the decimal separator, and
// only in the shape of a number being typed (see acceptable): any other key
// is refused with a beep, and pasted text keeps what fits. When the focus
// moves to another control of the window it rewrites its text as its value
// with three decimals, and a text it cannot read raises "'%s' is not a valid
// floating point value".
// Every change of its text runs onChange at once: a change by the user through
// the top-level error report, a change by setEntryText as a plain call, so an
// error from the handler reaches setEntryText's caller.
class TPBNumEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)

public:
    explicit TPBNumEdit(QWidget* parent = nullptr);

    std::function<void()> onChange;

    int decimals() const { return decimals_; }
    void setDecimals(int decimals) { decimals_ = decimals; }

    char decimalSeparator() const { return separator_; }
    void setDecimalSeparator(char separator) { separator_ = separator; }

    // Replaces the text when it differs and then runs onChange directly.
    void setEntryText(const QString& text);

    // Keeps only the characters the entry accepts ("e" becomes "E").
    QString filtered(const QString& text) const;

    // Whether the text has the shape of a number on its way: an optional
    // leading "-", digits with at most one decimal separator, then at most one
    // "E" with an optional "-" and digits. Every prefix of such a text is one too.
    bool acceptable(const QString& text) const;

    // The filtered text, read from the left, without each character that
    // would break the shape: the longest acceptable text it holds.
    QString shaped(const QString& text) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void reformat();  // the focus-loss rewrite with three decimals
    // The text as it would be with typed in place of the selection or at the caret.
    QString withTyped(const QString& typed) const;
    // Where the caret goes when setEntryText replaces the text.
    int caretAfterRewrite(const QString& before, int caret, const QString& after) const;

    int decimals_ = 3;
    char separator_ = '.';
    bool settingText_ = false;
    bool userChanging_ = false;  // onChange runs for a change by the user
    QString lastText_;  // the text onChange last saw
};

}  // namespace farrowick::platform
