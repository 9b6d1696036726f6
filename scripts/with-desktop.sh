#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command inside a private X server (Xvfb) with a real window manager
# (openbox), so that windows are framed and activated as on a desktop.
set -euo pipefail

fail() { echo "with-desktop: $*" >&2; exit 1; }

state=$(mktemp -d)
xvfb=
wm=
cleanup() {
  # Only the two processes started here, and both were just told to end.
  if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$state"
}
trap cleanup EXIT

# The server picks a free display itself and writes its number once it accepts
# connections, so two copies of this script never race for one display.
# FARROWICK_DESKTOP_SCREEN sets another screen (a laptop's 1366x768x24).
Xvfb -displayfd 3 -screen 0 "${FARROWICK_DESKTOP_SCREEN:-1280x1024x24}" -dpi 96 -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 &
xvfb=$!
display=
for _ in $(seq 100); do
  if [ "$(wc -l <"$state/display")" -ge 1 ]; then
    display=$(head -n 1 "$state/display")
    break
  fi
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended before it took a display: $(tail -n 5 "$state/xvfb.log")"
  sleep 0.1
done
[ -n "$display" ] || fail "Xvfb took no display within 10 seconds"
export DISPLAY=":${display}"

openbox >"$state/openbox.log" 2>&1 &
wm=$!
# The window manager owns the screen once it has set its check window.
managed=
for _ in $(seq 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    managed=1
    break
  fi
  kill -0 "$wm" 2>/dev/null || fail "openbox ended on $DISPLAY: $(tail -n 5 "$state/openbox.log")"
  sleep 0.1
done
[ -n "$managed" ] || fail "openbox did not manage $DISPLAY within 10 seconds"

status=0
"$@" || status=$?
exit "$status"
