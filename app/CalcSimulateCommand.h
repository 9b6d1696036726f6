#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace farrowick::calc {

inline constexpr int kExitSolverMissing = 3;
inline constexpr int kExitSolverFailed = 4;
inline constexpr int kExitCancelled = 130;

// farrowick-calc simulate: the design checked with the field solver. The
// arguments follow the word "simulate".
int RunSimulate(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err);

}  // namespace farrowick::calc
