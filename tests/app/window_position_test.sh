#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a fresh directory, driven as a user would: the first
# start opens at the defaults, a moved and resized window is saved when closed
# with Esc (or ended with Alt+E) and comes back there at the next start, and
# Space, Return and keypad Enter on the focused Close button close it as Esc does.
# A window closed while maximised stores the maximised bounds, and the About
# box is centred on the screen by its frame.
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
read -r screen_width screen_height < <(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')

# Closed while maximised (a double click on the title bar), the window stores
# the maximised bounds, the whole screen of a desktop without a panel, and
# reopens there, not maximised.
rm -f Farset.ini
start
read -r left top width height < <(outer)
frame_top=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g' | awk '{print $3}')
xdotool mousemove $((left + width / 2)) $((top + frame_top / 2)) click --repeat 2 --delay 100 1
sleep 1
xprop -id "$window" _NET_WM_STATE | grep -q MAXIMIZED_HORZ || fail "the title bar's double click did not maximise"
xdotool windowactivate --sync "$window" key Escape
finish
expect_file 0 0 "$screen_width" "$screen_height"
start
[ "$(outer)" == "0 0 $screen_width $screen_height" ] || fail "reopened at $(outer), not maximised bounds"
xprop -id "$window" _NET_WM_STATE | grep -q MAXIMIZED && fail "reopened maximised"

# The About box (Alt+A) has its frame centred on the screen, to half a pixel.
xdotool windowactivate --sync "$window" key alt+a
box=
for _ in $(seq 50); do
  box=$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null | tail -n 1 || true)
  [ -n "$box" ] && xprop -id "$box" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
  sleep 0.1
done
[ -n "$box" ] || fail "no About box appeared"
# On a loaded machine the box and its frame settle late: read until the
# bounds have held still for a second, for up to ten seconds, and judge
# where they settle.
last=
still=0
for _ in $(seq 50); do
  sleep 0.2
  bounds=$(outer_bounds "$box")
  if [ "$bounds" == "$last" ]; then
    still=$((still + 1))
    [ "$still" -ge 5 ] && break
  else
    still=0
  fi
  last=$bounds
done
read -r box_left box_top box_width box_height <<<"$bounds"
dx=$((2 * box_left + box_width - screen_width))
dy=$((2 * box_top + box_height - screen_height))
[ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] ||
  fail "About box at $box_left $box_top $box_width $box_height: its centre is off the screen's by $dx/2, $dy/2 px"
xdotool key Return
sleep 0.5
xdotool windowactivate --sync "$window" key Escape
finish

echo "window position: 1 passed, 0 failed"
