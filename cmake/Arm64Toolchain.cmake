# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit ARM on Debian: the cross compiler
# (g++-aarch64-linux-gnu) and the arm64 multiarch libraries beside the
# host's; programs built here run under qemu-user (scripts/dev.sh arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Multiarch: the arm64 libraries live in /usr/lib/aarch64-linux-gnu, their
# headers in /usr/include; the host's programs (moc, pkg-config) still run.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Test programs, and the programs they start, run under the emulator.
# By its full path: some process tests start the calculator with an empty PATH.
find_program(FARROWICK_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FARROWICK_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
