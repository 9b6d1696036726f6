// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Fonts.h"
#include "platform/HandlerDispatch.h"
#include "platform/TSpinButton.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QtTest>
#include <stdexcept>

using farrowick::platform::TSpinButton;
using Half = TSpinButton::Half;

Q_DECLARE_METATYPE(Half)

namespace {

// A spin button of the window's size with click counters on both halves.
struct Fixture {
    TSpinButton spin;
    int up = 0;
    int down = 0;
    QList<qint64> stamps;
    QElapsedTimer clock;

    Fixture()
    {
        spin.resize(15, 30);
        spin.onUpClick = [this] { ++up; stamps.append(clock.elapsed()); };
        spin.onDownClick = [this] { ++down; stamps.append(clock.elapsed()); };
        clock.start();
    }
    QPoint centre(Half half) const { return spin.halfRect(half).center(); }
};

}  // namespace

class TSpinButtonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { farrowick::platform::InstallFontSubstitutes(); }
    void cleanup() { farrowick::platform::SetErrorReporter({}); }

    void heldHalfRepeatsThenClicksOnRelease_data()
    {
        QTest::addColumn<Half>("half");
        QTest::newRow("upper half held") << Half::Up;
        QTest::newRow("lower half held") << Half::Down;
    }

    // Held through 900 ms: repeats at 400, 500, ... 900 ms, one more on release.
    void heldHalfRepeatsThenClicksOnRelease()
    {
        QFETCH(Half, half);
        Fixture f;
        f.clock.restart();
        QTest::mousePress(&f.spin, Qt::LeftButton, {}, f.centre(half));
        QCOMPARE(f.spin.pressedHalf(), half);
        QTRY_COMPARE_WITH_TIMEOUT(f.stamps.size(), 6, 5000);
        QTest::mouseRelease(&f.spin, Qt::LeftButton, {}, f.centre(half));

        QCOMPARE(half == Half::Up ? f.up : f.down, 7);
        QCOMPARE(half == Half::Up ? f.down : f.up, 0);
        QVERIFY2(f.stamps[0] >= 400, qPrintable(QString::number(f.stamps[0])));
        for (int i = 1; i < 6; ++i)
            QVERIFY2(f.stamps[i] - f.stamps[i - 1] >= 99, qPrintable(QString::number(f.stamps[i])));
        QCOMPARE(f.spin.pressedHalf(), Half::None);
    }

    void shortGestures_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("upClicks");
        QTest::addColumn<int>("downClicks");

        // The 15 x 30 button: upper half rows 0..14, lower half rows 14..29.
        const QPoint up(7, 5);
        const QPoint down(7, 22);
        const QPoint outside(40, 5);
        QTest::newRow("quick click on the upper half") << Qt::LeftButton << up << QList<QPoint>{} << up << 1 << 0;
        QTest::newRow("quick click on the lower half") << Qt::LeftButton << down << QList<QPoint>{} << down << 0 << 1;
        QTest::newRow("shared row belongs to the lower half")
            << Qt::LeftButton << QPoint(7, 14) << QList<QPoint>{} << QPoint(7, 14) << 0 << 1;
        QTest::newRow("slide off and release outside")
            << Qt::LeftButton << up << QList<QPoint>{outside} << outside << 0 << 0;
        QTest::newRow("slide onto the other half and release there")
            << Qt::LeftButton << up << QList<QPoint>{down} << down << 0 << 0;
        QTest::newRow("slide off and back, release over the half")
            << Qt::LeftButton << down << QList<QPoint>{outside, down} << down << 0 << 1;
        QTest::newRow("right button does nothing") << Qt::RightButton << up << QList<QPoint>{} << up << 0 << 0;
        QTest::newRow("middle button does nothing") << Qt::MiddleButton << down << QList<QPoint>{} << down << 0 << 0;
    }

    void shortGestures()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, press);
        QFETCH(QList<QPoint>, moves);
        QFETCH(QPoint, release);
        QFETCH(int, upClicks);
        QFETCH(int, downClicks);

        Fixture f;
        QTest::mousePress(&f.spin, button, {}, press);
        for (const QPoint& p : moves)
            QTest::mouseMove(&f.spin, p);
        QTest::mouseRelease(&f.spin, button, {}, release);
        QCOMPARE(f.up, upClicks);
        QCOMPARE(f.down, downClicks);
        QCOMPARE(f.spin.pressedHalf(), Half::None);
    }

    // Off the half the repeats pause; back over it they go on.
    void slidingOffPausesRepeats()
    {
        Fixture f;
        QTest::mousePress(&f.spin, Qt::LeftButton, {}, f.centre(Half::Up));
        QTest::mouseMove(&f.spin, QPoint(40, 5));
        QTest::qWait(700);
        QCOMPARE(f.up, 0);
        QTest::mouseMove(&f.spin, f.centre(Half::Up));
        QTRY_VERIFY_WITH_TIMEOUT(f.up >= 1, 2000);
        QTest::mouseMove(&f.spin, QPoint(7, 60));
        const int whileOff = f.up;
        QTest::qWait(300);
        QCOMPARE(f.up, whileOff);
        QTest::mouseRelease(&f.spin, Qt::LeftButton, {}, QPoint(7, 60));
        QCOMPARE(f.up, whileOff);
        QCOMPARE(f.down, 0);
    }

    // The first failure ends the repeat before the report opens; the release adds nothing.
    void failingHandlerStopsRepeat()
    {
        TSpinButton spin;
        spin.resize(15, 30);
        int calls = 0;
        spin.onDownClick = [&] {
            ++calls;
            throw std::runtime_error("Floating point overflow");
        };
        QStringList reports;
        Half pressedDuringReport = Half::Down;
        farrowick::platform::SetErrorReporter([&](const std::string& text) {
            reports << QString::fromStdString(text);
            pressedDuringReport = spin.pressedHalf();
        });

        const QPoint down = spin.halfRect(Half::Down).center();
        QTest::mousePress(&spin, Qt::LeftButton, {}, down);
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 2000);
        QTest::qWait(350);
        QTest::mouseRelease(&spin, Qt::LeftButton, {}, down);

        QCOMPARE(calls, 1);
        QCOMPARE(reports, QStringList{"Floating point overflow."});
        QCOMPARE(pressedDuringReport, Half::None);
    }

    void neverNarrowerThan15_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::newRow("zero") << 0 << 15;
        QTest::newRow("one") << 1 << 15;
        QTest::newRow("fourteen") << 14 << 15;
        QTest::newRow("fifteen") << 15 << 15;
        QTest::newRow("wider") << 40 << 40;
    }

    void neverNarrowerThan15()
    {
        QFETCH(int, requested);
        QFETCH(int, expected);
        TSpinButton spin;
        spin.setGeometry(3, 4, requested, 30);
        QCOMPARE(spin.width(), expected);
        spin.resize(requested, 20);
        QCOMPARE(spin.width(), expected);
    }

    void halvesOverlapByOneRow_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("up");
        QTest::addColumn<QRect>("down");
        QTest::newRow("even height") << 30 << QRect(0, 0, 15, 15) << QRect(0, 14, 15, 16);
        QTest::newRow("odd height") << 31 << QRect(0, 0, 15, 15) << QRect(0, 14, 15, 17);
    }

    void halvesOverlapByOneRow()
    {
        QFETCH(int, height);
        QFETCH(QRect, up);
        QFETCH(QRect, down);
        TSpinButton spin;
        spin.resize(15, height);
        QCOMPARE(spin.halfRect(Half::Up), up);
        QCOMPARE(spin.halfRect(Half::Down), down);
    }

    // A spin click changes an input while the entry keeps the caret.
    void clickAndTabLeaveTheFocusOnTheEntry()
    {
        QWidget top;
        auto* entry = new QLineEdit(&top);
        auto* spin = new TSpinButton(&top);
        auto* next = new QLineEdit(&top);
        int ups = 0;
        spin->onUpClick = [&ups] { ++ups; };
        spin->setGeometry(0, 30, 15, 30);
        next->move(0, 70);
        top.show();
        QVERIFY(QTest::qWaitForWindowActive(&top));
        entry->setFocus();
        QTest::mouseClick(spin, Qt::LeftButton, {}, spin->halfRect(Half::Up).center());
        QCOMPARE(ups, 1);
        QCOMPARE(QApplication::focusWidget(), entry);
        QTest::keyClick(entry, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    void halvesAreAccessibleButtons()
    {
        TSpinButton spin;
        spin.resize(15, 30);
        spin.setHalfNames("box depth up 1 mm", "box depth down 1 mm");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&spin);
        QVERIFY(iface);
        QCOMPARE(iface->childCount(), 2);
        const QStringList names{"box depth up 1 mm", "box depth down 1 mm"};
        for (int i = 0; i < 2; ++i) {
            QAccessibleInterface* half = iface->child(i);
            QVERIFY(half);
            QCOMPARE(half->role(), QAccessible::Button);
            QCOMPARE(half->text(QAccessible::Name), names[i]);
            QCOMPARE(iface->indexOfChild(half), i);
            QCOMPARE(half->parent(), iface);
        }
        int up = 0;
        spin.onUpClick = [&] { ++up; };
        QAccessibleActionInterface* action = iface->child(0)->actionInterface();
        QVERIFY(action);
        action->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(up, 1);
    }
};

QTEST_MAIN(TSpinButtonTest)
#include "TSpinButtonTest.moc"
