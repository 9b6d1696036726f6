#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch prefix and checks that exactly the expected
# files arrive, that the desktop entry and the metainfo validate and point at
# installed files, and that the installed calculator runs. Then uninstalls as
# the README says, by removing the files the install manifest lists, and
# checks that no file is left: the manifest names every installed file. The
# folders the install made stay behind, empty, as with any manifest-based
# uninstall (they may be shared, as bin and share/man/man1 are).
# Usage: install_tree_test.sh BUILD_DIR WITH_GUI
set -euo pipefail
build=$1 with_gui=$2
. "$(dirname "$0")/expected_files.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# Installing one component leaves the build's install_manifest.txt, which the
# README's uninstall reads, alone; so every rule must be in that component.
components=$(find "$build" -name cmake_install.cmake -exec grep -ohE 'CMAKE_INSTALL_COMPONENT STREQUAL "[^"]*"' {} + |
  cut -d'"' -f2 | sort -u)
[ "$components" = Unspecified ] || fail "install components other than Unspecified: $components"
cmake --install "$build" --prefix "$prefix" --component Unspecified >"$work/install.log" ||
  fail "cmake --install: $(cat "$work/install.log")"
actual=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
diff <(expected_files "$with_gui") <(echo "$actual") >&2 || fail "installed files differ (< expected, > installed)"

design=$("$prefix/bin/farrowick-calc") || fail "installed farrowick-calc exit code $?"
grep -q '^Quarter wave *172\.30 mm$' <<<"$design" || fail "installed farrowick-calc printed: $design"

if [ "$with_gui" = ON ]; then
  entry=$(echo "$prefix"/share/applications/*.desktop)
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  # The entry starts an installed program and shows an installed icon.
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$prefix/bin/$program" ] || fail "Exec=$program is not installed in bin"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for file in scalable/apps/$icon.svg 32x32/apps/$icon.png; do
    [ -f "$prefix/share/icons/hicolor/$file" ] || fail "Icon=$icon: no $file"
  done
  # Validates the metainfo and finds the desktop entry it launches.
  out=$(appstreamcli validate-tree --no-net "$prefix" 2>&1) || fail "appstreamcli validate-tree: $out"
fi

manifest=$build/install_manifest_Unspecified.txt
[ -s "$manifest" ] || fail "no $manifest"
listed=$(sed "s|^$prefix/||" "$manifest" | LC_ALL=C sort)
diff <(expected_files "$with_gui") <(echo "$listed") >&2 || fail "the install manifest differs (< expected, > listed)"
xargs -d '\n' rm <"$manifest" || fail "removing the manifest's files failed"
left=$(cd "$prefix" && find . ! -type d)
[ -z "$left" ] || fail "uninstalling left files behind: $left"
echo "install tree: 1 passed, 0 failed"
