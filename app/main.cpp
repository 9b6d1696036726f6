// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "app/DrawingMenu.h"
#include "ui/ApplicationSetup.h"
#include "ui/TForm1.h"

int main(int argc, char* argv[])
{
    farrowick::PrepareProcess();
    QApplication application(argc, argv);
    farrowick::SetUpApplication();

    farrowick::TForm1 form;
    farrowick::InstallDrawingMenu(form);
    form.show();
    QApplication::exec();
    form.Destroy();
    return 0;
}
