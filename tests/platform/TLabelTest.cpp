// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Fonts.h"
#include "platform/TLabel.h"

#include <QAccessible>
#include <QtTest>

using farrowick::platform::TLabel;

namespace {

// Checks a text label that fits itself to its caption, paints its own ground, answers
// accessibility queries and keeps mouse clicks from its parent. Expected sizes are computed from
// the label's own font, so the tests hold with whichever font is installed. The labels placed on a
// surface are its children and are deleted with it. The press counter tells whether a click got
// through to that parent.
struct Surface : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The width is the advance of the text, not its ink, and the height depends on the font alone.
QSize TextSize(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

}  // namespace

class TLabelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { farrowick::platform::InstallFontSubstitutes(); }

    void autoSizeFitsTheText_data()
    {
        QTest::addColumn<bool>("autoSize");
        QTest::addColumn<QString>("caption");
        QTest::newRow("sized to its text") << true << "Version Number";
        QTest::newRow("sized to a longer text") << true << "2026.0.1.1 (Thursday, 17 December 2026)";
        QTest::newRow("fixed size") << false << "-40dB Bandwidth";
    }

    void autoSizeFitsTheText()
    {
        QFETCH(bool, autoSize);
        QFETCH(QString, caption);
        QWidget surface;
        TLabel* label = new TLabel(&surface);
        label->setAutoSize(autoSize);
        // The auto-sized rows must give up 67 x 12 and the fixed row must keep it; the top left
        // corner stays at (704, 520) in both cases.
        label->setGeometry(704, 520, 67, 12);
        label->setCaption(caption);
        QCOMPARE(label->pos(), QPoint(704, 520));
        QCOMPARE(label->size(), autoSize ? TextSize(label->font(), caption) : QSize(67, 12));

        QFont bigger = label->font();
        bigger.setPointSize(20);
        // A font change has to refit the label just as a new caption does, without a second
        // setCaption().
        label->setFont(bigger);
        QCOMPARE(label->pos(), QPoint(704, 520));
        QCOMPARE(label->size(), autoSize ? TextSize(bigger, caption) : QSize(67, 12));
    }

    void sameCaptionLeavesTheLabelAlone()
    {
        QWidget surface;
        TLabel* label = new TLabel(&surface);
        label->setCaption("Version Number");
        // Far from the size of the text, so a refit by the second setCaption() would show.
        label->resize(300, 40);  // as a scaling pass may leave it
        label->setCaption("Version Number");
        QCOMPARE(label->size(), QSize(300, 40));
    }

    void accessibleNameIsTheText()
    {
        TLabel label;
        label.setCaption("-40dB");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QString("-40dB"));
        label.setCaption("± 12.34");
        // The same interface is asked again: the name must follow the caption.
        QCOMPARE(iface->text(QAccessible::Name), QString("± 12.34"));
    }

    void clickNeverReachesTheSurface()
    {
        Surface surface;
        TLabel* label = new TLabel(&surface);
        label->setCaption("Box Depth");
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(surface.presses, 0);
        // Clicks 20 pixels to the right of the label. This proves that the counter works, so the
        // zero above means something.
        QTest::mouseClick(&surface, Qt::LeftButton, {}, QPoint(label->width() + 20, 5));
        QCOMPARE(surface.presses, 1);
    }

    void colours()
    {
        QWidget surface;
        TLabel* label = new TLabel(&surface);
        const QColor inherited = label->palette().color(QPalette::WindowText);
        // The label paints its own window-coloured ground, covering what lies beneath.
        label->setCaption("  ");
        QImage image(label->size(), QImage::Format_RGB32);
        // Magenta marks whatever the label leaves unpainted; a caption of blanks puts no ink on
        // (0, 0).
        image.fill(Qt::magenta);
        // Without DrawWindowBackground, render() does not lay down a window background that would
        // hide a missing ground.
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(0, 0), label->palette().color(QPalette::Window));

        label->setFontColor(QColor(255, 0, 0));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(label->fontColor(), QColor(255, 0, 0));
        // An invalid colour takes the label back to the inherited one, saved before the first
        // change.
        label->setFontColor(QColor());
        QCOMPARE(label->palette().color(QPalette::WindowText), inherited);
        QVERIFY(!label->fontColor().isValid());
    }
};

QTEST_MAIN(TLabelTest)
#include "TLabelTest.moc"
