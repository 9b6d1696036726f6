// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace farrowick::platform {

// Every entry from the event loop into a handler of ours goes through here:
// an error that escapes the handler is caught at this boundary (Qt frames must
// never be unwound by an exception) and shown by the top-level error report.
// Nested handler calls (the frequency write-back) are plain C++ calls, so an
// error raised deep inside ends every enclosing handler, as it should.

// Runs the handler; returns the error it raised, or null.
std::exception_ptr CallHandler(const std::function<void()>& handler) noexcept;

// The top-level error report: the error's text, with a full stop appended
// when it does not end with one, in a modal box captioned with the
// application's title, error icon, one OK button. The event loop goes on.
void ReportError(std::exception_ptr error);

// The caption of the report's box, exactly as the title bar shows it.
void SetErrorCaption(const std::string& caption);

// CallHandler, then ReportError when it failed. Returns true on success.
bool RunHandler(const std::function<void()>& handler);

// The text the report shows for an error ("... operation.").
std::string ErrorReportText(std::exception_ptr error);

// Tests replace the message box; pass an empty function to restore it.
using ErrorReporter = std::function<void(const std::string& text)>;
void SetErrorReporter(ErrorReporter reporter);

}  // namespace farrowick::platform
