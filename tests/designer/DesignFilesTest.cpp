// SPDX-License-Identifier: GPL-3.0-or-later
// The Filter Designer's named designs and outputs in the test desktop: a
// design file written and opened again to the last bit with its confirmed
// set, files it cannot read refused with the design on show kept, the recent
// list and the confirmed set kept in the store, undo and redo of the inputs,
// another design compared, every curve saved, the template options, the
// sensitivity and gaps of what is cut, the printed sheet, and the keys.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QPageLayout>
#include <QPrinter>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include "correction/DesignFile.h"
#include "correction/Dimensions.h"
#include "correction/Sensitivity.h"
#include "designer/DesignMenu.h"
#include "designer/OutputOptionsDialog.h"
#include "designer/SensitivityTable.h"
#include "response/DesignResponse.h"
#include "responseview/ResponseWindow.h"
#include "designer/DesignerStore.h"
#include "designer/DesignerWindow.h"
#include "designer/NumberEntry.h"

using farrowick::correction::DesignFile;
using farrowick::correction::HandedDimensions;
using farrowick::designer::DesignerStore;
using farrowick::designer::DesignerWindow;
using farrowick::designer::DesignMenu;
using farrowick::poles::PoleInputs;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A set as a confirmation hands it back: the design's own numbers, moved a
// little, and a refitted calibration.
HandedDimensions ConfirmedSet(const PoleInputs& inputs)
{
    HandedDimensions set;
    set.dimensions = farrowick::correction::DimensionsOf(farrowick::poles::Design(inputs));
    for (long double& length : set.dimensions.rodLengths)
        length -= 0.37L;
    set.calibration = {1.0274, -1.95, 1, farrowick::asdrawn::TapConductor::SolverStrip};
    set.confirmed = true;
    return set;
}

}  // namespace

class DesignFilesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    std::unique_ptr<DesignerWindow> window_;

    QString path(const char* name) const { return QDir(folder_.path()).filePath(QString::fromLatin1(name)); }
    DesignMenu& menu() const { return *window_->designMenu(); }
    farrowick::designer::NumberEntry* entry(const char* name) const { return window_->entry(QString::fromLatin1(name)); }

    void retype(const char* name, const QString& text)
    {
        auto* e = entry(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }

    void openWindow()
    {
        window_ = std::make_unique<DesignerWindow>(DesignerStore(path("designer.ini")));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(folder_.isValid());
    }

    void init()
    {
        QFile::remove(path("designer.ini"));
        openWindow();
    }

    void cleanup() { window_.reset(); }

    // Saved and opened again, in another window: the same inputs to the
    // last bit, the metal, the corrected choice and the confirmed set, which
    // the outputs then cut.
    void aDesignFileOpensToTheSameDesign()
    {
        const PoleInputs chebyshev{1296.1L, 7.3L, 19.05L, 6.35L, 5, farrowick::poles::Response::Chebyshev, 0.043L};
        window_->setInputs(chebyshev);
        window_->metalChoice()->setCurrentIndex(window_->metalChoice()->findData(QStringLiteral("silver")));
        const HandedDimensions confirmed = ConfirmedSet(chebyshev);
        window_->setConfirmed(chebyshev, confirmed);
        QCOMPARE(menu().saveDesign(path("chebyshev.fwdesign")), QString());
        QVERIFY(ReadAll(path("chebyshev.fwdesign")).startsWith("farrowick design 1\ncentre frequency = 1296.1\n"));
        QVERIFY(window_->windowTitle().startsWith(QStringLiteral("chebyshev.fwdesign - Filter Designer")));

        window_.reset();
        QFile::remove(path("designer.ini"));
        openWindow();
        QVERIFY(window_->design().inputs == farrowick::poles::DefaultInputs());
        QVERIFY(window_->confirmation() == nullptr);
        QCOMPARE(menu().openDesign(path("chebyshev.fwdesign")), QString());
        QVERIFY(window_->design().inputs == chebyshev);
        QCOMPARE(window_->metalName(), QStringLiteral("silver"));
        QVERIFY(window_->correctedChoice()->isChecked());
        QVERIFY(window_->confirmation() != nullptr && *window_->confirmation() == confirmed);
        QVERIFY(window_->correctedSet() == &window_->confirmation()->dimensions);
        QVERIFY(window_->asDrawnIsCorrected());
        QCOMPARE(menu().recent().value(0), path("chebyshev.fwdesign"));

        // A file of the design as computed holds no set, and opening it drops the one on show.
        window_->setInputs(farrowick::poles::DefaultInputs());
        window_->correctedChoice()->setChecked(false);
        QCOMPARE(menu().saveDesign(path("plain.fwdesign")), QString());
        QVERIFY(!ReadAll(path("plain.fwdesign")).contains("corrected dimensions"));
        QCOMPARE(menu().openDesign(path("chebyshev.fwdesign")), QString());
        QCOMPARE(menu().openDesign(path("plain.fwdesign")), QString());
        QVERIFY(window_->confirmation() == nullptr);
        QVERIFY(!window_->correctedChoice()->isChecked());
    }

    // What cannot be read is refused with its reason, and the design on show stays.
    void filesItCannotReadAreRefused()
    {
        window_->setInputs({500, 10, 25.4L, 9.52L, 6, farrowick::poles::Response::Butterworth, 0.1L});
        const PoleInputs shown = window_->design().inputs;
        const QByteArray good = QByteArray::fromStdString(farrowick::correction::DesignFileText(DesignFile{}));
        QByteArray later = good;
        later.replace("design 1", "design 2");
        const struct {
            const char* name;
            QByteArray bytes;  // none: no file
            const char* reason;
        } cases[] = {
            {"later.fwdesign", later, "version 2, and this program reads version 1 only"},
            {"settings.fwdesign", "[Design]\nPoles=4\n", "not a design file"},
            {"cut.fwdesign", good.left(good.indexOf("poles")), "it has no poles"},
            {"huge.fwdesign", good + QByteArray(70000, ' '), "larger than any design file"},
            {"absent.fwdesign", {}, "cannot be opened"},
            {"pipe.fwdesign", {}, "not a file but a device or a pipe"},  // opening it would wait for a writer
            {"folder.fwdesign", {}, "it is a folder"},
        };
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe.fwdesign")).constData(), 0600), 0);
        QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("folder.fwdesign")));
        for (const auto& c : cases) {
            if (!c.bytes.isNull())
                WriteAll(path(c.name), c.bytes);
            const QString error = menu().openDesign(path(c.name));
            QVERIFY2(error.contains(QString::fromLatin1(c.reason)) && error.endsWith(QLatin1Char('.')),
                     qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + error));
            QVERIFY2(window_->design().inputs == shown, c.name);
            QVERIFY2(!menu().recent().contains(path(c.name)), c.name);
        }
    }

    // The store keeps the recent files, newest first and each once, and the
    // confirmed set of the design it keeps; a confirmation of another design
    // is not kept for this one.
    void theStoreKeepsRecentFilesAndTheConfirmedSet()
    {
        const char* names[] = {"a,b.fwdesign", "second.fwdesign", "third.fwdesign"};
        for (const char* name : names)
            QCOMPARE(menu().saveDesign(path(name)), QString());
        QCOMPARE(menu().saveDesign(path("a,b.fwdesign")), QString());
        const QStringList recent{path("a,b.fwdesign"), path("third.fwdesign"), path("second.fwdesign")};
        QCOMPARE(menu().recent(), recent);
        const PoleInputs inputs = window_->design().inputs;
        window_->setConfirmed(inputs, ConfirmedSet(inputs));
        PoleInputs other = inputs;
        other.poles = 5;
        QVERIFY(window_->saveState());

        window_.reset();
        openWindow();
        QCOMPARE(menu().recent(), recent);
        QCOMPARE(menu().menu()->findChild<QMenu*>(QStringLiteral("RecentDesigns"))->actions().size(), 3);
        QVERIFY(window_->confirmation() != nullptr && *window_->confirmation() == ConfirmedSet(inputs));
        QVERIFY(window_->correctedSet() == &window_->confirmation()->dimensions);

        window_->setConfirmed(other, ConfirmedSet(other));  // of a design not on show
        QVERIFY(window_->saveState());
        window_.reset();
        openWindow();
        QVERIFY(window_->confirmation() == nullptr);
    }

    // The keys of one control in a row undo as one step, another control's
    // as the next; a change after an undo drops what redo had.
    void undoAndRedoTheInputs()
    {
        const PoleInputs start = window_->design().inputs;
        QVERIFY(!menu().action(QStringLiteral("Undo"))->isEnabled());
        retype("CentreFrequency", QStringLiteral("500"));
        window_->polesChoice()->setFocus();
        QTest::keyClick(window_->polesChoice(), Qt::Key_Up);
        QTest::keyClick(window_->polesChoice(), Qt::Key_Up);
        QCOMPARE(window_->design().inputs.poles, 6);
        window_->metalChoice()->setFocus();
        window_->metalChoice()->setCurrentIndex(window_->metalChoice()->findData(QStringLiteral("brass")));

        QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window_->metalName(), QStringLiteral("copper"));
        QCOMPARE(window_->design().inputs.poles, 6);
        menu().action(QStringLiteral("Undo"))->trigger();
        QCOMPARE(window_->design().inputs.poles, 4);
        QCOMPARE(double(window_->design().inputs.centreFrequency), 500.0);
        menu().action(QStringLiteral("Undo"))->trigger();
        QVERIFY(window_->design().inputs == start);
        QCOMPARE(entry("CentreFrequency")->text(), QStringLiteral("435.000"));
        QVERIFY(!menu().action(QStringLiteral("Undo"))->isEnabled());

        menu().action(QStringLiteral("Redo"))->trigger();
        QCOMPARE(double(window_->design().inputs.centreFrequency), 500.0);
        QVERIFY(menu().action(QStringLiteral("Redo"))->isEnabled());
        retype("Bandwidth", QStringLiteral("9"));
        QVERIFY(!menu().action(QStringLiteral("Redo"))->isEnabled());
        menu().action(QStringLiteral("Undo"))->trigger();
        QCOMPARE(double(window_->design().inputs.bandwidth), 8.0);
        QCOMPARE(window_->design().inputs.poles, 4);
    }

    // Another design's curve drawn beside this one, in its own metal, kept
    // while this one changes and until cleared; what cannot be drawn refused.
    void anotherDesignIsComparedOnTheChart()
    {
        const PoleInputs five{440, 9, 25.4L, 9.52L, 5, farrowick::poles::Response::Chebyshev, 0.05L};
        window_->setInputs(five);
        window_->metalChoice()->setCurrentIndex(window_->metalChoice()->findData(QStringLiteral("brass")));
        QCOMPARE(menu().saveDesign(path("five.fwdesign")), QString());
        window_->setInputs(farrowick::poles::DefaultInputs());
        window_->metalChoice()->setCurrentIndex(window_->metalChoice()->findData(QStringLiteral("copper")));

        QCOMPARE(menu().compareWith(path("five.fwdesign")), QString());
        const auto& content = window_->chart()->content();
        QVERIFY(content.reference.has_value());
        const farrowick::response::SParameterCurve expected = farrowick::response::ResponseCurve(
            farrowick::poles::Design(five), *farrowick::response::FindConductor("brass"));
        QCOMPARE(content.reference->size(), expected.size());
        QVERIFY(content.reference->at(17).s21 == expected.at(17).s21);
        QCOMPARE(content.referenceName, QStringLiteral("reference five"));
        // Read at the cursor and switched off from the legend like every other pair.
        const QStringList readout = farrowick::responseview::ReadoutLines(content, 440);
        QVERIFY2(readout.filter(QStringLiteral("|S21| reference five")).size() == 1, qPrintable(readout.join('\n')));
        auto hidden = content;
        hidden.view.hidden[static_cast<std::size_t>(farrowick::responseview::Trace::ReferenceS21)] = true;
        QVERIFY(farrowick::responseview::ReadoutLines(hidden, 440).filter(QStringLiteral("|S21| reference")).isEmpty());
        retype("Bandwidth", QStringLiteral("7"));
        QVERIFY(window_->chart()->content().reference.has_value());
        QVERIFY(menu().action(QStringLiteral("ClearComparison"))->isEnabled());
        menu().action(QStringLiteral("ClearComparison"))->trigger();
        QVERIFY(!window_->chart()->content().reference.has_value());

        menu().action(QStringLiteral("CompareWithThis"))->trigger();
        QVERIFY(window_->chart()->content().reference.has_value());
        QVERIFY(window_->chart()->content().referenceName.startsWith(QStringLiteral("reference 435.000 MHz")));

        DesignFile none;
        none.inputs.bandwidth = 0;
        WriteAll(path("none.fwdesign"), QByteArray::fromStdString(farrowick::correction::DesignFileText(none)));
        QVERIFY(menu().compareWith(path("none.fwdesign")).contains(QStringLiteral("has no dimensions")));
        WriteAll(path("junk.fwdesign"), "junk");
        QVERIFY(menu().compareWith(path("junk.fwdesign")).contains(QStringLiteral("not a design file")));
    }

    // Every curve the chart shows, each to its file: CSV rows of its
    // samples, Touchstone naming the design and the curve.
    void everyCurveShownIsSaved()
    {
        const farrowick::response::SParameterCurve solved = *window_->curve();
        window_->setSimulated(window_->design().inputs, solved, QStringLiteral("copper"));
        QVERIFY(window_->chart()->content().overlay.has_value());
        QVERIFY(window_->chart()->content().asDrawn.has_value());
        QCOMPARE(menu().saveCurves(path("curves.csv")), QString());
        for (const char* tag : {"predicted", "as-drawn", "simulated"}) {
            const QByteArray csv = ReadAll(path("curves-") + QString::fromLatin1(tag) + QStringLiteral(".csv"));
            QVERIFY2(csv.startsWith("frequency_mhz,"), tag);
            QCOMPARE(csv.count('\n'), static_cast<qsizetype>(solved.size() + 1));
        }
        QVERIFY(!QFile::exists(path("curves-reference.csv")));
        QCOMPARE(menu().saveCurves(path("curves.s2p")), QString());
        const QByteArray simulated = ReadAll(path("curves-simulated.s2p"));
        QVERIFY(simulated.contains("! Curve: simulated\n"));
        QVERIFY(simulated.contains("! 435.000 MHz"));
        QVERIFY(ReadAll(path("curves-as-drawn.s2p")).contains("! Curve: as drawn\n"));
        QVERIFY(menu().saveCurves(path("curves.txt")).contains(QStringLiteral("does not end in .csv or .s2p")));
        // A curve's file the disk refuses is named once, in a sentence.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path("full-as-drawn.csv")));
        const QString refused = menu().saveCurves(path("full.csv"));
        QVERIFY2(refused.startsWith(QStringLiteral("Cannot write ")) && refused.count(QStringLiteral("full-as-drawn.csv")) == 1,
                 qPrintable(refused));
    }

    // The template options reach the templates and the store; the dialog
    // refuses a size that is none.
    void theTemplateOptionsReachTheTemplates()
    {
        QCOMPARE(window_->saveDrillingTemplate(path("mm.dxf")), QString());
        QVERIFY(ReadAll(path("mm.dxf")).contains("M1 %%c3.20"));
        farrowick::designer::OutputChoices inches;
        inches.units = farrowick::poles::LengthUnit::Inches;
        inches.mountingDrill = 3.7L;
        inches.paper = farrowick::designer::OutputChoices::Paper::Letter;
        menu().setOutputChoices(inches);
        QCOMPARE(window_->saveDrillingTemplate(path("in.dxf")), QString());
        const QByteArray dxf = ReadAll(path("in.dxf"));
        QVERIFY(dxf.contains("dimension texts in inches"));
        QVERIFY(dxf.contains("M1 %%c0.146"));
        QVERIFY(window_->saveState());
        window_.reset();
        openWindow();
        QVERIFY(menu().outputChoices() == inches);

        farrowick::designer::OutputOptionsDialog dialog(inches, '.', window_.get());
        QCOMPARE(dialog.entry(QStringLiteral("MountingDrill"))->text(), QStringLiteral("3.70"));
        QVERIFY(dialog.entry(QStringLiteral("TuningDrill"))->text().isEmpty());
        dialog.entry(QStringLiteral("WallThickness"))->setText(QStringLiteral("1.5"));
        QVERIFY(dialog.choices().wallThickness == 1.5L);
        QVERIFY(!dialog.choices().tuningDrill.has_value());
        const auto templated = farrowick::designer::OutputOptionsDialog::Applied({}, dialog.choices());
        QVERIFY(templated.wallThickness == 1.5L && templated.tuningDrill == farrowick::templates::kDefaultTuningDrill);
        QVERIFY(templated.paper == farrowick::templates::Paper::Letter);
        dialog.show();
        // Refused here what the templates would refuse after the file dialog.
        const struct {
            const char* entry;
            const char* text;
            const char* reason;
        } refused[] = {
            {"TuningDrill", "0", "more than 0 and at most 100"},
            {"MountingDrill", "1e300", "more than 0 and at most 100"},
            {"ConnectorDrill", "100.01", "more than 0 and at most 100"},
            {"WallThickness", "101", "0 or more and at most 100"},
        };
        for (const auto& r : refused) {
            auto* entry = dialog.entry(QString::fromLatin1(r.entry));
            const QString before = entry->text();
            entry->setText(QString::fromLatin1(r.text));
            QString said;
            QTimer::singleShot(0, [&said] {
                auto* refusal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(refusal != nullptr);
                said = refusal->text();
                refusal->accept();
            });
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            QVERIFY2(said.contains(QString::fromLatin1(r.reason)), qPrintable(QString::fromLatin1(r.entry) + QStringLiteral(": ") + said));
            QVERIFY(dialog.isVisible());  // still asking
            QCOMPARE(dialog.result(), 0);
            entry->setText(before);
        }
    }

    // The sensitivity and each rod's open-end gap follow the dimensions in
    // use: those as computed, then the corrected ones.
    void theSensitivityAndGapsFollowTheDimensionsInUse()
    {
        const farrowick::poles::PoleDesign& design = window_->design();
        auto* sensitivity = window_->sensitivityTable();
        QTRY_VERIFY_WITH_TIMEOUT(sensitivity->result().has_value(), 20000);
        const auto computed = farrowick::correction::DimensionsOf(design);
        const auto expected = farrowick::correction::SensitivityOf(design, computed);
        QCOMPARE(sensitivity->result()->rows.size(), expected.rows.size());
        QVERIFY(sensitivity->result()->rows[0].centreShiftPlusMHz == expected.rows[0].centreShiftPlusMHz);
        QCOMPARE(sensitivity->table()->rowCount(), static_cast<int>(expected.rows.size()));
        QCOMPARE(sensitivity->table()->item(0, 0)->text(), QString::fromStdString(expected.rows[0].dimension));
        const auto gapColumn = [this](const QString& header) {
            for (int c = 0; c < window_->rodTable()->columnCount(); ++c)
                if (window_->rodTable()->horizontalHeaderItem(c)->text() == header)
                    return c;
            return -1;
        };
        const int gap = gapColumn(QStringLiteral("Open-end gap\nas computed"));
        const int gapCorrected = gapColumn(QStringLiteral("Open-end gap\ncorrected"));
        QVERIFY(gap > 0 && gapCorrected > 0);
        const auto mm = [](long double value) { return QString::number(double(value), 'f', 2) + QStringLiteral(" mm"); };
        QCOMPARE(window_->rodTable()->item(0, gap)->text(), mm(design.quarterWave - design.rodLength));
        QCOMPARE(window_->rodTable()->item(0, gapCorrected)->text(), QStringLiteral("\u2013"));

        window_->correctedChoice()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(window_->correctedSet() != nullptr, 20000);
        const farrowick::correction::Dimensions corrected = *window_->correctedSet();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(window_->rodTable()->item(i, gapCorrected)->text(),
                     mm(design.quarterWave - corrected.rodLengths[std::size_t(i)]));
        QTRY_VERIFY_WITH_TIMEOUT(sensitivity->result().has_value(), 20000);
        const auto after = farrowick::correction::SensitivityOf(design, corrected);
        QVERIFY(sensitivity->result()->centreMHz == after.centreMHz);
        QVERIFY(sensitivity->result()->rows.back().worstReturnLossMinusDb == after.rows.back().worstReturnLossMinusDb);

        window_->setInputs({435, 0, 25.4L, 9.52L, 4, farrowick::poles::Response::Butterworth, 0.1L});
        QVERIFY(!window_->design().validity.HasDimensions());
        QVERIFY(!sensitivity->result().has_value());
        QCOMPARE(sensitivity->stateText(), QStringLiteral("No sensitivity: the design has no dimensions."));
    }

    // The printed sheet: one landscape page with every part inside it and
    // clear of the others, the tables as the window shows them.
    void theDesignerSheetPrintsOnOnePage()
    {
        window_->setInputs({435, 8, 25.4L, 9.52L, 7, farrowick::poles::Response::Chebyshev, 0.05L});
        const farrowick::designer::SheetContent sheet = window_->sheetContent();
        QVERIFY(sheet.title.contains(QStringLiteral("7 poles Chebyshev")));
        QCOMPARE(sheet.notes.value(0), window_->verdictText());
        QCOMPARE(sheet.tables.size(), std::size_t(2));
        QCOMPARE(sheet.tables[0].rows.size(), 7);
        QCOMPARE(sheet.tables[0].rows[6].value(4), window_->rodTable()->item(6, 4)->text());
        QVERIFY(sheet.chart.curve.size() >= 2);

        for (const QRectF page : {QRectF(0, 0, 1120, 792), QRectF(0, 0, 1120, 866)}) {  // A4, Letter
            const farrowick::designer::SheetParts parts = farrowick::designer::LayOutSheet(page, sheet);
            std::vector<QRectF> all{parts.heading, parts.drawing, parts.chart, parts.foot};
            all.insert(all.end(), parts.tables.begin(), parts.tables.end());
            for (std::size_t i = 0; i < all.size(); ++i) {
                QVERIFY2(page.contains(all[i]) && !all[i].isEmpty(), qPrintable(QString::number(i)));
                for (std::size_t j = i + 1; j < all.size(); ++j)
                    QVERIFY2(!all[i].intersects(all[j]), qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
            }
            QVERIFY(parts.drawing.height() > 250);
        }

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path("sheet.pdf"));
        QVERIFY(window_->printSheet(printer));
        const QByteArray pdf = ReadAll(path("sheet.pdf"));
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r"), 1);
        QVERIFY(pdf.size() > 20000);  // the curves and the drawing, not an empty page
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    }

    // Ctrl+S over a file another program changed or removed since it was
    // opened here asks first; No keeps that program's file.
    void saveAsksOverAFileChangedElsewhere()
    {
        const QString file = path("shared.fwdesign");
        QCOMPARE(menu().saveDesign(file), QString());
        QVERIFY(!menu().changedOnDisk());
        window_->setInputs({500, 10, 25.4L, 9.52L, 6, farrowick::poles::Response::Butterworth, 0.1L});
        QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(ReadAll(file).contains("poles = 6\n"));  // unchanged elsewhere: saved unasked

        const QByteArray theirs = ReadAll(file).replace("poles = 6", "poles = 7");
        WriteAll(file, theirs);
        QVERIFY(menu().changedOnDisk());
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            bool asked = false;
            QTimer::singleShot(0, [&asked, answer] {
                auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(question != nullptr);
                asked = question->text().contains(QStringLiteral("changed or removed by another program"));
                question->button(answer)->click();
            });
            QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
            QVERIFY(asked);
            QCOMPARE(ReadAll(file) == theirs, answer == QMessageBox::No);
        }
        QVERIFY(!menu().changedOnDisk());

        // Opened, then removed: saving asks too, rather than quietly making it again.
        QCOMPARE(menu().openDesign(file), QString());
        QVERIFY(!menu().changedOnDisk());
        QVERIFY(QFile::remove(file));
        QVERIFY(menu().changedOnDisk());
    }

    // A save the disk refuses is said as a sentence, the design kept on show.
    void aSaveThatFailsSaysWhyInASentence()
    {
        const QString full = path("full.out");
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), full));
        const struct {
            const char* what;
            std::function<QString()> save;
        } saves[] = {
            {"design", [&] { return menu().saveDesign(full); }},
            {"Touchstone", [&] { return window_->saveTouchstone(full); }},
            {"template", [&] { return window_->saveDrillingTemplate(full + QStringLiteral(".dxf")); }},
        };
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), full + QStringLiteral(".dxf")));
        for (const auto& s : saves) {
            const QString error = s.save();
            QVERIFY2(error.startsWith(QStringLiteral("Cannot write ")) && error.endsWith(QLatin1Char('.')) &&
                         !error.endsWith(QStringLiteral("..")),
                     qPrintable(QString::fromLatin1(s.what) + QStringLiteral(": ") + error));
        }
        QVERIFY(menu().currentPath().isEmpty());  // not taken as the design's file
    }

    // The sheet printed to a PDF file goes through the one writer: a full
    // disk is said, where the printer's own file writer said nothing.
    void theSheetPrintedToAFileSaysWhenItCannot()
    {
        const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF());
        QCOMPARE(menu().printToFile(path("sheet.pdf"), a4), QString());
        const QByteArray pdf = ReadAll(path("sheet.pdf"));
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r"), 1);
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path("full.pdf")));
        const QString refused = menu().printToFile(path("full.pdf"), a4);
        QVERIFY2(refused.startsWith(QStringLiteral("Cannot write ")), qPrintable(refused));
    }

    // Each entry of the Design menu has its own letter: with two alike the
    // letter only moves between them.
    void theMenuLettersAreDistinct()
    {
        QMap<QChar, QString> taken;
        for (const QAction* action : menu().menu()->actions()) {
            const QString text = action->text();
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            if (action->isSeparator())
                continue;
            QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
            const QChar letter = text.at(amp + 1).toLower();
            QVERIFY2(!taken.contains(letter), qPrintable(text + QStringLiteral(" and ") + taken.value(letter)));
            taken.insert(letter, text);
        }
    }

    // Ctrl+S saves over the file on show; F1 shows the keys.
    void theKeysSaveAndHelp()
    {
        QCOMPARE(menu().saveDesign(path("keys.fwdesign")), QString());
        window_->setInputs({500, 10, 25.4L, 9.52L, 6, farrowick::poles::Response::Butterworth, 0.1L});
        window_->rodTable()->setFocus();
        QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(ReadAll(path("keys.fwdesign")).contains("poles = 6\n"));
        QTest::keyClick(window_.get(), Qt::Key_F1);
        auto* help = window_->findChild<QMessageBox*>(QStringLiteral("DesignerHelp"));
        QVERIFY(help != nullptr);
        QVERIFY(help->isVisible());
        QVERIFY(help->text().contains(QStringLiteral("Ctrl+S")));
        QCOMPARE(help->text().count(QStringLiteral("Ctrl+P")), 1);
        // Every key the help names is bound here, where the desktop binds no Save As itself.
        const struct {
            const char* action;
            const char* key;
        } keys[] = {{"OpenDesign", "Ctrl+O"}, {"SaveDesign", "Ctrl+S"}, {"SaveDesignAs", "Ctrl+Shift+S"},
                    {"Undo", "Ctrl+Z"},       {"Redo", "Ctrl+Shift+Z"}, {"PrintSheet", "Ctrl+P"},
                    {"Help", "F1"}};
        for (const auto& k : keys) {
            QVERIFY2(help->text().contains(QString::fromLatin1(k.key)), k.key);
            QCOMPARE(menu().action(QString::fromLatin1(k.action))->shortcut(), QKeySequence(QString::fromLatin1(k.key)));
        }
        help->close();
    }
};

QTEST_MAIN(DesignFilesTest)
#include "DesignFilesTest.moc"
