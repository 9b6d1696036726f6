// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <string>

namespace farrowick::designer {

// Why a file the user named cannot be read; no full stop.
class InputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of a file of at most `largest` bytes, or an InputFileError ("it
// is larger than any <kind>" past that). A pipe, a device or a folder is
// refused before it is opened: opening a pipe waits for a writer, with the
// window frozen.
QByteArray ReadInputFile(const QString& path, qint64 largest, const std::string& kind);

}  // namespace farrowick::designer
