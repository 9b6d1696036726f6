// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Fonts.h"
#include "platform/HandlerDispatch.h"
#include "platform/TPBNumEdit.h"

#include <QAccessible>
#include <QClipboard>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <stdexcept>

using farrowick::platform::TPBNumEdit;

namespace {

// The entry beside a second focusable control in one shown window.
struct Window {
    // Must stay the first member: the two controls below are constructed with it as their parent.
    // It also deletes them, so the plain pointers need no delete.
    QWidget top;
    TPBNumEdit* entry = new TPBNumEdit(&top);
    QPushButton* other = new QPushButton("Other", &top);

    Window()
    {
        auto* layout = new QVBoxLayout(&top);
        layout->addWidget(entry);
        layout->addWidget(other);
    }
    // Brings the window up with the caret in the entry. Returns false on a timeout, so callers
    // wrap it in QVERIFY and stop there.
    bool showActive()
    {
        top.show();
        top.activateWindow();
        if (!QTest::qWaitForWindowActive(&top))
            return false;
        // A widget gets the real focus only while its window is active, hence the wait for
        // activation first.
        entry->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([this] { return entry->hasFocus(); });
    }
};

}  // namespace

class TPBNumEditTest : public QObject {
    Q_OBJECT

private:
    QStringList reports_;

private slots:
    void initTestCase()
    {
        farrowick::platform::InstallFontSubstitutes();
        // Pins the default locale, so code that reads it does not follow the settings of the
        // machine.
        QLocale::setDefault(QLocale::c());
    }
    void init()
    {
        reports_.clear();
        // The callback refers to this test object and its list; cleanup() takes it out again after
        // each test.
        farrowick::platform::SetErrorReporter(
            [this](const std::string& text) { reports_ << QString::fromStdString(text); });
    }
    void cleanup() { farrowick::platform::SetErrorReporter({}); }

    // Each row is a recorded list of key events, replayed on a fresh entry. The expected text
    // shows which keys were let in.
    void typing_data()
    {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("expected");

        auto typed = [](const QString& text) {
            QTestEventList keys;
            keys.addKeyClicks(text);
            return keys;
        };
        QTest::newRow("digits") << '.' << typed("0123456789") << "0123456789";
        QTest::newRow("minus and upper E") << '.' << typed("-1E-5") << "-1E-5";
        QTest::newRow("lower e becomes E") << '.' << typed("2e3") << "2E3";
        QTest::newRow("point as separator") << '.' << typed("43.5") << "43.5";
        QTest::newRow("comma as separator") << ',' << typed("43,5") << "43,5";
        // A refused key does not end the input: the comma is dropped and the 5 still lands behind
        // 43.
        QTest::newRow("comma refused when the separator is a point") << '.' << typed("43,5") << "435";
        QTest::newRow("point refused when the separator is a comma") << ',' << typed("43.5") << "435";
        QTest::newRow("letters refused") << '.' << typed("a4x3Z") << "43";
        QTest::newRow("space and plus refused") << '.' << typed(" +4 3") << "43";

        // The shape of a number on its way: valid rows type through, a key
        // that would break the shape is refused and the rest goes on.
        QTest::newRow("shape: sign, fraction, exponent") << '.' << typed("-.5E-3") << "-.5E-3";
        QTest::newRow("shape: lone minus") << '.' << typed("-") << "-";
        QTest::newRow("shape: exponent being typed") << '.' << typed("12E-") << "12E-";
        // Typing is judged by shape and not by value. E5 may be typed although it is no number;
        // the focus loss test below expects a report for it.
        QTest::newRow("shape: exponent without mantissa") << '.' << typed("E5") << "E5";
        // At 1.2 the second point is refused, then the 3 goes on to give 1.23.
        QTest::newRow("shape: second separator refused") << '.' << typed("1.2.3") << "1.23";
        QTest::newRow("shape: second comma separator refused") << ',' << typed("1,2,3") << "1,23";
        QTest::newRow("shape: minus inside refused") << '.' << typed("5-5") << "55";
        QTest::newRow("shape: second minus refused") << '.' << typed("--5") << "-5";
        QTest::newRow("shape: separator after the fraction refused") << '.' << typed(".5.") << ".5";
        QTest::newRow("shape: minus after exponent digits refused") << '.' << typed("1E-2-") << "1E-2";
        // The lower e would become a second E, so it is refused and the 3 joins the exponent:
        // 1E23.
        QTest::newRow("shape: second E refused") << '.' << typed("1E2e3") << "1E23";
        QTest::newRow("shape: separator in the exponent refused") << '.' << typed("1E2.5") << "1E25";

        QTestEventList minusInFront = typed("5");
        // Home puts the caret before the 5, the one place where a mantissa may take its minus.
        minusInFront.addKeyClick(Qt::Key_Home);
        minusInFront.addKeyClicks("-");
        QTest::newRow("shape: minus typed in front") << '.' << minusInFront << "-5";

        QTestEventList separatorInFront = typed("1.5");
        // A point in front would make .1.5, which has two separators, so the text stays as it was.
        separatorInFront.addKeyClick(Qt::Key_Home);
        separatorInFront.addKeyClicks(".");
        QTest::newRow("shape: separator in front of a fraction refused") << '.' << separatorInFront << "1.5";

        QTestEventList overSelection = typed("1.5");
        // Shift+Left selects the 5. The point would replace it and give 1.. with two separators,
        // so the key is refused and the selected 5 must survive.
        overSelection.addKeyClick(Qt::Key_Left, Qt::ShiftModifier);
        overSelection.addKeyClicks(".");
        QTest::newRow("shape: key over a selection judged on the result") << '.' << overSelection << "1.5";

        QTestEventList backspace = typed("435");
        backspace.addKeyClick(Qt::Key_Backspace);
        QTest::newRow("backspace") << '.' << backspace << "43";

        QTestEventList homeDelete = typed("435");
        homeDelete.addKeyClick(Qt::Key_Home);
        homeDelete.addKeyClick(Qt::Key_Delete);
        QTest::newRow("home and delete") << '.' << homeDelete << "35";

        QTestEventList arrows = typed("45");
        // The caret moves between 4 and 5, so the 3 makes 435 and not 453.
        arrows.addKeyClick(Qt::Key_Left);
        arrows.addKeyClicks("3");
        QTest::newRow("arrow keys move the cursor") << '.' << arrows << "435";

        QTestEventList selectAll = typed("435");
        selectAll.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        selectAll.addKeyClicks("7");
        QTest::newRow("select all then type") << '.' << selectAll << "7";

        QTestEventList undo = typed("43");
        // Select all and Delete form one edit, so a single Ctrl+Z brings both digits back.
        undo.addKeyClick(Qt::Key_A, Qt::ControlModifier);
        undo.addKeyClick(Qt::Key_Delete);
        undo.addKeyClick(Qt::Key_Z, Qt::ControlModifier);
        QTest::newRow("undo") << '.' << undo << "43";
    }

    void typing()
    {
        QFETCH(char, separator);
        QFETCH(QTestEventList, keys);
        QFETCH(QString, expected);
        TPBNumEdit entry;
        // Set before the keys are played, because it decides whether a point or a comma gets
        // through.
        entry.setDecimalSeparator(separator);
        keys.simulate(&entry);
        QCOMPARE(entry.text(), expected);
    }

    void pastedTextIsFiltered_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("changes");

        // The same six rows go through each way in. The entry already holds 9, so pasted text is
        // judged as the continuation of a number and not on its own.
        for (const QString route : {"Ctrl+V", "Shift+Insert", "middle button", "insert"}) {
            // Drops the letter and the blank and appends 435. The whole paste counts as one
            // change, however many characters it brings.
            QTest::addRow("%s: mixed text", qPrintable(route)) << route << "4a3 5" << "9435" << 1;
            QTest::addRow("%s: lower e", qPrintable(route)) << route << "1e-5" << "91E-5" << 1;
            // With nothing left to insert, the text stays at 9 and onChange does not run.
            QTest::addRow("%s: nothing acceptable", qPrintable(route)) << route << "abc, +" << "9" << 0;
            QTest::addRow("%s: second separator dropped", qPrintable(route)) << route << "1.2.3" << "91.23" << 1;
            // Behind the 9 even the leading minus is inside the number, so both go and 955
            // remains.
            QTest::addRow("%s: minus inside dropped", qPrintable(route)) << route << "-5-5" << "955" << 1;
            // A minus is an accepted character but has no place behind the 9, so this too counts
            // as no change.
            QTest::addRow("%s: nothing fits the shape", qPrintable(route)) << route << "-" << "9" << 0;
        }
    }

    void pastedTextIsFiltered()
    {
        QFETCH(QString, route);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        QFETCH(int, changes);

        TPBNumEdit entry;
        // Comes before onChange is set, so the starting text is not counted.
        entry.setText("9");
        int calls = 0;
        entry.onChange = [&] { ++calls; };
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (route == "Ctrl+V") {
            clipboard->setText(pasted);
            QTest::keyClick(&entry, Qt::Key_V, Qt::ControlModifier);
        } else if (route == "Shift+Insert") {
            clipboard->setText(pasted);
            QTest::keyClick(&entry, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (route == "middle button") {
            // The selection clipboard exists on some platforms, such as X11. Elsewhere this skips
            // the current row and the others still run.
            if (!clipboard->supportsSelection())
                QSKIP("no selection clipboard");
            clipboard->setText(pasted, QClipboard::Selection);
            // The click also places the caret. Two pixels from the right edge it falls behind the
            // 9, where the paste is expected.
            QTest::mouseClick(&entry, Qt::MiddleButton, {}, QPoint(entry.width() - 2, entry.height() / 2));
        } else {
            entry.insert(pasted);  // the path of dropped text
        }
        QCOMPARE(entry.text(), expected);
        QCOMPARE(calls, changes);
        // Refused text is dropped quietly and never reaches the error reporter.
        QVERIFY(reports_.isEmpty());
    }

    void filteredKeepsAcceptedCharacters_data()
    {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all accepted") << '.' << "-12.5E3" << "-12.5E3";
        QTest::newRow("e upper-cased") << '.' << "1e2" << "1E2";
        QTest::newRow("grouping and blanks dropped") << '.' << " 1,234.5 " << "1234.5";
        // The roles swap: with a comma as separator the point is mere grouping and is dropped.
        QTest::newRow("comma separator") << ',' << "1.234,5" << "1234,5";
        // Unicode counts an Arabic-Indic three and a superscript two as numbers; the filter keeps
        // ASCII digits, so the 4 alone is left.
        QTest::newRow("non-ASCII digits dropped") << '.' << QString::fromUtf8("4\u0663\u00B2") << "4";
        QTest::newRow("empty") << '.' << "" << "";
    }

    void filteredKeepsAcceptedCharacters()
    {
        QFETCH(char, separator);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        TPBNumEdit entry;
        entry.setDecimalSeparator(separator);
        QCOMPARE(entry.filtered(text), expected);
    }

    void setEntryTextRunsOnChangeOnlyOnChange()
    {
        TPBNumEdit entry;
        QStringList seen;
        entry.onChange = [&] { seen << entry.text(); };

        entry.setEntryText("435.000");
        QCOMPARE(seen, QStringList{"435.000"});
        // Writing the text that is already there must not run onChange again, so the list stays at
        // one item.
        entry.setEntryText("435.000");
        QCOMPARE(seen, QStringList{"435.000"});
        // Emptying the entry is a change like any other and runs the handler with an empty text.
        entry.setEntryText("");
        QCOMPARE(seen, (QStringList{"435.000", ""}));
        QVERIFY(reports_.isEmpty());
    }

    void setEntryTextLetsErrorsThrough()
    {
        TPBNumEdit entry;
        entry.onChange = [] { throw std::runtime_error("Floating point overflow"); };
        // A change made by code passes the handler's exception to the caller instead of the
        // reporter. The new text is in place before onChange runs, so it stays although the
        // handler throws.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, entry.setEntryText("2E4932"));
        QCOMPARE(entry.text(), QString("2E4932"));
        QVERIFY(reports_.isEmpty());
    }

    // A user change goes to the report; the handler's own write-back nests once.
    void userChangeRunsOnChangeThroughTheReport()
    {
        TPBNumEdit entry;
        QStringList seen;
        entry.onChange = [&] {
            seen << entry.text();
            // The write-back runs this handler again with 43.000, which matches neither test, so
            // the nesting ends after one level. The 4 typed first passes through without a
            // rewrite.
            if (entry.text() == "43")
                entry.setEntryText("43.000");
            if (entry.text() == "9")
                throw std::runtime_error("Floating point overflow");
        };
        QTest::keyClicks(&entry, "43");
        QCOMPARE(entry.text(), QString("43.000"));
        QCOMPARE(seen, (QStringList{"4", "43", "43.000"}));
        QVERIFY(reports_.isEmpty());

        // Without this the next key would give 43.0009, and the branch that throws would not be
        // reached.
        entry.clear();
        QTest::keyClicks(&entry, "9");
        // The exception does not escape through the key event; it arrives as a report, with the
        // full stop added.
        QCOMPARE(reports_, QStringList{"Floating point overflow."});
    }

    void focusLossRewritesTheText_data()
    {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("report");

        QTest::newRow("integer") << '.' << "43" << "43.000" << "";
        // The text is already in its final form, so the exit must not run onChange.
        QTest::newRow("already formatted") << '.' << "435.000" << "435.000" << "";
        QTest::newRow("negative") << '.' << "-5" << "-5.000" << "";
        // The rewrite supplies the leading zero and fills up to three decimals.
        QTest::newRow("fraction only") << '.' << ".5" << "0.500" << "";
        // The fourth decimal is a tie, which must round up: 20.0005 becomes 20.001.
        QTest::newRow("rounds at the third decimal") << '.' << "20.0005" << "20.001" << "";
        // The exponent is worked out: 1.5 times 1000 gives 1500.000.
        QTest::newRow("exponent") << '.' << "1.5E3" << "1500.000" << "";
        QTest::newRow("comma separator") << ',' << "435,5" << "435,500" << "";
        // Text that cannot be converted is reported and left as typed, so the user can correct it.
        QTest::newRow("exponent without mantissa")
            << '.' << "E5" << "E5" << "'E5' is not a valid floating point value.";
        QTest::newRow("separator alone") << '.' << "." << "." << "'.' is not a valid floating point value.";
        // An empty entry is not taken as zero; it is reported, with nothing between the quotes.
        QTest::newRow("empty") << '.' << "" << "" << "'' is not a valid floating point value.";
        QTest::newRow("minus alone") << '.' << "-" << "-" << "'-' is not a valid floating point value.";
        QTest::newRow("unfinished exponent")
            << '.' << "435.000E" << "435.000E" << "'435.000E' is not a valid floating point value.";
        // setText() already shapes this to 1.23, so the exit sees a valid number and pads it to
        // 1.230.
        QTest::newRow("two separators are shaped away") << '.' << "1.2.3" << "1.230" << "";
        // The largest x87 extended value is about 1.19E4932. This text is a well-formed number, so
        // the report speaks of overflow and not of an invalid value.
        QTest::newRow("beyond the extended range") << '.' << "2E4932" << "2E4932" << "Floating point overflow.";
    }

    void focusLossRewritesTheText()
    {
        QFETCH(char, separator);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QString, report);

        Window w;
        w.entry->setDecimalSeparator(separator);
        // Text and focus are set before onChange, so the count covers the exit alone.
        w.entry->setText(text);
        QVERIFY(w.showActive());
        int calls = 0;
        w.entry->onChange = [&] { ++calls; };

        // Moving the focus to another control of the same window is the exit that triggers the
        // rewrite.
        w.other->setFocus(Qt::TabFocusReason);
        if (report.isEmpty()) {
            // Polls, so it does not matter whether the rewrite comes during setFocus() or from the
            // event loop.
            QTRY_COMPARE(w.entry->text(), expected);
            QVERIFY(reports_.isEmpty());
            // Going from 43 to 43.000 runs onChange once; 435.000 stays as it is and runs it not
            // at all.
            QCOMPARE(calls, expected == text ? 0 : 1);
        } else {
            // Waiting for the report first makes sure that the failed conversion is over before
            // the text is compared.
            QTRY_COMPARE(reports_, QStringList{report});
            QCOMPARE(w.entry->text(), expected);
            QCOMPARE(calls, 0);
        }
    }

    // Losing the focus to another window, a popup or to nothing is no exit.
    void focusLeavingOtherwiseKeepsTheText()
    {
        Window w;
        w.entry->setText("43");
        QVERIFY(w.showActive());

        QWidget elsewhere;
        elsewhere.setGeometry(w.top.geometry().translated(50, 50));
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        // Gives a posted rewrite the chance to run; without it the comparison could pass too
        // early.
        QCoreApplication::processEvents();
        QCOMPARE(w.entry->text(), QString("43"));

        w.top.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.top));
        // The entry must hold the focus again, or clearFocus() would have nothing to take away.
        w.entry->setFocus(Qt::OtherFocusReason);
        // Leaves the window with no focused control, so the focus goes to nobody. This too must
        // keep the plain 43.
        w.entry->clearFocus();
        QCoreApplication::processEvents();
        QCOMPARE(w.entry->text(), QString("43"));
        QVERIFY(reports_.isEmpty());
    }

    void accessibleNameIsTheText()
    {
        TPBNumEdit entry;
        entry.setEntryText("435.000");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&entry);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QString("435.000"));
        QCOMPARE(iface->text(QAccessible::Value), QString("435.000"));
        // The caret stands at the end, so the last zero goes. The name has to follow edits by the
        // user as well as those by code.
        QTest::keyClick(&entry, Qt::Key_Backspace);
        QCOMPARE(iface->text(QAccessible::Name), QString("435.00"));
    }
};

QTEST_MAIN(TPBNumEditTest)
#include "TPBNumEditTest.moc"
