#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build, checks its control fields and its
# file list, unpacks it into a scratch root and starts the programs from
# there: the calculator prints the default design, the window opens on the
# test desktop and the window program carries its version resource. lintian
# must find no error and no warning in it.
# Usage: debian_package_test.sh BUILD_DIR VERSION   (under a desktop: DISPLAY set)
set -euo pipefail
build=$1 version=$2
. "$(dirname "$0")/expected_files.sh"
work=$(mktemp -d)
pid=
# Only the program this script started, if still running.
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

# One component, as in install_tree_test.sh, to leave install_manifest.txt alone.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" \
  -D "CPACK_INSTALL_CMAKE_PROJECTS=$build;Farrowick;Unspecified;/" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$work/out/farrowick_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack wrote: $(ls "$work/out")"

# Info tags are allowed (the README says which remain, and why).
lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.log")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = farrowick ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[[ "$(field Maintainer)" =~ ^[^\<\>]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\>$ ]] || fail "Maintainer not Name <address>: $(field Maintainer)"
depends=$(field Depends)
depended=$(sed 's/ ([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
# Computed by dpkg-shlibdeps from the programs, but for the font the layout needs.
for package in libqt6widgets6 libqt6gui6 libqt6core6 libqt6printsupport6 libstdc++6 libc6 fonts-liberation; do
  grep -qxF "$package" <<<"$depended" || fail "Depends lacks $package: $depends"
done

contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort)
diff <(expected_files ON) <(echo "$contents") >&2 || fail "package files differ (< expected, > packaged)"

root=$work/root
dpkg -x "$deb" "$root"
calc=$root/usr/bin/farrowick-calc
design=$("$calc") || fail "packaged farrowick-calc exit code $?"
grep -q '^Quarter wave *172\.30 mm$' <<<"$design" || fail "packaged farrowick-calc printed: $design"
[ "$("$calc" --version | head -n 1)" = "farrowick-calc $version" ] || fail "packaged farrowick-calc --version: $("$calc" --version)"

program=$root/usr/bin/Farrowick
sections=$(readelf -S -W "$program")
grep -q ' \.farrowick\.version ' <<<"$sections" || fail "no .farrowick.version section in the packaged Farrowick"
! grep -q ' \.debug_info ' <<<"$sections" || fail "the packaged Farrowick is not stripped"
# The resource's strings are UTF-16; the product version among them must be the package's.
objcopy -O binary --only-section=.farrowick.version "$program" "$work/resource"
strings=$(iconv -f UTF-16LE -t UTF-8 -c <"$work/resource" | tr -c '[:print:]' '\n')
[ "$(grep -A1 -x ProductVersion <<<"$strings" | tail -n 1)" = "$version" ] ||
  fail "the version resource does not hold ProductVersion $version"

# The window, from its installed place; it writes its position file in the current folder.
cd "$work"
"$program" >"$work/program.log" 2>&1 & pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Tolvane Farrowick$' 2>/dev/null | tail -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "Farrowick ended: $(cat "$work/program.log")"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled Tolvane Farrowick appeared"
# Desktops match the window to its menu entry by this class.
class=$(sed -n 's/^StartupWMClass=//p' "$root"/usr/share/applications/*.desktop)
xprop -id "$window" WM_CLASS | grep -qF "\"$class\"" ||
  fail "WM_CLASS $(xprop -id "$window" WM_CLASS) lacks StartupWMClass $class"
xdotool windowactivate --sync "$window" key Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Farrowick still running 10 seconds after Esc"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "Farrowick exit code $status"
pid=
echo "debian package: 1 passed, 0 failed"
