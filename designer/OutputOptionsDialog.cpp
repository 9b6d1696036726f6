// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/OutputOptionsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/NumberEntry.h"
#include "numbers/NumberText.h"

namespace farrowick::designer {
namespace {

// Lets the user choose paper, units, three drill sizes and a wall thickness, and carries them into
// the options of a drilling template. The constructor fills the fields from an OutputChoices, OK
// checks the sizes before it accepts, and choices reads the fields back. Applied then lays those
// choices over a set of options. Throughout, an absent size and an empty entry mean the same
// thing: keep the default, which the entry shows as its placeholder.
NumberEntry* SizeEntry(const char* name, const std::optional<long double>& value, long double standard, char sep,
                       QWidget* parent)
{
    auto* entry = new NumberEntry(2, sep, parent);
    entry->setObjectName(QString::fromLatin1(name));
    if (value)
        entry->setValue(*value);
    else
        entry->clear();
    entry->setPlaceholderText(QObject::tr("%1 (default)").arg(QString::fromStdString(FormatFixed(standard, 18, 2, sep))));
    return entry;
}

std::optional<long double> SizeOf(const NumberEntry& entry)
{
    // Emptiness is tested before value() is asked: an entry that was never given a value has a
    // text equal to its still empty stored one, and value() would answer 0 instead of nothing.
    return entry.text().trimmed().isEmpty() ? std::nullopt : entry.value();
}

}  // namespace

OutputOptionsDialog::OutputOptionsDialog(const OutputChoices& c, char sep, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OutputOptions"));
    setWindowTitle(tr("Output Options - Farrowick"));
    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("Paper"));
    paper_->addItem(tr("As the locale has it"), static_cast<int>(OutputChoices::Paper::Locale));
    paper_->addItem(tr("A4"), static_cast<int>(OutputChoices::Paper::A4));
    paper_->addItem(tr("Letter"), static_cast<int>(OutputChoices::Paper::Letter));
    // The items carry the enumerator as their data, so their order is free; an enumerator without
    // an item here would not be found and would leave the box with no selection.
    paper_->setCurrentIndex(paper_->findData(static_cast<int>(c.paper)));
    units_ = new QComboBox(this);
    units_->setObjectName(QStringLiteral("Units"));
    units_->addItem(tr("Millimetres"), static_cast<int>(poles::LengthUnit::Millimetres));
    units_->addItem(tr("Inches (three decimals)"), static_cast<int>(poles::LengthUnit::Inches));
    units_->setCurrentIndex(units_->findData(static_cast<int>(c.units)));
    mounting_ = SizeEntry("MountingDrill", c.mountingDrill, templates::kDefaultMountingDrill, sep, this);
    tuning_ = SizeEntry("TuningDrill", c.tuningDrill, templates::kDefaultTuningDrill, sep, this);
    connector_ = SizeEntry("ConnectorDrill", c.connectorDrill, templates::kDefaultConnectorDrill, sep, this);
    wall_ = SizeEntry("WallThickness", c.wallThickness, 0, sep, this);

    auto* form = new QFormLayout;
    // The buddy lets the letter after & in the label move the focus to its field. The accessible
    // name is the same label without & and colon, so "&Paper:" is read out as "Paper".
    const auto row = [form, this](const QString& label, QWidget* field) {
        auto* text = new QLabel(label, this);
        text->setBuddy(field);
        field->setAccessibleName(QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        form->addRow(text, field);
    };
    row(tr("&Paper:"), paper_);
    row(tr("&Units of the dimensions:"), units_);
    row(tr("&Mounting screw drill, mm:"), mounting_);
    row(tr("&Tuning screw drill, mm:"), tuning_);
    row(tr("&Connector drill, mm:"), connector_);
    row(tr("&Wall thickness, mm:"), wall_);
    auto* note = new QLabel(tr("For the drilling templates. An empty entry keeps the default; a wall thickness "
                               "of 0 draws the inside size as the outline."),
                            this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes through this check instead of straight to accept: the first bad entry is reported,
    // gets the focus and leaves the dialog open with everything typed still in place.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        for (NumberEntry* e : {mounting_, tuning_, connector_, wall_}) {
            // The templates' own bounds, so that Save Drilling Template does not refuse them later.
            const bool zeroToo = e == wall_;
            // The wall entry differs from the drills in two ways, its own upper bound and 0 being
            // allowed.
            const long double most = zeroToo ? templates::kMaxWallThickness : templates::kMaxDrill;
            const std::optional<long double> size = e->value();
            // An empty entry passes, as it keeps the default. A text that is no number has no size
            // and is refused; "0" is refused for a drill but passes for the wall. The test for a
            // missing size must stay ahead of those that dereference it.
            if (!e->text().trimmed().isEmpty() && (!size || *size < 0 || (!zeroToo && *size == 0) || *size > most)) {
                QMessageBox::warning(this, windowTitle(),
                                     tr("%1 is not a size in mm (%2 and at most %3).")
                                         .arg(e->text(), zeroToo ? tr("0 or more") : tr("more than 0"),
                                              QString::number(static_cast<double>(most))));
                e->setFocus();
                return;
            }
        }
        // Reached only once all four entries have passed.
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

// Finds an entry by the object name SizeEntry gave it; null where no entry has that name.
NumberEntry* OutputOptionsDialog::entry(const QString& objectName) const
{
    return findChild<NumberEntry*>(objectName);
}

// Reads the fields as they stand, without the bounds check, which runs only on OK; the result is
// therefore meant for use after the dialog was accepted.
OutputChoices OutputOptionsDialog::choices() const
{
    OutputChoices c;
    c.paper = static_cast<OutputChoices::Paper>(paper_->currentData().toInt());
    c.units = static_cast<poles::LengthUnit>(units_->currentData().toInt());
    // A size left untouched comes back to the last bit although two decimals are shown: 3.125
    // stays 3.125.
    c.mountingDrill = SizeOf(*mounting_);
    c.tuningDrill = SizeOf(*tuning_);
    c.connectorDrill = SizeOf(*connector_);
    c.wallThickness = SizeOf(*wall_);
    return c;
}

// Takes the options by value and returns the changed copy, so what the caller passes in serves as
// the defaults.
templates::TemplateOptions OutputOptionsDialog::Applied(templates::TemplateOptions options, const OutputChoices& c)
{
    // With Locale chosen the paper already in the options stands; this function does not look the
    // locale up itself.
    if (c.paper != OutputChoices::Paper::Locale)
        options.paper = c.paper == OutputChoices::Paper::A4 ? templates::Paper::A4 : templates::Paper::Letter;
    options.units = c.units;
    // Only an absent size falls back to the options. A wall thickness of 0 is a size that was
    // given, so it replaces whatever thickness they held.
    options.mountingDrill = c.mountingDrill.value_or(options.mountingDrill);
    options.tuningDrill = c.tuningDrill.value_or(options.tuningDrill);
    options.connectorDrill = c.connectorDrill.value_or(options.connectorDrill);
    options.wallThickness = c.wallThickness.value_or(options.wallThickness);
    return options;
}

}  // namespace farrowick::designer
