// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/Recalculate.h"

#include <stdexcept>

#include "design/DesignComputation.h"

namespace farrowick::inline FARROWICK_ARITHMETIC {

namespace {

// Counts a run for as long as it lasts, however it ends.
class RunCount {
public:
    explicit RunCount(int& runs) : runs_(runs) { ++runs_; }
    ~RunCount() { --runs_; }
    RunCount(const RunCount&) = delete;
    RunCount& operator=(const RunCount&) = delete;

private:
    int& runs_;
};

}  // namespace

void Recalculate(FilterDesign& design, DesignDisplay& display)
{
    if (display.runs_ > kMaxNestedRecalculations)
        throw std::logic_error("The frequency write-back does not settle");
    const RunCount run(display.runs_);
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

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
