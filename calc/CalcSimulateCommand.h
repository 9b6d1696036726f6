// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace farrowick::calc {

// Exit codes of farrowick-calc simulate beyond the calculator's own.
inline constexpr int kExitSolverMissing = 3;
inline constexpr int kExitSolverFailed = 4;
inline constexpr int kExitCancelled = 130;

}  // namespace farrowick::calc
