#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and then either starts the program (run)
# or runs every test (test); matrix runs only the builds with other
# compilers, build types and flags, arm64 only the 64-bit ARM cross-build and
# its tests under qemu-user (build-arm64/); test ends with the matrix and
# the arm64 stage.
# Works on a fresh Debian machine, as root or with sudo.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
mode=${1:-run}

packages=(
  cmake ninja-build g++ pkgconf
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libxcb1-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth openbox xdotool x11-utils poppler-utils imagemagick
  libdxflib-dev python3-ezdxf librsvg2-bin
  clang libclang-rt-dev
  dpkg-dev binutils desktop-file-utils appstream groff-base man-db lintian ccache
  openems libtinyxml2-dev libmpfr-dev
)
# The 64-bit ARM stage: Debian's cross compiler, qemu-user to run what it
# builds, and the arm64 libraries the core, the calculator and its tests link.
arm64_packages=(
  g++-aarch64-linux-gnu qemu-user
  libmpfr-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libtinyxml2-dev:arm64
)

install_missing() {  # install_missing PACKAGE...
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  # arm64 packages come from the same mirror once dpkg knows the architecture.
  if printf '%s\n' "${missing[@]}" | grep -q ':arm64$' && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo[@]}" dpkg --add-architecture arm64
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

case "$mode" in
run | test | matrix | arm64) ;;
*)
  echo "usage: $0 run|test|matrix|arm64" >&2
  exit 2
  ;;
esac

# The packages first: the compiler cache below is one of them.
install_missing "${packages[@]}"

# Our own builds treat warnings as errors; a plain configure does not.
# ccache pays from the second run on (and for the matrix's shared sources).
common=(-G Ninja -DFARROWICK_WERROR=ON)
# Paths relative to the checkout, so that a fresh clone elsewhere hits the cache too.
if command -v ccache >/dev/null; then
  common+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$here
fi

configure() {  # configure DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

build() {  # build DIR [cmake options...]
  configure "$@"
  cmake --build "$1" -j "$(nproc)"
}

# The window and the calculator only, in the tree that test builds on: a
# user who runs the program has not asked for the tests and benchmarks.
build_programs() {
  configure build
  local targets=(farrowick-calc)
  if ninja -C build -t query Farrowick >/dev/null 2>&1; then
    targets+=(Farrowick)
  fi
  cmake --build build -j "$(nproc)" --target "${targets[@]}"
}

# Every build type and compiler a user or a distribution may build with:
# Release and Debug with GCC, Release with Clang, and Debian's distribution
# flags (hardening, _FORTIFY_SOURCE, stack protector, -O2, relro/now) on
# CMake's "None" build type, as Debian configures it. Each compiles every
# Qt-free library and the calculator warning-free, and passes the tests of
# the numbers (number texts and the design), which are what a compiler or a
# flag could change; the other test programs cost most of the build time, and
# the main build and the sanitizer build run them. Clang builds the window
# program too (every library it links), so that code only GCC accepts, in a
# window as much as in the core, fails here.
matrix() {
  local core=(-DFARROWICK_WITH_GUI=OFF -DFARROWICK_BENCHMARKS=OFF -DFARROWICK_FUZZ=OFF)
  local targets=(farrowick_numbers farrowick_design farrowick_system farrowick_settings farrowick_info
    farrowick-calc farrowick-version-resource tests/numbers/all tests/design/all)
  local name
  for name in gcc-release gcc-debug clang-release debian-flags; do
    local dir=build-matrix/$name options=() extra=() gui=("${core[@]}")
    case $name in
    gcc-release) options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++) ;;
    gcc-debug) options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++) ;;
    clang-release)
      options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++)
      gui=(-DFARROWICK_WITH_GUI=ON -DFARROWICK_BENCHMARKS=OFF -DFARROWICK_FUZZ=OFF)
      extra=(Farrowick)
      ;;
    debian-flags)
      # CMake reads no CPPFLAGS, so they join CXXFLAGS, as debhelper does.
      local flags
      flags=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)
      options=(-DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER=g++
        "-DCMAKE_CXX_FLAGS=$(eval "$flags"; echo "$CPPFLAGS $CXXFLAGS")"
        "-DCMAKE_EXE_LINKER_FLAGS=$(eval "$flags"; echo "$LDFLAGS")")
      ;;
    esac
    echo "== matrix: $name"
    cmake -S . -B "$dir" "${common[@]}" "${gui[@]}" "${options[@]}" >/dev/null
    cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}" "${extra[@]}"
    ctest --test-dir "$dir/tests/numbers" --output-on-failure -j "$(nproc)"
    ctest --test-dir "$dir/tests/design" --output-on-failure -j "$(nproc)"
  done
}

# The Qt-free core and the calculator cross-built for 64-bit ARM (where
# long double is not the x87's format, so the design's numbers run on the MPFR
# emulation), their tests run under qemu-user, and the calculator's output on
# a table of designs compared byte for byte with this machine's build.
arm64() {
  install_missing "${arm64_packages[@]}"
  local started=$SECONDS
  local qemu=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
  cmake -S . -B build-arm64 "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/Arm64Toolchain.cmake \
    -DFARROWICK_WITH_GUI=OFF -DFARROWICK_BENCHMARKS=OFF -DFARROWICK_FUZZ=OFF >/dev/null
  cmake --build build-arm64 -j "$(nproc)" --target farrowick-calc numbers_tests design_tests calc_unit_tests
  ctest --test-dir build-arm64/tests/numbers --output-on-failure -j "$(nproc)"
  ctest --test-dir build-arm64/tests/design --output-on-failure -j "$(nproc)"
  "${qemu[@]}" build-arm64/tests/calc/calc_unit_tests
  # The calculator's process tests drive the arm64 calculator from this
  # machine: qemu-user cannot fork a test program reliably. The sanitizer
  # build's driver is built without the window, as the arm64 calculator is.
  if [ ! -f build-sanitize/CMakeCache.txt ]; then
    cmake -S . -B build-sanitize "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DFARROWICK_WITH_GUI=OFF -DFARROWICK_BENCHMARKS=OFF -DFARROWICK_SANITIZE=ON >/dev/null
  fi
  cmake --build build-sanitize -j "$(nproc)" --target calc_tests farrowick-calc
  # Not the runs that start a (fake) solver, or look for one: the child the
  # calculator forks under qemu-user spins before its exec, and the test
  # waits for ever. The solver runs are tested natively, and openEMS has no
  # arm64 build here.
  local no_solver='Solver/SimulateRun.*:Runs/SimulateTune.*:Solvers/ConfirmSecondRun.*:SimulateSolver.*'
  no_solver+=':CalcCorrect.ConfirmationTheSolverDoesNotBearOutExitsOne'
  FARROWICK_CALC=$here/build-arm64/tests/calc/farrowick-calc build-sanitize/tests/calc/calc_tests \
    --gtest_filter="-$no_solver"
  tests/calc/same_output_test.sh build-sanitize/app/farrowick-calc build-arm64/app/farrowick-calc "${qemu[@]}"
  echo "arm64 stage: $((SECONDS - started)) s"
}

case "$mode" in
run)
  build_programs
  if [ -x build/app/Farrowick ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec build/app/Farrowick
  fi
  if [ -x build/app/Farrowick ]; then
    echo "No display here, so the window cannot open; the headless calculator shows the default design instead:"
  else
    echo "The window is not built yet; the headless calculator shows the default design instead:"
  fi
  exec build/app/farrowick-calc
  ;;
test)
  build build
  scripts/with-desktop.sh ctest --test-dir build --output-on-failure -j "$(nproc)"
  # The core again under AddressSanitizer and UndefinedBehaviorSanitizer.
  build build-sanitize -DFARROWICK_WITH_GUI=OFF -DFARROWICK_BENCHMARKS=OFF -DFARROWICK_SANITIZE=ON
  # (The field solver's own run is the main build's; it is not our code.)
  ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)" -LE solver
  # Every fuzz target for 30 s on top of its committed corpus, built with
  # clang's libFuzzer and both sanitizers; any finding fails the run.
  tests/reliability/run_fuzz.sh -t 30
  matrix
  arm64
  ;;
matrix)
  matrix
  ;;
arm64)
  arm64
  ;;
*)
  echo "usage: $0 run|test|matrix|arm64" >&2
  exit 2
  ;;
esac
