// SPDX-License-Identifier: GPL-3.0-or-later
#include "calc/CalcDisplay.h"

#include <stdexcept>

#include "design/DesignInputs.h"
#include "numbers/FloatingPointError.h"
#include "design/Recalculate.h"

namespace farrowick::calc {
namespace {

class EmulatedWindow final : public DesignDisplay {
public:
    EmulatedWindow(FilterDesign& design, char separator)
        : design_(design), separator_(separator), entryText_{'0', separator, '0', '0', '0'}
    {
    }

    void ShowResult(ResultField field, const std::string& text) override
    {
        auto& shown = outcome_.texts[static_cast<std::size_t>(field)];
        if (field != ResultField::PBNumEdit1) {
            if (shown != text)
                shown = text;
            return;
        }
        if (text == entryText_)
            return;
        entryText_ = text;
        shown = text;
        // The entry's change handler runs before the write returns.
        ApplyFrequencyText(design_, entryText_, separator_);
        Recalculate(design_, *this);
    }

    void ShowVerdict(const Verdict& verdict) override
    {
        outcome_.verdict = verdict;
        if (verdict.noteColour)
            outcome_.noteColour = verdict.noteColour;
    }

    char DecimalSeparator() const override { return separator_; }

    const CalcOutcome& Outcome() const { return outcome_; }

private:
    FilterDesign& design_;
    char separator_;
    std::string entryText_;
    CalcOutcome outcome_;
};

}  // namespace

CalcOutcome FaultOutcome(const std::exception& error)
{
    CalcOutcome outcome;
    outcome.error = ReportText(error);
    return outcome;
}

CalcOutcome Calculate(const CalcInputs& inputs, char decimalSeparator)
{
    FilterDesign design;
    EmulatedWindow window(design, decimalSeparator);
    try {
        design.Bandwidth = inputs.bandwidth;
        design.BoxDepth = inputs.boxDepth;
        design.RodDiameter = inputs.rodDiameter;
        // Arguments are always read with ".", whatever the display separator.
        ApplyFrequencyText(design, inputs.frequencyText, '.');
        Recalculate(design, window);
    } catch (const FloatingPointError& error) {
        return FaultOutcome(error);
    } catch (const std::logic_error& error) {
        return FaultOutcome(error);
    }
    CalcOutcome outcome = window.Outcome();
    if (outcome.Text(ResultField::PBNumEdit1))
        outcome.design = design;
    outcome.rodDiameterGiven = inputs.rodDiameter;
    return outcome;
}

}  // namespace farrowick::calc
