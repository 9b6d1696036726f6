#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built program in a private X server with a window manager, sized
# so that its drawing shows at the design size, and saves a screenshot of the
# window (frame included) as docs/screenshot.png.
set -euo pipefail
source "$(dirname "$0")/window-bounds.sh"
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/app/Farrowick}
output=${2:-$here/docs/screenshot.png}

if [ -z "${FARROWICK_IN_DESKTOP:-}" ]; then
  FARROWICK_IN_DESKTOP=1 exec "$here/scripts/with-desktop.sh" "$0" "$program" "$output"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Outer size for a 779 x 545 client under the test desktop's window frame.
printf '[Position]\nLeft=20\nTop=20\nWidth=781\nHeight=594\n' > Farset.ini
"$program" & pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
window=
for _ in $(seq 50); do
  window=$(xdotool search --onlyvisible --name '^Tolvane Farrowick$' 2>/dev/null | tail -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "screenshot: $program ended before its window showed" >&2; exit 1; }
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "screenshot: no window titled Tolvane Farrowick within 10 seconds" >&2
  exit 1
fi
sleep 1.5
# The window with its frame.
read -r left top width height < <(outer_bounds "$window")
import -window root -crop "${width}x${height}+${left}+${top}" +repage "$output"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "Saved $output"
