// SPDX-License-Identifier: GPL-3.0-or-later
// "Tune from Measurement" in the test desktop: a measurement made with the
// filter as drawn (the default design, its screws in by known turns) opened,
// the chart's three pairs and the advice shown, a new measurement saved over
// the file picked up, a file that cannot be read said so, and the designer's
// own entry to it.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <vector>

#include "designer/DesignerStore.h"
#include "designer/DesignerWindow.h"
#include "designer/TuneWindow.h"
#include "response/ResponseWriters.h"
#include "responseview/ResponseWindow.h"
#include "support/BuiltFilters.h"

using farrowick::designer::DesignerStore;
using farrowick::designer::DesignerWindow;
using farrowick::designer::TuneWindow;
namespace builtfilters = farrowick::builtfilters;
namespace tuning = farrowick::tuning;

namespace {

// The default design's drawing with its M6 screws in by these turns, the
// input tap 1 mm high, Qu 800, 1.5 ns of cable a port, -50 dB of noise; and
// its spacings off by these, where given.
QByteArray MeasurementText(const std::vector<long double>& turnsIn, const std::vector<double>& spacingsMm = {})
{
    const farrowick::poles::PoleDesign design = farrowick::poles::Design(farrowick::poles::DefaultInputs());
    const farrowick::asdrawn::AsDrawnModel truth(builtfilters::WithScrews(design, {"M6", turnsIn, 0.5L}),
                                                 builtfilters::kCopper);
    const tuning::BuiltFilter built(truth);
    tuning::Deviations rest = tuning::Deviations::None(4);
    rest.tapMm = {1, 0};
    rest.unloadedQScale = builtfilters::QuScaleFor(built, 800, 435);
    rest.portDelayNs = {1.5, 1.5};
    rest.spacingMm = spacingsMm;
    const auto measured = builtfilters::Measure(built, rest, 387, 483, 801, 0.0031622776601683794);
    return QByteArray::fromStdString(farrowick::response::TouchstoneText(measured.curve));
}

// Saved as analysers' software often saves: a new file renamed over the old.
void SaveOver(const QString& path, const QByteArray& text)
{
    const QString next = path + QStringLiteral(".new");
    QFile file(next);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QFile::remove(path);
    QVERIFY(QFile::rename(next, path));
}

QString Cell(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

class TuneWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("filter.s2p"));
        SaveOver(path_, MeasurementText({1.25L, 0.5L, 1, 0.75L}));
    }

    void showsTheFitTheAdviceAndFollowsTheFile()
    {
        const farrowick::poles::PoleDesign design = farrowick::poles::Design(farrowick::poles::DefaultInputs());
        TuneWindow window;
        window.setDrawing(design, farrowick::geometry::BuildGeometry(design), builtfilters::kCopper);
        QVERIFY2(window.openMeasurement(path_), qPrintable(window.statusText()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const farrowick::responseview::ChartContent& chart = window.chart()->content();
        QVERIFY(chart.asDrawn && chart.overlay);
        QCOMPARE(chart.asDrawnName, QStringLiteral("fitted model"));
        QCOMPARE(chart.overlayName, QStringLiteral("measured"));
        QCOMPARE(chart.curveName, QStringLiteral("after the advice"));
        const QTableWidget* advice = window.adviceTable();
        QCOMPARE(Cell(advice, 0, 0), QStringLiteral("Screw 1"));
        QCOMPARE(Cell(advice, 0, 2), QStringLiteral("out 1 1/4 turns (1.25 mm)"));
        QCOMPARE(Cell(advice, 1, 2), QStringLiteral("out 1/2 turn (0.50 mm)"));
        QCOMPARE(Cell(advice, 4, 2), QStringLiteral("move the tap 1.0 mm towards the grounded wall"));
        QVERIFY(window.statusText().contains(QStringLiteral("fit ")));
        QCOMPARE(window.screwMarks(), (QStringList{QStringLiteral("-1 1/4"), QStringLiteral("-1/2"), QStringLiteral("-1"),
                                                   QStringLiteral("-3/4")}));

        // The builder turns the screws most of the way back and saves again.
        QSignalSpy refreshed(&window, &TuneWindow::refreshed);
        QElapsedTimer clock;
        clock.start();
        SaveOver(path_, MeasurementText({0.25L, 0, 0.125L, 0}));
        QVERIFY(refreshed.wait(10000));
        qInfo("new measurement shown %lld ms after it was saved", static_cast<long long>(clock.elapsed()));
        QCOMPARE(Cell(window.adviceTable(), 0, 2), QStringLiteral("out 1/4 turn (0.25 mm)"));
        QCOMPARE(Cell(window.adviceTable(), 1, 2), QStringLiteral("leave it"));

        // Half a file, as when the save is caught midway: said so, and the next save shown.
        refreshed.clear();
        SaveOver(path_, QByteArrayLiteral("# MHZ S DB R 50\n430 -20 0 0"));
        QVERIFY(refreshed.wait(10000));
        QVERIFY2(window.statusText().contains(QStringLiteral("Touchstone")), qPrintable(window.statusText()));
        refreshed.clear();
        SaveOver(path_, MeasurementText({1.25L, 0.5L, 1, 0.75L}));
        QVERIFY(refreshed.wait(10000));
        QCOMPARE(Cell(window.adviceTable(), 0, 2), QStringLiteral("out 1 1/4 turns (1.25 mm)"));
    }

    // Rods 2 and 3 drilled 0.5 mm too far apart: a row of the table names
    // the spacing and the coupling screw the box would need; the rows after
    // it follow.
    void namesASpacingThatIsOff()
    {
        const QString path = dir_.filePath(QStringLiteral("respaced.s2p"));
        SaveOver(path, MeasurementText({1.25L, 0.5L, 1, 0.75L}, {0, 0.5, 0}));
        const farrowick::poles::PoleDesign design = farrowick::poles::Design(farrowick::poles::DefaultInputs());
        TuneWindow window;
        window.setDrawing(design, farrowick::geometry::BuildGeometry(design), builtfilters::kCopper);
        QVERIFY2(window.openMeasurement(path), qPrintable(window.statusText()));
        const QTableWidget* advice = window.adviceTable();
        QCOMPARE(Cell(advice, 0, 2), QStringLiteral("out 1 1/4 turns (1.25 mm)"));
        QCOMPARE(Cell(advice, 7, 0), QStringLiteral("Rods 2-3"));
        QVERIFY2(Cell(advice, 7, 2).contains(QStringLiteral("the box would need a coupling screw between rods 2 and 3")),
                 qPrintable(Cell(advice, 7, 2)));
        QCOMPARE(Cell(advice, 6, 2), QStringLiteral("as drawn"));
        QCOMPARE(Cell(advice, 9, 0), QStringLiteral("Unloaded Q"));
        QCOMPARE(Cell(advice, 10, 0), QStringLiteral("Order"));
    }

    // A pipe or a folder named as the measurement is refused at once, not
    // waited on with the window frozen.
    void refusesWhatIsNotAFile()
    {
        const QString pipe = dir_.filePath(QStringLiteral("pipe.s2p"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("folder.s2p")));
        const farrowick::poles::PoleDesign design = farrowick::poles::Design(farrowick::poles::DefaultInputs());
        for (const QString& path : {pipe, dir_.filePath(QStringLiteral("folder.s2p"))}) {
            TuneWindow window;
            window.setDrawing(design, farrowick::geometry::BuildGeometry(design), builtfilters::kCopper);
            QVERIFY(!window.openMeasurement(path));
            QVERIFY2(window.statusText().contains(QStringLiteral("cannot be read: it is")), qPrintable(window.statusText()));
        }
    }

    void theDesignerOpensItForTheDesignOnShow()
    {
        DesignerWindow designer(DesignerStore(dir_.filePath(QStringLiteral("designer.ini"))));
        designer.setInputs(farrowick::poles::DefaultInputs());
        TuneWindow* tune = designer.openTuning(path_);
        QVERIFY(tune != nullptr && tune->isVisible());
        QCOMPARE(Cell(tune->adviceTable(), 0, 2), QStringLiteral("out 1 1/4 turns (1.25 mm)"));
    }

private:
    QTemporaryDir dir_;
    QString path_;
};

QTEST_MAIN(TuneWindowTest)
#include "TuneWindowTest.moc"
