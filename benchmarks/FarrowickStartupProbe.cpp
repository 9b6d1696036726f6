// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up, cut at the first paint of the window's client area:
// the same set-up as the program's main, plus the report.
#include <QApplication>

#include "FirstPaintReport.h"
#include "platform/TPanel.h"
#include "ui/ApplicationSetup.h"
#include "ui/TForm1.h"

int main(int argc, char* argv[])
{
    farrowick::PrepareProcess();
    QApplication application(argc, argv);
    farrowick::SetUpApplication();

    farrowick::TForm1 form;
    // The verdict panel is written last of all results.
    auto* verdict = form.findChild<farrowick::platform::TPanel*>(QStringLiteral("Panel25"));
    farrowick::bench::FirstPaintReport report(form.clientArea(), farrowick::bench::WantsAfterFlush(argc, argv),
                                              [verdict] { return verdict && !verdict->caption().isEmpty(); });
    form.show();
    QApplication::exec();
    return 2;  // the report ends the process
}
