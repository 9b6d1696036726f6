// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/FilterDesign.h"

#include <type_traits>

namespace farrowick::inline FARROWICK_ARITHMETIC {

// The record is copied and compared field by field by the callers and the tests.
static_assert(std::is_trivially_copyable_v<FilterDesign>);

}  // namespace farrowick::inline FARROWICK_ARITHMETIC
