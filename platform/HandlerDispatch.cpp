// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HandlerDispatch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "numbers/FloatingPointError.h"

namespace farrowick::platform {

namespace {

// Runs handlers behind a catch-all and turns what escapes into text for a replaceable reporter or
// a modal box. RunHandler chains CallHandler and ReportError, which gets its wording from
// ErrorReportText. The reporter and the caption are function-local statics, built on first use and
// kept for later reports.
ErrorReporter& Reporter()
{
    static ErrorReporter reporter;
    return reporter;
}

std::string& Caption()
{
    static std::string caption;
    return caption;
}

void ShowErrorBox(const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(Caption()),
                    QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
    // exec() spins a nested event loop, so other events are handled before this returns.
    box.exec();
}

}  // namespace

std::exception_ptr CallHandler(const std::function<void()>& handler) noexcept
{
    // An empty handler counts as success, so callers can pass an unset callback.
    if (!handler)
        return nullptr;
    try {
        handler();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void ReportError(std::exception_ptr error)
{
    if (!error)
        return;
    const std::string text = ErrorReportText(error);
    if (const ErrorReporter& reporter = Reporter())
        reporter(text);
    else
        ShowErrorBox(text);
}

bool RunHandler(const std::function<void()>& handler)
{
    std::exception_ptr error = CallHandler(handler);
    if (!error)
        return true;
    ReportError(error);
    return false;
}

std::string ErrorReportText(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        // Rethrowing lets the catch clauses sort the error by type; one not derived from
        // std::exception gets the fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return ReportText(e);
    } catch (...) {
        return "An unknown error occurred.";
    }
}

void SetErrorCaption(const std::string& caption)
{
    Caption() = caption;
}

void SetErrorReporter(ErrorReporter reporter)
{
    Reporter() = std::move(reporter);
}

}  // namespace farrowick::platform
