// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <string>

class QWidget;

namespace farrowick::platform {

// One kind of file a save dialog offers: its filter text ("Touchstone
// two-port (*.s2p)") and the ending its files take ("s2p").
struct SaveFileType {
    QString filter;
    QString suffix;
};

// The save dialog of every window. It starts at `suggestedName`; a name that
// does not end in one of the offered endings gets the chosen type's, and only
// then is an existing file of that name asked about, so none is replaced
// unasked (answering No opens the dialog again). Empty when cancelled.
QString AskSavePath(QWidget* parent, const QString& title, const QString& suggestedName,
                    const QList<SaveFileType>& types);

// The path as AskSavePath completes it: kept where it ends in one of the
// endings (any case), else given the chosen one's.
QString CompletedSavePath(const QString& path, const QList<SaveFileType>& types, int chosen);

// What a window shows when the file it was asked to save could not be
// written: the writer's reason ("cannot write x.s2p: ...") as a sentence.
QString SaveErrorText(const std::string& reason);

}  // namespace farrowick::platform
