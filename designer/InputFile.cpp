// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/InputFile.h"

#include <QFile>
#include <QFileInfo>

namespace farrowick::designer {

// Looks at what the path names, then opens it, then holds its size against the limit, so an
// oversized file is refused before its bytes are read into memory.
QByteArray ReadInputFile(const QString& path, qint64 largest, const std::string& kind)
{
    const QFileInfo info(path);  // through links, to what they name
    // A path that does not exist passes both tests and fails at open, whose own error text becomes
    // the message.
    if (info.exists() && info.isDir())
        throw InputFileError("it is a folder");
    if (info.exists() && !info.isFile())
        throw InputFileError("it is not a file but a device or a pipe");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw InputFileError(file.errorString().toStdString());
    if (file.size() > largest)
        throw InputFileError("it is larger than any " + kind + " (" + std::to_string(file.size()) + " bytes)");
    return file.read(largest + 1);
}

}  // namespace farrowick::designer
