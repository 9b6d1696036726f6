// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "app/DrawingMenu.h"
#include "designer/DesignerWindow.h"
#include "ui/ApplicationSetup.h"
#include "ui/TForm1.h"

int main(int argc, char* argv[])
{
    farrowick::PrepareProcess();
    QApplication application(argc, argv);
    farrowick::SetUpApplication();

    // --designer: the Filter Designer alone, without the main window.
    if (QApplication::arguments().contains(QStringLiteral("--designer"))) {
        farrowick::designer::DesignerWindow designer(
            farrowick::designer::DesignerStore(farrowick::designer::DesignerStore::DefaultPath()));
        farrowick::ConnectFieldSolverCheck(designer);
        designer.show();
        return QApplication::exec();
    }

    farrowick::TForm1 form;
    farrowick::InstallDrawingMenu(form);
    form.show();
    QApplication::exec();
    form.Destroy();
    return 0;
}
