#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reference values for the open-end capacitance of the as-drawn model: a rod
# of radius r (1 V) ending a gap g short of a grounded wall, inside a grounded
# coaxial shell of radius R (the rod's impedance in the box, R = r e^(Z/60)),
# solved as a body of revolution by conservative finite differences on three
# grids and extrapolated. C_end = C - C' L, C' of the same radial grid.
# Needs python3-numpy and python3-scipy; run by hand, not by the build.
import sys

from revolution import extrapolated


if __name__ == "__main__":
    for R in [float(a) for a in sys.argv[1].split(",")]:
        for g in [float(a) for a in sys.argv[2].split(",")]:
            best, values, p = extrapolated(R, g)
            print(f"R/r {R:5.2f} g/r {g:5.2f} Cend/(eps0 r) {best:9.5f} grids {values[0]:.5f} {values[1]:.5f} {values[2]:.5f} order {p:.2f}", flush=True)
