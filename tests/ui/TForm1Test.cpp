// SPDX-License-Identifier: GPL-3.0-or-later
// The running window: start-up, typing into the entry, the guard, an
// arithmetic fault and its recovery, scaling, and closing with Esc.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "platform/HandlerDispatch.h"
#include "platform/TLabel.h"
#include "platform/TPBNumEdit.h"
#include "platform/TPanel.h"
#include "platform/TSpinButton.h"
#include "support/DefaultDesignTexts.h"
#include "support/WindowTestMain.h"
#include "ui/TForm1.h"
#include "ui/Form1Controls.h"

using farrowick::TForm1;
using farrowick::platform::TLabel;
using farrowick::platform::TPanel;

namespace {

// The bytes C2 B1 are the UTF-8 form of U+00B1, and the space after them also ends the hex escape.
// The bandwidth checks put this in front of the number, as in "8.0MHz".
const QString kPlusMinus = QString::fromUtf8("\xC2\xB1 ");

// Records what chosen fields show when the window is painted for the first time.
class FirstPaintProbe : public QObject {
public:
    // The filter sits on the client area and not on the form, so it sees the paint events of the
    // surface that holds the fields. Create the probe before show(), or the first paint may
    // already be over.
    explicit FirstPaintProbe(TForm1& form) : form_(form) { form.clientArea()->installEventFilter(this); }
    bool painted = false;
    QString panel2, entry, verdict, version;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // An event filter runs before the widget handles the event, so these are the texts about
        // to be drawn. The flag keeps later paints from overwriting them, so a field filled in
        // late cannot pass as one that was ready at once.
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            panel2 = form_.controls().Panel2->caption();
            entry = form_.controls().PBNumEdit1->text();
            verdict = form_.controls().Panel25->caption();
        }
        // Returning false lets the paint go on to the client area as usual.
        return false;
    }

private:
    TForm1& form_;
};

}  // namespace

// Drives a real window through key presses, spin handlers and the clipboard, then compares what
// the fields show with the values held in design(). Qt Test calls init() and cleanup() around each
// test and each data row, so every row starts from a new form with the default design of 435 MHz
// and 8 MHz bandwidth. Fault messages arrive in errors through the reporter set once in
// initTestCase().
class TForm1Test : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    // Filled by the reporter that initTestCase() installs. Tests compare the whole list, so an
    // extra message fails them as surely as a missing one.
    QStringList errors;
    QTemporaryDir directory;  // the position file goes to the current directory

    Ui::TForm1& ui() { return form->controls(); }

    // Calls the button's handler directly, without mouse events, and through RunHandler, so that a
    // fault in the calculation ends up in errors. Each of the times is a complete handler run, so
    // 225 clicks recalculate 225 times.
    void clickSpin(farrowick::platform::TSpinButton* spin, bool up, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            farrowick::platform::RunHandler(up ? spin->onUpClick : spin->onDownClick);
    }

    // Ctrl+A selects the old text first, so the first typed character replaces it instead of being
    // added to "435.000".
    void typeIntoEntry(const QString& text)
    {
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ui().PBNumEdit1, text);
    }

private slots:
    void initTestCase()
    {
        // The expected texts use a decimal point, so the default locale is fixed before the first
        // form is built, whatever the machine's own settings are.
        QLocale::setDefault(QLocale::c());
        QVERIFY(QDir::setCurrent(directory.path()));
        farrowick::platform::SetErrorReporter([this](const std::string& text) {
            errors << QString::fromStdString(text);
        });
    }

    void init()
    {
        // Cleared before the form is built, so a fault raised during construction still counts
        // against the test that follows.
        errors.clear();
        form = std::make_unique<TForm1>();
    }

    void cleanup()
    {
        // Destroy() comes before the destructor runs. The locale test, which builds a form of its
        // own, keeps the same order.
        form->Destroy();
        form.reset();
    }

    // Under a dark scheme the frequency entry keeps the scheme's button face
    // behind the scheme's window text, not white text on a light face.
    void frequencyEntryReadsUnderADarkScheme()
    {
        QPalette dark = form->palette();
        // Button and Base get different greys, 53 and 42, so the check below can tell which of the
        // two the entry uses as its background.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            dark.setColor(group, QPalette::Button, QColor(53, 53, 53));
            dark.setColor(group, QPalette::Window, QColor(53, 53, 53));
            dark.setColor(group, QPalette::WindowText, Qt::white);
            dark.setColor(group, QPalette::Text, Qt::white);
            dark.setColor(group, QPalette::Base, QColor(42, 42, 42));
        }
        form->setPalette(dark);
        // The entry's Base must come out as 53, the Button colour, and not as the scheme's own
        // Base of 42.
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            QCOMPARE(ui().PBNumEdit1->palette().color(group, QPalette::Base), QColor(53, 53, 53));
            QCOMPARE(ui().PBNumEdit1->palette().color(group, QPalette::Text), QColor(Qt::white));
        }
    }

    void startupShowsTheDefaultDesignAtTheFirstPaint_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // A string_view need not end in a null byte, so the length is passed along with the
        // pointer.
        auto text = [](std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); };
        for (const auto& [field, shown] : farrowick::support::kDefaultDesignTexts)
            QTest::newRow(text(field).toLatin1().constData()) << text(field) << text(shown);
        // The verdict is kept apart from the table of default texts, so it gets a row of its own.
        QTest::newRow("Panel25") << QStringLiteral("Panel25") << text(farrowick::support::kDefaultVerdict);
    }

    void startupShowsTheDefaultDesignAtTheFirstPaint()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        // Has to exist before show(), because it records only the first paint.
        FirstPaintProbe probe(*form);
        form->show();
        // Checked before any event loop runs, so the start-up work must be finished by the time
        // show() returns.
        QVERIFY(form->activated());
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Exposure alone does not prove that the client area has been painted, so this waits for
        // the probe itself.
        QTRY_VERIFY(probe.painted);
        // These two come from the probe and hold the state at the first paint. The row's own field
        // is read from the live widget afterwards.
        QCOMPARE(probe.panel2, QStringLiteral("172.30 mm"));
        QCOMPARE(probe.entry, QStringLiteral("435.000"));

        // The row name doubles as the widget's object name. A widget that is neither a panel nor a
        // label is taken to be the frequency entry.
        QWidget* widget = form->clientArea()->findChild<QWidget*>(field);
        QVERIFY(widget);
        if (auto* panel = qobject_cast<TPanel*>(widget))
            QCOMPARE(panel->caption(), text);
        else if (auto* label = qobject_cast<TLabel*>(widget))
            QCOMPARE(label->text(), text);
        else
            QCOMPARE(ui().PBNumEdit1->text(), text);
        QCOMPARE(ui().Panel25->fontColor(), QColor(0, 128, 128));
        QCOMPARE(ui().Label24->fontColor(), QColor(0, 0, 0));
        QCOMPARE(ui().PBNumEdit1, QApplication::focusWidget());
        QVERIFY(errors.isEmpty());
    }

    void typingIsReplacedByTheDisplayFormat()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // A lone "4" reads as 4 MHz, below the 20 MHz limit, so the text stays as typed and only
        // the verdict changes.
        typeIntoEntry(QStringLiteral("4"));
        QCOMPARE(ui().PBNumEdit1->text(), QStringLiteral("4"));
        QCOMPARE(ui().Panel25->caption(), QStringLiteral("Design is NOT VALID ... frequency too small"));
        // Now the entry reads 43 MHz, is rewritten with three decimals and is calculated. The
        // quarter wave grows as the frequency falls: 172.30 x 435 / 43 is about 1743 mm. The
        // verdict moves on from the frequency to the bandwidth.
        QTest::keyClicks(ui().PBNumEdit1, QStringLiteral("3"));
        QCOMPARE(ui().PBNumEdit1->text(), QStringLiteral("43.000"));
        QCOMPARE(ui().Panel2->caption(), QStringLiteral("1743.00 mm"));
        QCOMPARE(ui().Panel25->caption(), QStringLiteral("Design is NOT VALID ... bandwidth is too large"));
    }

    // Typing over the selected entry: each text above 20 MHz is written back
    // with three decimals, and the caret must stay after what was typed.
    void caretStaysWhereTheTypingGoesOn_data()
    {
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("frequency");
        // Counted in characters from the start of the rewritten text, so 3 in "435.000" is just
        // before the decimal point.
        QTest::addColumn<int>("caret");

        auto typed = [](const QString& text) {
            QTestEventList keys;
            keys.addKeyClicks(text);
            return keys;
        };
        QTest::newRow("435 over the selection") << typed("435") << "435.000" << 435.0 << 3;
        // "1" and "1E" stay below 20 MHz and are left alone. The "3" makes it 1000, so the caret
        // belongs at 4, after the whole part, although only three keys were typed.
        QTest::newRow("exponent reads as its integer part") << typed("1E3") << "1000.000" << 1000.0 << 4;
        QTest::newRow("four digits") << typed("4350") << "4350.000" << 4350.0 << 4;

        // "43" is written back as "43.000": Backspace takes the "3", not a decimal.
        QTestEventList backspace = typed("43");
        // Backspace leaves "4.000", which is below 20 MHz and so is not rewritten. The "6" then
        // goes in after the 4 and gives 46.
        backspace.addKeyClick(Qt::Key_Backspace);
        backspace.addKeyClicks("6");
        QTest::newRow("backspace where the user is") << backspace << "46.000" << 46.0 << 2;

        // From "435.000" with the caret at 3, Left moves it to 2 and Backspace removes the 3,
        // leaving 45. The "2" goes in after the 4, giving 425 with the caret at 2.
        QTestEventList middle = typed("435");
        middle.addKeyClick(Qt::Key_Left);
        middle.addKeyClick(Qt::Key_Backspace);
        middle.addKeyClicks("2");
        QTest::newRow("backspace in the middle") << middle << "425.000" << 425.0 << 2;

        // Two Left keys put the caret at 1, after the 4. Delete removes the 3 ahead of it, and the
        // "7" takes its place: 435, 45, 475.
        QTestEventList del = typed("435");
        del.addKeyClick(Qt::Key_Left);
        del.addKeyClick(Qt::Key_Left);
        del.addKeyClick(Qt::Key_Delete);
        del.addKeyClicks("7");
        QTest::newRow("delete in the middle") << del << "475.000" << 475.0 << 2;
    }

    void caretStaysWhereTheTypingGoesOn()
    {
        QFETCH(QTestEventList, keys);
        QFETCH(QString, text);
        QFETCH(double, frequency);
        QFETCH(int, caret);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_A, Qt::ControlModifier);
        keys.simulate(ui().PBNumEdit1);
        QCOMPARE(ui().PBNumEdit1->text(), text);
        // The frequencies in the table are whole numbers that a double holds exactly, so widening
        // to long double allows an exact comparison.
        QCOMPARE(form->design().CentreFrequency, static_cast<long double>(frequency));
        QCOMPARE(ui().PBNumEdit1->cursorPosition(), caret);
        QVERIFY(errors.isEmpty());
    }

    void danglingExponentReadsAsItsDigits()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Moves the caret to the end without selecting, so the E is added and the text becomes
        // "435.000E". With no exponent digits after it, that is expected to read as 435000, not
        // 435.
        ui().PBNumEdit1->end(false);
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_E);
        QCOMPARE(ui().PBNumEdit1->text(), QStringLiteral("435000.000"));
        QCOMPARE(form->design().CentreFrequency, 435000.0L);
    }

    void emptyEntryShowsTheGuardAndKeepsTheResults()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_Delete);
        QCOMPARE(ui().PBNumEdit1->text(), QString());
        // An empty entry gets the same verdict as a frequency that is too small. Only the verdict
        // turns red; Label24 stays black and the results of the last good calculation remain on
        // show.
        QCOMPARE(ui().Panel25->caption(), QStringLiteral("Design is NOT VALID ... frequency too small"));
        QCOMPARE(ui().Panel25->fontColor(), QColor(255, 0, 0));
        QCOMPARE(ui().Label24->fontColor(), QColor(0, 0, 0));
        QCOMPARE(ui().Panel2->caption(), QStringLiteral("172.30 mm"));
        QCOMPARE(ui().Panel1->caption(), kPlusMinus + "8.0MHz");
        // Each keystroke that reads above 20 MHz is reformatted, so set the text whole.
        farrowick::platform::RunHandler([this] { ui().PBNumEdit1->setEntryText(QStringLiteral("435")); });
        QCOMPARE(ui().PBNumEdit1->text(), QStringLiteral("435.000"));
        QCOMPARE(ui().Panel25->caption(), QStringLiteral("Design is VALID for these Parameters"));
    }

    void faultKeepsTheLastDesignAndOneStepRecovers()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // One click adds 1 MHz, so 8 + 225 = 233 MHz, the last bandwidth here that still
        // calculates.
        clickSpin(ui().SpinButton6, true, 225);
        QCOMPARE(ui().Panel1->caption(), kPlusMinus + "233.0MHz");
        const QString tap = ui().Panel18->caption();
        // The step to 234 MHz faults. The input keeps the new value while the panels go on showing
        // the results for 233, so the two differ until the next good calculation.
        clickSpin(ui().SpinButton6, true);
        QCOMPARE(errors, QStringList{QStringLiteral("Invalid floating point operation.")});
        QCOMPARE(ui().Panel1->caption(), kPlusMinus + "233.0MHz");
        QCOMPARE(ui().Panel18->caption(), tap);
        QCOMPARE(form->design().Bandwidth, 234.0L);
        // One step down brings the input back to 233 and calculates without a second message, so
        // the fault leaves nothing behind that blocks later work.
        clickSpin(ui().SpinButton6, false);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(ui().Panel1->caption(), kPlusMinus + "233.0MHz");
        QCOMPARE(form->design().Bandwidth, 233.0L);
    }

    void overflowingEntryKeepsTheFrequency()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The largest 80-bit extended value is about 1.19E4932, so this one is just out of range.
        // It is pasted because typed keys would be rewritten on the way: "2E4" already reads as
        // 20000.
        QApplication::clipboard()->setText(QStringLiteral("2E4932"));
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_V, Qt::ControlModifier);
        // The text stays as pasted, since the fault comes before any rewriting, and the design
        // keeps 435 MHz.
        QCOMPARE(ui().PBNumEdit1->text(), QStringLiteral("2E4932"));
        QCOMPARE(errors, QStringList{QStringLiteral("Floating point overflow.")});
        QCOMPARE(form->design().CentreFrequency, 435.0L);
        QCOMPARE(ui().Panel2->caption(), QStringLiteral("172.30 mm"));
    }

    void hugePasteIsFilteredOrOverflows_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QStringList>("expectedErrors");
        QTest::addColumn<QString>("entry");
        // Ten thousand nines are all acceptable characters, so they reach the entry whole and the
        // value overflows.
        QTest::newRow("ten thousand digits") << QString(10000, QLatin1Char('9'))
                                             << QStringList{QStringLiteral("Floating point overflow.")}
                                             << QString(10000, QLatin1Char('9'));
        // Letters x are filtered out before they reach the entry, so the selected "435.000"
        // survives the paste and no fault is reported.
        QTest::newRow("ten thousand letters") << QString(10000, QLatin1Char('x')) << QStringList()
                                              << QStringLiteral("435.000");
    }

    void hugePasteIsFilteredOrOverflows()
    {
        QFETCH(QString, pasted);
        QFETCH(QStringList, expectedErrors);
        QFETCH(QString, entry);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(errors, expectedErrors);
        QCOMPARE(ui().PBNumEdit1->text(), entry);
        QCOMPARE(form->design().CentreFrequency, 435.0L);
        QCOMPARE(ui().Panel2->caption(), QStringLiteral("172.30 mm"));
    }

    void narrowWindowScalesHorizontally()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The height of the form minus that of its client area is what lies around the client
        // area, such as a menu. Adding it makes the client area itself 545 high.
        form->resize(390, form->height() - form->clientArea()->height() + 545);
        // The new size may only arrive with later events, so this waits for it before the geometry
        // is read.
        QTRY_COMPARE(form->clientArea()->size(), QSize(390, 545));
        QCOMPARE(ui().Panel3->geometry(), QRect(58, 150, 300, 20));
        QCOMPARE(form->clientArea()->font().pointSize(), 4);
        QCOMPARE(ui().Panel26->font().pointSize(), 6);
    }

    void laterActivationsKeepTheInputs()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Moves the bandwidth from the default 8 to 10 MHz. If a later activation ran the start-up
        // defaults again, the final checks would find 8.
        clickSpin(ui().SpinButton6, true, 2);
        // Another window takes the focus and gives it back, as a dialog or another program would.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.close();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // Minimising and restoring is a second way to lose and regain activation, and it must
        // leave the inputs alone too.
        form->showMinimized();
        QTRY_VERIFY(form->isMinimized());
        form->showNormal();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(form->design().Bandwidth, 10.0L);
        QCOMPARE(ui().Panel1->caption(), kPlusMinus + "10.0MHz");
    }

    void localeSeparatorIsReadAtStartAndOnChange()
    {
        // Restored however the checks end, so a failure here cannot leak into later tests.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TForm1 german;
        // Guards run in reverse order of declaration: Destroy() is called first, then the form's
        // destructor, and the default locale is put back last.
        const auto destroy = qScopeGuard([&german] { german.Destroy(); });
        german.show();
        QCOMPARE(german.controls().Panel2->caption(), QStringLiteral("172,30 mm"));
        QCOMPARE(german.controls().PBNumEdit1->text(), QStringLiteral("435,000"));
        QCOMPARE(german.controls().Label22->text(), QStringLiteral("404,0 ... 466,0 MHz"));
        QLocale::setDefault(QLocale::c());
        // Changing the default locale does not notify existing widgets, so the event is sent by
        // hand, and sendEvent() returns only after the form has handled it.
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(&german, &change);
        QCOMPARE(german.decimalSeparator(), '.');
    }

    // The accessible name carries the value on show, while the description says what the value
    // means, since a bare "26.65 mm" tells a listener nothing.
    void readsOutToAssistiveTechnology_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("spacing") << "Panel14" << "26.65 mm" << "rod 1 to rod 2 spacing";
        QTest::newRow("quarter wave") << "Panel2" << "172.30 mm" << "quarter wavelength";
        QTest::newRow("verdict") << "Panel25" << "Design is VALID for these Parameters" << "design verdict";
    }

    void readsOutToAssistiveTechnology()
    {
        QFETCH(QString, field);
        QFETCH(QString, name);
        QFETCH(QString, description);
        form->show();
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(form->clientArea()->findChild<QWidget*>(field));
        // Qt returns null when a widget has no accessible interface. Qt owns the returned object,
        // so the test does not delete it.
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->text(QAccessible::Description), description);
    }

    void escapeClosesUnlessTheTipsHaveTheFocus()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        farrowick::platform::RunHandler([this] { form->Help1Click(); });
        QVERIFY(ui().Memo1->isVisible());
        QCOMPARE(QApplication::focusWidget(), ui().PBNumEdit1);  // showing the tips keeps the focus
        // Esc in the tips must not close the window, so the focus is moved there first. The same
        // key in the entry closes it.
        ui().Memo1->setFocus();
        QTest::keyClick(ui().Memo1, Qt::Key_Escape);
        QVERIFY(form->isVisible());
        ui().PBNumEdit1->setFocus();
        QTest::keyClick(ui().PBNumEdit1, Qt::Key_Escape);
        QTRY_VERIFY(!form->isVisible());
    }
};

// Supplies main() for the test class. The moc output is included below because the Q_OBJECT class
// is defined in this source file and must be complete at that point.
FARROWICK_WINDOW_TEST_MAIN(TForm1Test)

#include "TForm1Test.moc"
