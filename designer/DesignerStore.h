// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "correction/DimensionsFile.h"
#include "poles/PoleDesign.h"
#include "poles/PoleText.h"

namespace farrowick::designer {

// How the designer draws its templates, as the calculator's template options
// give them; nothing chosen leaves the templates' own default (the locale's
// paper, their drills, no walls).
struct OutputChoices {
    enum class Paper { Locale, A4, Letter };
    Paper paper = Paper::Locale;
    poles::LengthUnit units = poles::LengthUnit::Millimetres;
    std::optional<long double> mountingDrill;  // mm
    std::optional<long double> tuningDrill;
    std::optional<long double> connectorDrill;
    std::optional<long double> wallThickness;

    friend bool operator==(const OutputChoices&, const OutputChoices&) = default;
};

// The most recent design files the menu offers.
inline constexpr int kRecentDesigns = 8;

// What the Filter Designer keeps between runs: its last design, whether it
// works on the corrected dimensions, the set a confirmation proved for that
// design, the metal of its chart, its template options, its recent design
// files and its window's size and place.
struct DesignerState {
    poles::PoleInputs inputs = poles::DefaultInputs();
    bool useCorrected = false;                 // absent from older files: off
    QString metal = QStringLiteral("copper");  // as response::FindConductor knows it
    std::optional<correction::HandedDimensions> confirmed;  // of `inputs`, one rod per pole
    OutputChoices output;
    QStringList recentDesigns;                 // newest first, at most kRecentDesigns
    QByteArray windowGeometry;                 // QWidget::saveGeometry, empty for none
};

// What a load found. A file that reads in part gives every field that reads
// and the default for each that does not; one that cannot be read at all is
// left alone by Save.
struct LoadedState {
    enum class File { Absent, Read, Unreadable };
    File file = File::Absent;
    DesignerState state;  // the defaults where nothing reads
    QStringList dropped;  // each entry that did not read and why: "Poles=11 (from 2 to 10)"
    QString problem;      // why an unreadable file could not be read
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

    // The saved state, field by field: an entry missing (an older file) or
    // one that does not read (a number that does not, a value out of range)
    // keeps its default. Unreadable: it cannot be opened, is not an INI file,
    // or it is not blank and nothing in it reads.
    LoadedState Load() const;
    // False when the file could not be written, or is there and could not
    // be read when this store last loaded it (it is not overwritten).
    bool Save(const DesignerState& state) const;

private:
    QString path_;
    // QSettings says what is wrong with a file only to the first reader of
    // it in the process, so the store remembers what its load found.
    mutable bool loaded_ = false;
    mutable bool unreadable_ = false;
};

}  // namespace farrowick::designer
