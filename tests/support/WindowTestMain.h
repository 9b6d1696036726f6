// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QTest>

#include "ui/ApplicationSetup.h"

// main() of a QtTest program that drives the window: the process and the
// application set up as the program sets them up.
#define FARROWICK_WINDOW_TEST_MAIN(TestClass)          \
    int main(int argc, char* argv[])                   \
    {                                                  \
        farrowick::PrepareProcess();                   \
        QApplication app(argc, argv);                  \
        farrowick::SetUpApplication();                 \
        TestClass test;                                \
        return QTest::qExec(&test, argc, argv);        \
    }
