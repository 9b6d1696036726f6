// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers/FloatingPointError.h"
#include "platform/HandlerDispatch.h"

#include <QtTest>
#include <functional>
#include <stdexcept>

using namespace farrowick::platform;
using Thrower = std::function<void()>;

// Checks how an exception that escapes an event handler turns into a report sentence and a return
// value. Each data row runs its handler twice: CallHandler hands the exception back, then
// RunHandler reports it and returns false. Reports land in a string list filled by a reporter that
// is installed before each test, so the tests compare whole lists. The metatype declaration lets
// handlers travel as table cells.
Q_DECLARE_METATYPE(Thrower)

class HandlerDispatchTest : public QObject {
    Q_OBJECT

private:
    QStringList reports_;

private slots:
    void init()
    {
        reports_.clear();
        // The reporter holds this, so cleanup() has to replace it before the test object is gone.
        SetErrorReporter([this](const std::string& text) { reports_ << QString::fromStdString(text); });
    }
    void cleanup() { SetErrorReporter({}); }

    void runHandler_data()
    {
        QTest::addColumn<Thrower>("handler");
        QTest::addColumn<QString>("report");  // empty: the handler succeeds

        using farrowick::FloatingPointError;
        QTest::newRow("success") << Thrower([] {}) << "";
        // Calling an empty std::function would throw std::bad_function_call; a missing handler
        // counts as success instead.
        QTest::newRow("no handler") << Thrower() << "";
        QTest::newRow("full stop appended")
            << Thrower([] { throw FloatingPointError(FloatingPointError::Kind::Overflow); })
            << "Floating point overflow.";
        QTest::newRow("full stop kept")
            << Thrower([] { throw std::runtime_error("Invalid floating point operation."); })
            << "Invalid floating point operation.";
        QTest::newRow("quoted text")
            << Thrower([] { throw std::runtime_error("'E5' is not a valid floating point value"); })
            << "'E5' is not a valid floating point value.";
        // An int has no what() to quote, so a fixed sentence stands in.
        QTest::newRow("not a std::exception") << Thrower([] { throw 42; }) << "An unknown error occurred.";
    }

    void runHandler()
    {
        QFETCH(Thrower, handler);
        QFETCH(QString, report);

        std::exception_ptr error = CallHandler(handler);
        QCOMPARE(bool(error), !report.isEmpty());
        // Must come before RunHandler below, which fills the list.
        QVERIFY(reports_.isEmpty());
        if (error)
            QCOMPARE(QString::fromStdString(ErrorReportText(error)), report);

        QCOMPARE(RunHandler(handler), report.isEmpty());
        QCOMPARE(reports_, report.isEmpty() ? QStringList{} : QStringList{report});
    }

    // A nested call is plain C++: its error ends the outer handler too.
    void nestedErrorEndsTheOuterHandler()
    {
        bool outerFinished = false;
        const bool ok = RunHandler([&] {
            Thrower inner = [] { throw std::runtime_error("Floating point division by zero"); };
            // Called directly, not through RunHandler, so the exception unwinds the outer lambda
            // as well and yields one report.
            inner();
            outerFinished = true;
        });
        QVERIFY(!ok);
        QVERIFY(!outerFinished);
        QCOMPARE(reports_, QStringList{"Floating point division by zero."});
    }

    void nullErrorReportsNothing()
    {
        ReportError(nullptr);
        QVERIFY(reports_.isEmpty());
    }
};

QTEST_MAIN(HandlerDispatchTest)
#include "HandlerDispatchTest.moc"
