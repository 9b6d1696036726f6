#include "ui/ApplicationSetup.h"

#include <QApplication>
#include <malloc.h>

#include "platform/Fonts.h"

namespace farrowick {

void PrepareProcess()
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
}

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Farrowick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tolvane Farrowick"));
    platform::InstallFontSubstitutes();
}

}  // namespace farrowick
