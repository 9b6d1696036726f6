// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick's start-up, cut at the first paint of its client area.
#include <QApplication>

#include "BareWindow.h"
#include "FirstPaintReport.h"

int main(int argc, char* argv[])
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BareWindow"));
    QApplication::setApplicationDisplayName(QStringLiteral("Bare window"));

    farrowick::bench::BareWindow window;
    farrowick::bench::FirstPaintReport report(window.centralWidget(), farrowick::bench::WantsAfterFlush(argc, argv),
                                              {});
    window.show();
    QApplication::exec();
    return 2;  // the report ends the process
}
