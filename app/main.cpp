#include <QApplication>

#include "platform/Fonts.h"
#include "ui/TForm1.h"

int main(int argc, char* argv[])
{
    // The layout scales itself to the screen's density; the toolkit must not as well.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Farrowick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tolvane Farrowick"));
    farrowick::platform::InstallFontSubstitutes();

    farrowick::TForm1 form;
    form.show();
    QApplication::exec();
    form.Destroy();
    return 0;
}
