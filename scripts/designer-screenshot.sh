#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts `Farrowick --designer` in a private X server on the README's design
# (5 poles, Chebyshev 0.1 dB, 1296 MHz +-10 MHz, 19.05 mm box, 9.52 mm rods)
# at its default size and saves a screenshot of the window, frame included,
# as docs/designer.png. Its configuration folder is a temporary one.
set -euo pipefail
source "$(dirname "$0")/window-bounds.sh"
here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/app/Farrowick}
output=${2:-$here/docs/designer.png}

if [ -z "${FARROWICK_IN_DESKTOP:-}" ]; then
  FARROWICK_IN_DESKTOP=1 exec "$here/scripts/with-desktop.sh" "$0" "$program" "$output"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Farrowick"
printf '[Design]\nCentreFrequency=1296\nBandwidth=10\nBoxDepth=19.05\nRodDiameter=9.52\nPoles=5\nResponse=chebyshev\nRippleDb=0.1\n[Chart]\nMetal=copper\n' \
  > "$work/Farrowick/designer.ini"
cd "$work"
XDG_CONFIG_HOME="$work" "$program" --designer & pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
window=
for _ in $(seq 50); do
  window=$(xdotool search --onlyvisible --name '^Filter Designer$' 2>/dev/null | tail -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "designer-screenshot: $program ended before its window showed" >&2; exit 1; }
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "designer-screenshot: no window titled Filter Designer within 10 seconds" >&2
  exit 1
fi
xdotool windowmove "$window" 20 20
sleep 1.5
read -r left top width height < <(outer_bounds "$window")
import -window root -crop "${width}x${height}+${left}+${top}" +repage "$output"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "Saved $output"
