#!/usr/bin/env bash
# Installs what is missing, builds, and then either starts the program (run)
# or runs every test (test). Works on a fresh Debian machine, as root or with sudo.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
mode=${1:-run}

packages=(
  cmake ninja-build g++ pkgconf
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-liberation fonts-dejavu-core
  xvfb xauth openbox xdotool x11-utils poppler-utils
  clang libclang-rt-dev
  dpkg-dev binutils desktop-file-utils appstream groff-base man-db
  openems libtinyxml2-dev
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

install_missing

case "$mode" in
run)
  build build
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
  ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
  # Every fuzz target for 30 s on top of its committed corpus, built with
  # clang's libFuzzer and both sanitizers; any finding fails the run.
  tests/reliability/run_fuzz.sh -t 30
  ;;
*)
  echo "usage: $0 run|test" >&2
  exit 2
  ;;
esac
