#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a fresh directory, driven as a user would: the first
# start opens at the defaults, a moved and resized window is saved when closed
# with Esc (or ended with Alt+E) and comes back there at the next start, and
# Space, Return and keypad Enter on the focused Close button close it as Esc does.
set -euo pipefail
source "$(dirname "$0")/../../scripts/window-bounds.sh"
program=$(realpath "$1")
work=$(mktemp -d)
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

start() {
  "$program" >/dev/null 2>&1 & pid=$!
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Tolvane Farrowick$' 2>/dev/null | tail -n 1 || true)
    [ -n "$window" ] && xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window appeared"
  sleep 1
}

outer() { outer_bounds "$window"; }

finish() {  # waits for the program to end and checks its exit code
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "${1:-the program} did not end it"
  fi
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status"
}

expect_file() {  # left top width height
  local expected
  expected=$(printf '[Position]\r\nLeft=%s\r\nTop=%s\r\nWidth=%s\r\nHeight=%s\r\n' "$@")
  [ "$(cat Farset.ini)" == "$expected" ] || fail "Farset.ini holds: $(cat -A Farset.ini)"
}

start
[ "$(outer)" == "10 10 500 500" ] || fail "first start at $(outer), not 10 10 500 500"
xdotool windowmove "$window" 120 140
xdotool windowsize "$window" 640 480
sleep 1
read -r left top width height < <(outer)
[ "$width" -gt 600 ] || fail "not resized: $(outer)"
xdotool windowactivate --sync "$window" key Escape
finish
expect_file "$left" "$top" "$width" "$height"

start
[ "$(outer)" == "$left $top $width $height" ] || fail "restarted at $(outer), not $left $top $width $height"
xdotool windowmove "$window" 60 70
sleep 1
read -r left top width height < <(outer)
xdotool windowactivate --sync "$window" key alt+e
finish
expect_file "$left" "$top" "$width" "$height"

# Tab takes the focus from the entry to the hidden Close button.
for key in space Return KP_Enter; do
  rm -f Farset.ini
  start
  read -r left top width height < <(outer)
  xdotool windowactivate --sync "$window" key Tab key "$key"
  finish "$key on the Close button"
  expect_file "$left" "$top" "$width" "$height"
done
echo "window position: 1 passed, 0 failed"
