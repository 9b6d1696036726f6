// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Fonts.h"
#include "platform/TPanel.h"

#include <QAccessible>
#include <QLineEdit>
#include <QtTest>

using farrowick::platform::TPanel;
using Bevel = TPanel::Bevel;

namespace {

// Checks the painting, caption, accessible texts, clicks and focus behaviour of a panel. The pixel
// tests put these colours into the palette first and then compare chosen points of a grabbed
// image, so the result does not hang on the desktop style. The repaint test counts paint events
// through an event filter once the window has settled. The last tests send mouse and key events
// and look at the signal count or at the widget that holds the focus.
const QColor kLight(255, 255, 255);
const QColor kDark(128, 128, 128);
const QColor kWindow(212, 208, 200);
const QColor kTeal(0, 128, 128);

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // The event is counted and passed on; returning true would keep the panel from painting.
        return false;
    }
};

}  // namespace

class TPanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { farrowick::platform::InstallFontSubstitutes(); }

    void bevelsAndFill_data()
    {
        QTest::addColumn<Bevel>("outer");
        QTest::addColumn<Bevel>("inner");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QList<QColor>>("expected");

        // In a panel of 20 x 10, (0, 0) and (19, 9) lie on the outer ring, top left and bottom
        // right. (1, 1) and (18, 8) lie on the ring inside it, and (10, 5) is in the fill.
        const QList<QPoint> corners{{0, 0}, {19, 9}, {1, 1}, {18, 8}, {10, 5}};
        // An invalid colour makes the panel fill with the Window colour of its palette.
        QTest::newRow("raised outer, window colour")
            << TPanel::BvRaised << TPanel::BvNone << QSize(20, 10) << QColor() << corners
            << QList<QColor>{kLight, kDark, kWindow, kWindow, kWindow};
        // A lowered bevel swaps the sides: dark at the top left, light at the bottom right.
        QTest::newRow("lowered outer, own colour")
            << TPanel::BvLowered << TPanel::BvNone << QSize(20, 10) << kTeal << corners
            << QList<QColor>{kDark, kLight, kTeal, kTeal, kTeal};
        // Each bevel is one pixel wide, so the inner one takes the second ring with its own light
        // and dark sides.
        QTest::newRow("raised outer, lowered inner")
            << TPanel::BvRaised << TPanel::BvLowered << QSize(20, 10) << kTeal << corners
            << QList<QColor>{kLight, kDark, kDark, kLight, kTeal};
        QTest::newRow("no bevel") << TPanel::BvNone << TPanel::BvNone << QSize(20, 10) << kTeal << corners
                                  << QList<QColor>{kTeal, kTeal, kTeal, kTeal, kTeal};
        // A one-pixel line with a raised bevel shows its shadow side.
        QTest::newRow("one pixel wide, raised")
            << TPanel::BvRaised << TPanel::BvNone << QSize(1, 10) << QColor(Qt::black)
            << QList<QPoint>{{0, 5}} << QList<QColor>{kDark};
        // The counterpart to the row above: without a bevel the single column keeps its fill.
        QTest::newRow("one pixel wide, no bevel")
            << TPanel::BvNone << TPanel::BvNone << QSize(1, 10) << QColor(Qt::black)
            << QList<QPoint>{{0, 5}} << QList<QColor>{QColor(Qt::black)};
    }

    void bevelsAndFill()
    {
        QFETCH(Bevel, outer);
        QFETCH(Bevel, inner);
        QFETCH(QSize, size);
        QFETCH(QColor, color);
        QFETCH(QList<QPoint>, points);
        QFETCH(QList<QColor>, expected);

        TPanel panel;
        QPalette pal = panel.palette();
        // Three distinct colours, so a point that took the wrong role cannot match by chance.
        pal.setColor(QPalette::Light, kLight);
        pal.setColor(QPalette::Dark, kDark);
        pal.setColor(QPalette::Window, kWindow);
        panel.setPalette(pal);
        panel.setBevelOuter(outer);
        panel.setBevelInner(inner);
        panel.setColor(color);
        panel.resize(size);

        // grab() renders a hidden widget too, so no window has to be shown.
        const QImage image = panel.grab().toImage();
        for (int i = 0; i < points.size(); ++i)
            QCOMPARE(image.pixelColor(points[i]), expected[i]);
    }

    // The caption is centred vertically and cut off at the panel's edges.
    void captionIsClippedToTheInside()
    {
        TPanel panel;
        panel.resize(40, 25);
        panel.setColor(Qt::white);
        panel.setFontColor(Qt::black);
        // A bevel would add dark edge pixels that the scan below could take for ink.
        panel.setBevelOuter(TPanel::BvNone);
        // Sixty wide letters are far more than 40 pixels can hold, so the caption has to be cut.
        panel.setCaption(QString(60, QLatin1Char('W')));
        const QImage image = panel.grab().toImage();
        int inkTop = -1;
        int inkBottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).lightness() < 128) {
                    // The first inked row sticks, while inkBottom below moves on with each later
                    // one.
                    inkTop = inkTop < 0 ? y : inkTop;
                    inkBottom = y;
                }
        // Also fails when nothing was drawn, as inkTop is then still -1.
        QVERIFY(inkTop > 0);
        QVERIFY(inkBottom < image.height() - 1);
        // Compares the blank rows above and below. With ink in rows 8 to 16 of 25 there are 8 on
        // each side; up to three rows of difference are allowed for the shape of the letters.
        QVERIFY(qAbs(inkTop - (image.height() - 1 - inkBottom)) <= 3);
    }

    void captionDrivesTheAccessibleName()
    {
        TPanel panel;
        // Set before the caption, which must then become the name without displacing the
        // description.
        panel.setDescription("design verdict");
        panel.setCaption("Design is VALID for these Parameters");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&panel);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QString("Design is VALID for these Parameters"));
        QCOMPARE(iface->text(QAccessible::Description), QString("design verdict"));
        QCOMPARE(panel.description(), QString("design verdict"));
        panel.setCaption("172.30");
        QCOMPARE(iface->text(QAccessible::Name), QString("172.30"));
    }

    void sameCaptionDoesNotRepaint()
    {
        TPanel panel;
        panel.setCaption("172.30");
        panel.show();
        QVERIFY(QTest::qWaitForWindowActive(&panel));
        // Declared after the panel and so destroyed first; QObject takes a destroyed filter off
        // the panel by itself.
        PaintCounter counter;
        panel.installEventFilter(&counter);
        QTest::qWait(50);  // let the first paints and the activation settle
        counter.paints = 0;

        panel.setCaption("172.30");
        // Repaints come from the event loop, so the count means nothing until it has run for a
        // while.
        QTest::qWait(50);
        QCOMPARE(counter.paints, 0);

        // A new text must repaint. This also proves that the counter works, so the zero above is
        // no accident.
        panel.setCaption("163.70");
        QTRY_VERIFY(counter.paints > 0);
    }

    void clicked_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("clicks");
        QTest::newRow("left press and release inside") << Qt::LeftButton << QPoint(10, 10) << 1;
        // The panel is 97 pixels wide, so x = 150 lies outside: dragging off before the release
        // cancels the click.
        QTest::newRow("released outside") << Qt::LeftButton << QPoint(150, 10) << 0;
        QTest::newRow("right button") << Qt::RightButton << QPoint(10, 10) << 0;
    }

    void clicked()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, release);
        QFETCH(int, clicks);
        TPanel panel;
        panel.resize(97, 25);
        QSignalSpy spy(&panel, &TPanel::clicked);
        QTest::mousePress(&panel, button, {}, QPoint(10, 10));
        QTest::mouseRelease(&panel, button, {}, release);
        QCOMPARE(spy.count(), clicks);
    }

    // The value fields and walls are clicked often: the entry keeps the caret.
    void clickAndTabLeaveTheFocusOnTheEntry()
    {
        QWidget top;
        auto* entry = new QLineEdit(&top);
        auto* panel = new TPanel(&top);
        auto* next = new QLineEdit(&top);
        // Places the panel and the second field below the first one, so that none covers another.
        panel->setGeometry(0, 30, 97, 25);
        next->move(0, 60);
        top.show();
        QVERIFY(QTest::qWaitForWindowActive(&top));
        entry->setFocus();
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(10, 10));
        // The click was on the panel, yet the entry must still hold the focus.
        QCOMPARE(QApplication::focusWidget(), entry);
        // Qt's tab order follows creation: entry, panel, next. Landing on next shows that Tab
        // passes over the panel.
        QTest::keyClick(entry, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
};

QTEST_MAIN(TPanelTest)
#include "TPanelTest.moc"
