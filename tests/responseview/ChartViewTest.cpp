// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "response/ResponseModel.h"
#include "responseview/ChartView.h"
#include "support/Curves.h"

namespace farrowick::responseview {
namespace {

// The default design's curve over its span, with a "solver" curve of a
// wider sweep that zooming out may reach.
ChartContent Content(long double centreMHz = 435)
{
    ChartContent content;
    content.curve = designs::DefaultCurve(5.8e7L, {centreMHz - 35, centreMHz + 35, 701});
    content.overlay = designs::DefaultCurve(5.8e7L, {centreMHz - 80, centreMHz + 80, 801});
    content.lower3dBMHz = centreMHz - 8;
    content.upper3dBMHz = centreMHz + 8;
    return content;
}

long double Width(const ChartLayout& layout)
{
    return layout.toMHz - layout.fromMHz;
}

void Wheel(QWidget& widget, QPointF at, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

QPoint At(const ChartLayout& layout, long double frequencyMHz, double levelShare = 0.5)
{
    return QPoint(static_cast<int>(std::lround(layout.XOf(frequencyMHz))),
                  static_cast<int>(layout.plot.top() + levelShare * layout.plot.height()));
}

}  // namespace

class ChartViewTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        view_ = std::make_unique<ChartView>();
        view_->resize(900, 560);
        view_->setContent(Content(), QStringLiteral("A"));
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }

    void cleanup() { view_.reset(); }

    // The frequency under the cursor stays there; each notch is a quarter
    // closer, Ctrl zooming the levels and leaving the frequencies.
    void wheelZoomsAboutTheCursor_data()
    {
        QTest::addColumn<int>("notches");
        QTest::addColumn<bool>("levels");
        QTest::newRow("in") << 2 << false;
        QTest::newRow("out, as far as the solver's sweep") << -1 << false;
        QTest::newRow("levels in") << 3 << true;
    }

    void wheelZoomsAboutTheCursor()
    {
        QFETCH(int, notches);
        QFETCH(bool, levels);
        const ChartLayout before = view_->layout();
        const QPointF cursor = At(before, 441, 0.1);
        Wheel(*view_, cursor, notches, levels ? Qt::ControlModifier : Qt::NoModifier);
        const ChartLayout after = view_->layout();
        if (levels) {
            QCOMPARE(after.fromMHz, before.fromMHz);
            QCOMPARE(after.toMHz, before.toMHz);
            QVERIFY(std::fabs(after.LevelAt(cursor.y()) - before.LevelAt(cursor.y())) < 1e-9);
            QVERIFY(std::fabs((before.topDb - before.bottomDb) / (after.topDb - after.bottomDb) -
                              std::pow(1.25, notches)) < 1e-9);
        } else {
            QVERIFY(std::fabs(after.FrequencyAt(cursor.x()) - before.FrequencyAt(cursor.x())) < 1e-9L);
            QVERIFY(std::fabs(Width(before) / Width(after) - std::pow(1.25L, notches)) < 1e-9L);
            QCOMPARE(after.topDb, before.topDb);
        }
    }

    // However far the user goes, the span stays within the curves' ends, and
    // a reset (Home, a double-click, the design's own span) comes back.
    void zoomAndPanStayWithinTheCurves()
    {
        const FrequencySpan full = FullSpan(view_->content());
        for (int i = 0; i < 20; ++i)
            view_->zoom(0.5);
        QCOMPARE(view_->layout().fromMHz, full.fromMHz);
        QCOMPARE(view_->layout().toMHz, full.toMHz);
        for (int i = 0; i < 40; ++i)
            view_->zoom(2);
        QVERIFY(Width(view_->layout()) >= 70.0L / 2000 * (1 - 1e-9L));
        const ChartLayout deep = view_->layout();
        QTest::keyClick(view_.get(), Qt::Key_Right);
        QVERIFY(std::fabs(view_->layout().fromMHz - deep.fromMHz - Width(deep) / 10) < 1e-9L);
        view_->pan(1e9);
        QCOMPARE(view_->layout().toMHz, full.toMHz);
        view_->pan(-1e9);
        QCOMPARE(view_->layout().fromMHz, full.fromMHz);
        QTest::keyClick(view_.get(), Qt::Key_Home);
        QVERIFY(!view_->content().view.frequency);
        QCOMPARE(view_->layout().fromMHz, 400.0L);

        view_->zoom(4);
        QTest::mouseDClick(view_.get(), Qt::LeftButton, {}, At(view_->layout(), 435));
        QVERIFY(!view_->content().view.frequency);
        QVERIFY(view_->content().view.markersMHz.empty());  // the double-click's own clicks set none
    }

    // A drag holds the curve under the cursor and sets no marker.
    void dragMovesTheSpanWithTheCursor()
    {
        view_->zoom(2);
        const ChartLayout before = view_->layout();
        const QPoint from = At(before, 430), to = At(before, 440);
        QSignalSpy changed(view_.get(), &ChartView::viewChanged);
        QTest::mousePress(view_.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            QMouseEvent move(QEvent::MouseMove, from + (to - from) * step / 4, view_->mapToGlobal(from + (to - from) * step / 4),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view_.get(), &move);
        }
        QTest::mouseRelease(view_.get(), Qt::LeftButton, {}, to);
        QVERIFY(std::fabs(view_->layout().FrequencyAt(to.x()) - before.FrequencyAt(from.x())) < 1e-9L);
        QVERIFY(view_->content().view.markersMHz.empty());
        QVERIFY(!changed.isEmpty());
    }

    // A click sets a marker and a click on it takes it away; a fifth pushes
    // out the first. Each has its readings under the plot.
    void clicksSetAndTakeAwayMarkers()
    {
        const ChartLayout layout = view_->layout();
        for (const long double f : {420.0L, 430.0L, 435.0L, 440.0L, 450.0L})
            QTest::mouseClick(view_.get(), Qt::LeftButton, {}, At(layout, f));
        const std::vector<long double>& markers = view_->content().view.markersMHz;
        QCOMPARE(markers.size(), ChartView::kMaxMarkers);
        QVERIFY(std::fabs(markers.front() - 430) < 0.1L);
        QVERIFY(std::fabs(markers.back() - 450) < 0.1L);
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, At(view_->layout(), 435));
        QCOMPARE(markers.size(), ChartView::kMaxMarkers - 1);
        QVERIFY(std::none_of(markers.begin(), markers.end(), [](long double f) { return std::fabs(f - 435) < 0.1L; }));
        QVERIFY(view_->layout().plot.bottom() < layout.plot.bottom());  // room for their lines
        QTest::keyClick(view_.get(), Qt::Key_Delete);
        QVERIFY(markers.empty());
    }

    // The readout gives the frequency at the cursor and each curve's level:
    // near 0 dB in the band, far down outside it; none off the plot.
    void readoutFollowsTheCursor()
    {
        const ChartLayout layout = view_->layout();
        QTest::mouseMove(view_.get(), At(layout, 435));
        QStringList lines = view_->readout();
        QCOMPARE(lines.size(), 5);  // the frequency, two predicted and two simulated levels
        QVERIFY2(lines[0].startsWith(QStringLiteral("43")) && lines[0].endsWith(QStringLiteral(" MHz")),
                 qPrintable(lines[0]));
        const auto level = [&lines](int line) { return lines[line].section(QLatin1Char(' '), -2, -2).toDouble(); };
        QVERIFY2(lines[1].startsWith(QStringLiteral("|S21| predicted")) && level(1) > -1, qPrintable(lines[1]));
        QTest::mouseMove(view_.get(), At(layout, 405));
        lines = view_->readout();
        QVERIFY2(level(1) < -40, qPrintable(lines[1]));
        QTest::mouseMove(view_.get(), QPoint(4, 4));
        QVERIFY(view_->readout().isEmpty());
    }

    // A click on a legend entry switches its curve off (out of the drawing
    // and the readout) and on again; the choice holds for the next design.
    void legendSwitchesCurvesOffAndOn()
    {
        const QRectF area(view_->rect());
        QPoint entry;
        for (int x = 0; x < view_->width() && entry.isNull(); ++x)
            for (int y = 0; y < 80 && entry.isNull(); ++y)
                if (LegendTraceAt(area, view_->content(), QPointF(x, y)) == Trace::S21)
                    entry = QPoint(x, y);
        QVERIFY(!entry.isNull());
        const auto blue = [this] {
            const QImage image = view_->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y) == QColor(0, 70, 200);
            return count;
        };
        const int shown = blue();
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, entry);
        QVERIFY(view_->content().view.hidden[static_cast<std::size_t>(Trace::S21)]);
        QVERIFY(blue() < shown / 10);
        QTest::mouseMove(view_.get(), At(view_->layout(), 435));
        QCOMPARE(view_->readout().size(), 4);
        view_->setContent(Content(902), QStringLiteral("B"));
        QVERIFY(view_->content().view.hidden[static_cast<std::size_t>(Trace::S21)]);
        QVERIFY(blue() < shown / 10);
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, entry);
        QVERIFY(blue() > shown / 2);
    }

    // Each design keeps its own span and markers; a new one opens on its band.
    void spanAndMarkersAreKeptPerDesign()
    {
        view_->zoom(3, At(view_->layout(), 440));
        view_->addMarker(437);
        const ChartViewState a = view_->content().view;
        view_->setContent(Content(902), QStringLiteral("B"));
        QVERIFY(!view_->content().view.frequency);
        QVERIFY(view_->content().view.markersMHz.empty());
        QCOMPARE(view_->layout().fromMHz, 867.0L);
        view_->setContent(Content(), QStringLiteral("A"));
        QCOMPARE(view_->content().view.frequency->fromMHz, a.frequency->fromMHz);
        QCOMPARE(view_->content().view.markersMHz, a.markersMHz);
        // The same design again (another metal, a new as-drawn curve) keeps it too.
        view_->setContent(Content(), QStringLiteral("A"));
        QCOMPARE(view_->content().view.markersMHz, a.markersMHz);
    }

private:
    std::unique_ptr<ChartView> view_;
};

}  // namespace farrowick::responseview

QTEST_MAIN(farrowick::responseview::ChartViewTest)
#include "ChartViewTest.moc"
