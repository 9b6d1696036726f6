# SPDX-License-Identifier: GPL-3.0-or-later
# The body-of-revolution solve of scripts/asdrawn-end-capacitance.py and
# scripts/asdrawn-screw-capacitance.py: a rod of radius r = 1 at 1 V inside a
# grounded coaxial shell of radius R, its end a gap g short of a grounded
# wall, optionally a grounded post of radius a standing d out of that wall;
# conservative finite differences on r_cells cells per r, three grids
# extrapolated. C_end = C - C' L, C' of the same radial grid.
# Needs python3-numpy and python3-scipy.
import math

import numpy as np
import scipy.sparse as sp
import scipy.sparse.linalg as spl


def solve(r_cells, R, g, L, a=0.0, d=0.0):
    h = 1.0 / r_cells
    nr = int(round(R / h))
    jl = int(round(L / h))
    nz = jl + int(round(g / h))
    ir = r_cells
    ia = int(round(a / h))
    jd = int(round(d / h))
    rho = np.arange(nr + 1) * h
    fixed = np.zeros((nr + 1, nz + 1), dtype=bool)
    value = np.zeros((nr + 1, nz + 1))
    fixed[: ir + 1, : jl + 1] = True
    value[: ir + 1, : jl + 1] = 1.0
    fixed[nr, :] = True
    fixed[:, nz] = True
    if jd > 0:
        fixed[: ia + 1, nz - jd :] = True
    hz = np.full(nz + 1, h)
    hz[0] = h / 2
    wr = np.outer((rho[:-1] + h / 2), hz) / h
    ring = rho * h
    ring[0] = h * h / 8
    wz = np.outer(ring, np.ones(nz)) / h
    index = -np.ones((nr + 1, nz + 1), dtype=np.int64)
    free = ~fixed
    index[free] = np.arange(free.sum())
    n = int(free.sum())
    rows, cols, vals = [], [], []
    b = np.zeros(n)

    def couple(ia_, ib, w, va, vb, fa, fb):
        sel = ~(fa & fb)
        ia_, ib, w, va, vb, fa, fb = ia_[sel], ib[sel], w[sel], va[sel], vb[sel], fa[sel], fb[sel]
        m = ~fa
        rows.append(ia_[m]); cols.append(ia_[m]); vals.append(w[m])
        mm = m & ~fb
        rows.append(ia_[mm]); cols.append(ib[mm]); vals.append(-w[mm])
        mf = m & fb
        np.add.at(b, ia_[mf], w[mf] * vb[mf])
        m = ~fb
        rows.append(ib[m]); cols.append(ib[m]); vals.append(w[m])
        mm = m & ~fa
        rows.append(ib[mm]); cols.append(ia_[mm]); vals.append(-w[mm])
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
    line = np.zeros(nr + 1)
    line[: ir + 1] = 1
    k = nr - ir - 1
    w = (rho[ir:nr] + h / 2) / h
    M = sp.diags([w[:-1] + w[1:], -w[1:-1], -w[1:-1]], [0, 1, -1], shape=(k, k)).tocsc()
    rhsl = np.zeros(k)
    rhsl[0] = w[0]
    line[ir + 1 : nr] = spl.spsolve(M, rhsl)
    per_length = (w * (line[ir + 1 : nr + 1] - line[ir:nr]) ** 2).sum()
    return 2 * math.pi * (energy - per_length * L)


def extrapolated(R, g, a=0.0, d=0.0, cells=(16, 32, 64)):
    L = 4 * R + 2
    values = [solve(c, R, g, L, a, d) for c in cells]
    d1 = values[1] - values[0]
    d2 = values[2] - values[1]
    p = math.log2(d1 / d2) if d1 * d2 > 0 and abs(d2) > 0 else 2.0
    p = min(max(p, 1.0), 2.0)
    return values[2] + d2 / (2 ** p - 1), values, p
