// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DecimalSeparator.h"

#include <QLocale>

namespace farrowick::platform {

// Narrows the locale's decimal point to one char, so the cast loses nothing; a longer, non-ASCII,
// blank or digit point gives '.'.
char DecimalSeparatorOf(const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() > 0x20 && point.at(0).unicode() < 0x7F &&
        !point.at(0).isDigit())
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

}  // namespace farrowick::platform
