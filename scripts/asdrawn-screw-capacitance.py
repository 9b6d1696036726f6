#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reference values for a tuning screw: the open end of
# scripts/asdrawn-end-capacitance.py (rod radius r = 1 at 1 V, coaxial shell
# R, wall a gap g beyond the end) with a grounded coaxial post of radius a
# standing out of that wall by d, its face g - d from the rod end. Solved as
# a body of revolution by the same finite differences on three grids (16, 32
# and 64 cells per r) and extrapolated; give g, d and a on the 1/16 grid.
# Prints C_end / (eps0 r) with the screw and with it flush (d = 0).
# Needs python3-numpy and python3-scipy; run by hand, not by the build.
#   asdrawn-screw-capacitance.py R a g d1,d2,...
import sys

from revolution import extrapolated


if __name__ == "__main__":
    R, a, g = (float(v) for v in sys.argv[1:4])
    flush, _, _ = extrapolated(R, g, a, 0.0)
    for d in [float(v) for v in sys.argv[4].split(",")]:
        best, values, p = extrapolated(R, g, a, d) if d > 0 else (flush, [flush] * 3, 2.0)
        print(f"R/r {R:5.3f} a/r {a:5.3f} g/r {g:6.4f} d/r {d:6.4f} Cend/(eps0 r) {best:9.5f} flush {flush:9.5f} "
              f"grids {values[0]:.5f} {values[1]:.5f} {values[2]:.5f} order {p:.2f}", flush=True)
