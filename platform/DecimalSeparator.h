// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QLocale;

namespace farrowick::platform {

// The locale's decimal separator when it is one plain printable ASCII
// character other than a digit, else ".": the number texts take one char.
char DecimalSeparatorOf(const QLocale& locale);

}  // namespace farrowick::platform
