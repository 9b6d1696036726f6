// SPDX-License-Identifier: GPL-3.0-or-later
#include <QSignalSpy>
#include <QTest>

#include "designer/AsBuiltPanel.h"

namespace farrowick::designer {

class AsBuiltPanelTest : public QObject {
    Q_OBJECT

private slots:
    // The three figures of the filter last given, however many were given
    // while the worker ran.
    void showsTheLastFilterOnly()
    {
        AsBuiltPanel panel;
        poles::PoleInputs inputs = poles::DefaultInputs();
        const poles::PoleDesign first = poles::Design(inputs);
        inputs.centreFrequency = 902;
        inputs.bandwidth = 10;
        const poles::PoleDesign last = poles::Design(inputs);
        QSignalSpy finished(&panel, &AsBuiltPanel::finished);
        panel.setFilter(first, geometry::BuildGeometry(first));
        QTest::qWait(400);  // the first run is on the worker now, or done on a fast machine
        const int before = finished.count();
        panel.setFilter(last, geometry::BuildGeometry(last));
        QVERIFY(panel.running());
        QTRY_VERIFY_WITH_TIMEOUT(!panel.running(), 60000);
        QCOMPARE(finished.count(), before + 1);  // a stopped run says nothing
        const QString text = panel.figuresText();
        QVERIFY2(text.contains(QStringLiteral("after tuning")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("ppm/K")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("breakdown worst at 8")), qPrintable(text));  // 902 MHz's band, not 435's

        panel.clearFilter(QStringLiteral("no dimensions"));
        QVERIFY(!panel.running());
        QVERIFY(panel.figuresText().startsWith(QStringLiteral("Nothing to build")));
    }
};

}  // namespace farrowick::designer

QTEST_MAIN(farrowick::designer::AsBuiltPanelTest)
#include "AsBuiltPanelTest.moc"
