// SPDX-License-Identifier: GPL-3.0-or-later
// The window's commands: the tips panel, the size reset, printing into a PDF,
// the version label and the About text, and the close sequence's saves.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "info/VersionLabel.h"
#include "platform/HandlerDispatch.h"
#include "platform/TLabel.h"
#include "platform/TPanel.h"
#include "support/WindowTestMain.h"
#include "ui/TForm1.h"
#include "ui/WindowPrinter.h"
#include "ui/Form1Controls.h"

using farrowick::TForm1;
using farrowick::platform::RunHandler;

// Drives a real TForm1 through its command handlers and compares the results with what the window,
// the PDF page, the window manager or the saved position file shows. A new form in a new temporary
// directory, made current, serves one test row and is destroyed after it. Handlers run through
// RunHandler, and an installed reporter gathers their errors in a list that tests compare. The
// print tests first point the form's own printer at a PDF and then, where no real dialog is
// wanted, replace the form's printerSetup callback; poppler's tools turn the result into pixels.
class TForm1CommandsTest : public QObject {
    Q_OBJECT

private:
    // Exists from init to cleanup, and goes before the directory that its position file is written
    // to.
    std::unique_ptr<TForm1> form;
    std::unique_ptr<QTemporaryDir> directory;
    // Filled by the reporter from initTestCase and emptied in init, so a test sees just its own
    // errors.
    QStringList errors;

    Ui::TForm1& ui() { return form->controls(); }

    void showForm()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void click(QWidget* widget)
    {
        // The point is in the widget's own coordinates: a 100 by 40 widget is hit at (50, 20).
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
    }

    QString readFile(const QString& name)
    {
        QFile file(QDir(directory->path()).filePath(name));
        // An absent file and an empty one both give an empty string. The file is opened without
        // text mode, so carriage returns survive for exact comparisons.
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    // Runs inspect on the next modal dialog once the window manager shows it,
    // then rejects the dialog. Call before the code that opens it.
    void whenDialogShows(std::function<void(QDialog*)> inspect)
    {
        // The timer fires once events are processed, which is inside the dialog's own modal loop
        // while the opening call is still blocked. This function has returned by then, so inspect
        // is moved into the lambda, and whatever it captures by reference must outlive that
        // opening call.
        QTimer::singleShot(0, this, [inspect = std::move(inspect)] {
            QDialog* dialog = nullptr;
            static_cast<void>(QTest::qWaitFor([&dialog] {
                dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible();
            }));
            // Without a dialog inspect never runs, and the caller's variables keep their initial
            // values.
            if (!dialog)
                return;
            // Failures show in what inspect finds.
            static_cast<void>(QTest::qWaitForWindowExposed(dialog));
            // Frame and geometry are equal until the window manager has added its decoration; a
            // frame measured earlier would lack the title bar.
            static_cast<void>(QTest::qWaitFor([dialog] { return dialog->frameGeometry() != dialog->geometry(); }));
            inspect(dialog);
            // Ends the modal loop so that the blocked handler can return. For a print setup this
            // counts as cancelling.
            dialog->reject();
        });
    }

    // The title as the window manager shows it, not as the widget holds it.
    static QString shownTitle(QWidget* window)
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_NAME")});
        // Also false when xprop cannot be started. The text returned matches no expected title, so
        // the comparison fails visibly.
        if (!xprop.waitForFinished(10000))
            return QStringLiteral("(xprop failed)");
        const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
        const qsizetype quote = out.indexOf(QLatin1Char('"'));
        // From _NET_WM_NAME(UTF8_STRING) = "Information" this takes what follows the first quote
        // and chops the closing one, leaving Information. Output without a quote is returned
        // whole, to show in the failure message.
        return quote < 0 ? out : out.mid(quote + 1).chopped(1);
    }

    // Prints into a PDF and renders the page at 96 dpi.
    QImage printedPage()
    {
        // Must be the same path as in printToPdf, which has to be called before this method.
        const QString pdf = QDir(directory->path()).filePath(QStringLiteral("page.pdf"));
        RunHandler([this] { form->Print1Click(); });
        QProcess render;
        // With -singlefile pdftoppm adds no page number to the name, so the result is page.png.
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                                  QStringLiteral("-singlefile"), pdf,
                                                  QDir(directory->path()).filePath(QStringLiteral("page"))});
        render.waitForFinished(30000);
        // If printing or rendering produced no file, the image is null; callers check that before
        // reading pixels.
        return QImage(QDir(directory->path()).filePath(QStringLiteral("page.png")));
    }

    void printToPdf()
    {
        // This is the form's own printer, so the settings made here are those Print1Click starts
        // from.
        QPrinter& printer = form->currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(directory->path()).filePath(QStringLiteral("page.pdf")));
        printer.setResolution(600);
    }

private slots:
    void initTestCase()
    {
        // Keeps number and date formatting independent of the machine's locale.
        QLocale::setDefault(QLocale::c());
        farrowick::platform::SetErrorReporter([this](const std::string& text) {
            errors << QString::fromStdString(text);
        });
    }

    void init()
    {
        errors.clear();
        // The position file goes to the current directory: keep it private.
        directory = std::make_unique<QTemporaryDir>();
        // Has to come before the form is constructed, so that it cannot pick up a position file
        // left in another directory.
        QVERIFY(QDir::setCurrent(directory->path()));
        form = std::make_unique<TForm1>();
    }

    void cleanup()
    {
        // Destroy runs while the temporary directory is still current, so a position file it
        // writes lands there.
        form->Destroy();
        form.reset();
        // The process leaves the directory before it is deleted; otherwise it would stand in a
        // directory that no longer exists.
        QDir::setCurrent(QDir::tempPath());
        directory.reset();
    }

    void helpTogglesTheTipsAndClicksHideThem_data()
    {
        QTest::addColumn<QString>("clicked");  // after Help; empty: Help again
        QTest::addColumn<bool>("shownAfter");
        QTest::newRow("help twice") << QString() << false;
        QTest::newRow("click on the tips") << QStringLiteral("Memo1") << false;
        QTest::newRow("click on the bare window") << QStringLiteral("bare") << false;
        QTest::newRow("click on a rod") << QStringLiteral("Panel9") << true;
        QTest::newRow("click on a wall") << QStringLiteral("Panel3") << true;
        QTest::newRow("click on a value field") << QStringLiteral("Panel23") << true;
        QTest::newRow("click on a label") << QStringLiteral("Label1") << true;
    }

    void helpTogglesTheTipsAndClicksHideThem()
    {
        QFETCH(QString, clicked);
        QFETCH(bool, shownAfter);
        showForm();
        // Remembered because showing the tips must not take the keyboard focus from the control
        // that had it.
        QWidget* focus = QApplication::focusWidget();
        RunHandler([this] { form->Help1Click(); });
        QVERIFY(ui().Memo1->isVisible());
        QCOMPARE(QApplication::focusWidget(), focus);
        // Memo1 gets its click on the viewport, since a scroll area receives the mouse there and
        // not on its outer widget. The bare case addresses the client area itself; other names are
        // looked up among its children.
        if (clicked.isEmpty())
            RunHandler([this] { form->Help1Click(); });
        else if (clicked == QLatin1String("Memo1"))
            click(ui().Memo1->viewport());
        else if (clicked == QLatin1String("bare"))
            QTest::mouseClick(form->clientArea(), Qt::LeftButton, {}, QPoint(20, 150));
        else
            click(form->clientArea()->findChild<QWidget*>(clicked));
        QCOMPARE(ui().Memo1->isVisible(), shownAfter);
    }

    void sizeResetGivesTheOuterSizeAndKeepsThePlace()
    {
        showForm();
        QTRY_VERIFY(form->outerGeometry() != form->geometry());  // framed
        form->resize(900, 700);
        // Resizing is a request to the window manager, so the size is polled before the place is
        // recorded.
        QTRY_COMPARE(form->size(), QSize(900, 700));
        const QPoint place = form->outerGeometry().topLeft();
        click(ui().Panel22);
        // The target size includes the frame, unlike the 900 by 700 above, which is the size
        // inside it.
        QTRY_COMPARE(form->outerGeometry().size(), QSize(790, 600));
        QCOMPARE(form->outerGeometry().topLeft(), place);
        // The layout follows the new client area.
        const double kx = form->clientArea()->width() / 779.0;
        // The layout is based on a client width of 779, and positions round to the nearest pixel.
        // A client area 790 wide gives 115 * 790 / 779 = 116.62, so Panel3 starts at 117.
        QCOMPARE(ui().Panel3->x(), int(115 * kx + 0.5));
    }

    void printsOnePageOfTheClientImageAtItsScreenSize_data()
    {
        QTest::addColumn<bool>("withTips");
        QTest::newRow("drawing") << false;
        QTest::newRow("tips over the drawing") << true;
    }

    void printsOnePageOfTheClientImageAtItsScreenSize()
    {
        QFETCH(bool, withTips);
        showForm();
        // Whatever the window holds besides the client area is added to the height: with 20 pixels
        // of it, the window becomes 565 high and the client area 545.
        form->resize(779, form->height() - form->clientArea()->height() + 545);
        QTRY_COMPARE(form->clientArea()->size(), QSize(779, 545));
        if (withTips)
            RunHandler([this] { form->Help1Click(); });

        const QString pdf = QDir(directory->path()).filePath(QStringLiteral("page.pdf"));
        QPrinter& printer = form->currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The size check below relies on rounding to the nearest dot: 545 * 600 / 96 = 3406.25
        // gives 3406, while 779 * 600 / 96 = 4868.75 gives 4869.
        printer.setResolution(600);
        int setups = 0;
        // Returning false must not stop the printing: the test goes on to expect a finished page.
        form->printerSetup = [&setups](QPrinter&) { ++setups; return false; };  // as if cancelled
        RunHandler([this] { form->Print1Click(); });
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(setups, 1);

        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished());
        QVERIFY(info.readAllStandardOutput().contains("Pages:           1"));

        // 779 pixels at 96 dpi are 4869 dots at 600 dpi: the image keeps its screen size.
        QCOMPARE(farrowick::PrintedSize({779, 545}, 600, 600, 96, 96), QSize(4869, 3406));
        QProcess render;
        // Rendering at 96 dpi makes one page pixel equal one client pixel, so client coordinates
        // need just the printable area's offset.
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                                  QStringLiteral("-singlefile"), pdf,
                                                  QDir(directory->path()).filePath(QStringLiteral("page"))});
        QVERIFY(render.waitForFinished(30000));
        const QImage page(QDir(directory->path()).filePath(QStringLiteral("page.png")));
        QVERIFY(!page.isNull());
        // At 96 dpi the printed image is as large as the client area, placed at
        // the printable area's top-left corner.
        const QRect printable = printer.pageLayout().paintRectPixels(96);
        const QImage client = farrowick::ClientImage(form->clientArea());
        const QPoint probe(printable.left() + 300, printable.top() + 200);  // inside the box: a wall or a rod
        const QColor expected = client.pixelColor(300, 200);
        const QColor printed = page.pixelColor(probe);
        // Drawing at 600 dpi and rendering back can shift colours slightly. An expected red of 100
        // passes from 77 to 123.
        QVERIFY2(std::abs(printed.red() - expected.red()) < 24 && std::abs(printed.green() - expected.green()) < 24,
                 qPrintable(QStringLiteral("%1 vs %2").arg(printed.name(), expected.name())));
        // Below the image the page stays white.
        QCOMPARE(page.pixelColor(printable.left() + 100, printable.top() + 545 + 20), QColor(Qt::white));
        // A blank corner of the tips panel, money green when it is shown.
        const QColor memo = page.pixelColor(printable.left() + 580, printable.top() + 495);
        // White paper differs by 63 in red, far outside the tolerance of 7, so it cannot be taken
        // for the panel.
        const bool green = std::abs(memo.red() - 192) < 8 && std::abs(memo.green() - 220) < 8 && std::abs(memo.blue() - 192) < 8;
        QCOMPARE(green, withTips);
    }

    // The print queue's own default may be greyscale; only a setup the user
    // accepted decides the colour.
    void printsInColourUnlessTheUserChoseOtherwise_data()
    {
        QTest::addColumn<bool>("realDialog");  // else a setup accepted with greyscale chosen
        QTest::addColumn<bool>("colour");
        QTest::newRow("setup dialog cancelled") << true << true;
        QTest::newRow("setup accepted with greyscale") << false << false;
    }

    void printsInColourUnlessTheUserChoseOtherwise()
    {
        QFETCH(bool, realDialog);
        QFETCH(bool, colour);
        showForm();
        form->resize(779, form->height() - form->clientArea()->height() + 545);
        QTRY_COMPARE(form->clientArea()->size(), QSize(779, 545));
        printToPdf();
        QPrinter& printer = form->currentPrinter();
        // Set before printing, so a colour page in the cancelled row proves that the print command
        // overrides this value.
        printer.setColorMode(QPrinter::GrayScale);  // as a queue's default
        QStringList offered;
        if (realDialog) {
            whenDialogShows([&offered](QDialog* dialog) {
                // What the setup offers: no page ranges, no copies.
                auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabs"));
                // Controls are searched for within the tabs actually present, so one whose page
                // was taken out of the tab widget does not count as offered.
                for (int i = 0; tabs && i < tabs->count(); ++i)
                    for (const char* name : {"copies", "gbPrintRange", "pageSetCombo"})
                        if (tabs->widget(i)->findChild<QWidget*>(QLatin1String(name)))
                            offered << QLatin1String(name);
                if (auto* range = dialog->findChild<QWidget*>(QStringLiteral("gbPrintRange"));
                    range && range->isVisibleTo(dialog))
                    offered << QStringLiteral("visible page range");
            });
        } else {
            // Stands for an accepted setup: true tells the print command to respect the greyscale
            // set here.
            form->printerSetup = [](QPrinter& p) {
                p.setColorMode(QPrinter::GrayScale);
                return true;
            };
        }
        const QImage page = printedPage();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QVERIFY(!page.isNull());
        // The rods are teal on the screen: the page has colour pixels or none.
        qsizetype teal = 0;
        // Every second pixel in both directions is enough and quarters the work; 1000 hits stand
        // for about 4000 page pixels.
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2) {
                const QColor pixel = page.pixelColor(x, y);
                // The condition adds 0 or 1. Teal (0, 128, 128) differs by 128 twice and counts; a
                // grey has equal channels, differs by 0 and does not.
                teal += pixel.blue() - pixel.red() > 60 && pixel.green() - pixel.red() > 60;
            }
        QCOMPARE(teal > 1000, colour);
        QCOMPARE(offered, QStringList());
    }

    void aboutAndErrorBoxesKeepTheirExactTitles()
    {
        showForm();
        // Away from the screen's centre, so that centring on it shows.
        form->setOuterLeft(0);
        form->setOuterTop(0);
        form->setOuterWidth(500);
        form->setOuterHeight(400);
        QTRY_COMPARE(form->outerGeometry(), QRect(0, 0, 500, 400));
        const QPoint screenCentre = form->screen()->availableGeometry().center();

        QString title;
        QRect frame;
        QSize textSize;
        // Capturing locals by reference works because About1Click does not return until the box is
        // closed.
        whenDialogShows([&](QDialog* box) {
            title = shownTitle(box);
            frame = box->frameGeometry();
            // This is the object name Qt gives a message box's text label. If it is not found,
            // textSize stays empty and the check below fails.
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                textSize = label->sizeHint();
        });
        RunHandler([this] { form->About1Click(); });
        // The horizontal and vertical offsets are summed: 10 across and 14 down still pass, which
        // leaves room for uneven frames and rounding.
        QVERIFY2((frame.center() - screenCentre).manhattanLength() <= 24,
                 qPrintable(QStringLiteral("box at %1,%2 %3x%4")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())));
        // Sized to its text: the icon, the margins and the button beside it.
        QVERIFY(!textSize.isEmpty());
        // For a text 300 pixels wide, a frame from 300 to 460 is accepted.
        QVERIFY(frame.width() >= textSize.width() && frame.width() <= textSize.width() + 160);
        QCOMPARE(title, QStringLiteral("Information"));

        // With no reporter installed, ReportError shows its message box, whose title is wanted
        // here.
        farrowick::platform::SetErrorReporter({});
        // If no box appeared, title would still hold Information from the first box and the
        // comparison would fail.
        whenDialogShows([&title](QDialog* box) { title = shownTitle(box); });
        farrowick::platform::ReportError(std::make_exception_ptr(std::runtime_error("Probe")));
        // initTestCase runs once for the whole program, so the collecting reporter must be put
        // back for the tests that follow.
        farrowick::platform::SetErrorReporter([this](const std::string& text) { errors << QString::fromStdString(text); });
        QCOMPARE(title, QStringLiteral("Tolvane Farrowick"));
        QCOMPARE(shownTitle(form.get()), QStringLiteral("Tolvane Farrowick"));
    }

    void noPrinterIsAnErrorAndPrintsNothing()
    {
        showForm();
        QPrinter& printer = form->currentPrinter();
        printer.setOutputFormat(QPrinter::NativeFormat);
        if (!printer.printerName().isEmpty())
            QSKIP("this machine has a default printer");
        bool setupShown = false;
        // Records the call, because the printer check has to come before any setup is offered.
        form->printerSetup = [&setupShown](QPrinter&) { setupShown = true; return false; };
        RunHandler([this] { form->Print1Click(); });
        QCOMPARE(errors, QStringList{QStringLiteral("There is no default printer currently selected.")});
        QVERIFY(!setupShown);
    }

    void printerThatCannotStartIsReported()
    {
        // The temporary directory is new and has no such subdirectory, so the file cannot be
        // opened for writing.
        showForm();
        // A PDF printer whose file cannot be created refuses to start the job.
        const QString pdf = QDir(directory->path()).filePath(QStringLiteral("missing/page.pdf"));
        QPrinter& printer = form->currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        form->printerSetup = [](QPrinter&) { return false; };  // as if cancelled
        RunHandler([this] { form->Print1Click(); });
        QCOMPARE(errors, QStringList{QStringLiteral("Printing failed: the printer could not start the job.")});
        QVERIFY(!QFile::exists(pdf));
        // The failed job must leave the window open and usable.
        QVERIFY(form->isVisible());
    }

    void versionLabelAndAboutComeFromTheExecutable()
    {
        showForm();
        // The test program carries no version resource under the program's
        // name, so the label is cut from an empty version.
        QCOMPARE(ui().Label25->text(), QStringLiteral(" Ver "));
        const QStringList lines = form->AboutText().split(QLatin1Char('\r'));
        // Comes before the indexing below: a wrong count ends the test here, so lines[5] is not
        // read out of range.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[1].left(5), QStringLiteral("     "));
        QCOMPARE(lines[3], QStringLiteral("Build .. "));
        QVERIFY(lines[5].startsWith(QStringLiteral("Date ..  ")));
    }

    void closeSavesTwiceWithTheSameValuesAndExitOnce()
    {
        showForm();
        // The saved numbers describe the outer frame, so the window must be framed before it
        // closes.
        QTRY_VERIFY(form->outerGeometry() != form->geometry());
        RunHandler([this] { form->FormClose(); });
        const QString afterClose = readFile(QStringLiteral("Farset.ini"));
        const QRect outer = form->outerGeometry();
        // Compares the whole file, including key order and CRLF line ends. A frame of 790 by 600
        // at (10, 20) must give Left=10, Top=20, Width=790 and Height=600.
        QCOMPARE(afterClose, QStringLiteral("[Position]\r\nLeft=%1\r\nTop=%2\r\nWidth=%3\r\nHeight=%4\r\n")
                                 .arg(outer.left())
                                 .arg(outer.top())
                                 .arg(outer.width())
                                 .arg(outer.height()));
        // cleanup calls Destroy again afterwards, so it has to tolerate a second call.
        form->Destroy();
        QCOMPARE(readFile(QStringLiteral("Farset.ini")), afterClose);
    }
};

// Supplies the program's main for this class. The .moc file is included after it because a
// Q_OBJECT class defined in a source file needs its generated code in the same unit.
FARROWICK_WINDOW_TEST_MAIN(TForm1CommandsTest)

#include "TForm1CommandsTest.moc"
