# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that drive the program in the test desktop.

# The outer bounds of a top-level window, "left top width height": its client
# area's place widened by the frame the window manager put around it.
outer_bounds() {
  local window=$1 x y w h fl fr ft fb
  read -r x y w h < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  read -r fl fr ft fb < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  echo "$((x - fl)) $((y - ft)) $((w + fl + fr)) $((h + ft + fb))"
}
