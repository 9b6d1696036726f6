# SPDX-License-Identifier: GPL-3.0-or-later
# Every design quantity is an 80-bit x87 extended real; refuse to build where
# long double is anything else, rather than produce subtly different numbers.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <cfloat>
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381,
              \"long double is not the x87 80-bit extended format\");
int main() { return 0; }
" FARROWICK_HAS_X87_EXTENDED)
if(NOT FARROWICK_HAS_X87_EXTENDED)
  message(FATAL_ERROR
    "Farrowick needs long double to be the 80-bit x87 extended format "
    "(64-bit significand, 15-bit exponent), as on x86-64 Linux with GCC or Clang.")
endif()
if(CMAKE_CXX_FLAGS MATCHES "fast-math")
  message(FATAL_ERROR "Farrowick must not be built with -ffast-math: its numbers must be exact.")
endif()
