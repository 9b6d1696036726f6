// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowFrame.h"

#include <QDialog>
#include <QtTest>

using farrowick::platform::WindowManagerFrame;

// Under the test desktop the window manager frames every top-level window
// and says so; the frame read is its own, and follows what it puts around
// the window rather than what Qt last saw.
class WindowFrameTest : public QObject {
    Q_OBJECT

private slots:
    void noFrameBeforeTheWindowIsShown()
    {
        QWidget window;
        QVERIFY(!WindowManagerFrame(window));
        window.winId();  // created, not yet mapped
        QVERIFY(!WindowManagerFrame(window));
    }

    void childWidgetsHaveNoFrame()
    {
        QWidget window;
        QWidget child(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!WindowManagerFrame(child));
    }

    // A framed window's frame has a title bar above and borders no wider than
    // it, and, once the window manager has settled, is the frame Qt shows.
    void framedWindowsGetTheFrameAroundThem_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("main window") << false;
        QTest::newRow("dialog") << true;
    }

    void framedWindowsGetTheFrameAroundThem()
    {
        QFETCH(bool, dialog);
        QWidget owner;
        std::unique_ptr<QWidget> window = dialog ? std::make_unique<QDialog>(&owner) : std::make_unique<QWidget>();
        window->resize(300, 200);
        if (dialog)
            owner.show();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(WindowManagerFrame(*window).has_value());
        const QMargins frame = *WindowManagerFrame(*window);
        QVERIFY(frame.top() > 0);
        QVERIFY(frame.top() >= frame.left() && frame.top() >= frame.right() && frame.top() >= frame.bottom());
        const auto qtFrame = [&window] {
            const QRect f = window->frameGeometry();
            const QRect c = window->geometry();
            return QMargins(c.left() - f.left(), c.top() - f.top(), f.right() - c.right(), f.bottom() - c.bottom());
        };
        QTRY_COMPARE(qtFrame(), frame);
    }
};

QTEST_MAIN(WindowFrameTest)
#include "WindowFrameTest.moc"
