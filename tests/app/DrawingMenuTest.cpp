// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing's right-click menu: where it opens, what it offers, what it
// leaves alone; the template it saves for the design on screen; and the
// Predicted Response window it opens, which follows the design live, changes
// metal and saves its files.

#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/DrawingMenu.h"
#include "app/FieldSolverCheck.h"
#include "designer/DesignerWindow.h"
#include "platform/HandlerDispatch.h"
#include "platform/TPBNumEdit.h"
#include "platform/TSpinButton.h"
#include "responseview/ResponseWindow.h"
#include "support/LaidOutTexts.h"
#include "ui/ApplicationSetup.h"
#include "ui/TForm1.h"
#include "ui/Form1Controls.h"

using farrowick::TForm1;
using farrowick::designer::DesignerWindow;
using farrowick::responseview::ResponseWindow;

class DrawingMenuTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    QMenu* menu = nullptr;
    QStringList errors;
    QTemporaryDir directory;

    Ui::TForm1& ui() { return form->controls(); }

    ResponseWindow* responseWindow() { return form->findChild<ResponseWindow*>(); }

    // A right-click as the platform delivers it: to the widget under the pointer.
    void rightClick(QWidget* widget)
    {
        const QPoint at(widget->width() / 2, widget->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    }

    // Right-clicks the drawing and returns the texts of the menu that pops up,
    // choosing the action named `choose` if given.
    QStringList rightClickDrawing(const QString& choose = {})
    {
        QStringList texts;
        QTimer::singleShot(200, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                texts << action->text();
                if (action->text() == choose)
                    chosen = action;
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        rightClick(ui().Panel9);  // a rod
        QTest::qWait(300);
        return texts;
    }

    // The arguments a field-solver run started by `start` gives the
    // calculator: a stand-in on PATH records them and runs until the check
    // under `owner` is cancelled.
    QString CalculatorArguments(QObject* owner, const std::function<void()>& start)
    {
        QTemporaryDir bin;
        QFile file(bin.filePath(QStringLiteral("farrowick-calc")));
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("(no stand-in)");
        file.write("#!/bin/sh\necho \"$@\" > '" + bin.filePath(QStringLiteral("args")).toLocal8Bit() +
                   "'\ntrap 'exit 130' TERM\nwhile :; do sleep 0.05; done\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit());
        start();
        QFile args(bin.filePath(QStringLiteral("args")));
        for (int k = 0; k < 200 && !(args.exists() && args.size() > 0); ++k)
            QTest::qWait(50);
        qputenv("PATH", path);
        if (auto* check = owner->findChild<farrowick::FieldSolverCheck*>()) {
            QPointer<farrowick::FieldSolverCheck> alive(check);
            emit check->progressDialog()->canceled();  // the Cancel button
            for (int k = 0; k < 200 && alive; ++k)
                QTest::qWait(50);
        }
        return args.open(QIODevice::ReadOnly) ? QString::fromUtf8(args.readAll()) : QStringLiteral("(not run)");
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(QDir::setCurrent(directory.path()));
        // The designer keeps its last design in the configuration folder: a temporary one.
        qputenv("XDG_CONFIG_HOME", directory.path().toLocal8Bit());
        farrowick::platform::SetErrorReporter([this](const std::string& text) {
            errors << QString::fromStdString(text);
        });
    }

    void init()
    {
        errors.clear();
        form = std::make_unique<TForm1>();
        menu = farrowick::InstallDrawingMenu(*form);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup()
    {
        form->Destroy();
        form.reset();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    void rightClickOnTheDrawingOpensTheMenu_data()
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

    void rightClickOnTheDrawingOpensTheMenu()
    {
        QFETCH(QString, control);
        QFETCH(bool, opens);
        auto* widget = form->findChild<QWidget*>(control);
        QVERIFY(widget);
        rightClick(widget);
        QCOMPARE(menu->isVisible(), opens);
        menu->hide();
    }

    // From the keyboard too: Shift+F10 and the Menu key open the drawing's
    // menu, whichever control has the focus.
    void theMenuKeysOpenTheDrawingsMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    }

    void theMenuKeysOpenTheDrawingsMenu()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(menu->isVisible());
        // Over the drawing, where a right-click would have opened it.
        QCOMPARE(menu->pos(), form->clientArea()->mapToGlobal(farrowick::DrawingArea(*form).center()));
        menu->hide();
    }

    void savesTheDesignOnScreenOrSaysWhyNot()
    {
        const QString path = QDir(directory.path()).filePath("set.dxf");
        QStringList warnings;
        QCOMPARE(farrowick::SaveDrillingTemplate(*form, path, &warnings), QString());
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(warnings.isEmpty());

        // Too wide a band for the frequency: written all the same, but the user is told.
        ui().PBNumEdit1->setText("100");
        const QString invalid = QDir(directory.path()).filePath("invalid.dxf");
        QCOMPARE(farrowick::SaveDrillingTemplate(*form, invalid, &warnings), QString());
        QVERIFY(QFileInfo(invalid).size() > 0);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.front().contains("NOT VALID"), qPrintable(warnings.front()));

        const QString wrong = QDir(directory.path()).filePath("set.txt");
        QVERIFY(farrowick::SaveDrillingTemplate(*form, wrong).contains(".pdf, .svg or .dxf"));
        QVERIFY(!QFileInfo::exists(wrong));

        // At the frequency guard the screen keeps the last design, but there is nothing new to drill.
        ui().PBNumEdit1->setText("20");
        const QString guard = QDir(directory.path()).filePath("guard.pdf");
        QVERIFY(farrowick::SaveDrillingTemplate(*form, guard).contains("too small"));
        QVERIFY(!QFileInfo::exists(guard));
    }

    // A rod raised past the box's depth is drawn 1 mm thinner than the box is
    // deep: the sheets and the warnings say so until the rod is changed again.
    void savesTellOfARodFittedIntoTheBox()
    {
        for (int click = 0; click < 10; ++click)
            farrowick::platform::RunHandler(ui().SpinButton4->onUpClick);  // 19.52 mm, in a 19.05 mm box
        QCOMPARE(form->design().RodDiameter, form->design().BoxDepth - 1);
        const QString path = QDir(directory.path()).filePath("fitted.dxf");
        QStringList warnings;
        QCOMPARE(farrowick::SaveDrillingTemplate(*form, path, &warnings), QString());
        const QString fitted = QStringLiteral("The rod diameter of 19.52 mm does not fit the box 19.05 mm deep: "
                                              "drawn as 18.05 mm.");
        QVERIFY2(warnings.contains(fitted), qPrintable(warnings.join(QLatin1Char('\n'))));
        QFile dxf(path);
        QVERIFY(dxf.open(QIODevice::ReadOnly));
        QVERIFY(dxf.readAll().contains(fitted.toUtf8()));

        // The frequency changed: still the fitted rod. The rod changed by hand: nothing to tell.
        ui().PBNumEdit1->setText("440");
        warnings.clear();
        QCOMPARE(farrowick::SaveDrillingTemplate(*form, path, &warnings), QString());
        QVERIFY(warnings.contains(fitted));
        farrowick::platform::RunHandler(ui().SpinButton2->onDownClick);  // 18.04 mm
        warnings.clear();
        QCOMPARE(farrowick::SaveDrillingTemplate(*form, path, &warnings), QString());
        QCOMPARE(warnings.filter(QStringLiteral("does not fit")).size(), 0);
    }

    void menuOffersThePredictedResponseAndOpensItNonModal()
    {
        QCOMPARE(rightClickDrawing(QStringLiteral("Predicted Response…")),
                 (QStringList{QStringLiteral("Save Drilling Template…"), QStringLiteral("Predicted Response…"),
                              QStringLiteral("Check with Field Solver…"), QStringLiteral("Filter Designer…")}));
        ResponseWindow* window = responseWindow();
        QVERIFY(window != nullptr);
        QTRY_VERIFY(window->isVisible());
        QVERIFY(!window->isModal());
        QCOMPARE(window->figureText(QStringLiteral("Unloaded Q")), QStringLiteral("1811"));
        QCOMPARE(window->figureText(QStringLiteral("Insertion loss")), QStringLiteral("0.341 dB"));
        QCOMPARE(window->figureText(QStringLiteral("-3 dB edges")), QStringLiteral("427.133 ... 443.012 MHz"));
        // The main window is still usable: its inputs work with the window open.
        QVERIFY(form->isEnabled());
        // A second choice raises the same window.
        rightClickDrawing(QStringLiteral("Predicted Response…"));
        QCOMPARE(form->findChildren<ResponseWindow*>().size(), 1);
    }

    // The figures take the main window's separator, as the templates do; the files keep ".".
    void windowWritesTheMainWindowsDecimalSeparator()
    {
        struct RestoreLocale {
            ~RestoreLocale() { QLocale::setDefault(QLocale::c()); }
        } restore;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(form.get(), &change);
        QCOMPARE(form->decimalSeparator(), ',');
        farrowick::OpenPredictedResponse(*form);
        ResponseWindow* window = responseWindow();
        QCOMPARE(window->figureText(QStringLiteral("Insertion loss")), QStringLiteral("0,341 dB"));
        QCOMPARE(window->figureText(QStringLiteral("-3 dB edges")), QStringLiteral("427,133 ... 443,012 MHz"));
        QVERIFY(window->saveCsv(QDir(directory.path()).filePath(QStringLiteral("comma.csv"))));
        QFile csv(QDir(directory.path()).filePath(QStringLiteral("comma.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        csv.readLine();
        QVERIFY(csv.readLine().contains(".000000,"));
    }

    // As it opens, with the filter as drawn and without, every figure and
    // the note read whole: the note's wrapped lines once took the room of
    // the figures above them, which overlapped.
    void responseWindowShowsEveryTextWhole()
    {
        farrowick::OpenPredictedResponse(*form);
        ResponseWindow* window = responseWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* asDrawn = window->findChild<QCheckBox*>();
        QVERIFY(asDrawn != nullptr && asDrawn->isChecked());
        for (const bool shown : {true, false}) {
            asDrawn->setChecked(shown);
            QCoreApplication::processEvents();
            const QStringList faults = farrowick::testing::Touching(farrowick::testing::WidgetTexts(*window));
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
        asDrawn->setChecked(true);
    }

    void windowFollowsTheDesignAsItChanges()
    {
        farrowick::OpenPredictedResponse(*form);
        ResponseWindow* window = responseWindow();
        QVERIFY(window->isVisible());
        farrowick::platform::RunHandler(ui().SpinButton6->onUpClick);  // +-9 MHz
        QTRY_COMPARE(window->report()->design->inputs.bandwidth, 9.0L);
        // The prototype's half-power edges, 2B apart about the geometric centre, not F - B.
        QVERIFY(std::fabs(*window->chart()->content().lower3dBMHz - (std::sqrt(435.0L * 435 + 81) - 9)) < 1e-9L);

        // Below the guard there is no design to show; back above, there is.
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ui().PBNumEdit1, QStringLiteral("15"));
        QTRY_VERIFY(!window->report().has_value());
        QCOMPARE(window->figureText(QStringLiteral("Insertion loss")), QStringLiteral("-"));
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ui().PBNumEdit1, QStringLiteral("144"));
        QTRY_VERIFY(window->report().has_value());
        QCOMPARE(window->report()->design->inputs.centreFrequency, 144.0L);

        // A fault leaves the last design on show: 233 MHz computes, 234 faults.
        ui().PBNumEdit1->setEntryText(QStringLiteral("435"));
        for (int i = 0; i < 224; ++i)
            farrowick::platform::RunHandler(ui().SpinButton6->onUpClick);
        QTRY_COMPARE(window->report()->design->inputs.bandwidth, 233.0L);
        farrowick::platform::RunHandler(ui().SpinButton6->onUpClick);
        QTest::qWait(50);
        QCOMPARE(errors, QStringList{QStringLiteral("Invalid floating point operation.")});
        errors.clear();
        QCOMPARE(window->report()->design->inputs.bandwidth, 233.0L);
    }

    void asDrawnCurveStandsBesideTheIdealAndFollows()
    {
        farrowick::OpenPredictedResponse(*form);
        ResponseWindow* window = responseWindow();
        QVERIFY(window->asDrawnCurve().has_value());
        QCOMPARE(window->chart()->content().asDrawn->size(), window->report()->curve.size());
        QVERIFY(window->figureText(QStringLiteral("As drawn: centre")).endsWith(QStringLiteral(" MHz")));
        QVERIFY(window->figureText(QStringLiteral("As drawn: reflection zeros")).contains(QStringLiteral("MHz")));
        const long double before = window->asDrawnCurve()->front().frequencyMHz;
        farrowick::platform::RunHandler(ui().SpinButton6->onUpClick);  // +-9 MHz: a wider range
        QTRY_VERIFY(window->asDrawnCurve() && window->asDrawnCurve()->front().frequencyMHz != before);
        window->asDrawnChoice()->setChecked(false);
        QVERIFY(!window->asDrawnCurve().has_value());
        QVERIFY(!window->chart()->content().asDrawn.has_value());
        QCOMPARE(window->figureText(QStringLiteral("As drawn: centre")), QStringLiteral("-"));
        window->asDrawnChoice()->setChecked(true);
        QVERIFY(window->asDrawnCurve().has_value());
    }

    void simulatedCurveIsDrawnOnlyOverItsOwnDesignAndMetal()
    {
        farrowick::OpenPredictedResponse(*form);
        ResponseWindow* window = responseWindow();
        QComboBox* metal = window->metalChoice();
        // Any curve will do: the window draws what it is given.
        farrowick::response::SParameterCurve simulated = window->report()->curve;
        window->setSimulated(farrowick::poles::FromRecord(form->design()), simulated, QStringLiteral("pec"));
        QCOMPARE(metal->currentData().toString(), QStringLiteral("pec"));
        QVERIFY(window->chart()->content().overlay.has_value());
        QCOMPARE(window->chart()->content().overlay->size(), simulated.size());
        QCOMPARE(window->statusText(), QString());

        // In another metal the prediction stands alone, and the window says why.
        metal->setCurrentIndex(metal->findData(QStringLiteral("copper")));
        QVERIFY(!window->chart()->content().overlay.has_value());
        QVERIFY2(window->statusText().contains(QStringLiteral("Perfect conductor")), qPrintable(window->statusText()));
        metal->setCurrentIndex(metal->findData(QStringLiteral("pec")));
        QVERIFY(window->chart()->content().overlay.has_value());

        // Another bandwidth is another filter: its prediction stands alone.
        farrowick::platform::RunHandler(ui().SpinButton6->onUpClick);
        QTRY_COMPARE(window->report()->design->inputs.bandwidth, 9.0L);
        QVERIFY(!window->chart()->content().overlay.has_value());
        farrowick::platform::RunHandler(ui().SpinButton6->onDownClick);
        QTRY_VERIFY(window->chart()->content().overlay.has_value());
    }

    void metalChoiceChangesTheLoss()
    {
        farrowick::OpenPredictedResponse(*form);
        ResponseWindow* window = responseWindow();
        QComboBox* metal = window->metalChoice();
        metal->setCurrentIndex(metal->findData(QStringLiteral("aluminium")));
        QCOMPARE(window->figureText(QStringLiteral("Unloaded Q")), QStringLiteral("1460"));
        metal->setCurrentIndex(metal->findData(QStringLiteral("pec")));
        QCOMPARE(window->figureText(QStringLiteral("Unloaded Q")), QStringLiteral("infinite"));
        QCOMPARE(window->figureText(QStringLiteral("Insertion loss")), QStringLiteral("0.000 dB"));
    }

    void savesChartCsvAndTouchstoneWhole()
    {
        farrowick::OpenPredictedResponse(*form);
        ResponseWindow* window = responseWindow();
        const QString folder = directory.path();
        QVERIFY(window->saveChart(folder + QStringLiteral("/r.svg")));
        QVERIFY(window->saveCsv(folder + QStringLiteral("/r.csv")));
        QVERIFY(window->saveTouchstone(folder + QStringLiteral("/r.s2p")));
        for (const char* name : {"/r.svg", "/r.csv", "/r.s2p"}) {
            QFile file(folder + QLatin1String(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.size() > 1000);
        }
        QFile touchstone(folder + QStringLiteral("/r.s2p"));
        QVERIFY(touchstone.open(QIODevice::ReadOnly));
        QVERIFY(touchstone.readAll().contains("\n# MHZ S DB R 50\n"));
    }

    // The designer starts from the form's four inputs to the last bit, and
    // again when reopened after closing; open, it is only raised.
    void menuOpensTheFilterDesignerFromTheFormsInputs()
    {
        farrowick::platform::RunHandler(ui().SpinButton5->onUpClick);  // +-8.1 MHz
        rightClickDrawing(QStringLiteral("Filter Designer…"));
        auto* designer = form->findChild<DesignerWindow*>();
        QVERIFY(designer != nullptr);
        QTRY_VERIFY(designer->isVisible());
        QVERIFY(!designer->isModal());
        QVERIFY(designer->design().inputs == farrowick::poles::InputsOf(form->design()));
        QVERIFY(form->isEnabled());

        farrowick::platform::RunHandler(ui().SpinButton5->onUpClick);  // +-8.2 MHz
        farrowick::OpenFilterDesigner(*form);
        QCOMPARE(form->findChildren<DesignerWindow*>().size(), 1);
        QVERIFY(designer->design().inputs.bandwidth == 8.0L + 0.1L);
        designer->close();
        farrowick::OpenFilterDesigner(*form);
        QVERIFY(designer->design().inputs.bandwidth == form->design().Bandwidth);
        designer->close();
    }

    // Each check runs the calculator in the metal of the window that will
    // show its curve: the designer's, the Predicted Response's, or that
    // window's first metal while it is closed; the designer's on its mesh.
    void checksRunInTheMetalTheirCurveIsShownIn()
    {
        farrowick::OpenFilterDesigner(*form);
        auto* designer = form->findChild<DesignerWindow*>();
        QVERIFY(designer != nullptr);
        designer->metalChoice()->setCurrentIndex(designer->metalChoice()->findData(QStringLiteral("brass")));
        designer->meshChoice()->setCurrentIndex(designer->meshChoice()->findData(QStringLiteral("normal")));
        QString line = CalculatorArguments(designer, [designer] {
            emit designer->fieldSolverCheckRequested(designer->design().inputs, false);
        });
        QVERIFY2(line.startsWith(QStringLiteral("simulate --metal brass --mesh normal -o ")) && line.contains(QStringLiteral(" -- 435 ")),
                 qPrintable(line));
        designer->close();

        QVERIFY(responseWindow() == nullptr);
        line = CalculatorArguments(form.get(), [this] { rightClickDrawing(QStringLiteral("Check with Field Solver…")); });
        QVERIFY2(line.startsWith(QStringLiteral("simulate --metal copper -o ")) && line.contains(QStringLiteral(" -- 435 ")),
                 qPrintable(line));

        farrowick::OpenPredictedResponse(*form);
        responseWindow()->metalChoice()->setCurrentIndex(
            responseWindow()->metalChoice()->findData(QStringLiteral("aluminium")));
        line = CalculatorArguments(form.get(), [this] { rightClickDrawing(QStringLiteral("Check with Field Solver…")); });
        QVERIFY2(line.startsWith(QStringLiteral("simulate --metal aluminium -o ")) && line.contains(QStringLiteral(" -- 435 ")),
                 qPrintable(line));
    }

    void leftClickAndMenuBarAreUnchanged()
    {
        const QStringList commands = [this] {
            QStringList texts;
            for (QAction* action : form->menuBar()->actions())
                texts << action->text().remove('&');
            return texts;
        }();
        QCOMPARE(commands, (QStringList{"Exit", "About", "Help", "Print"}));
        ui().Memo1->show();
        QTest::mouseClick(form->clientArea(), Qt::LeftButton, {}, QPoint(5, form->clientArea()->height() - 5));
        QTRY_VERIFY(!ui().Memo1->isVisible());
        QVERIFY(!menu->isVisible());
        QVERIFY(responseWindow() == nullptr);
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
