// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace farrowick::designer {

// The drilling templates' save dialog, the window's and the designer's:
// PDF, SVG or DXF, starting at `suggestedName`. A name without one of the
// three endings gets the chosen filter's before an existing file is asked
// about. Empty when cancelled.
QString AskTemplatePath(QWidget* parent, const QString& suggestedName);

}  // namespace farrowick::designer
