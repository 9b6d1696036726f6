// The window's commands: the tips panel, the size reset, printing into a PDF,
// the version label and the About text, and the close sequence's saves.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "info/VersionLabel.h"
#include "platform/HandlerDispatch.h"
#include "platform/TLabel.h"
#include "platform/TPanel.h"
#include "ui/ApplicationSetup.h"
#include "ui/TForm1.h"
#include "ui/WindowPrinter.h"
#include "ui/Form1Controls.h"

using farrowick::TForm1;
using farrowick::platform::RunHandler;

class TForm1CommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    std::unique_ptr<QTemporaryDir> directory;
    QStringList errors;

    Ui::TForm1& ui() { return form->controls(); }

    void showForm()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
    }

    QString readFile(const QString& name)
    {
        QFile file(QDir(directory->path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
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
        QVERIFY(QDir::setCurrent(directory->path()));
        form = std::make_unique<TForm1>();
    }

    void cleanup()
    {
        form->Destroy();
        form.reset();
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
        QWidget* focus = QApplication::focusWidget();
        RunHandler([this] { form->Help1Click(); });
        QVERIFY(ui().Memo1->isVisible());
        QCOMPARE(QApplication::focusWidget(), focus);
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
        QTRY_COMPARE(form->size(), QSize(900, 700));
        const QPoint place = form->outerGeometry().topLeft();
        click(ui().Panel22);
        QTRY_COMPARE(form->outerGeometry().size(), QSize(790, 600));
        QCOMPARE(form->outerGeometry().topLeft(), place);
        // The layout follows the new client area.
        const double kx = form->clientArea()->width() / 779.0;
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
        form->resize(779, form->height() - form->clientArea()->height() + 545);
        QTRY_COMPARE(form->clientArea()->size(), QSize(779, 545));
        if (withTips)
            RunHandler([this] { form->Help1Click(); });

        const QString pdf = QDir(directory->path()).filePath(QStringLiteral("page.pdf"));
        QPrinter& printer = form->currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(600);
        int setups = 0;
        form->printerSetup = [&setups](QPrinter&) { ++setups; };  // as if cancelled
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
        QVERIFY2(std::abs(printed.red() - expected.red()) < 24 && std::abs(printed.green() - expected.green()) < 24,
                 qPrintable(QStringLiteral("%1 vs %2").arg(printed.name(), expected.name())));
        // Below the image the page stays white.
        QCOMPARE(page.pixelColor(printable.left() + 100, printable.top() + 545 + 20), QColor(Qt::white));
        // A blank corner of the tips panel, money green when it is shown.
        const QColor memo = page.pixelColor(printable.left() + 580, printable.top() + 495);
        const bool green = std::abs(memo.red() - 192) < 8 && std::abs(memo.green() - 220) < 8 && std::abs(memo.blue() - 192) < 8;
        QCOMPARE(green, withTips);
    }

    void noPrinterIsAnErrorAndPrintsNothing()
    {
        showForm();
        QPrinter& printer = form->currentPrinter();
        printer.setOutputFormat(QPrinter::NativeFormat);
        if (!printer.printerName().isEmpty())
            QSKIP("this machine has a default printer");
        bool setupShown = false;
        form->printerSetup = [&setupShown](QPrinter&) { setupShown = true; };
        RunHandler([this] { form->Print1Click(); });
        QCOMPARE(errors, QStringList{QStringLiteral("There is no default printer currently selected.")});
        QVERIFY(!setupShown);
    }

    void versionLabelAndAboutComeFromTheExecutable()
    {
        showForm();
        // The test program carries no version resource under the program's
        // name, so the label is cut from an empty version.
        QCOMPARE(ui().Label25->text(), QStringLiteral(" Ver "));
        const QStringList lines = form->AboutText().split(QLatin1Char('\r'));
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[1].left(5), QStringLiteral("     "));
        QCOMPARE(lines[3], QStringLiteral("Build .. "));
        QVERIFY(lines[5].startsWith(QStringLiteral("Date ..  ")));
    }

    void closeSavesTwiceWithTheSameValuesAndExitOnce()
    {
        showForm();
        QTRY_VERIFY(form->outerGeometry() != form->geometry());
        RunHandler([this] { form->FormClose(); });
        const QString afterClose = readFile(QStringLiteral("Farset.ini"));
        const QRect outer = form->outerGeometry();
        QCOMPARE(afterClose, QStringLiteral("[Position]\r\nLeft=%1\r\nTop=%2\r\nWidth=%3\r\nHeight=%4\r\n")
                                 .arg(outer.left())
                                 .arg(outer.top())
                                 .arg(outer.width())
                                 .arg(outer.height()));
        form->Destroy();
        QCOMPARE(readFile(QStringLiteral("Farset.ini")), afterClose);
    }
};

int main(int argc, char* argv[])
{
    farrowick::PrepareProcess();
    QApplication app(argc, argv);
    farrowick::SetUpApplication();
    TForm1CommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TForm1CommandsTest.moc"
