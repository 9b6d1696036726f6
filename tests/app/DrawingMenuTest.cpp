// The drawing's right-click menu: where it opens, what it offers, what it
// leaves alone, and the template it saves for the design on screen.

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/DrawingMenu.h"
#include "platform/TPBNumEdit.h"
#include "ui/ApplicationSetup.h"
#include "ui/Form1Controls.h"
#include "ui/TForm1.h"

using farrowick::TForm1;

class DrawingMenuTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    QMenu* menu = nullptr;

    Ui::TForm1& ui() { return form->controls(); }

    // A right-click as the platform delivers it: to the widget under the pointer.
    void rightClick(QWidget* widget)
    {
        const QPoint at(widget->width() / 2, widget->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    }

private slots:
    void init()
    {
        form = std::make_unique<TForm1>();
        menu = farrowick::app::InstallDrawingMenu(*form);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup()
    {
        form->Destroy();
        form.reset();
    }

    void rightClickOnTheDrawingOffersTheTemplate_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("opens");
        QTest::newRow("rod") << "Panel9" << true;
        QTest::newRow("top wall") << "Panel3" << true;
        QTest::newRow("box width field") << "Panel23" << true;
        QTest::newRow("quarter-wave field at the left edge") << "Panel2" << true;
        QTest::newRow("bandwidth input") << "Panel1" << false;
        QTest::newRow("verdict line") << "Panel25" << false;
    }

    void rightClickOnTheDrawingOffersTheTemplate()
    {
        QFETCH(QString, control);
        QFETCH(bool, opens);
        auto* widget = form->findChild<QWidget*>(control);
        QVERIFY(widget);
        rightClick(widget);
        QCOMPARE(menu->isVisible(), opens);
        menu->hide();
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().front()->text(), QString::fromUtf8("Save Drilling Template\u2026"));
    }

    void menuBarAndLeftClickStayAsTheyWere()
    {
        QStringList commands;
        for (const QAction* action : form->menuBar()->actions())
            commands << action->text().remove('&');
        QCOMPARE(commands, (QStringList{"Exit", "About", "Help", "Print"}));
        QTest::mouseClick(ui().Panel9, Qt::LeftButton);
        QVERIFY(!menu->isVisible());
    }

    void savesTheDesignOnScreenOrSaysWhyNot()
    {
        QTemporaryDir directory;
        const QString path = QDir(directory.path()).filePath("set.dxf");
        QCOMPARE(farrowick::app::SaveDrillingTemplate(*form, path), QString());
        QVERIFY(QFileInfo(path).size() > 0);

        const QString wrong = QDir(directory.path()).filePath("set.txt");
        QVERIFY(farrowick::app::SaveDrillingTemplate(*form, wrong).contains(".pdf, .svg or .dxf"));
        QVERIFY(!QFileInfo::exists(wrong));

        // At the frequency guard the screen keeps the last design, but there is nothing new to drill.
        ui().PBNumEdit1->setText("20");
        const QString guard = QDir(directory.path()).filePath("guard.pdf");
        QVERIFY(farrowick::app::SaveDrillingTemplate(*form, guard).contains("too small"));
        QVERIFY(!QFileInfo::exists(guard));
    }
};

int main(int argc, char** argv)
{
    farrowick::PrepareProcess();
    QApplication application(argc, argv);
    farrowick::SetUpApplication();
    DrawingMenuTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DrawingMenuTest.moc"
