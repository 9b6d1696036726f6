// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <optional>

namespace farrowick::designer {

// A number typed, or stepped from the keyboard: Up and Down ask for the fine
// step, Page Up and Page Down for the coarse one (the owner applies its
// input's rule and calls setValue). The value set is kept to the last bit as
// long as its text stands; a typed text is read whole with the decimal
// separator, and one that is no number yet has no value.
class NumberEntry : public QLineEdit {
    Q_OBJECT

public:
    NumberEntry(int decimals, char decimalSeparator, QWidget* parent = nullptr);

    std::optional<long double> value() const;
    // Shows the value with the entry's decimals; no signal.
    void setValue(long double value);

signals:
    // The user changed the text.
    void edited();
    // +1 or -1 steps asked for, coarse or fine.
    void stepRequested(int direction, bool coarse);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int decimals_;
    char separator_;
    long double value_ = 0;
    QString valueText_;  // the text setValue showed for value_
};

}  // namespace farrowick::designer
