# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, built by CPack from the install rules: `cpack` in the
# build folder writes farrowick_<version>_<arch>.deb.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME farrowick)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Farrowick contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four-pole interdigital band-pass filter calculator")
set(CPACK_PACKAGE_DESCRIPTION
  "Farrowick designs four-pole interdigital band-pass filters: from the centre
frequency, the -3 dB bandwidth, the inside depth of the box and the rod
diameter it computes the rod spacings, the end clearances, the inside length
of the box, the rod length, the quarter wavelength and the tap height, and
shows them on a dimensioned top view of the filter. The headless calculator
farrowick-calc prints the same numbers for scripts.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FARROWICK_MAINTAINER}")
if(FARROWICK_WITH_GUI)
  # The window's layout is measured in Liberation Sans, which no library pulls in.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
endif()
# farrowick-calc simulate runs the field solver as a separate program.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS openems)

include(CPack)
