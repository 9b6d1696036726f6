// SPDX-License-Identifier: GPL-3.0-or-later
// A long run through the real window, for memory growth: a million
// recalculations published into the window's fields, then a spin button held
// for a minute. Prints the heap in use and the resident size before and after.
// Not a test: run it by hand (see docs/reliability.md).

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>

#include "platform/HandlerDispatch.h"
#include "platform/TSpinButton.h"
#include "ui/ApplicationSetup.h"
#include "ui/TForm1.h"
#include "ui/Form1Controls.h"

namespace {

struct Memory {
    std::size_t heapInUse;  // bytes handed out by malloc
    long residentKiB;
};

Memory Measure()
{
    Memory memory{mallinfo2().uordblks, 0};
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            memory.residentKiB = std::stol(line.substr(6));
    return memory;
}

void Report(const char* phase, const Memory& before, const Memory& after)
{
    std::printf("%-32s heap %9zu -> %9zu bytes (%+ld), resident %7ld -> %7ld KiB (%+ld)\n", phase, before.heapInUse,
                after.heapInUse, static_cast<long>(after.heapInUse) - static_cast<long>(before.heapInUse),
                before.residentKiB, after.residentKiB, after.residentKiB - before.residentKiB);
}

}  // namespace

int main(int argc, char* argv[])
{
    farrowick::PrepareProcess();
    QApplication application(argc, argv);
    farrowick::SetUpApplication();
    const long recalculations = argc > 1 ? std::stol(argv[1]) : 1000000;
    const int holdMilliseconds = argc > 2 ? std::stoi(argv[2]) : 60000;

    farrowick::TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    Ui::TForm1& ui = form.controls();

    // Warm up once so that first-use allocations do not count as growth.
    for (int i = 0; i < 1000; ++i)
        farrowick::platform::RunHandler(i % 2 ? ui.SpinButton5->onDownClick : ui.SpinButton5->onUpClick);
    QApplication::processEvents();
    const Memory start = Measure();
    for (long i = 0; i < recalculations; ++i) {
        farrowick::platform::RunHandler(i % 2 ? ui.SpinButton5->onDownClick : ui.SpinButton5->onUpClick);
        if (i % 1000 == 0)
            QApplication::processEvents();  // let the window repaint now and then
    }
    QApplication::processEvents();
    const Memory afterRecalculations = Measure();
    Report("recalculations", start, afterRecalculations);

    // Hold the upper half of the coarse box-depth button: ten clicks a second.
    farrowick::platform::TSpinButton* spin = ui.SpinButton3;
    const QPoint upper = spin->halfRect(farrowick::platform::TSpinButton::Half::Up).center();
    QTest::mousePress(spin, Qt::LeftButton, {}, upper);
    QTest::qWait(holdMilliseconds);
    QTest::mouseRelease(spin, Qt::LeftButton, {}, upper);
    QApplication::processEvents();
    const Memory afterHold = Measure();
    Report("spin button held", afterRecalculations, afterHold);
    std::printf("box depth after the hold: %s\n", ui.Panel26->caption().toUtf8().constData());

    form.Destroy();
    return 0;
}
