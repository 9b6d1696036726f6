// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SaveFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace farrowick::platform {

// Only an offered ending counts as one: with "s2p" offered, "filter.v2" becomes "filter.v2.s2p",
// while "filter.S2P" stays as typed.
QString CompletedSavePath(const QString& path, const QList<SaveFileType>& types, int chosen)
{
    // Every type is tried, not just the chosen one, so a typed ending wins over the selected
    // filter.
    for (const SaveFileType& type : types) {
        if (path.endsWith(QLatin1Char('.') + type.suffix, Qt::CaseInsensitive))
            return path;
    }
    // AskSavePath passes -1 when the dialog's filter is not in its list; the first type then
    // applies.
    if (chosen < 0 || chosen >= types.size())
        chosen = 0;
    return types.isEmpty() ? path : path + QLatin1Char('.') + types.at(chosen).suffix;
}

QString AskSavePath(QWidget* parent, const QString& title, const QString& suggestedName,
                    const QList<SaveFileType>& types)
{
    QStringList filters;
    for (const SaveFileType& type : types)
        filters << type.filter;
    QString start = suggestedName;
    for (;;) {
        // Each round preselects the first filter again; a completed name from the round before
        // keeps its ending regardless.
        QString chosen = filters.value(0);
        // The dialog's own question would come before the ending is added.
        const QString typed = QFileDialog::getSaveFileName(parent, title, start, filters.join(QStringLiteral(";;")),
                                                           &chosen, QFileDialog::DontConfirmOverwrite);
        if (typed.isEmpty())
            return {};
        const QString path = CompletedSavePath(typed, types, static_cast<int>(filters.indexOf(chosen)));
        // Tests the completed path, which may name a different file from the one typed.
        if (!QFileInfo::exists(path))
            return path;
        const QMessageBox::StandardButton answer = QMessageBox::question(
            parent, title,
            QObject::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return path;
        start = path;
    }
}

QString SaveErrorText(const std::string& reason)
{
    QString text = QString::fromStdString(reason);
    // An empty reason has no first character to index; it comes out as just ".".
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

}  // namespace farrowick::platform
