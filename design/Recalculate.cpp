#include "design/Recalculate.h"

#include "design/DesignComputation.h"

namespace farrowick {

void Recalculate(FilterDesign& design, DesignDisplay& display)
{
    if (!PassesFrequencyGuard(design)) {
        display.ShowVerdict(GuardVerdict());
        return;
    }
    ComputeDesign(design);
    // The entry's write-back can recalculate the record in a nested run, so
    // every text is made from the record at the moment it is written.
    for (const ResultField field : kPublishOrder)
        display.ShowResult(field, ResultText(design, field, display.DecimalSeparator()));
    display.ShowVerdict(JudgeDesign(design));
}

}  // namespace farrowick
