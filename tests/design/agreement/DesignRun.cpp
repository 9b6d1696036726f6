// SPDX-License-Identifier: GPL-3.0-or-later
// Built once on each arithmetic: the design headers come first, so that the
// arithmetic's inline namespace is open when DesignRun.h names it.
#include "design/DesignInputs.h"
#include "design/Recalculate.h"
#include "numbers/FloatingPointError.h"

#include <stdexcept>

#include "DesignRun.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {
namespace {

using agreement::DesignCase;
using agreement::DesignOutcome;
using agreement::RawValue;

RawValue Raw(Extended value)
{
    const ExtendedBits bits = BitsOf(value);
    return {bits.significand,
            static_cast<std::uint16_t>((bits.negative ? 0x8000 : 0) | bits.biasedExponent)};
}

// The window as the calculator emulates it: the entry's write-back runs the
// change handler, nested, before the write returns.
class RecordingDisplay final : public DesignDisplay {
public:
    RecordingDisplay(FilterDesign& design, DesignOutcome& outcome, char separator, std::string entry)
        : design_(design), outcome_(outcome), separator_(separator), entry_(std::move(entry))
    {
    }

    void ShowResult(ResultField field, const std::string& text) override
    {
        outcome_.texts[static_cast<std::size_t>(field)] = text;
        if (field != ResultField::PBNumEdit1 || text == entry_)
            return;
        entry_ = text;
        ApplyFrequencyText(design_, entry_, separator_);
        Recalculate(design_, *this);
    }
    void ShowVerdict(const Verdict& verdict) override { outcome_.verdict = verdict.text; }
    char DecimalSeparator() const override { return separator_; }

private:
    FilterDesign& design_;
    DesignOutcome& outcome_;
    char separator_;
    std::string entry_;
};

}  // namespace

DesignOutcome RunDesignCase(const DesignCase& c)
{
    DesignOutcome outcome;
    FilterDesign design;
    auto set = [](const RawValue& raw) { return ExtendedFromBits(raw.significand, raw.signExponent); };
    design.Bandwidth = set(c.bandwidth);
    design.BoxDepth = set(c.boxDepth);
    design.RodDiameter = set(c.rodDiameter);
    try {
        ApplyFrequencyText(design, c.frequencyText, c.separator);
        RecordingDisplay display(design, outcome, c.separator, c.frequencyText);
        Recalculate(design, display);
    } catch (const FloatingPointError& error) {
        outcome.error = ReportText(error);
    } catch (const std::logic_error& error) {
        outcome.error = ReportText(error);
    }
    const Extended FilterDesign::*fields[] = {
        &FilterDesign::CentreFrequency, &FilterDesign::Bandwidth,    &FilterDesign::BoxDepth,
        &FilterDesign::RodDiameter,     &FilterDesign::FractionalBandwidth, &FilterDesign::Bandwidth40dB,
        &FilterDesign::Coupling12,      &FilterDesign::Coupling23,   &FilterDesign::ExternalQ,
        &FilterDesign::Spacing12,       &FilterDesign::Spacing23,    &FilterDesign::Spacing34,
        &FilterDesign::EndClearance,    &FilterDesign::BoxWidth,     &FilterDesign::QuarterWave,
        &FilterDesign::RodLength,       &FilterDesign::RodImpedance, &FilterDesign::TapAngle,
        &FilterDesign::TapLine,         &FilterDesign::TapHeight,
    };
    static_assert(std::size(fields) == agreement::kRecordFields);
    for (std::size_t i = 0; i < std::size(fields); ++i)
        outcome.record[i] = Raw(design.*fields[i]);
    return outcome;
}

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
