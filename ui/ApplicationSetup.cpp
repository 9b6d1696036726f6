// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ApplicationSetup.h"

#include <QApplication>
#include <malloc.h>

#include "platform/Fonts.h"
#include "platform/HandlerDispatch.h"

namespace farrowick {

void PrepareProcess()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
}

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Farrowick"));
    // No display name: the platform would append it to every window title.
    platform::SetErrorCaption("Tolvane Farrowick");
    platform::InstallFontSubstitutes();
}

}  // namespace farrowick
