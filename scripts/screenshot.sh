#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built program in a private X server with a window manager and
# saves a screenshot of its window, frame included:
#   screenshot.sh [PROGRAM [OUTPUT]]             the main window, sized so that
#     its drawing shows at the design size (docs/screenshot.png);
#   screenshot.sh --designer [PROGRAM [OUTPUT]]  `Farrowick --designer` on the
#     README's design (5 poles, Chebyshev 0.04 dB, 435 MHz +-8 MHz, 19.05 mm
#     box, 9.52 mm rods, its corrected dimensions used) at its default size
#     (docs/designer.png), with a temporary configuration folder.
set -euo pipefail
source "$(dirname "$0")/window-bounds.sh"
here=$(cd "$(dirname "$0")/.." && pwd)
mode=()
if [ "${1:-}" = --designer ]; then
  mode=(--designer)
  shift
fi
program=${1:-$here/build/app/Farrowick}
if [ ${#mode[@]} -eq 0 ]; then
  who=screenshot title='Tolvane Farrowick' output=${2:-$here/docs/screenshot.png}
else
  who=designer-screenshot title='Filter Designer - Farrowick' output=${2:-$here/docs/designer.png}
fi

if [ -z "${FARROWICK_IN_DESKTOP:-}" ]; then
  FARROWICK_IN_DESKTOP=1 exec "$here/scripts/with-desktop.sh" "$0" "${mode[@]}" "$program" "$output"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
if [ ${#mode[@]} -eq 0 ]; then
  # Outer size for a 779 x 545 client under the test desktop's window frame.
  printf '[Position]\nLeft=20\nTop=20\nWidth=781\nHeight=594\n' > Farset.ini
  "$program" & pid=$!
else
  mkdir -p Farrowick
  printf '[Design]\nCentreFrequency=435\nBandwidth=8\nBoxDepth=19.05\nRodDiameter=9.52\nPoles=5\nResponse=chebyshev\nRippleDb=0.04\nUseCorrected=true\n[Chart]\nMetal=copper\n' \
    > Farrowick/designer.ini
  XDG_CONFIG_HOME="$work" "$program" --designer & pid=$!
fi
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
window=
for _ in $(seq 50); do
  window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | tail -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "$who: $program ended before its window showed" >&2; exit 1; }
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "$who: no window titled $title within 10 seconds" >&2
  exit 1
fi
# The main window placed itself from its settings; the designer is placed here.
if [ ${#mode[@]} -ne 0 ]; then
  xdotool windowmove "$window" 20 20
fi
# The designer's correction comes from its worker a moment after the window.
sleep 4
# The window with its frame.
read -r left top width height < <(outer_bounds "$window")
import -window root -crop "${width}x${height}+${left}+${top}" +repage "$output"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "Saved $output"
