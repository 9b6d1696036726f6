#!/usr/bin/env bash
# Starts the built program in a private X server with a window manager, sized
# so that its drawing shows at the design size, and saves a screenshot of the
# window (frame included) as docs/screenshot.png.
set -euo pipefail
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
for _ in $(seq 50); do
  window=$(xdotool search --onlyvisible --name '^Tolvane Farrowick$' 2>/dev/null | tail -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
sleep 1.5
# The window with its frame: the client's place widened by the frame extents.
read -r x y < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
read -r w h < <(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
read -r fl fr ft fb < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
import -window root -crop "$((w + fl + fr))x$((h + ft + fb))+$((x - fl))+$((y - ft))" +repage "$output"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "Saved $output"
