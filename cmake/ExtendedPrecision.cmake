# SPDX-License-Identifier: GPL-3.0-or-later
# Every design quantity is an 80-bit extended real (numbers/Extended.h),
# computed by the x87 instructions where long double is that format (x86-64)
# and by MPFR emulating them everywhere else. FARROWICK_ARITHMETIC=mpfr picks
# the emulation on x86-64 too.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <cfloat>
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381,
              \"long double is not the x87 80-bit extended format\");
int main() { long double x = 2; asm(\"fsqrt\" : \"+t\"(x)); return 0; }
" FARROWICK_HAS_X87_EXTENDED)
if(FARROWICK_HAS_X87_EXTENDED)
  set(default_arithmetic x87)
else()
  set(default_arithmetic mpfr)
endif()
set(FARROWICK_ARITHMETIC ${default_arithmetic} CACHE STRING "How the 80-bit design numbers are computed: x87 or mpfr")
set_property(CACHE FARROWICK_ARITHMETIC PROPERTY STRINGS x87 mpfr)
if(FARROWICK_ARITHMETIC STREQUAL x87 AND NOT FARROWICK_HAS_X87_EXTENDED)
  message(FATAL_ERROR "FARROWICK_ARITHMETIC=x87 needs the x87's 80-bit long double (x86-64); use mpfr here.")
elseif(NOT FARROWICK_ARITHMETIC MATCHES "^(x87|mpfr)$")
  message(FATAL_ERROR "FARROWICK_ARITHMETIC is x87 or mpfr, not '${FARROWICK_ARITHMETIC}'.")
endif()

# MPFR (Debian's libmpfr-dev): required for the emulation; on x86-64 it is
# optional, and when found the tests run both arithmetics side by side.
find_path(MPFR_INCLUDE_DIR mpfr.h)
find_library(MPFR_LIBRARY mpfr)
if(MPFR_INCLUDE_DIR AND MPFR_LIBRARY)
  add_library(Farrowick::MPFR UNKNOWN IMPORTED)
  set_target_properties(Farrowick::MPFR PROPERTIES
    IMPORTED_LOCATION "${MPFR_LIBRARY}" INTERFACE_INCLUDE_DIRECTORIES "${MPFR_INCLUDE_DIR}")
elseif(FARROWICK_ARITHMETIC STREQUAL mpfr)
  message(FATAL_ERROR "FARROWICK_ARITHMETIC=mpfr needs MPFR (Debian: libmpfr-dev).")
endif()
message(STATUS "Design arithmetic: ${FARROWICK_ARITHMETIC}")

if(CMAKE_CXX_FLAGS MATCHES "fast-math")
  message(FATAL_ERROR "Farrowick must not be built with -ffast-math: its numbers must be exact.")
endif()
