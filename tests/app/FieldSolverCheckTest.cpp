// SPDX-License-Identifier: GPL-3.0-or-later
// The window's field-solver check against stand-in calculators: the curve
// and summary handed over, the progress shown, Cancel, and a failure told
// to the user.

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "app/FieldSolverCheck.h"
#include "response/Touchstone.h"

using farrowick::FieldSolverCheck;
using farrowick::FieldSolverResult;

class FieldSolverCheckTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir directory;
    QWidget parent;
    bool ended = false;         // the last run's check deleted itself
    bool cancelMissed = false;  // no Cancel button was there to press

    QString Script(const QString& name, const QByteArray& text)
    {
        const QString path = directory.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // A shell script standing in for farrowick-calc: $command is its first
    // two arguments, $dimensions its fourth, $out the file after "-o", and
    // every argument is written to the file "arguments".
    QString Calculator(const QByteArray& body)
    {
        return Script("fake-calc", "#!/bin/sh\necho \"$*\" > '" + directory.filePath("arguments").toUtf8() +
                                       "'\ncommand=\"$1 $2\"\ndimensions=\"$4\"\n"
                                       "while [ $# -gt 0 ] && [ \"$1\" != -o ]; do shift; done\nout=$2\n" + body);
    }

    QString Arguments()
    {
        QFile file(directory.filePath("arguments"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    farrowick::FilterDesign Design()
    {
        farrowick::FilterDesign d;
        d.CentreFrequency = 435;
        d.Bandwidth = 8;
        d.BoxDepth = 19.05L;
        d.RodDiameter = 9.52L;
        return d;
    }

    // Runs until the check has deleted itself, closing any message box and keeping its text.
    QString RunToEnd(FieldSolverCheck* check, bool cancel = false)
    {
        QPointer<FieldSolverCheck> alive(check);
        QString message;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->text();
                box->done(0);
            }
        });
        poll.start(50);
        if (cancel) {
            QTest::qWait(500);
            QPushButton* button = alive && alive->progressDialog() ? alive->progressDialog()->findChild<QPushButton*>()
                                                                  : nullptr;
            if (button) QTest::mouseClick(button, Qt::LeftButton);
            else cancelMissed = true;
        }
        for (int k = 0; k < 200 && alive; ++k) QTest::qWait(50);
        ended = !alive;
        return message;
    }

private slots:
    void initTestCase() { QVERIFY(directory.isValid()); }

    void successHandsOverTheCurveAndTheSummary()
    {
        const QString calc = Calculator(
            "echo 'mesh 1 of 1 (1 mm) [###############---------------] 50% timestep 10, about 5s left' >&2\n"
            "printf '! made up\\n# MHz S DB R 50\\n430 -20 10 -0.5 -90 -0.5 -90 -20 10\\n"
            "440 -15 20 -1 -100 -1 -100 -15 20\\n' > \"$out\"\n"
            "echo 'Simulated centre:       435.00 MHz'\n");
        std::optional<FieldSolverResult> result;
        auto* check = new FieldSolverCheck(&parent, Design(), calc, [&](const FieldSolverResult& r) { result = r; });
        QCOMPARE(RunToEnd(check), QString());
        QVERIFY(ended);
        QVERIFY(result);
        QCOMPARE(result->curve.size(), std::size_t(2));
        QCOMPARE(static_cast<double>(result->curve[1].frequencyMHz), 440.0);
        QVERIFY(std::abs(static_cast<double>(farrowick::response::MagnitudeDb(result->curve[0].s21)) + 0.5) < 1e-9);
        QVERIFY(result->summary.contains("435.00 MHz"));
        // Every bit of the inputs: 19.05, not the double's 19.050000000000001.
        QVERIFY2(Arguments().endsWith("-- 435 8 19.05 9.52"), qPrintable(Arguments()));

        // Kept whole: the curve with the summary over it, read back as the solver gave it.
        const QString saved = directory.filePath("run.s2p");
        QCOMPARE(farrowick::SaveFieldSolverRun(saved, *result), QString());
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.startsWith("! Check with Field Solver: the field solver's curve\n"));
        QVERIFY(text.contains("! Simulated centre:       435.00 MHz\n"));
        const auto back = farrowick::response::ParseTouchstone(text.toStdString());
        QCOMPARE(back.size(), result->curve.size());
        QVERIFY(std::abs(static_cast<double>(farrowick::response::MagnitudeDb(back[1].s11)) + 15) < 1e-6);
        QVERIFY(farrowick::SaveFieldSolverRun(directory.filePath("no/such/folder/run.s2p"), *result).endsWith('.'));
    }

    // correct --confirm writes the model's curve to -o and the solver's beside
    // it: the solver's is the one handed over.
    void confirmHandsOverTheSolversCurve()
    {
        const QString calc = Calculator(
            "[ \"$command\" = 'correct --confirm' ] || exit 2\n"
            "printf '# MHz S DB R 50\\n430 -20 10 -0.5 -90 -0.5 -90 -20 10\\n440 -20 10 -0.5 -90 -0.5 -90 -20 10\\n' > \"$out\"\n"
            "printf '# MHz S DB R 50\\n431 -25 10 -0.7 -90 -0.7 -90 -25 10\\n"
            "439 -22 10 -0.9 -90 -0.9 -90 -22 10\\n' > \"${out%.s2p}.solver.s2p\"\n"
            "printf 'farrowick corrected dimensions 1\\nrod lengths = 168.55 167.1\\nspacings = 26.75\\n"
            "end clearance = 13.3\\ntap height = 23.85\\ncalibration = 1.5 -2 1 strip\\nconfirmed = yes\\n'"
            " > \"$dimensions\"\n"
            "echo 'The field solver confirms the model'\n");
        std::optional<FieldSolverResult> result;
        auto* check = new FieldSolverCheck(
            &parent, Design(), {}, calc, [&](const FieldSolverResult& r) { result = r; },
            farrowick::FieldSolverRun::Confirm);
        QCOMPARE(RunToEnd(check), QString());
        QVERIFY(result);
        QCOMPARE(result->curve.size(), std::size_t(2));
        QCOMPARE(static_cast<double>(result->curve[0].frequencyMHz), 431.0);
        QVERIFY(result->summary.contains("confirms"));
        // The set the solver proved, handed on to become the window's corrected dimensions.
        QVERIFY(result->dimensions.has_value());
        const farrowick::correction::HandedDimensions expected{
            {{168.55L, 167.1L}, {26.75L}, 13.3L, 23.85L}, {1.5, -2, 1, farrowick::asdrawn::TapConductor::SolverStrip}, true};
        QVERIFY(*result->dimensions == expected);
    }

    // One bar for the whole run, modal to the window whose design it solves:
    // each mesh a share of it, never going back, the solver's estimate said
    // to be its stage's.
    void progressIsOfTheWholeRunAndModal()
    {
        const QString calc = Calculator(
            "echo 'mesh 1 of 2 (2 mm) [###############---------------] 50% timestep 10, about 5s left' >&2\n"
            "sleep 0.6\n"
            "echo 'mesh 2 of 2 (1 mm) [###-------------------------] 10% timestep 3, about 50s left' >&2\n"
            "sleep 0.6\n"
            "printf '# MHz S DB R 50\\n430 -20 10 -0.5 -90 -0.5 -90 -20 10\\n440 -20 10 -0.5 -90 -0.5 -90 -20 10\\n'"
            " > \"$out\"\n");
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* check = new FieldSolverCheck(&window, Design(), calc, [](const FieldSolverResult&) {});
        QVERIFY(check->progressDialog() != nullptr);
        QCOMPARE(check->progressDialog()->windowModality(), Qt::WindowModal);
        QPointer<FieldSolverCheck> alive(check);
        QList<int> values;
        QString label;
        // Until the run ends: a loaded machine may take far longer than the script's 1.2 s.
        for (int k = 0; k < 1500 && alive; ++k) {
            if (QProgressDialog* dialog = alive->progressDialog()) {
                if (values.isEmpty() || values.back() != dialog->value())
                    values << dialog->value();
                label = dialog->labelText();
            }
            QTest::qWait(20);
        }
        QVERIFY(!alive);
        QVERIFY2(values.contains(25) && values.contains(55), qPrintable(QString::number(values.size())));
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QVERIFY2(label.contains("left in this stage"), qPrintable(label));
        QVERIFY2(label.contains("The whole run: "), qPrintable(label));
    }

    // Exit 1 with the files written: the solver differs from the model, and
    // the window shows that answer, its set marked unconfirmed, not a failure.
    void unconfirmedRunIsStillAnAnswer()
    {
        const QString calc = Calculator(
            "printf '# MHz S DB R 50\\n431 -25 10 -0.7 -90 -0.7 -90 -25 10\\n"
            "439 -22 10 -0.9 -90 -0.9 -90 -22 10\\n' > \"${out%.s2p}.solver.s2p\"\n"
            "printf 'farrowick corrected dimensions 1\\nrod lengths = 168.55 167.1\\nspacings = 26.75\\n"
            "end clearance = 13.3\\ntap height = 23.85\\ncalibration = 1.5 -2 1 strip\\nconfirmed = no\\n'"
            " > \"$dimensions\"\n"
            "echo 'The field solver still differs from the model'\n"
            "echo 'farrowick-calc: the field solver does not confirm the correction' >&2\nexit 1\n");
        std::optional<FieldSolverResult> result;
        auto* check = new FieldSolverCheck(
            &parent, Design(), {}, calc, [&](const FieldSolverResult& r) { result = r; },
            farrowick::FieldSolverRun::Confirm);
        QCOMPARE(RunToEnd(check), QString());
        QVERIFY(result);
        QVERIFY(result->summary.contains("still differs"));
        QVERIFY(result->dimensions.has_value());
        QVERIFY(!result->dimensions->confirmed);
    }

    void cancelStopsTheCalculatorQuietly()
    {
        // Like the real calculator, it stops on SIGTERM and exits 130.
        const QString calc = Calculator("trap 'exit 130' TERM\nwhile :; do sleep 0.05; done\n");
        bool called = false;
        auto* check = new FieldSolverCheck(&parent, Design(), calc, [&](const FieldSolverResult&) { called = true; });
        QCOMPARE(RunToEnd(check, true), QString());
        QVERIFY(!cancelMissed);
        QVERIFY(ended);
        QVERIFY(!called);
    }

    // The window closed during a run: the calculator is asked to stop, as
    // by Cancel, and waited for, not killed outright (which would leave its
    // solver running).
    void closingTheWindowStopsTheCalculatorCleanly()
    {
        const QString stopped = directory.filePath("stopped");
        const QString calc = Calculator("trap 'sleep 0.3; touch \"" + stopped.toUtf8() +
                                        "\"; exit 130' TERM\nwhile :; do sleep 0.05; done\n");
        auto* window = new QWidget;
        bool called = false;
        new FieldSolverCheck(window, Design(), calc, [&](const FieldSolverResult&) { called = true; });
        QTest::qWait(500);
        delete window;
        QVERIFY(QFile::exists(stopped));
        QVERIFY(!called);
    }

    // The real calculator takes the window's arguments, with a design's
    // options and for either run: it gets as far as starting the solver (a
    // stand-in that fails with its own words), where a refusal of the
    // arguments once ended every check before it began.
    void theRealCalculatorTakesTheArguments_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("check") << QStringList{"--metal", "copper", "--mesh", "draft"} << false;
        QTest::newRow("check of five Chebyshev poles, corrected")
            << QStringList{"--poles", "5", "--response", "chebyshev", "--ripple", "0.04", "--corrected"} << false;
        QTest::newRow("confirm") << QStringList{} << true;
    }
    void theRealCalculatorTakesTheArguments()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, confirm);
        const QString solver = Script("fake-openEMS", "#!/bin/sh\necho 'Error: cannot read model' >&2\nexit 1\n");
        struct Restore {
            QByteArray was = qgetenv("FARROWICK_OPENEMS");
            ~Restore() { was.isNull() ? qunsetenv("FARROWICK_OPENEMS") : qputenv("FARROWICK_OPENEMS", was); }
        } restore;
        qputenv("FARROWICK_OPENEMS", solver.toLocal8Bit());
        bool called = false;
        auto* check = new FieldSolverCheck(
            &parent, Design(), options, QStringLiteral(FARROWICK_CALC_PATH),
            [&](const FieldSolverResult&) { called = true; },
            confirm ? farrowick::FieldSolverRun::Confirm : farrowick::FieldSolverRun::Check);
        const QString message = RunToEnd(check);
        QVERIFY2(message.contains(QStringLiteral("cannot read model")), qPrintable(message));
        QVERIFY(!called);
    }

    // The summary's columns are lined up in spaces: a fixed-pitch font keeps
    // them, the dialog is titled as the run, opens on the whole text where
    // the screen has room, and scrolls a longer one within the screen.
    void summaryKeepsItsColumnsAndFitsTheScreen_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("a check") << 14 << false;
        QTest::newRow("a long confirmation") << 400 << true;
    }
    void summaryKeepsItsColumnsAndFitsTheScreen()
    {
        QFETCH(int, lines);
        QFETCH(bool, scrolls);
        QStringList rows;
        for (int i = 0; i < lines; ++i)
            rows << QStringLiteral("  rod %1 length").arg(i + 1).leftJustified(24) + QStringLiteral("163.680     168.31      +4.63");
        const FieldSolverResult result{{}, rows.join('\n'), QStringLiteral("Confirm in Field Solver"), {}};
        struct Seen {
            QString title, text;
            bool fixedPitch = false, whole = false, onScreen = false, scrollBar = false;
        } seen;
        // Read once it has settled, then closed, whatever it holds.
        QTimer poll;
        int polls = 0;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || ++polls < 3)
                return;
            poll.stop();
            auto* scroll = box->findChild<QScrollArea*>();
            auto* text = box->findChild<QLabel*>(QStringLiteral("Summary"));
            if (scroll == nullptr || text == nullptr) {
                box->reject();
                return;
            }
            seen.title = box->windowTitle();
            seen.text = text->text();
            seen.fixedPitch = QFontInfo(text->font()).fixedPitch();
            seen.whole = !scroll->horizontalScrollBar()->isVisible();
            const QSize room = box->screen()->availableSize();
            seen.onScreen = box->width() <= room.width() && box->height() <= room.height();
            seen.scrollBar = scroll->verticalScrollBar()->isVisible();
            box->accept();
        });
        poll.start(100);
        farrowick::ShowFieldSolverSummary(&parent, result);
        QCOMPARE(seen.title, QStringLiteral("Confirm in Field Solver"));
        QCOMPARE(seen.text, result.summary);  // the first line's indent kept
        QVERIFY(seen.fixedPitch);
        QVERIFY(seen.whole);
        QVERIFY(seen.onScreen);
        QCOMPARE(seen.scrollBar, scrolls);
    }

    void failureIsToldInTheCalculatorsWords()
    {
        const QString calc = Calculator(
            "echo 'farrowick-calc: openEMS is not installed: install the Debian package openems' >&2\nexit 3\n");
        bool called = false;
        auto* check = new FieldSolverCheck(&parent, Design(), calc, [&](const FieldSolverResult&) { called = true; });
        QCOMPARE(RunToEnd(check), QString("openEMS is not installed: install the Debian package openems"));
        QVERIFY(!called);
    }
};

QTEST_MAIN(FieldSolverCheckTest)
#include "FieldSolverCheckTest.moc"
