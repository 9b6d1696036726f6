// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Fonts.h"
#include "platform/TLabel.h"
#include "platform/TPanel.h"
#include "platform/TResizeKit.h"
#include "platform/TSpinButton.h"

#include <QResizeEvent>
#include <QtTest>

using farrowick::platform::TLabel;
using farrowick::platform::TPanel;
using farrowick::platform::TResizeKit;
using farrowick::platform::TSpinButton;

namespace {

void SetPointSize(QWidget* widget, int points)
{
    QFont font = widget->font();
    font.setPointSize(points);
    widget->setFont(font);
}

// A client in the design's size: a wall with a 12 pt font of its own, a
// field in the window font, a screw with its slot, a spin button, a hidden
// panel and a label at the origin.
struct Form {
    QWidget client;
    TPanel* wall = new TPanel(&client);
    TPanel* field = new TPanel(&client);
    TPanel* screw = new TPanel(&client);
    TPanel* slot = new TPanel(screw);
    TSpinButton* spin = new TSpinButton(&client);
    TPanel* hidden = new TPanel(&client);
    TLabel* corner = new TLabel(&client);

    Form()
    {
        SetPointSize(&client, 8);
        client.resize(779, 545);
        wall->setGeometry(115, 150, 600, 20);
        SetPointSize(wall, 12);
        field->setGeometry(263, 294, 73, 25);
        screw->setGeometry(235, 137, 20, 41);
        slot->setGeometry(8, 1, 4, 7);
        spin->setGeometry(159, 86, 15, 30);
        hidden->setGeometry(208, 26, 385, 481);
        hidden->hide();
        corner->setGeometry(0, 0, 60, 13);
    }

    QList<QWidget*> controls() const { return client.findChildren<QWidget*>(); }

    // Every control's geometry and point size, in a fixed order.
    QList<QPair<QRect, int>> layout() const
    {
        QList<QPair<QRect, int>> result;
        for (QWidget* w : controls())
            result.append({w->geometry(), w->font().pointSize()});
        result.append({QRect(), client.font().pointSize()});
        return result;
    }
};

void SendResize(QWidget* client, QSize size)
{
    QResizeEvent event(size, client->size());
    QCoreApplication::sendEvent(client, &event);
}

}  // namespace

class TResizeKitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { farrowick::platform::InstallFontSubstitutes(); }

    void scalesFromTheReference_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("clientSize");
        QTest::addColumn<QRect>("wall");
        QTest::addColumn<QRect>("slot");
        QTest::addColumn<int>("windowPoints");
        QTest::addColumn<int>("wallPoints");

        QTest::newRow("design size") << 96 << QSize(779, 545) << QRect(115, 150, 600, 20) << QRect(8, 1, 4, 7) << 8 << 12;
        QTest::newRow("half as wide") << 96 << QSize(390, 545) << QRect(58, 150, 300, 20) << QRect(4, 1, 2, 7) << 4 << 6;
        QTest::newRow("twice the size") << 96 << QSize(1558, 1090) << QRect(230, 300, 1200, 40) << QRect(16, 2, 8, 14) << 16 << 24;
        // kf = 748/779 = 0.960: the window's 7.68 rounds to 8, the wall's 11.52 drops to 11.
        QTest::newRow("window font rounds, own font truncates")
            << 96 << QSize(748, 545) << QRect(110, 150, 576, 20) << QRect(8, 1, 4, 7) << 8 << 11;
        QTest::newRow("taller only: fonts follow the smaller factor")
            << 96 << QSize(779, 1090) << QRect(115, 300, 600, 40) << QRect(8, 2, 4, 14) << 8 << 12;
        // At 120 dpi the reference is the design times 1.25; kf is just under 1,
        // so the 15 pt own font drops to 14 while the window font rounds back to 10.
        QTest::newRow("120 dpi at the design's physical size")
            << 120 << QSize(974, 681) << QRect(144, 188, 750, 25) << QRect(10, 1, 5, 9) << 10 << 14;
    }

    void scalesFromTheReference()
    {
        QFETCH(int, dpi);
        QFETCH(QSize, clientSize);
        QFETCH(QRect, wall);
        QFETCH(QRect, slot);
        QFETCH(int, windowPoints);
        QFETCH(int, wallPoints);

        Form form;
        TResizeKit kit(&form.client);
        kit.captureReference(dpi, dpi);
        QCOMPARE(kit.dpiX(), dpi);
        kit.rescale(clientSize);

        QCOMPARE(form.wall->geometry(), wall);
        QCOMPARE(form.slot->geometry(), slot);
        QCOMPARE(form.client.font().pointSize(), windowPoints);
        QCOMPARE(form.field->font().pointSize(), windowPoints);
        QCOMPARE(form.wall->font().pointSize(), wallPoints);
        QVERIFY(form.wall->testAttribute(Qt::WA_SetFont));
        QVERIFY(!form.field->testAttribute(Qt::WA_SetFont));
        QVERIFY(form.hidden->isHidden());
    }

    void designSizeKeepsTheDesign()
    {
        Form form;
        const auto design = form.layout();
        TResizeKit kit(&form.client);
        kit.captureReference(96, 96);
        kit.rescale({779, 545});
        QCOMPARE(form.layout(), design);
        QCOMPARE(form.corner->pos(), QPoint(0, 0));
    }

    void returningGivesTheSameLayout_data()
    {
        QTest::addColumn<QList<QSize>>("detour");
        QTest::newRow("enlarged") << QList<QSize>{{1600, 1000}};
        QTest::newRow("narrowed and stretched") << QList<QSize>{{390, 545}, {779, 900}};
        QTest::newRow("tiny then odd sizes") << QList<QSize>{{3, 2}, {781, 547}, {500, 700}};
    }

    void returningGivesTheSameLayout()
    {
        QFETCH(QList<QSize>, detour);
        Form form;
        TResizeKit kit(&form.client);
        kit.captureReference(96, 96);
        kit.rescale({640, 480});
        const auto before = form.layout();
        for (const QSize& size : detour)
            kit.rescale(size);
        kit.rescale({640, 480});
        QCOMPARE(form.layout(), before);
    }

    void tinyClientKeepsEveryControlVisible()
    {
        Form form;
        TResizeKit kit(&form.client);
        kit.captureReference(96, 96);
        kit.rescale({4, 3});
        for (QWidget* w : form.controls()) {
            QVERIFY2(w->width() >= 1 && w->height() >= 1, qPrintable(w->metaObject()->className()));
            QVERIFY(w->font().pointSize() >= 1);
        }
        QCOMPARE(form.wall->pos(), QPoint(1, 1));
        QCOMPARE(form.corner->pos(), QPoint(0, 0));
        QCOMPARE(form.spin->width(), 15);
        QCOMPARE(form.client.font().pointSize(), 1);
    }

    // Minimising leaves the layout; the same size after restoring gives it back.
    void resizeWhileMinimisedIsIgnored()
    {
        Form form;
        TResizeKit kit(&form.client);
        kit.captureReference(96, 96);
        const auto design = form.layout();

        form.client.setWindowState(Qt::WindowMinimized);
        SendResize(&form.client, {390, 545});
        QCOMPARE(form.layout(), design);

        form.client.setWindowState(Qt::WindowNoState);
        SendResize(&form.client, {390, 545});
        QCOMPARE(form.wall->geometry(), QRect(58, 150, 300, 20));
    }

    void resizingTheClientRescales()
    {
        Form form;
        TResizeKit kit(&form.client);
        kit.captureReference(96, 96);
        form.client.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.client));
        form.client.resize(390, 545);
        QTRY_COMPARE(form.wall->geometry(), QRect(58, 150, 300, 20));
        QCOMPARE(form.wall->font().pointSize(), 6);
        QVERIFY(form.client.updatesEnabled());
    }

    // Controls move while the window's updates are off, and they are on after.
    void passSuspendsUpdates()
    {
        Form form;
        TResizeKit kit(&form.client);
        kit.captureReference(96, 96);

        struct Watcher : QObject {
            QWidget* window = nullptr;
            int moves = 0;
            int movesWhileUpdating = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
                    ++moves;
                    movesWhileUpdating += window->updatesEnabled() ? 1 : 0;
                }
                return false;
            }
        } watcher;
        watcher.window = &form.client;
        form.client.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form.client));
        form.wall->installEventFilter(&watcher);

        kit.rescale({390, 300});
        QVERIFY(watcher.moves > 0);
        QCOMPARE(watcher.movesWhileUpdating, 0);
        QVERIFY(form.client.updatesEnabled());
    }

    // A label sized to its text keeps its scaled corner and fits its text again.
    void autoSizeLabelFitsItsText()
    {
        Form form;
        TLabel* label = new TLabel(&form.client);
        label->setAutoSize(true);
        label->setCaption("Version Number");
        label->move(704, 520);
        SetPointSize(label, 7);
        TResizeKit kit(&form.client);
        kit.captureReference(96, 96);

        kit.rescale({390, 545});
        QCOMPARE(label->pos(), QPoint(352, 520));
        QCOMPARE(label->font().pointSize(), 3);
        const QFontMetrics metrics(label->font());
        QCOMPARE(label->size(), QSize(metrics.horizontalAdvance("Version Number"), metrics.height()));
    }
};

QTEST_MAIN(TResizeKitTest)
#include "TResizeKitTest.moc"
