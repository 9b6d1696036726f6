#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reference values for the open-end capacitance of the as-drawn model: a rod
# of radius r (1 V) ending a gap g short of a grounded wall, inside a grounded
# coaxial shell of radius R (the rod's impedance in the box, R = r e^(Z/60)),
# solved as a body of revolution by conservative finite differences on three
# grids and extrapolated. C_end = C - C' L, C' of the same radial grid.
# Needs python3-numpy and python3-scipy; run by hand, not by the build.
import math
import sys

import numpy as np
import scipy.sparse as sp
import scipy.sparse.linalg as spl


def solve(r_cells, R, g, L):
    h = 1.0 / r_cells  # r = 1
    nr = int(round(R / h))
    jl = int(round(L / h))
    nz = jl + int(round(g / h))
    ir = r_cells
    rho = np.arange(nr + 1) * h
    fixed = np.zeros((nr + 1, nz + 1), dtype=bool)
    value = np.zeros((nr + 1, nz + 1))
    fixed[: ir + 1, : jl + 1] = True
    value[: ir + 1, : jl + 1] = 1.0
    fixed[nr, :] = True
    fixed[:, nz] = True
    # Edge weights (2 pi dropped): radial i..i+1 at row j, axial j..j+1 at column i.
    hz = np.full(nz + 1, h)
    hz[0] = h / 2
    wr = np.outer((rho[:-1] + h / 2), hz) / h  # (nr, nz+1)
    ring = rho * h
    ring[0] = h * h / 8
    wz = np.outer(ring, np.ones(nz)) / h  # (nr+1, nz)
    index = -np.ones((nr + 1, nz + 1), dtype=np.int64)
    free = ~fixed
    index[free] = np.arange(free.sum())
    n = int(free.sum())
    rows, cols, vals = [], [], []
    b = np.zeros(n)

    def couple(ia, ib, w, va, vb, fa, fb):
        # edge between a and b with weight w
        sel = ~(fa & fb)
        ia, ib, w, va, vb, fa, fb = ia[sel], ib[sel], w[sel], va[sel], vb[sel], fa[sel], fb[sel]
        m = ~fa
        rows.append(ia[m]); cols.append(ia[m]); vals.append(w[m])
        mm = m & ~fb
        rows.append(ia[mm]); cols.append(ib[mm]); vals.append(-w[mm])
        mf = m & fb
        np.add.at(b, ia[mf], w[mf] * vb[mf])
        m = ~fb
        rows.append(ib[m]); cols.append(ib[m]); vals.append(w[m])
        mm = m & ~fa
        rows.append(ib[mm]); cols.append(ia[mm]); vals.append(-w[mm])
        mf = m & fa
        np.add.at(b, ib[mf], w[mf] * va[mf])

    couple(index[:-1, :].ravel(), index[1:, :].ravel(), wr.ravel(), value[:-1, :].ravel(), value[1:, :].ravel(),
           fixed[:-1, :].ravel(), fixed[1:, :].ravel())
    couple(index[:, :-1].ravel(), index[:, 1:].ravel(), wz.ravel(), value[:, :-1].ravel(), value[:, 1:].ravel(),
           fixed[:, :-1].ravel(), fixed[:, 1:].ravel())
    A = sp.csr_matrix((np.concatenate(vals), (np.concatenate(rows), np.concatenate(cols))), shape=(n, n))
    x = spl.spsolve(A.tocsc(), b)
    phi = value.copy()
    phi[free] = x
    energy = (wr * (phi[1:, :] - phi[:-1, :]) ** 2).sum() + (wz * (phi[:, 1:] - phi[:, :-1]) ** 2).sum()
    # The same radial grid without ends: the discrete line, per unit length.
    line = np.zeros(nr + 1)
    line[: ir + 1] = 1
    k = nr - ir - 1
    w = (rho[ir:nr] + h / 2) / h
    M = sp.diags([w[:-1] + w[1:], -w[1:-1], -w[1:-1]], [0, 1, -1], shape=(k, k)).tocsc()
    rhsl = np.zeros(k)
    rhsl[0] = w[0]
    line[ir + 1 : nr] = spl.spsolve(M, rhsl)
    per_length = (w * (line[ir + 1 : nr + 1] - line[ir:nr]) ** 2).sum()
    return 2 * math.pi * (energy - per_length * L)  # C_end / eps0, in units of r


def end_capacitance(R, g):
    L = 4 * R + 2
    values = []
    cells = (16, 32, 64)
    for c in cells:
        values.append(solve(c, R, g, L))
    # Richardson on the last two, order from the three.
    d1 = values[1] - values[0]
    d2 = values[2] - values[1]
    p = math.log2(d1 / d2) if d1 * d2 > 0 and abs(d2) > 0 else 2.0
    p = min(max(p, 1.0), 2.0)
    return values[2] + d2 / (2 ** p - 1), values, p


if __name__ == "__main__":
    for R in [float(a) for a in sys.argv[1].split(",")]:
        for g in [float(a) for a in sys.argv[2].split(",")]:
            best, values, p = end_capacitance(R, g)
            print(f"R/r {R:5.2f} g/r {g:5.2f} Cend/(eps0 r) {best:9.5f} grids {values[0]:.5f} {values[1]:.5f} {values[2]:.5f} order {p:.2f}", flush=True)
