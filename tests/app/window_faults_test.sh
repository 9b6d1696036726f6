#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program against a hostile position file: unreadable contents open
# at the defaults (or the first of duplicated keys), a save rewrites only the
# four values, an unwritable file is reported and the window stays open, and
# two copies closing in one directory leave a well-formed file.
set -euo pipefail
source "$(dirname "$0")/../../scripts/window-bounds.sh"
program=$(realpath "$1")
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

windows() { xdotool search --onlyvisible --name '^Tolvane Farrowick$' 2>/dev/null || true; }

start() {  # starts a copy; sets pid and window (its main window)
  local before
  before=$(windows)
  "$program" >/dev/null 2>&1 & pid=$!
  pids+=("$pid")
  window=
  for _ in $(seq 100); do
    for w in $(windows); do
      grep -qx "$w" <<<"$before" && continue
      xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && window=$w
    done
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { fail "no window appeared"; return 1; }
  sleep 0.8
}

outer() { outer_bounds "$window"; }

reap() {  # PID WHEN: the process must end within 10 s, with 0; else it is killed
  local process=$1 status=0
  for _ in $(seq 100); do kill -0 "$process" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$process" 2>/dev/null; then
    fail "still running $2"
    kill "$process" 2>/dev/null || true
    return
  fi
  wait "$process" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status $2"
}

# Bytes that look random but are the same on every run (a linear congruential
# sequence), so that a failure can be replayed.
garbage() {  # COUNT SEED
  local count=$1 x=$2 escapes= byte
  for ((i = 0; i < count; i++)); do
    x=$(((x * 1103515245 + 12345) & 0x7fffffff))
    printf -v byte '\\x%02x' $(((x >> 16) & 255))
    escapes+=$byte
  done
  printf "$escapes"
}

close_and_wait() {  # Esc on the window, then the process must end with 0
  xdotool windowactivate --sync "$window" key Escape
  reap "$pid" "after Esc"
}

# Contents, and where the window must open (x y w h; "-" skips the check).
check_file() {
  local name=$1 expected=$2
  start || return 0
  if [ "$expected" != "-" ] && [ "$(outer)" != "$expected" ]; then
    fail "$name: opened at $(outer), not $expected"
  fi
  read -r left top width height < <(outer)
  close_and_wait
  grep -aq "^Left=$left"$'\r'"\?$" Farset.ini || fail "$name: Left not saved"
  grep -aq "^Height=$height"$'\r'"\?$" Farset.ini || fail "$name: Height not saved"
}

# Binary garbage: defaults, and the garbage is kept around the new section.
garbage 4096 20121214 | tr -d '[]=' > garbage.bin
cp garbage.bin Farset.ini
check_file "binary garbage" "10 10 500 500"
cmp -s -n 4000 garbage.bin Farset.ini || fail "binary garbage: the foreign bytes were not kept"

# A huge file (8 MiB) with the section at its end.
{ head -c $((8 * 1024 * 1024)) /dev/zero | tr '\0' 'x'; printf '\n[Position]\nLeft=30\nTop=40\nWidth=600\nHeight=450\n'; } > Farset.ini
check_file "huge file" "30 40 600 450"
[ "$(stat -c %s Farset.ini)" -gt $((8 * 1024 * 1024)) ] || fail "huge file: truncated"

# CRLF line ends and a UTF-8 byte-order mark.
printf '\xEF\xBB\xBF[Position]\r\nLeft=50\r\nTop=60\r\nWidth=640\r\nHeight=480\r\n' > Farset.ini
check_file "bom and crlf" "50 60 640 480"
head -c 3 Farset.ini | cmp -s - <(printf '\xEF\xBB\xBF') || fail "bom and crlf: the byte-order mark was lost"

# Duplicated keys and sections: the first match counts and stays the only one changed.
printf '[Position]\nLeft=70\nLeft=900\n[Other]\nkeep=me\n[position]\nTop=5\n' > Farset.ini
check_file "duplicated keys" "70 10 500 500"
[ "$(grep -c '^Left=' Farset.ini)" -eq 2 ] || fail "duplicated keys: a Left line was added or lost"
grep -q '^keep=me$' Farset.ini || fail "duplicated keys: a foreign key was lost"

# An unwritable position file: the error is shown, Close keeps the window open,
# and Exit ends the program after one more report.
rm -f Farset.ini && mkdir Farset.ini
start && {
  xdotool windowactivate --sync "$window" key Escape
  sleep 1
  [ "$(windows | wc -l)" -eq 2 ] || fail "unwritable: no error box over the window"
  xdotool key Return  # dismiss the error box
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "unwritable: the window closed"
  xdotool windowactivate --sync "$window" key alt+e
  sleep 1
  [ "$(windows | wc -l)" -ge 1 ] || fail "unwritable: no error box at Exit"
  xdotool key Return
  reap "$pid" "after Exit with an unwritable file"
  [ -d Farset.ini ] && [ -z "$(ls -A Farset.ini)" ] || fail "unwritable: something was written"
}
rmdir Farset.ini

# Two copies closing in one directory: the last one wins, the file stays well-formed.
printf '[Position]\nLeft=100\nTop=100\nWidth=500\nHeight=500\n' > Farset.ini
start; first_window=$window; first_pid=$pid
start; second_window=$window; second_pid=$pid
xdotool windowmove "$second_window" 300 200
sleep 0.5
window=$first_window pid=$first_pid close_and_wait
window=$second_window; pid=$second_pid
read -r left top width height < <(outer)
close_and_wait
expected=$(printf '[Position]\nLeft=%s\nTop=%s\nWidth=%s\nHeight=%s\n' "$left" "$top" "$width" "$height")
[ "$(cat Farset.ini)" == "$expected" ] || fail "two copies: file holds $(cat -A Farset.ini)"

if [ "$failures" -eq 0 ]; then
  echo "window faults: 1 passed, 0 failed"
else
  echo "window faults: 0 passed, 1 failed"
  exit 1
fi
