// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "poles/PoleDesign.h"

namespace farrowick::designer {

// What the Filter Designer keeps between runs: its last design, whether it
// works on the corrected dimensions, the metal of its chart and its window's
// size and place.
struct DesignerState {
    poles::PoleInputs inputs = poles::DefaultInputs();
    bool useCorrected = false;                 // absent from older files: off
    QString metal = QStringLiteral("copper");  // as response::FindConductor knows it
    QByteArray windowGeometry;                 // QWidget::saveGeometry, empty for none
};

// The state in an INI file of its own in the user's configuration folder,
// apart from the main window's files. Numbers are written in the shortest
// form that reads back to the same 80-bit value.
class DesignerStore {
public:
    explicit DesignerStore(QString path);

    // <configuration folder>/designer.ini, e.g. ~/.config/Farrowick/designer.ini.
    static QString DefaultPath();

    const QString& path() const { return path_; }

    // The saved state; nothing when there is none or it cannot be read whole
    // (an entry missing, a number that does not read, a value out of range).
    std::optional<DesignerState> Load() const;
    // False when the file could not be written.
    bool Save(const DesignerState& state) const;

private:
    QString path_;
};

}  // namespace farrowick::designer
