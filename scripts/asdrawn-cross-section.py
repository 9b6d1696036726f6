#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reference capacitance matrices for the as-drawn model's cross-section
# tests, by a method independent of its moments: finite differences on a
# square grid over the whole box (no Green's function, no images), the round
# rods' surfaces met exactly by Shortley-Weller's unequal arms, the charge by
# Gauss's law on a square around each rod, three grids extrapolated in h^2.
# Needs python3-numpy and python3-scipy; run by hand, not by the build.
# Usage: asdrawn-cross-section.py WIDTH DEPTH X1,R1 X2,R2 ...   (mm)
import sys

import numpy as np
import scipy.sparse as sp
import scipy.sparse.linalg as spl

EPS0 = 8.8541878128e-12


def solve(width, depth, rods, h, driven):
    nx = int(round(width / h))
    ny = int(round(depth / h))
    hx = width / nx
    hy = depth / ny
    x = np.arange(nx + 1) * hx
    y = np.arange(ny + 1) * hy
    X, Y = np.meshgrid(x, y, indexing="ij")
    inside = np.full(X.shape, -1)
    for k, (cx, r) in enumerate(rods):
        inside[(X - cx) ** 2 + (Y - depth / 2) ** 2 <= r * r * (1 + 1e-9)] = k
    free = inside < 0
    free[0, :] = free[-1, :] = free[:, 0] = free[:, -1] = False
    index = -np.ones(X.shape, dtype=np.int64)
    index[free] = np.arange(free.sum())
    n = int(free.sum())
    rows, cols, vals = [], [], []
    b = np.zeros(n)
    fi, fj = np.nonzero(free)
    me = index[fi, fj]
    diag = np.zeros(n)
    for axis, step in ((0, hx), (1, hy)):
        arms = []
        for sgn in (-1, 1):
            ni = fi + (sgn if axis == 0 else 0)
            nj = fj + (sgn if axis == 1 else 0)
            k = inside[ni, nj]
            arm = np.full(n, step)
            value = np.zeros(n)
            hit = k >= 0
            # Distance along the grid line to the circle of rod k.
            for kk in np.unique(k[hit]):
                sel = hit & (k == kk)
                cx, r = rods[kk]
                px, py = x[fi[sel]], y[fj[sel]]
                if axis == 0:
                    dy = py - depth / 2
                    edge = cx - sgn * np.sqrt(np.maximum(r * r - dy * dy, 0))
                    arm[sel] = np.abs(edge - px)
                else:
                    dx = px - cx
                    edge = depth / 2 - sgn * np.sqrt(np.maximum(r * r - dx * dx, 0))
                    arm[sel] = np.abs(edge - py)
                arm[sel] = np.maximum(arm[sel], 1e-9 * step)
                value[sel] = 1.0 if kk == driven else 0.0
            arms.append((ni, nj, arm, value, hit))
        (li, lj, al, vl, hl), (ri, rj, ar, vr, hr) = arms
        wl = 2 / (al * (al + ar))
        wr = 2 / (ar * (al + ar))
        diag += wl + wr
        for ni, nj, w, val, hit in ((li, lj, wl, vl, hl), (ri, rj, wr, vr, hr)):
            other = index[ni, nj]
            ok = (~hit) & (other >= 0)
            rows.append(me[ok]); cols.append(other[ok]); vals.append(-w[ok])
            b += np.where(hit, w * val, 0.0)
    rows.append(me); cols.append(me); vals.append(diag)
    A = sp.csr_matrix((np.concatenate(vals), (np.concatenate(rows), np.concatenate(cols))), shape=(n, n))
    u = np.zeros(X.shape)
    for k, _ in enumerate(rods):
        u[inside == k] = 1.0 if k == driven else 0.0
    u[free] = spl.spsolve(A.tocsc(), b)
    charges = []
    for cx, r in rods:
        # Square of half-side a on half-grid lines around the rod.
        a = r + 0.55 * min(cx - r, width - cx - r, depth / 2 - r, min([abs(cx - ox) - r - orr for ox, orr in rods if ox != cx] + [1e9]))
        i0 = int(np.floor((cx - a) / hx)); i1 = int(np.floor((cx + a) / hx))
        j0 = int(np.floor((depth / 2 - a) / hy)); j1 = int(np.floor((depth / 2 + a) / hy))
        flux = 0.0
        flux += ((u[i0 + 1, j0 + 1 : j1 + 1] - u[i0, j0 + 1 : j1 + 1]) / hx * hy).sum()
        flux += ((u[i1, j0 + 1 : j1 + 1] - u[i1 + 1, j0 + 1 : j1 + 1]) / hx * hy).sum()
        flux += ((u[i0 + 1 : i1 + 1, j0 + 1] - u[i0 + 1 : i1 + 1, j0]) / hy * hx).sum()
        flux += ((u[i0 + 1 : i1 + 1, j1] - u[i0 + 1 : i1 + 1, j1 + 1]) / hy * hx).sum()
        charges.append(EPS0 * flux)
    return np.array(charges)


def matrix(width, depth, rods, h):
    return np.array([solve(width, depth, rods, h, j) for j in range(len(rods))]).T


if __name__ == "__main__":
    width, depth = float(sys.argv[1]), float(sys.argv[2])
    rods = [tuple(map(float, a.split(","))) for a in sys.argv[3:]]
    hs = [depth / 100, depth / 200, depth / 400]
    ms = [matrix(width, depth, rods, h) for h in hs]
    for h, m in zip(hs, ms):
        print("h", h, np.array2string(m * 1e12, precision=6), flush=True)
    fine = ms[2] + (ms[2] - ms[1]) / 3
    print("extrapolated pF/m", np.array2string(fine * 1e12, precision=6, separator=", "))
    print("previous extrapolation", np.array2string((ms[1] + (ms[1] - ms[0]) / 3) * 1e12, precision=6, separator=", "))
