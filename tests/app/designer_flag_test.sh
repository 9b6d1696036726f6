#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `Farrowick --designer` in the test desktop: the Filter Designer alone, no
# main window and no Farset.ini; Esc closes it, the program ends with 0 and
# the designer's last design is in its own file in the configuration folder,
# from where the next start reads it.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
export XDG_CONFIG_HOME="$work/config"

fail() { echo "FAIL: $*" >&2; exit 1; }

start() {
  "$program" --designer >/dev/null 2>&1 & pid=$!
  window=
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name '^Filter Designer - Farrowick$' 2>/dev/null | tail -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no Filter Designer window appeared"
  sleep 1
  if xdotool search --onlyvisible --name '^Tolvane Farrowick$' >/dev/null 2>&1; then
    fail "the main window opened too"
  fi
}

finish() {
  xdotool windowactivate --sync "$window" key Escape
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "Esc did not end the program"
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status"
}

ini="$XDG_CONFIG_HOME/Farrowick/designer.ini"
start
# Five poles from the keyboard: Tab from the rod diameter to the poles, Up.
xdotool windowactivate --sync "$window" key Tab Tab Tab Tab Up
sleep 0.5
finish
[ -f "$ini" ] || fail "no $ini"
grep -q '^Poles=5$' "$ini" || fail "the designer did not keep five poles: $(cat "$ini")"
[ ! -e Farset.ini ] || fail "the designer wrote the main window's Farset.ini"

# The next start shows the kept design, and keeps it again.
start
finish
grep -q '^Poles=5$' "$ini" || fail "the second start lost the five poles: $(cat "$ini")"
echo "designer flag: 1 passed, 0 failed"
