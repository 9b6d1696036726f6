// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include "responseview/ResponseWindow.h"
#include "support/Designs.h"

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

FilterDesign Guarded()
{
    return designs::WithInputs(0.5L, 0.1L, 19.05L, 9.52L);  // below the lowest frequency designed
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
        window.setDesign(designs::Computed(1296, 8, 19.05L, 9.52L));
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
        window.setDesign(designs::Computed(435, 8, 19.05L, 9.52L));
        QVERIFY(window.statusText().isEmpty());
        QCOMPARE(window.asDrawnCurve()->size(), window.report()->curve.size());
        QCOMPARE(chart->layout().fromMHz, window.report()->curve.front().frequencyMHz);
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
            FilterDesign design;
        } designs[] = {
            {"default", designs::Computed(435, 8, 19.05L, 9.52L)},
            {"as drawn off the span", designs::Computed(1296, 8, 19.05L, 9.52L)},
            {"stopped at the frequency guard", Guarded()},
            {"wide band", designs::Computed(2400, 60, 12.7L, 6.35L)},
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
