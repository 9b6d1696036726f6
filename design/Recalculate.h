// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "design/DesignVerdict.h"
#include "design/FilterDesign.h"
#include "design/ResultText.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {

// Where a recalculation shows its results: the main window, or the headless
// calculator's stand-in for it.
class DesignDisplay {
public:
    virtual ~DesignDisplay() = default;

    // Shows a result; a field that already shows the text is left alone. A
    // changed frequency entry raises its change handler before this returns,
    // which may run a nested Recalculate on the same record.
    virtual void ShowResult(ResultField field, const std::string& text) = 0;
    virtual void ShowVerdict(const Verdict& verdict) = 0;
    virtual char DecimalSeparator() const = 0;

private:
    friend void Recalculate(FilterDesign& design, DesignDisplay& display);
    int runs_ = 0;  // Recalculate calls on this display still running
};

// Runs nested in one another on one display: the write-back settles after one
// nested run, so a deeper chain is a write-back that never settles.
inline constexpr int kMaxNestedRecalculations = 4;

// The guard, the computation, the eighteen texts in order (each read from the
// record as it stands when written) and the verdict. A FloatingPointError
// leaves the display untouched; the record keeps its inputs. A run nested
// deeper than kMaxNestedRecalculations throws std::logic_error ("The
// frequency write-back does not settle") before it changes anything.
void Recalculate(FilterDesign& design, DesignDisplay& display);

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
