// SPDX-License-Identifier: GPL-3.0-or-later
// The Filter Designer in the test desktop: its inputs driven from the
// keyboard, the table and the drawing checked against the model, its texts
// clear of each other at the default size, and its store read back.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QElapsedTimer>
#include <QLocale>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "design/DesignComputation.h"
#include "design/DesignInputs.h"
#include "designer/DesignerStore.h"
#include "designer/DesignerWindow.h"
#include "designer/NumberEntry.h"
#include "designer/TemplateFileDialog.h"
#include "designer/TopView.h"
#include "poles/PoleText.h"
#include "responseview/ResponseWindow.h"
#include "support/DefaultDesignTexts.h"
#include "support/LaidOutTexts.h"

using farrowick::designer::DesignerState;
using farrowick::designer::DesignerStore;
using farrowick::designer::DesignerWindow;
using farrowick::designer::AskTemplatePath;
using farrowick::designer::DrawnText;
using farrowick::designer::NumberEntry;
using farrowick::poles::Millimetres;
using farrowick::poles::PoleInputs;
using farrowick::poles::Response;
using farrowick::testing::LaidOutText;
using farrowick::testing::Touching;

Q_DECLARE_METATYPE(farrowick::poles::PoleInputs)

namespace {

// The rod table's headers.
const QString kPosition = QStringLiteral("From left wall\nas computed");
const QString kPositionCorrected = QStringLiteral("From left wall\ncorrected");
const QString kLength = QStringLiteral("Length\nas computed");
const QString kLengthCorrected = QStringLiteral("Length\ncorrected");
const QString kSpacing = QStringLiteral("Spacing to next\nas computed");
const QString kSpacingCorrected = QStringLiteral("Spacing to next\ncorrected");

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The five-pole Chebyshev of the README's picture.
PoleInputs Chebyshev1296()
{
    PoleInputs in = farrowick::poles::DefaultInputs();
    in.centreFrequency = 1296;
    in.bandwidth = 10;
    in.boxDepth = 19.05L;
    in.rodDiameter = 9.52L;
    in.poles = 5;
    in.response = Response::Chebyshev;
    in.rippleDb = 0.1L;
    return in;
}

// Every text the window shows, where it is drawn: the widgets' by their
// fonts, the drawing's by its own layout.
QList<LaidOutText> TextsOf(DesignerWindow& window)
{
    QList<LaidOutText> texts = farrowick::testing::WidgetTexts(window);
    const auto* view = window.topView();
    for (const DrawnText& t : view->picture().texts)
        texts.push_back({QStringLiteral("TopView ") + t.role, t.text,
                         QRect(view->mapTo(&window, t.box.toAlignedRect().topLeft()), t.box.toAlignedRect().size())});
    return texts;
}

}  // namespace

class DesignerWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir config_;
    std::unique_ptr<DesignerWindow> window_;

    QString storePath() const { return QDir(config_.path()).filePath(QStringLiteral("designer.ini")); }

    NumberEntry* entry(const char* name) const { return window_->entry(QString::fromLatin1(name)); }

    // Selects the entry's text and types a new one, key by key.
    void retype(const char* name, const QString& text)
    {
        NumberEntry* e = entry(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }

    QString cell(QTableWidget* table, int row, int column) const
    {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    }

    // The rod table's cell under the column headed `header`.
    QString rodCell(int row, const QString& header) const
    {
        QTableWidget* rods = window_->rodTable();
        for (int column = 0; column < rods->columnCount(); ++column) {
            if (rods->horizontalHeaderItem(column)->text() == header)
                return cell(rods, row, column);
        }
        return QStringLiteral("no column %1").arg(header);
    }

    QString boxValue(const QString& name) const
    {
        QTableWidget* box = window_->boxTable();
        for (int row = 0; row < box->rowCount(); ++row)
            if (cell(box, row, 0) == name)
                return cell(box, row, 1);
        return {};
    }

    QString drawn(const QString& role) const
    {
        for (const DrawnText& t : window_->topView()->picture().texts)
            if (t.role == role)
                return t.text;
        return {};
    }

    // The table and the drawing both show the model's texts of `inputs`.
    void expectDesign(const PoleInputs& inputs)
    {
        const farrowick::poles::PoleDesign model = farrowick::poles::Design(inputs);
        QVERIFY(model.validity.HasDimensions());
        QVERIFY(window_->design().inputs == inputs);
        const farrowick::poles::DimensionTexts t = farrowick::poles::TextsOf(model, '.', Millimetres::Hundredths);
        QTableWidget* rods = window_->rodTable();
        QCOMPARE(rods->rowCount(), inputs.poles);
        const auto& picture = window_->topView()->picture();
        QCOMPARE(static_cast<int>(picture.rods.size()), inputs.poles);
        for (int i = 0; i < inputs.poles; ++i) {
            const auto k = static_cast<std::size_t>(i);
            QCOMPARE(rodCell(i, kPosition), Text(t.positions[k]));
            QCOMPARE(rodCell(i, kLength), Text(t.rodLength));
            QCOMPARE(cell(rods, i, 1), i % 2 == 0 ? QStringLiteral("bottom wall") : QStringLiteral("top wall"));
            if (i + 1 < inputs.poles) {
                QCOMPARE(rodCell(i, kSpacing), Text(t.spacings[k]));
                QCOMPARE(drawn(QStringLiteral("spacing %1-%2").arg(i + 1).arg(i + 2)), Text(t.spacings[k]));
            }
            // To scale: each rod's centre at its position, its width the fitted diameter.
            const double scale = picture.scale;
            QVERIFY(std::abs(picture.rods[k].center().x() - picture.inside.left() - double(model.rods[k].position) * scale) < 1e-6);
            QVERIFY(std::abs(picture.rods[k].width() - double(model.rodDiameter) * scale) < 1e-6);
            // Grounded in the wall the table says: the rod touches that inside face.
            const double ground = i % 2 == 0 ? picture.rods[k].bottom() : picture.rods[k].top();
            QCOMPARE(ground, i % 2 == 0 ? picture.inside.bottom() : picture.inside.top());
        }
        QVERIFY(std::abs(picture.inside.width() / picture.inside.height() - double(model.boxWidth / model.quarterWave)) < 1e-9);
        QCOMPARE(drawn(QStringLiteral("left end clearance")), Text(t.endClearance));
        QCOMPARE(drawn(QStringLiteral("box inside length")), Text(t.boxWidth));
        QCOMPARE(drawn(QStringLiteral("quarter wave")), Text(t.quarterWave));
        QCOMPARE(drawn(QStringLiteral("input tap height")), Text(t.tapHeight));
        QCOMPARE(boxValue(QStringLiteral("Box inside length")), Text(t.boxWidth));
        QCOMPARE(boxValue(QStringLiteral("Input tap height")), Text(t.tapHeight));
        QCOMPARE(boxValue(QStringLiteral("Fractional bandwidth")), Text(t.fractionalBandwidth));
        QVERIFY(window_->curve().has_value());
        QCOMPARE(window_->chart()->content().curve.size(), window_->curve()->size());
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(config_.isValid());
    }

    void init()
    {
        QFile::remove(storePath());
        window_ = std::make_unique<DesignerWindow>(DesignerStore(storePath()));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() { window_.reset(); }

    // The chart keeps its zoom and markers per design: a change of metal
    // keeps them, another design opens on its band, and going back brings
    // them back.
    void chartViewIsKeptPerDesign()
    {
        farrowick::responseview::ChartView* chart = window_->chart();
        chart->zoom(3);
        chart->addMarker(436);
        const auto zoomed = chart->content().view;
        QVERIFY(zoomed.frequency);
        window_->findChild<QComboBox*>(QStringLiteral("Metal"))->setCurrentIndex(1);
        QCOMPARE(chart->content().view.markersMHz, zoomed.markersMHz);
        QVERIFY(window_->inputs());
        PoleInputs in = *window_->inputs();
        const PoleInputs first = in;
        in.centreFrequency = 902;
        window_->setInputs(in);
        QVERIFY(!chart->content().view.frequency);
        QVERIFY(chart->content().view.markersMHz.empty());
        window_->setInputs(first);
        QVERIFY(chart->content().view.frequency);
        QCOMPARE(chart->content().view.frequency->fromMHz, zoomed.frequency->fromMHz);
        QCOMPARE(chart->content().view.markersMHz, zoomed.markersMHz);
    }

    // The chain below the box: each text on its line or, where it does not
    // fit there, named by its gap in a few rows read left to right (from
    // five rods on it stacked unnamed texts in up to eleven rows); no two
    // texts touch.
    void chainTextsAreOnTheLineOrNamed()
    {
        for (const int poles : {4, 5, 8, 10}) {
            PoleInputs in = farrowick::poles::DefaultInputs();
            in.poles = poles;
            const farrowick::poles::PoleDesign design = farrowick::poles::Design(in);
            for (const QSizeF area : {QSizeF(480, 420), QSizeF(380, 320)}) {
                const auto picture = farrowick::designer::LayOutTopView(design, QRectF(QPointF(0, 0), area), QFont(), '.');
                const QString where = QStringLiteral("%1 poles, %2 px").arg(poles).arg(area.width());
                QSet<int> rows;
                int chain = 0;
                for (const auto& t : picture.texts) {
                    const bool spacing = t.role.startsWith(QLatin1String("spacing "));
                    if (!spacing && !t.role.endsWith(QLatin1String("end clearance")))
                        continue;
                    ++chain;
                    rows.insert(qRound(t.box.center().y()));
                    if (!t.name.isEmpty())
                        QCOMPARE(t.name, spacing ? t.role.mid(8) : QStringLiteral("end"));
                }
                QCOMPARE(chain, poles + 1);
                QVERIFY2(rows.size() <= 4, qPrintable(where + QStringLiteral(": %1 rows").arg(rows.size())));
                for (std::size_t i = 0; i < picture.texts.size(); ++i)
                    for (std::size_t j = i + 1; j < picture.texts.size(); ++j)
                        QVERIFY2(!picture.texts[i].box.intersects(picture.texts[j].box),
                                 qPrintable(where + QStringLiteral(": ") + picture.texts[i].role + QStringLiteral(" / ") +
                                            picture.texts[j].role));
            }
        }
    }

    // No extension line runs into the text of a height dimension (the tap's
    // made "17.89 mm" read "-17.89 mm"); vertical lines through it are only
    // broken by its ground.
    void heightTextsAreClearOfOtherLines()
    {
        for (const int poles : {4, 8}) {
            PoleInputs in = farrowick::poles::DefaultInputs();
            in.poles = poles;
            const farrowick::poles::PoleDesign design = farrowick::poles::Design(in);
            for (const QSizeF area : {QSizeF(480, 420), QSizeF(380, 320)}) {
                const auto picture = farrowick::designer::LayOutTopView(design, QRectF(QPointF(0, 0), area), QFont(), '.');
                for (const auto& text : picture.texts) {
                    if (!text.role.endsWith(QLatin1String("height")) && !text.role.endsWith(QLatin1String("length")) &&
                        text.role != QLatin1String("quarter wave"))
                        continue;
                    if (text.role == QLatin1String("box inside length"))
                        continue;
                    for (const QLineF& line : picture.lines) {
                        const bool own = line.y1() != line.y2() ||
                                         std::fabs((line.x1() + line.x2()) / 2 - text.box.center().x()) < 0.5;
                        const QRectF span = QRectF(line.p1(), line.p2()).normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
                        QVERIFY2(own || !span.intersects(text.box),
                                 qPrintable(QStringLiteral("%1 poles, %2 px: %3 %4").arg(poles).arg(area.width())
                                                .arg(text.role, text.text)));
                    }
                }
            }
        }
    }

    // Each screw reaches its own depth into the box from the wall it passes
    // through, to scale; without depths, halfway into its gap.
    void topViewDrawsEachScrewAtItsDepth()
    {
        const farrowick::poles::PoleDesign design = farrowick::poles::Design(farrowick::poles::DefaultInputs());
        const std::vector<long double> depths{1, 2, 3, 4};
        const auto picture = farrowick::designer::LayOutTopView(design, QRectF(0, 0, 800, 600), QFont(), '.',
                                                               Millimetres::Hundredths, depths);
        QCOMPARE(static_cast<int>(picture.screws.size()), 4);
        for (std::size_t i = 0; i < 4; ++i) {
            const QRectF& screw = picture.screws[i];
            const bool fromTop = i % 2 == 0;  // rods 1 and 3 grounded in the bottom wall
            const double tip = fromTop ? screw.bottom() : screw.top();
            const double wall = fromTop ? picture.inside.top() : picture.inside.bottom();
            QVERIFY(std::abs(std::abs(tip - wall) - double(depths[i]) * picture.scale) < 1e-6);
        }
        const auto halfway = farrowick::designer::LayOutTopView(design, QRectF(0, 0, 800, 600), QFont(), '.');
        const double gap = double(design.quarterWave - design.rods[0].length) * halfway.scale;
        QVERIFY(std::abs(halfway.screws[0].bottom() - halfway.inside.top() - gap / 2) < 1e-6);
    }

    // Without a store the designer shows the main window's default design,
    // every length to the hundredth it has where the main window rounds to
    // four digits: 172.29 mm, not "172.30".
    void startsWithTheDefaultDesignToTheHundredth()
    {
        expectDesign(farrowick::poles::DefaultInputs());
        using farrowick::support::DefaultDesignText;
        const struct {
            QString shown;
            const char* mainWindow;
            QString hundredths;
        } rows[] = {
            {boxValue(QStringLiteral("Box inside height (quarter wave)")), "Panel2", QStringLiteral("172.29 mm")},
            {rodCell(0, kLength), "Panel20", QStringLiteral("163.68 mm")},
            {drawn(QStringLiteral("rod length")), "Panel20", QStringLiteral("163.68 mm")},
        };
        for (const auto& row : rows) {
            QCOMPARE(row.shown, row.hundredths);
            QVERIFY(row.shown != Text(DefaultDesignText(row.mainWindow)));
        }
        QCOMPARE(window_->verdictText(), QStringLiteral("The design is valid."));
        // Below a hundred millimetres the main window's digits are the same.
        QCOMPARE(rodCell(1, kSpacing), Text(DefaultDesignText("Panel15")));
    }

    // What a builder cannot make is not valid, each rule with its reason,
    // and no template is drawn of it (refused before any dialog opens).
    void unbuildableDesignsAreNotValid_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("bandwidth");
        QTest::addColumn<double>("rod");
        QTest::addColumn<int>("poles");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("10 GHz, 10 poles")
            << 10000.0 << 100.0 << 9.52 << 10
            << QStringList{QStringLiteral("shorter than their diameter"), QStringLiteral("short of the wall they face"),
                           QStringLiteral("not shallower than the quarter wave")};
        QTest::newRow("99 999 999 MHz")
            << 99999999.0 << 100.0 << 9.52 << 4 << QStringList{QStringLiteral("shorter than their diameter")};
    }

    void unbuildableDesignsAreNotValid()
    {
        QFETCH(double, frequency);
        QFETCH(double, bandwidth);
        QFETCH(double, rod);
        QFETCH(int, poles);
        QFETCH(QStringList, reasons);
        PoleInputs in = farrowick::poles::DefaultInputs();
        in.centreFrequency = frequency;
        in.bandwidth = bandwidth;
        in.rodDiameter = rod;
        in.poles = poles;
        window_->setInputs(in);
        const QString verdict = window_->verdictText();
        QVERIFY2(verdict.startsWith(QStringLiteral("Not valid: ")), qPrintable(verdict));
        for (const QString& reason : reasons)
            QVERIFY2(verdict.contains(reason), qPrintable(verdict));
        QVERIFY(!verdict.contains(QStringLiteral("-")));  // no negative gap, no "0.0000"
        for (QAbstractButton* button : window_->findChildren<QAbstractButton*>())
            if (button->text().contains(QStringLiteral("Template")))
                QVERIFY(!button->isEnabled());
        const QString pdf = QDir(config_.path()).filePath(QStringLiteral("unbuildable.pdf"));
        QVERIFY(window_->saveDrillingTemplate(pdf).startsWith(QStringLiteral("The design cannot be built")));
        QVERIFY(!QFile::exists(pdf));
    }

    // The README's design, reached from the keyboard alone.
    void keyboardReachesAFivePoleChebyshev()
    {
        retype("CentreFrequency", QStringLiteral("1296"));
        retype("Bandwidth", QStringLiteral("10"));
        window_->polesChoice()->setFocus();
        QTest::keyClick(window_->polesChoice(), Qt::Key_Up);
        window_->responseChoice()->setFocus();
        QTest::keyClick(window_->responseChoice(), Qt::Key_Down);
        retype("Ripple", QStringLiteral("0.1"));
        expectDesign(Chebyshev1296());
        QCOMPARE(window_->responseChoice()->currentIndex(), 1);
        QVERIFY(entry("Ripple")->isEnabled());
    }

    // Up and Page Up step by the main window's spin-button rules, in 80 bits.
    void stepKeysFollowTheMainWindowsRules()
    {
        NumberEntry* bandwidth = entry("Bandwidth");
        bandwidth->setFocus();
        QTest::keyClick(bandwidth, Qt::Key_Up);
        QCOMPARE(bandwidth->text(), QStringLiteral("8.10"));
        QVERIFY(*bandwidth->value() == 8.0L + 0.1L);
        QTest::keyClick(bandwidth, Qt::Key_PageUp);
        QVERIFY(*bandwidth->value() == 8.0L + 0.1L + 1);
        NumberEntry* depth = entry("BoxDepth");
        depth->setFocus();
        for (int i = 0; i < 25; ++i)
            QTest::keyClick(depth, Qt::Key_PageDown);
        QVERIFY(*depth->value() == 1);  // the box depth's floor
        PoleInputs expected = farrowick::poles::DefaultInputs();
        expected.bandwidth = 8.0L + 0.1L + 1;
        expected.boxDepth = 1;
        QVERIFY(window_->design().inputs == expected);
        // Ripple steps stay in 0.01 ... 1 dB.
        window_->responseChoice()->setCurrentIndex(1);
        NumberEntry* ripple = entry("Ripple");
        ripple->setFocus();
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(ripple, Qt::Key_PageUp);
        QVERIFY(*ripple->value() == 1);
    }

    // An entry without a number, a ripple out of range, a fault: no
    // dimensions, the reason on show, nothing to save or check.
    void refusalsSayWhyAndDisableTheOutputs_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no frequency") << "CentreFrequency" << "" << "every entry needs a number";
        QTest::newRow("half a number") << "Bandwidth" << "1e" << "every entry needs a number";
        QTest::newRow("ripple above 1 dB") << "Ripple" << "1.5" << "the ripple must be from 0.01 to 1 dB";
        QTest::newRow("bandwidth 0") << "Bandwidth" << "0" << "the bandwidth must be a positive number of MHz";
    }

    void refusalsSayWhyAndDisableTheOutputs()
    {
        QFETCH(QString, entry);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        window_->responseChoice()->setCurrentIndex(1);
        retype(entry.toLatin1().constData(), text);
        if (text.isEmpty())
            QTest::keyClick(window_->entry(entry), Qt::Key_Backspace);
        QVERIFY2(window_->verdictText().contains(reason), qPrintable(window_->verdictText()));
        QCOMPARE(window_->rodTable()->rowCount(), 0);
        QVERIFY(!window_->topView()->picture().problem.isEmpty());
        QVERIFY(!window_->curve().has_value());
        QVERIFY(window_->saveTouchstone(QDir(config_.path()).filePath("x.s2p")).contains("no response"));
        for (QAbstractButton* button : window_->findChildren<QAbstractButton*>())
            if (button->text().endsWith(QChar(0x2026)))
                QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
    }

    // A design the window calls not valid keeps its dimensions and says why.
    void notValidKeepsTheDimensions()
    {
        retype("Bandwidth", QStringLiteral("30"));
        QVERIFY(window_->verdictText().startsWith(QStringLiteral("Not valid: the fractional bandwidth")));
        QCOMPARE(window_->rodTable()->rowCount(), 4);
    }

    void everyControlHasAnAccessibleName()
    {
        QStringList nameless;
        for (QWidget* widget : window_->findChildren<QWidget*>()) {
            const bool control = widget->focusPolicy() != Qt::NoFocus || qobject_cast<QLabel*>(widget) != nullptr ||
                                 widget == window_->topView() || widget == window_->chart();
            if (!control || !widget->isVisibleTo(window_.get()) || widget->parentWidget()->inherits("QAbstractScrollArea") ||
                widget->parentWidget()->inherits("QAbstractSpinBox") ||
                widget->inherits("QHeaderView") || widget->inherits("QSplitterHandle") || widget->inherits("QScrollBar"))
                continue;
            const auto* label = qobject_cast<QLabel*>(widget);
            if (label && label->buddy())  // names its control, whose name it is
                continue;
            if (widget->accessibleName().isEmpty())
                nameless << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char('\n'))));
        QVERIFY(!window_->topView()->accessibleDescription().isEmpty());
    }

    // At the default size no two texts touch, on the default design and on
    // the larger ones; the screenshot of a failure is kept for a look.
    void noTwoTextsTouchAtTheDefaultSize_data()
    {
        QTest::addColumn<int>("poles");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<bool>("chebyshev");
        QTest::newRow("default four poles") << 4 << 435.0 << false;
        QTest::newRow("five-pole Chebyshev at 1296 MHz") << 5 << 1296.0 << true;
        QTest::newRow("ten poles at 144 MHz") << 10 << 144.0 << false;
        QTest::newRow("two poles at 2320 MHz") << 2 << 2320.0 << true;
    }

    void noTwoTextsTouchAtTheDefaultSize()
    {
        QFETCH(int, poles);
        QFETCH(double, frequency);
        QFETCH(bool, chebyshev);
        PoleInputs in = Chebyshev1296();
        in.poles = poles;
        in.centreFrequency = frequency;
        in.response = chebyshev ? Response::Chebyshev : Response::Butterworth;
        window_->setInputs(in);
        // At least the default size, more where the contents want it and the screen has it.
        QVERIFY(window_->width() >= 1180 && window_->height() >= 820);
        QVERIFY(window_->screen()->availableGeometry().height() >= window_->height());
        QCoreApplication::processEvents();
        const QStringList faults = Touching(TextsOf(*window_));
        if (!faults.isEmpty()) {
            const QString shot = QDir::temp().filePath(QStringLiteral("designer-%1-poles.png").arg(poles));
            window_->grab().save(shot);
            QFAIL(qPrintable(faults.join(QLatin1Char('\n')) + QStringLiteral("\nscreenshot: ") + shot));
        }
    }

    // Closed and opened again, the designer shows the same design to the
    // last bit, on the corrected dimensions if they were chosen, the same
    // metal and the same size.
    void keepsItsLastDesignBetweenRuns()
    {
        PoleInputs in = Chebyshev1296();
        in.bandwidth = 10.0L + 0.1L;  // a value no decimal text gives
        window_->setInputs(in);
        window_->correctedChoice()->setChecked(true);
        window_->metalChoice()->setCurrentIndex(window_->metalChoice()->findData(QStringLiteral("silver")));
        window_->resize(1000, 760);
        window_->close();
        window_.reset();
        QVERIFY(QFile::exists(storePath()));

        window_ = std::make_unique<DesignerWindow>(DesignerStore(storePath()));
        QVERIFY(window_->design().inputs == in);
        QVERIFY(window_->correctedChoice()->isChecked());
        QCOMPARE(window_->metalChoice()->currentData().toString(), QStringLiteral("silver"));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QTRY_COMPARE(window_->size(), QSize(1000, 760));
        // Starting from the main window takes its four inputs and keeps the rest.
        farrowick::FilterDesign record;
        record.CentreFrequency = 435;
        record.Bandwidth = 8;
        record.BoxDepth = 19.05L;
        record.RodDiameter = 9.52L;
        window_->startFrom(farrowick::poles::InputsOf(record));
        QCOMPARE(window_->design().inputs.poles, 5);
        QVERIFY(window_->design().inputs.rippleDb == 0.1L);
        QVERIFY(window_->design().inputs.centreFrequency == 435);
    }

    // A saved design that reads in part keeps every field that reads, says
    // which did not, and on closing is written back with the defaults in
    // their place; one that does not read at all is left as it is.
    void aStoreKeepsWhatReadsAndSaysWhatDoesNot_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<PoleInputs>("inputs");
        QTest::addColumn<QStringList>("dropped");
        const QByteArray chebyshev = "[Design]\nCentreFrequency=1296\nBandwidth=10\nBoxDepth=19.05\nRodDiameter=9.52\n"
                                     "Poles=5\nResponse=chebyshev\nRippleDb=0.1\n";
        auto with = [&](const char* from, const char* to) { return QByteArray(chebyshev).replace(from, to); };
        PoleInputs fourPoles = Chebyshev1296();
        fourPoles.poles = farrowick::poles::DefaultInputs().poles;
        PoleInputs butterworth = Chebyshev1296();
        butterworth.response = Response::Butterworth;
        PoleInputs centre = Chebyshev1296();
        centre.centreFrequency = farrowick::poles::DefaultInputs().centreFrequency;
        PoleInputs ripple = Chebyshev1296();
        ripple.rippleDb = farrowick::poles::DefaultInputs().rippleDb;
        QTest::newRow("whole") << chebyshev << true << Chebyshev1296() << QStringList();
        QTest::newRow("poles out of range") << with("Poles=5", "Poles=11") << true << fourPoles
                                            << QStringList{QStringLiteral("Poles=11 (a whole number from 2 to 10)")};
        QTest::newRow("number with a comma")
            << with("CentreFrequency=1296", "CentreFrequency=\"1296,5\"") << true << centre
            << QStringList{QStringLiteral("CentreFrequency=1296,5 (not a number)")};
        QTest::newRow("unknown response") << with("Response=chebyshev", "Response=elliptic") << true << butterworth
                                          << QStringList{QStringLiteral("Response=elliptic (butterworth or chebyshev)")};
        QTest::newRow("ripple out of range") << with("RippleDb=0.1", "RippleDb=5") << true << ripple
                                             << QStringList{QStringLiteral("RippleDb=5 (from 0.01 to 1 dB)")};
        QTest::newRow("older file without the response") << with("Response=chebyshev\nRippleDb=0.1\n", "") << true
                                                         << butterworth << QStringList();
        QTest::newRow("a confirmed set of another design")
            << chebyshev + "Confirmed=\"farrowick corrected dimensions 1\\nrod lengths = 168.5 168.5\\n"
                           "spacings = 26.7\\nend clearance = 28\\ntap height = 23\\ncalibration = 1 0 1 strip\\n"
                           "confirmed = yes\\n\"\n"
            << true << Chebyshev1296()
            << QStringList{QStringLiteral("Confirmed=farrowick corrected dimensions 1 (a whole set of the design's rods)")};
        QTest::newRow("template options that do not read")
            << chebyshev + "[Output]\nPaper=a3\nUnits=cm\nMountingDrill=0\nWallThickness=-1\n" << true << Chebyshev1296()
            << QStringList{QStringLiteral("Paper=a3 (a4 or letter)"), QStringLiteral("Units=cm (mm or in)"),
                           QStringLiteral("MountingDrill=0 (more than 0)"), QStringLiteral("WallThickness=-1 (0 or more)")};
        QTest::newRow("empty") << QByteArray() << true << farrowick::poles::DefaultInputs() << QStringList();
        QByteArray garbage(4096, '\0');
        for (int k = 0; k < garbage.size(); ++k)
            garbage[k] = static_cast<char>((k * 7919 + 13) % 251);
        QTest::newRow("garbage") << garbage << false << farrowick::poles::DefaultInputs() << QStringList();
    }

    void aStoreKeepsWhatReadsAndSaysWhatDoesNot()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, readable);
        QFETCH(PoleInputs, inputs);
        QFETCH(QStringList, dropped);
        window_.reset();
        QFile file(storePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        const farrowick::designer::LoadedState loaded = DesignerStore(storePath()).Load();
        QCOMPARE(loaded.file == farrowick::designer::LoadedState::File::Read, readable);
        QCOMPARE(loaded.dropped, dropped);

        auto fresh = std::make_unique<DesignerWindow>(DesignerStore(storePath()));
        QVERIFY(fresh->design().inputs == inputs);
        auto* note = fresh->findChild<QMessageBox*>(QStringLiteral("StoreNote"));
        QCOMPARE(note != nullptr, !readable || !dropped.isEmpty());
        for (const QString& entry : dropped)
            QVERIFY2(note->text().contains(entry), qPrintable(note->text()));
        if (!readable)
            QVERIFY2(note->text().contains(QStringLiteral("leaves the file as it is")), qPrintable(note->text()));
        fresh->close();
        fresh.reset();

        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        file.close();
        if (!readable) {
            QCOMPARE(after, contents);
            return;
        }
        const farrowick::designer::LoadedState again = DesignerStore(storePath()).Load();
        QVERIFY(again.file == farrowick::designer::LoadedState::File::Read);
        QCOMPARE(again.dropped, QStringList());
        QVERIFY(again.state.inputs == inputs);
    }

    // A box far too deep to draw: the window shows it and refuses its
    // templates with a message; nothing aborts, nothing is written.
    void aBoxTooDeepToDrawIsRefused()
    {
        PoleInputs deep = farrowick::poles::DefaultInputs();
        deep.boxDepth = 1e300L;
        window_->setInputs(deep);
        QCoreApplication::processEvents();
        for (const char* name : {"deep.dxf", "deep.svg", "deep.pdf"}) {
            const QString path = QDir(config_.path()).filePath(QString::fromLatin1(name));
            QVERIFY(!window_->saveDrillingTemplate(path).isEmpty());
            QVERIFY(!QFile::exists(path));
        }
    }

    void savesTouchstoneAndTemplates()
    {
        const QString touchstone = QDir(config_.path()).filePath(QStringLiteral("filter.s2p"));
        QCOMPARE(window_->saveTouchstone(touchstone), QString());
        QFile file(touchstone);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.first().startsWith(QLatin1Char('!')));
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^[0-9]"))).size(), qsizetype(window_->curve()->size()));

        QVERIFY(lines.filter(QStringLiteral("Four-pole interdigital")).size() == 1);
        const QString dxf = QDir(config_.path()).filePath(QStringLiteral("four.dxf"));
        QCOMPARE(window_->saveDrillingTemplate(dxf), QString());
        QVERIFY(QFileInfo(dxf).size() > 0);

        // Five rods: their templates, and the prototype named in the Touchstone file.
        window_->setInputs(Chebyshev1296());
        const QString five = QDir(config_.path()).filePath(QStringLiteral("five.dxf"));
        QCOMPARE(window_->saveDrillingTemplate(five), QString());
        QVERIFY(QFileInfo(five).size() > QFileInfo(dxf).size());
        QCOMPARE(window_->saveTouchstone(touchstone), QString());
        QFile fiveFile(touchstone);
        QVERIFY(fiveFile.open(QIODevice::ReadOnly));
        QVERIFY(fiveFile.readAll().contains("5-pole Chebyshev 0.10 dB interdigital"));
        QVERIFY(window_->saveDrillingTemplate(QDir(config_.path()).filePath(QStringLiteral("x.txt"))).contains(".dxf"));
    }

    // The templates' save dialog, answered as a user would: a name without a
    // template ending gets the chosen format's.
    void templateDialogEndsTheNameByTheChosenFormat_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("format");  // the filter chosen: 0 PDF, 1 SVG, 2 DXF; -1 cancels
        QTest::addColumn<QString>("expected");
        QTest::newRow("no ending, SVG") << QStringLiteral("set") << 1 << QStringLiteral("set.svg");
        QTest::newRow("no ending, DXF") << QStringLiteral("set") << 2 << QStringLiteral("set.dxf");
        QTest::newRow("another ending, PDF") << QStringLiteral("set.txt") << 0 << QStringLiteral("set.txt.pdf");
        QTest::newRow("a template ending kept") << QStringLiteral("set.dxf") << 0 << QStringLiteral("set.dxf");
        QTest::newRow("cancelled") << QStringLiteral("set") << -1 << QString();
    }

    void templateDialogEndsTheNameByTheChosenFormat()
    {
        QFETCH(QString, typed);
        QFETCH(int, format);
        QFETCH(QString, expected);
        const QDir folder(config_.path());
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            answer.stop();
            if (format < 0) {
                dialog->reject();
                return;
            }
            dialog->selectNameFilter(dialog->nameFilters().at(format));
            // Typed, as a user does: the dialog's selectFile can be undone by
            // its own selection of the suggested name once the folder loads.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            name->setText(folder.filePath(typed));
            static_cast<QDialog*>(dialog)->accept();  // public as a QDialog
        });
        answer.start(20);
        const QString path = AskTemplatePath(window_.get(), QStringLiteral("drilling-template.pdf"));
        QCOMPARE(path, expected.isEmpty() ? QString() : folder.filePath(expected));
    }

    // A name typed without its ending gets it before the question whether
    // to replace the file of that name: No leaves the file as it was.
    void savingAskBeforeReplacingTheNameWithItsEnding_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("existing");
        QTest::newRow("Touchstone") << QStringLiteral("Touchstone") << QStringLiteral("kept.s2p");
        QTest::newRow("template") << QStringLiteral("Template") << QStringLiteral("kept.pdf");
    }

    void savingAskBeforeReplacingTheNameWithItsEnding()
    {
        QFETCH(QString, button);
        QFETCH(QString, existing);
        const QDir folder(config_.path());
        const QString path = folder.filePath(existing);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the builder's own file\n");
        }
        QStringList seen;  // each dialog as it came: "file", "question: TEXT"
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                if (seen.size() >= 2) {  // the second time round: cancelled
                    seen << QStringLiteral("file again");
                    dialog->reject();
                    return;
                }
                seen << QStringLiteral("file");
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->setText(folder.filePath(QStringLiteral("kept")));
                static_cast<QDialog*>(dialog)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen << QStringLiteral("question: ") + box->text();
                box->button(QMessageBox::No)->click();
            }
        });
        answer.start(20);
        for (QAbstractButton* b : window_->findChildren<QAbstractButton*>())
            if (b->text().remove(QLatin1Char('&')).contains(button))
                b->click();
        answer.stop();
        QCOMPARE(seen.size(), 3);
        QVERIFY2(seen.at(1).startsWith(QStringLiteral("question: ") + existing + QStringLiteral(" already exists")),
                 qPrintable(seen.join(QStringLiteral(" | "))));
        QCOMPARE(seen.at(2), QStringLiteral("file again"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the builder's own file\n"));
    }

    // Saving with the corrected dimensions before the worker has them waits
    // for the worker with the window painting and a progress dialog up.
    void savingWhileCorrectingKeepsTheWindowAlive()
    {
        PoleInputs in = Chebyshev1296();
        in.poles = 8;
        window_->setInputs(in);
        window_->correctedChoice()->click();
        int ticks = 0;
        bool progressShown = false;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            ++ticks;
            if (qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()))
                progressShown = true;
        });
        beat.start(10);
        const QString touchstone = QDir(config_.path()).filePath(QStringLiteral("while-correcting.s2p"));
        QElapsedTimer clock;
        clock.start();
        const QString result = window_->saveTouchstone(touchstone);
        beat.stop();
        QVERIFY2(result.isEmpty() || result.startsWith(QStringLiteral("No correction")), qPrintable(result));
        QVERIFY(window_->correction().has_value());
        if (clock.elapsed() > 100) {  // long enough to be seen
            QVERIFY2(ticks > 2, qPrintable(QString::number(ticks)));
            QVERIFY(progressShown);
        }
    }

    // The designer and the Predicted Response window give one design in one
    // metal the same figures, on screen and in their Touchstone files.
    void figuresAreThePredictedResponseWindows()
    {
        farrowick::responseview::ResponseWindow response;
        farrowick::FilterDesign record;
        farrowick::LoadDefaultDesign(record);
        farrowick::ComputeDesign(record);
        response.setDesign(farrowick::poles::FromRecord(record));
        QCOMPARE(response.metalChoice()->currentData().toString(), window_->metalChoice()->currentData().toString());
        const auto numbers = [](const QString& text) {
            QStringList found;
            const QRegularExpression number(QStringLiteral("[0-9]+\\.[0-9]+"));
            for (auto it = number.globalMatch(text); it.hasNext();)
                found << it.next().captured();
            return found;
        };
        for (const QString& figure : {QStringLiteral("-3 dB edges"), QStringLiteral("-40 dB edges"),
                                      QStringLiteral("Insertion loss")}) {
            QLabel* shown = nullptr;
            for (QLabel* label : window_->findChildren<QLabel*>())
                if (label->accessibleName() == figure)
                    shown = label;
            QVERIFY2(shown != nullptr, qPrintable(figure));
            QCOMPARE(numbers(shown->text()), numbers(response.figureText(figure)));
        }
        const QDir folder(config_.path());
        QCOMPARE(window_->saveTouchstone(folder.filePath(QStringLiteral("designer.s2p"))), QString());
        QVERIFY(response.saveTouchstone(folder.filePath(QStringLiteral("response.s2p"))));
        const auto conductorLine = [&folder](const QString& name) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                return QString();
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            return lines.filter(QStringLiteral("unloaded Q")).value(0);
        };
        QVERIFY2(!conductorLine(QStringLiteral("designer.s2p")).contains(QStringLiteral("unloaded Q -")),
                 qPrintable(conductorLine(QStringLiteral("designer.s2p"))));
        QCOMPARE(conductorLine(QStringLiteral("designer.s2p")), conductorLine(QStringLiteral("response.s2p")));
    }

    // Under a dark palette the drawing's dimensions are drawn in its light
    // window text, read back from the rendered view.
    void theTopViewDrawsInThePalettesInk()
    {
        QPalette dark = window_->palette();
        dark.setColor(QPalette::Window, QColor(40, 40, 40));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        window_->topView()->setPalette(dark);
        const QImage shot = window_->topView()->grab().toImage();
        QRectF box;
        for (const DrawnText& t : window_->topView()->picture().texts)
            if (t.role == QStringLiteral("box inside length"))
                box = t.box;
        QVERIFY(!box.isEmpty());
        const qreal ratio = shot.devicePixelRatio();
        int lightest = 0;
        for (int y = int(box.top() * ratio); y < int(box.bottom() * ratio); ++y)
            for (int x = int(box.left() * ratio); x < int(box.right() * ratio); ++x)
                lightest = std::max(lightest, QColor(shot.pixel(x, y)).lightness());
        QVERIFY2(lightest > 150, qPrintable(QString::number(lightest)));
    }

    // Tab walks every control and comes round again: into the tables and
    // out of them, through the buttons.
    void tabLeavesTheTablesAndReachesTheButtons()
    {
        entry("CentreFrequency")->setFocus();
        QSet<QWidget*> reached;
        bool table = false;
        for (int press = 0; press < 60; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == entry("CentreFrequency"))
                break;
            reached.insert(now);
            table = table || now == window_->rodTable();
        }
        QCOMPARE(QApplication::focusWidget(), entry("CentreFrequency"));
        QVERIFY(table);
        for (QPushButton* button : window_->findChildren<QPushButton*>())
            if (button->isEnabled() && button->isVisibleTo(window_.get()))
                QVERIFY2(reached.contains(button), qPrintable(button->text()));
    }

    // Escape and Ctrl+W close the window.
    void closeKeysCloseTheWindow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }

    void closeKeysCloseTheWindow()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!window_->isVisible());

        farrowick::responseview::ResponseWindow response;
        response.show();
        response.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&response));
        QTest::keyClick(&response, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!response.isVisible());
    }

    // On a 1366 x 768 screen (its panel and the frame taken off), at any
    // font size (this runs again at QT_FONT_DPI=144): the window fits, the
    // buttons are on it, the tables show three rows under whole headers and
    // no number is cut, even a 30 MHz box's.
    void fitsALaptopScreen()
    {
        PoleInputs in = farrowick::poles::DefaultInputs();
        in.centreFrequency = 30;
        in.bandwidth = 1;
        in.poles = 2;
        window_->setInputs(in);
        const QSize available(1366, 768 - 28);
        window_->resize(DesignerWindow::StartSize(available, QSize(4000, 4000)));
        QTest::qWait(50);
        QVERIFY2(window_->width() <= available.width() && window_->height() <= available.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(window_->width()).arg(window_->height())));
        // Each button on the window, or brought into sight by the scroll area.
        auto* scroll = window_->findChild<QScrollArea*>(QStringLiteral("DesignerScroll"));
        QVERIFY(scroll != nullptr);
        for (QPushButton* button : window_->findChildren<QPushButton*>()) {
            QWidget* frame = window_.get();
            if (scroll->widget()->isAncestorOf(button)) {
                scroll->ensureWidgetVisible(button);
                frame = scroll->viewport();
            }
            const QRect placed(button->mapTo(frame, QPoint(0, 0)), button->size());
            QVERIFY2(frame->rect().contains(placed), qPrintable(button->text()));
        }
        for (QTableWidget* table : {window_->rodTable(), window_->boxTable()}) {
            QVERIFY(table->minimumHeight() >= 3 * table->verticalHeader()->defaultSectionSize());
            const QFontMetrics metrics = table->fontMetrics();
            for (int column = 0; column < table->columnCount(); ++column) {
                const int width = table->columnWidth(column);
                for (const QString& line : table->horizontalHeaderItem(column)->text().split(QLatin1Char('\n')))
                    QVERIFY2(metrics.horizontalAdvance(line) < width, qPrintable(line));
                for (int row = 0; row < table->rowCount(); ++row)
                    QVERIFY2(metrics.horizontalAdvance(cell(table, row, column)) < width,
                             qPrintable(cell(table, row, column)));
            }
        }
    }

    // The window opens at the size its contents need in the font's metrics,
    // as far as the screen has room: no sideways scrolling where it fits.
    // Also at half as large again a font (as at 144 dpi without scaling),
    // where the contents measured before the show came out a fifth narrower.
    void opensAtTheSizeItsContentsNeed()
    {
        const QFont font = QApplication::font();
        for (const double scale : {1.0, 1.5}) {
            QFont larger = font;
            larger.setPointSizeF(font.pointSizeF() * scale);
            QApplication::setFont(larger);
            QFile::remove(storePath());
            DesignerWindow window{DesignerStore(storePath())};
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QApplication::setFont(font);
            const QSize available = window.screen()->availableSize();
            // (never below its least size, which a very large font can take past the screen)
            QCOMPARE(window.size(), window.fittedSize(available).expandedTo(window.minimumSizeHint()));
            auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("DesignerScroll"));
            if (window.width() < available.width() - 16)
                QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        }
    }

    // A verdict that wraps onto more lines moves nothing below it.
    void aLongVerdictMovesNothing()
    {
        const QPoint chart = window_->chart()->mapTo(window_.get(), QPoint(0, 0));
        const QPoint topView = window_->topView()->mapTo(window_.get(), QPoint(0, 0));
        retype("Bandwidth", QStringLiteral("30"));
        QTRY_VERIFY(window_->verdictText().startsWith(QStringLiteral("Not valid")));
        QApplication::processEvents();
        QCOMPARE(window_->chart()->mapTo(window_.get(), QPoint(0, 0)), chart);
        QCOMPARE(window_->topView()->mapTo(window_.get(), QPoint(0, 0)), topView);
    }

    // Ctrl+C on a table copies it whole as tab-separated lines.
    void tablesCopyAsText()
    {
        window_->rodTable()->setFocus();
        QTest::keyClick(window_->rodTable(), Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + window_->rodTable()->rowCount());
        QVERIFY(lines.first().startsWith(QStringLiteral("Rod\tGrounded in\tFrom left wall as computed")));
        QCOMPARE(lines.at(1).split(QLatin1Char('\t')).at(4), rodCell(0, kLength));
    }

    void checkButtonAsksForTheDesignShown()
    {
        window_->setInputs(Chebyshev1296());
        QSignalSpy asked(window_.get(), &DesignerWindow::fieldSolverCheckRequested);
        for (QAbstractButton* button : window_->findChildren<QAbstractButton*>())
            if (button->text().contains(QStringLiteral("Check with")))
                button->click();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().first().value<PoleInputs>() == Chebyshev1296());
        QCOMPARE(asked.first().at(1).toBool(), false);
        QSignalSpy confirm(window_.get(), &DesignerWindow::fieldSolverConfirmRequested);
        for (QAbstractButton* button : window_->findChildren<QAbstractButton*>())
            if (button->text().remove(QLatin1Char('&')).contains(QStringLiteral("Confir")))
                button->click();
        QCOMPARE(confirm.size(), 1);
        QVERIFY(confirm.first().first().value<PoleInputs>() == Chebyshev1296());
        // Its curve goes over the predicted one while the design and the metal stay.
        QComboBox* metal = window_->metalChoice();
        metal->setCurrentIndex(metal->findData(QStringLiteral("copper")));
        window_->setSimulated(Chebyshev1296(), *window_->curve(), QStringLiteral("brass"));
        QCOMPARE(metal->currentData().toString(), QStringLiteral("brass"));
        QVERIFY(window_->chart()->content().overlay.has_value());
        metal->setCurrentIndex(metal->findData(QStringLiteral("silver")));
        QVERIFY(!window_->chart()->content().overlay.has_value());
        metal->setCurrentIndex(metal->findData(QStringLiteral("brass")));
        QVERIFY(window_->chart()->content().overlay.has_value());
        QCOMPARE(window_->chart()->content().overlayName, QStringLiteral("simulated"));
        // A run of the corrected dimensions is named so beside the filter as computed.
        window_->setSimulated(Chebyshev1296(), *window_->curve(), QStringLiteral("brass"), true);
        QCOMPARE(window_->chart()->content().overlayName, QStringLiteral("simulated, corrected"));
        retype("Bandwidth", QStringLiteral("11"));
        QVERIFY(!window_->chart()->content().overlay.has_value());
    }

    // The filter as drawn stands beside the prediction and follows every
    // change: as computed, the default design's lies about 2 % high (the
    // rules of thumb); with "Use corrected dimensions" it is the corrected
    // filter's and lies on the prediction; unchecked, the design's own again.
    void asDrawnCurveFollowsTheDesignAndTheCorrection()
    {
        // Midway between the first and the last sample at -3 dB or above.
        const auto centre = [](const farrowick::response::SParameterCurve& curve) {
            const auto passes = [](const farrowick::response::SParameterSample& s) { return std::norm(s.s21) >= 0.5L; };
            const auto first = std::find_if(curve.begin(), curve.end(), passes);
            const auto last = std::find_if(curve.rbegin(), curve.rend(), passes);
            return double(first->frequencyMHz + last->frequencyMHz) / 2;
        };
        const auto shown = [this] { return window_->chart()->content().asDrawn; };
        QVERIFY(shown().has_value());
        QCOMPARE(window_->chart()->content().asDrawnName, QStringLiteral("as drawn"));
        QVERIFY(std::abs(centre(*shown()) / 435 - 1) > 0.015);

        retype("CentreFrequency", QStringLiteral("440"));
        QVERIFY(shown().has_value());
        QVERIFY(std::abs(centre(*shown()) / 440 - 1) > 0.015);
        retype("CentreFrequency", QStringLiteral("435"));

        window_->correctedChoice()->click();
        QTRY_VERIFY_WITH_TIMEOUT(window_->asDrawnIsCorrected(), 20000);
        QCOMPARE(window_->chart()->content().asDrawnName, QStringLiteral("as drawn, corrected"));
        QVERIFY2(std::abs(centre(*shown()) - centre(*window_->curve())) < 0.5, qPrintable(QString::number(centre(*shown()))));

        window_->correctedChoice()->click();
        QVERIFY(!window_->asDrawnIsCorrected());
        QVERIFY(std::abs(centre(*shown()) / 435 - 1) > 0.015);
        // Narrow and high, the rules of thumb put the drawn band below the
        // span: its name says where, and End brings it onto the chart.
        window_->setInputs(Chebyshev1296());
        QVERIFY(shown().has_value());
        const QString name = window_->chart()->content().asDrawnName;
        QVERIFY2(name.startsWith(QStringLiteral("as drawn (its band ")) &&
                     name.endsWith(QStringLiteral(" MHz, below the span: End shows it)")),
                 qPrintable(name));
        const double from = static_cast<double>(window_->curve()->front().frequencyMHz);
        QVERIFY(static_cast<double>(shown()->front().frequencyMHz) < from);
        QVERIFY(window_->verdictText().contains(QStringLiteral("no pass band in the chart's span")));
        window_->chart()->setFocus();
        QTest::keyClick(window_->chart(), Qt::Key_End);
        QVERIFY(window_->chart()->layout().fromMHz < from);
        // No design, no curves.
        retype("Bandwidth", QStringLiteral("1e"));
        QVERIFY(!shown().has_value());
    }

    // Checking "Use corrected dimensions" corrects in the background: the
    // window answers typing meanwhile, the corrected columns fill in, and
    // the template then draws the corrected rods, each its own length.
    void correctedDimensionsFillTheirColumnsAndTheTemplate()
    {
        QCOMPARE(rodCell(0, kLengthCorrected), QStringLiteral("\u2013"));
        QCOMPARE(rodCell(0, kPositionCorrected), QStringLiteral("\u2013"));
        QVERIFY(!window_->correction().has_value());

        window_->correctedChoice()->click();
        QCOMPARE(window_->correctionText(), QStringLiteral("Correcting\u2026"));
        retype("Bandwidth", QStringLiteral("8.5"));  // typed on while the correction waits or runs
        QCOMPARE(window_->rodTable()->rowCount(), 4);
        retype("Bandwidth", QStringLiteral("8"));
        QTRY_VERIFY_WITH_TIMEOUT(window_->correction().has_value(), 20000);
        QVERIFY(window_->correctionText().startsWith(QStringLiteral("Corrected:")));
        // How far to trust it: the model's expected error at 435 MHz, which
        // the builder's screws can take up.
        QVERIFY2(window_->correctionText().contains(QStringLiteral("Expected error of the model at 435.000 MHz")) &&
                     window_->correctionText().contains(QStringLiteral("within the tuning screws' \u00b1")),
                 qPrintable(window_->correctionText()));
        QVERIFY(window_->design().inputs == farrowick::poles::DefaultInputs());

        const farrowick::correction::Dimensions& corrected = window_->correction()->corrected;
        const auto mm = [](long double value) { return QString::number(double(value), 'f', 2) + QStringLiteral(" mm"); };
        // Each rod's place from the left wall is the corrected clearance and
        // spacings added up, as the template drills it.
        long double position = corrected.endClearance;
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rodCell(i, kLengthCorrected), mm(corrected.rodLengths[std::size_t(i)]));
            QCOMPARE(rodCell(i, kPositionCorrected), mm(position));
            if (i < 3)
                position += corrected.spacings[std::size_t(i)];
        }
        QVERIFY(rodCell(3, kPositionCorrected) != rodCell(3, kPosition));
        QCOMPARE(rodCell(0, kSpacingCorrected), mm(corrected.spacings[0]));
        // The screws at the nominal depths the calculator's correction gives.
        QVERIFY(corrected.screws.has_value());
        QVERIFY(window_->correction()->screws.has_value());
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rodCell(i, QStringLiteral("Screw depth\ncorrected")), mm(corrected.screws->depths[std::size_t(i)]));
            QCOMPARE(rodCell(i, QStringLiteral("MHz per turn\ncorrected")),
                     QString::number(window_->correction()->screws->rods[std::size_t(i)].mhzPerTurn, 'f', 2));
        }
        QCOMPARE(cell(window_->boxTable(), 6, 2), mm(corrected.tapHeight));
        // The design's own numbers stay beside them.
        const farrowick::poles::DimensionTexts own =
            farrowick::poles::TextsOf(window_->design(), '.', Millimetres::Hundredths);
        QCOMPARE(boxValue(QStringLiteral("Input tap height")), Text(own.tapHeight));
        // The drawing shows what is cut: the corrected numbers, each end rod its own length.
        const std::pair<QString, QString> drawnCorrected[] = {
            {QStringLiteral("spacing 1-2"), mm(corrected.spacings[0])},
            {QStringLiteral("spacing 2-3"), mm(corrected.spacings[1])},
            {QStringLiteral("left end clearance"), mm(corrected.endClearance)},
            {QStringLiteral("box inside length"), mm(corrected.BoxWidth())},
            {QStringLiteral("input tap height"), mm(corrected.tapHeight)},
            {QStringLiteral("output tap height"), mm(corrected.tapHeight)},
            {QStringLiteral("rod length"), mm(corrected.rodLengths.front())},
            {QStringLiteral("rod 4 length"), mm(corrected.rodLengths.back())},
        };
        for (const auto& [role, text] : drawnCorrected)
            QCOMPARE(drawn(role), text);
        QVERIFY(drawn(QStringLiteral("spacing 1-2")) != Text(own.spacings[0]));

        const QString dxf = QDir(config_.path()).filePath(QStringLiteral("corrected.dxf"));
        QCOMPARE(window_->saveDrillingTemplate(dxf), QString());
        QFile file(dxf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QStringList lengths;
        for (const long double length : corrected.rodLengths)
            lengths << QString::number(double(length), 'f', 2);
        QVERIFY2(text.contains(QStringLiteral("Rod lengths, rods 1 to 4: ") + lengths.join(QStringLiteral(", "))),
                 qPrintable(lengths.join(QStringLiteral(", "))));
        QVERIFY(text.contains(QStringLiteral("Dimensions corrected against the filter as drawn")));
        // The Touchstone file holds the corrected filter as drawn.
        const QString touchstone = QDir(config_.path()).filePath(QStringLiteral("corrected.s2p"));
        QCOMPARE(window_->saveTouchstone(touchstone), QString());
        QFile curve(touchstone);
        QVERIFY(curve.open(QIODevice::ReadOnly));
        const QByteArray written = curve.readAll();
        QVERIFY(written.contains("! Model: the filter as drawn"));
        QVERIFY(written.contains("! Dimensions corrected against the filter as drawn"));

        // The field-solver check is asked for on the corrected dimensions.
        QSignalSpy asked(window_.get(), &DesignerWindow::fieldSolverCheckRequested);
        for (QAbstractButton* button : window_->findChildren<QAbstractButton*>())
            if (button->text().contains(QStringLiteral("Check with")))
                button->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(1).toBool(), true);

        // Unchecked, the outputs are the design's own again.
        window_->correctedChoice()->click();
        QCOMPARE(drawn(QStringLiteral("spacing 1-2")), Text(own.spacings[0]));
        QCOMPARE(drawn(QStringLiteral("rod 4 length")), Text(own.rodLength));
        QCOMPARE(window_->saveDrillingTemplate(dxf), QString());
        QFile plain(dxf);
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QVERIFY(!plain.readAll().contains("Rod lengths"));
    }

    // A confirmation's set becomes the corrected dimensions: the column, the
    // drawing, the template and the Touchstone file all take it, and the
    // chart says whose curve it draws.
    void aConfirmedSetIsWhatEveryOutputCuts()
    {
        const PoleInputs inputs = farrowick::poles::DefaultInputs();
        const farrowick::correction::HandedDimensions confirmed{
            {{168.55L, 167.11L, 167.12L, 168.55L}, {26.81L, 29.52L, 26.81L}, 13.41L, 23.85L},
            {1.0274, -1.95, 1, farrowick::asdrawn::TapConductor::SolverStrip},
            true};
        window_->setConfirmed(inputs, confirmed);
        QVERIFY(window_->correctedChoice()->isChecked());
        QVERIFY(window_->correctedSet() != nullptr);
        QCOMPARE(rodCell(0, kLengthCorrected), QStringLiteral("168.55 mm"));
        QCOMPARE(rodCell(0, kSpacingCorrected), QStringLiteral("26.81 mm"));
        QCOMPARE(cell(window_->boxTable(), 6, 2), QStringLiteral("23.85 mm"));
        QCOMPARE(drawn(QStringLiteral("input tap height")), QStringLiteral("23.85 mm"));
        QVERIFY(window_->correctionText().startsWith(QStringLiteral("Confirmed in the field solver")));
        QCOMPARE(window_->chart()->content().asDrawnName, QStringLiteral("as drawn, confirmed dimensions"));

        const QDir folder(config_.path());
        const QString dxf = folder.filePath(QStringLiteral("confirmed.dxf"));
        QCOMPARE(window_->saveDrillingTemplate(dxf), QString());
        QFile file(dxf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Rod lengths, rods 1 to 4: 168.55, 167.11, 167.12, 168.55"));
        // The Touchstone file holds the confirmed set through the refitted model.
        const farrowick::poles::PoleDesign design = farrowick::poles::Design(inputs);
        const farrowick::asdrawn::AsDrawnModel model(farrowick::correction::GeometryOf(design, confirmed.dimensions),
                                                     farrowick::response::FindConductor("copper")->conductivity,
                                                     confirmed.calibration);
        const QString s2p = folder.filePath(QStringLiteral("confirmed.s2p"));
        QCOMPARE(window_->saveTouchstone(s2p), QString());
        QVERIFY(window_->asDrawnIsCorrected());
        const auto& asDrawn = *window_->chart()->content().asDrawn;
        const farrowick::response::SParameterSample& middle = asDrawn[asDrawn.size() / 2];
        QVERIFY(std::abs(middle.s21 - model.Evaluate(middle.frequencyMHz).s21) < 1e-12L);

        // Another design: the confirmation was not of it.
        retype("Bandwidth", QStringLiteral("8.5"));
        QVERIFY(window_->confirmation() == nullptr);
        QVERIFY(window_->correctionText() != QStringLiteral("Confirmed in the field solver: the outputs use the "
                                                            "confirmed dimensions."));
    }

    // A run on a design that cannot be built starts only when asked for.
    void aRunOnAnUnbuildableDesignAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void aRunOnAnUnbuildableDesignAsksFirst()
    {
        QFETCH(bool, yes);
        PoleInputs in = farrowick::poles::DefaultInputs();
        in.centreFrequency = 10000;
        in.bandwidth = 100;
        window_->setInputs(in);
        QSignalSpy asked(window_.get(), &DesignerWindow::fieldSolverCheckRequested);
        QString question;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                question = box->text();
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            }
        });
        answer.start(20);
        for (QAbstractButton* button : window_->findChildren<QAbstractButton*>())
            if (button->text().contains(QStringLiteral("Check with")))
                button->click();
        answer.stop();
        QVERIFY2(question.startsWith(QStringLiteral("Not valid: ")), qPrintable(question));
        QCOMPARE(asked.size(), yes ? 1 : 0);
    }

    // A run's result stays with the design it was started for: once the
    // design on show changes, the window says whose it was, and its summary
    // can still be asked for.
    void aRunsResultStaysWithItsDesign()
    {
        const PoleInputs inputs = farrowick::poles::DefaultInputs();
        window_->setSimulated(inputs, *window_->curve(), window_->metalChoice()->currentData().toString());
        window_->setRunResult(inputs, QStringLiteral("Check with Field Solver"), QStringLiteral("Simulated centre: 435"));
        auto* note = window_->findChild<QLabel*>(QStringLiteral("RunNote"));
        QVERIFY(note != nullptr);
        QVERIFY(!note->isVisible());
        QVERIFY(window_->chart()->content().overlay.has_value());
        retype("Bandwidth", QStringLiteral("9"));
        QVERIFY(!window_->chart()->content().overlay.has_value());
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains(QStringLiteral("was of 435.000 MHz \u00b18.00 MHz, 4 poles")), qPrintable(note->text()));
        QSignalSpy summary(window_.get(), &DesignerWindow::summaryRequested);
        for (QAbstractButton* button : window_->findChildren<QAbstractButton*>())
            if (button->text().contains(QStringLiteral("Summary")))
                button->click();
        QCOMPARE(summary.size(), 1);
        QCOMPARE(window_->lastRun()->summary, QStringLiteral("Simulated centre: 435"));
        retype("Bandwidth", QStringLiteral("8"));
        QVERIFY(!note->isVisible());
        QVERIFY(window_->chart()->content().overlay.has_value());
    }

    // A design the rods cannot realise: the window names the shortfall and
    // the outputs refuse it rather than write the design's dimensions.
    void anUncorrectableDesignSaysWhatFallsShort()
    {
        retype("Bandwidth", QStringLiteral("80"));
        window_->correctedChoice()->click();
        QTRY_VERIFY_WITH_TIMEOUT(window_->correction().has_value(), 20000);
        QVERIFY2(window_->correctionText().startsWith(QStringLiteral("No correction meets the target: centre ")),
                 qPrintable(window_->correctionText()));
        const QString pdf = QDir(config_.path()).filePath(QStringLiteral("refused.pdf"));
        QVERIFY(window_->verdictText().contains(QStringLiteral("no correction meets the target")));
        QVERIFY(window_->saveDrillingTemplate(pdf).contains(QStringLiteral("no correction meets the target")));
        QVERIFY(!QFile::exists(pdf));
    }
};

QTEST_MAIN(DesignerWindowTest)
#include "DesignerWindowTest.moc"
