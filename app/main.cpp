// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/DrawingMenu.h"
#include "designer/DesignerWindow.h"
#include "info/ProgramNotice.h"
#include "ui/ApplicationSetup.h"
#include "ui/TForm1.h"

#ifndef FARROWICK_VERSION
#error "FARROWICK_VERSION must be defined by the build"
#endif

namespace {

constexpr std::string_view kUsage =
    "Usage: Farrowick [--designer | --help | --version]\n"
    "\n"
    "Opens the window that designs a four-pole interdigital band-pass filter:\n"
    "type the centre frequency, the bandwidth, the box depth and the rod\n"
    "diameter, and the window draws the filter with its dimensions. The window\n"
    "keeps its place and size in Farset.ini in the folder it is started from.\n"
    "farrowick-calc prints the same numbers without a window.\n"
    "\n"
    "  --designer open the Filter Designer alone (2 to 10 rods), with its\n"
    "             last design, instead of the window\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Other arguments are Qt's own (-platform, -display, ...).\n";

// --help and --version are answered without a window, so they work with no
// display at all; the exit code, or nothing for a window to open.
std::optional<int> AnswerWithoutWindow(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::string text;
        if (argument == "--help")
            text = kUsage;
        else if (argument == "--version")
            text = farrowick::VersionNotice("Farrowick", FARROWICK_VERSION);
        else
            continue;
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        if (std::fflush(stdout) != 0 || !written) {
            std::perror("Farrowick: cannot write the standard output");
            return 1;
        }
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> code = AnswerWithoutWindow(argc, argv))
        return *code;
    farrowick::PrepareProcess();
    QApplication application(argc, argv);
    farrowick::SetUpApplication();

    // --designer: the Filter Designer alone, without the main window.
    if (QApplication::arguments().contains(QStringLiteral("--designer"))) {
        farrowick::designer::DesignerWindow designer{
            farrowick::designer::DesignerStore(farrowick::designer::DesignerStore::DefaultPath())};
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
