#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reference values for the peak field at a rod's open end: the body of
# revolution of scripts/revolution.py (rod radius r = 1 at 1 V inside a
# grounded coaxial shell R, its end a gap g short of a grounded wall), the
# rod's end edge rounded to rho = r/4, optionally a grounded post (a screw)
# of radius a standing out of the wall to leave a gap s to the rod's end,
# its face edge rounded to a/4. Solved by the charge simulation method (a
# method apart from revolution.py's differences, which cannot give a field
# on a curved surface): rings of charge inside each conductor, one per
# point of its outline, matched to its potential there; the wall by images.
# Prints the peak surface field of the rod's end and of the screw's face
# as E s / V and over the cylinder-facing-a-plane estimate of
# builtfilter/Power.cpp (EdgeEnhancement), and the largest potential error
# between the matching points. Two spacings show the convergence.
# Needs python3-numpy and python3-scipy; run by hand, not by the build.
#   asdrawn-end-field.py R s1,s2,... [a]
import math
import sys

import numpy as np
from scipy.special import ellipk

RHO = 0.25  # the end's edge radius over its rod's (or post's) radius


def ring_potential(r, z, a, z0):
    # Potential (over q / eps0) of a ring of unit charge of radius a at z0.
    d2 = (r + a) ** 2 + (z - z0) ** 2
    m = 4 * a * r / d2
    return ellipk(np.minimum(m, 1 - 1e-15)) * 2 / math.pi / (4 * math.pi * np.sqrt(d2))


def outline(pieces, ds):
    # Points, outward normals and spacings along straight pieces and arcs.
    pts, nrm, sp = [], [], []
    for piece in pieces:
        if piece[0] == "line":
            _, p0, p1, n = piece
            length = math.dist(p0, p1)
            k = max(2, int(math.ceil(length / ds(p0, p1))))
            for i in range(k):
                t = (i + 0.5) / k
                pts.append((p0[0] + (p1[0] - p0[0]) * t, p0[1] + (p1[1] - p0[1]) * t))
                nrm.append(n)
                sp.append(length / k)
        else:
            _, c, radius, t0, t1 = piece
            length = radius * abs(t1 - t0)
            mid = (c[0] + radius * math.cos((t0 + t1) / 2), c[1] + radius * math.sin((t0 + t1) / 2))
            k = max(3, int(math.ceil(length / ds(mid, mid))))
            for i in range(k):
                t = t0 + (t1 - t0) * (i + 0.5) / k
                pts.append((c[0] + radius * math.cos(t), c[1] + radius * math.sin(t)))
                nrm.append((math.cos(t), math.sin(t)))
                sp.append(length / k)
    return np.array(pts), np.array(nrm), np.array(sp)


def rod(L):
    # The rod from z = -L to its open end at z = 0, both ends rounded.
    q = 1 - RHO
    return [
        ("line", (0.0, -L), (q, -L), (0.0, -1.0)),
        ("arc", (q, -L + RHO), RHO, -math.pi / 2, 0.0),
        ("line", (1.0, -L + RHO), (1.0, -RHO), (1.0, 0.0)),
        ("arc", (q, -RHO), RHO, 0.0, math.pi / 2),
        ("line", (q, 0.0), (0.0, 0.0), (0.0, 1.0)),
    ]


def post(a, s, g):
    # The screw: a post of radius a out of the wall at z = g, its face at z = s.
    rho = RHO * a
    return [
        ("line", (0.0, s), (a - rho, s), (0.0, -1.0)),
        ("arc", (a - rho, s + rho), rho, -math.pi / 2, 0.0),
        ("line", (a, s + rho), (a, g), (1.0, 0.0)),
    ]


def solve(R, s, a, fine):
    g = s + 2.0 if a else s  # the screw stands 2 r out of the wall
    L = 4 * R + 2

    def ds(p0, p1):
        # Fine near the gap, coarser away from it.
        near = min(abs(p0[1]), abs(p1[1]))
        return min(fine * (1 + 4 * near), 0.1)

    conductors = [(rod(L), 1.0, -1.0), ([("line", (R, -L - R), (R, g), (-1.0, 0.0))], 0.0, 1.0)]
    if a:
        conductors.append((post(a, s, g), 0.0, -1.0))
    points, rings, volts, owner = [], [], [], []
    for k, (pieces, v, inward) in enumerate(conductors):
        p, n, spacing = outline(pieces, ds)
        # The charge behind each point, one and a half spacings in.
        c = p + inward * 1.5 * spacing[:, None] * n
        c[:, 0] = np.maximum(c[:, 0], 0.0)
        points.append(p)
        rings.append(c)
        volts.append(np.full(len(p), v))
        owner.append(np.full(len(p), k))
    P = np.vstack(points)
    C = np.vstack(rings)
    V = np.concatenate(volts)

    def potential(r, z, q):
        # The rings and their images across the wall (opposite charge).
        r = np.atleast_1d(r)[:, None]
        z = np.atleast_1d(z)[:, None]
        return (ring_potential(r, z, C[None, :, 0], C[None, :, 1]) -
                ring_potential(r, z, C[None, :, 0], 2 * g - C[None, :, 1])) @ q if q is not None else (
                ring_potential(r, z, C[None, :, 0], C[None, :, 1]) -
                ring_potential(r, z, C[None, :, 0], 2 * g - C[None, :, 1]))

    q = np.linalg.solve(potential(P[:, 0], P[:, 1], None), V)
    return potential, q, conductors, ds, g


def peak(potential, q, pieces, ds, region):
    # The largest |E| on the outline's points within the region, between the
    # matching points (half-way), and the largest potential error there.
    p, n, _ = outline(pieces, lambda a_, b_: ds(a_, b_) / 2)
    keep = region(p)
    p, n = p[keep], n[keep]
    h = 1e-4
    out = p + 2 * h * n
    er = (potential(out[:, 0] + h, out[:, 1], q) - potential(np.maximum(out[:, 0] - h, 0), out[:, 1], q)) / (2 * h)
    ez = (potential(out[:, 0], out[:, 1] + h, q) - potential(out[:, 0], out[:, 1] - h, q)) / (2 * h)
    e = np.hypot(er, ez)
    i = int(np.argmax(e))
    return e[i], p[i], e


def edge_enhancement(gap, edge):
    h = gap + edge
    return math.sqrt(h * h - edge * edge) / (edge * math.acosh(h / edge))


def run(R, s, a):
    results = []
    for fine in (0.01, 0.005):
        potential, q, conductors, ds, g = solve(R, s, a, fine)
        near_end = lambda p: p[:, 1] > -1.5
        e_rod, at, _ = peak(potential, q, conductors[0][0], ds, near_end)
        e_post = None
        if a:
            e_post, _, _ = peak(potential, q, conductors[2][0], ds, lambda p: p[:, 1] < s + 1.0)
        # Potential error half-way between matching points on the rod's end.
        pr, _, _ = outline(conductors[0][0], lambda a_, b_: ds(a_, b_) / 2)
        pr = pr[pr[:, 1] > -1.5]
        error = float(np.max(np.abs(potential(pr[:, 0], pr[:, 1], q) - 1.0)))
        results.append((e_rod, at, e_post, error))
    return results


if __name__ == "__main__":
    R = float(sys.argv[1])
    a = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    for s in [float(v) for v in sys.argv[2].split(",")]:
        (e1, _, p1, err1), (e2, at, p2, err2) = run(R, s, a)
        estimate = edge_enhancement(s, RHO) / s
        line = (f"R/r {R:4.2f} a/r {a:4.2f} s/r {s:6.4f} rod E s/V {e2 * s:8.4f} over the estimate {e2 / estimate:7.4f} "
                f"(coarser {e1 / estimate:7.4f}) at r {at[0]:.3f} z {at[1]:.3f} error {err2:.1e}")
        if a:
            post_estimate = edge_enhancement(s, RHO * a) / s
            line += f" screw E s/V {p2 * s:8.4f} over its estimate {p2 / post_estimate:7.4f} (coarser {p1 / post_estimate:7.4f})"
        print(line, flush=True)
