// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "designer/DesignerStore.h"
#include "templates/TemplateOptions.h"

class QComboBox;

namespace farrowick::designer {

class NumberEntry;

// The designer's template options, as the calculator's template command
// takes them: paper, units, the three drills and the wall thickness. An
// entry left empty keeps the templates' own default.
class OutputOptionsDialog : public QDialog {
    Q_OBJECT

public:
    OutputOptionsDialog(const OutputChoices& choices, char separator, QWidget* parent);

    // What the dialog shows now.
    OutputChoices choices() const;

    // The templates' options with these choices over `options`.
    static templates::TemplateOptions Applied(templates::TemplateOptions options, const OutputChoices& choices);

    QComboBox* paperChoice() const { return paper_; }
    QComboBox* unitChoice() const { return units_; }
    NumberEntry* entry(const QString& objectName) const;

private:
    QComboBox* paper_ = nullptr;
    QComboBox* units_ = nullptr;
    NumberEntry* mounting_ = nullptr;
    NumberEntry* tuning_ = nullptr;
    NumberEntry* connector_ = nullptr;
    NumberEntry* wall_ = nullptr;
};

}  // namespace farrowick::designer
