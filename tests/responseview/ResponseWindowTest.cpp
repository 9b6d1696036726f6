// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QRegularExpression>
#include <QTest>
#include <functional>

#include "responseview/ResponseWindow.h"
#include "poles/PoleDesign.h"

namespace farrowick::responseview {
namespace {

// The numbers of a figure's text, in order.
std::vector<double> NumbersIn(const QString& text)
{
    std::vector<double> numbers;
    QRegularExpressionMatchIterator match = QRegularExpression(QStringLiteral("\\d+\\.\\d+")).globalMatch(text);
    while (match.hasNext())
        numbers.push_back(match.next().captured().toDouble());
    return numbers;
}

poles::PoleDesign Design(long double f, long double b, long double h, long double d)
{
    poles::PoleInputs inputs = poles::DefaultInputs();
    inputs.centreFrequency = f;
    inputs.bandwidth = b;
    inputs.boxDepth = h;
    inputs.rodDiameter = d;
    return poles::Design(inputs);
}

}  // namespace

class ResponseWindowTest : public QObject {
    Q_OBJECT

private slots:
    // At 1296 MHz the rods as drawn pass near 1208 MHz, below the design's
    // span: the figures say where, the note says how to see it, and End
    // brings it onto the chart, which opened on the design's band.
    void asDrawnBandOffTheSpanIsFoundAndShown()
    {
        ResponseWindow window;
        window.resize(1100, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setDesign(Design(1296, 8, 19.05L, 9.52L));
        const long double from = window.report()->curve.front().frequencyMHz;
        const std::vector<double> edges = NumbersIn(window.figureText(QStringLiteral("As drawn: -3 dB edges")));
        QCOMPARE(edges.size(), std::size_t{2});
        QVERIFY2(edges[0] > 1190 && edges[1] < from, qPrintable(window.figureText(QStringLiteral("As drawn: -3 dB edges"))));
        QVERIFY2(window.statusText().contains(QStringLiteral("below the chart's span")), qPrintable(window.statusText()));
        ChartView* chart = window.chart();
        QCOMPARE(chart->layout().fromMHz, from);
        chart->setFocus();
        QTest::keyClick(chart, Qt::Key_End);
        QVERIFY(chart->layout().fromMHz < edges[0]);

        // Where the band lies in the span, its sweep is the prediction's.
        window.setDesign(Design(435, 8, 19.05L, 9.52L));
        QVERIFY(window.statusText().isEmpty());
        QCOMPARE(window.asDrawnCurve()->size(), window.report()->curve.size());
        QCOMPARE(chart->layout().fromMHz, window.report()->curve.front().frequencyMHz);
    }

    // A save the disk refuses is said as the window's sentence.
    void aSaveThatFailsSaysWhyInASentence()
    {
        ResponseWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setDesign(Design(435, 8, 19.05L, 9.52L));
        QTemporaryDir dir;
        const QString full = dir.filePath(QStringLiteral("full"));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), full));
        const std::function<bool()> saves[] = {[&] { return window.saveCsv(full); },
                                               [&] { return window.saveTouchstone(full); }};
        for (const auto& save : saves) {
            QString said;
            QTimer::singleShot(0, [&said] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                said = box->text();
                box->accept();
            });
            QVERIFY(!save());
            QVERIFY2(said.startsWith(QStringLiteral("Cannot write ")) && said.endsWith(QLatin1Char('.')), qPrintable(said));
        }
    }

    // Neither the figures' texts nor "No design" move the chart or widen
    // the window.
    void theChartHoldsItsPlaceWhateverIsShown()
    {
        ResponseWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect chart = window.chart()->geometry();
        const int width = window.width();
        const struct {
            const char* name;
            poles::PoleDesign design;
        } designs[] = {
            {"default", Design(435, 8, 19.05L, 9.52L)},
            {"as drawn off the span", Design(1296, 8, 19.05L, 9.52L)},
            {"stopped at the frequency guard", Design(0.5L, 0.1L, 19.05L, 9.52L)},
            {"wide band", Design(2400, 60, 12.7L, 6.35L)},
        };
        for (const auto& row : designs) {
            window.setDesign(row.design);
            QApplication::processEvents();
            QCOMPARE(window.width(), width);
            QVERIFY2(window.chart()->geometry() == chart, row.name);
        }
    }
};

}  // namespace farrowick::responseview

QTEST_MAIN(farrowick::responseview::ResponseWindowTest)
#include "ResponseWindowTest.moc"
