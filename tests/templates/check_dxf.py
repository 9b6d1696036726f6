#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a drilling-template DXF with ezdxf and checks it against the parts
expected by the test (a JSON file): units, layers, and for every part its
outline and each hole centre and drill circle, within 0.001 mm."""
import json
import sys

import ezdxf

TOLERANCE = 0.001
LAYERS = ["OUTLINES", "HOLE_CENTRES", "DIMENSIONS", "TEXT"]


def fail(message):
    print(message)
    sys.exit(1)


def outline_box(entity):
    if entity.dxftype() == "LWPOLYLINE":
        points = [(p[0], p[1]) for p in entity.get_points()]
    else:
        points = [(v.dxf.location.x, v.dxf.location.y) for v in entity.vertices]
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def main(dxf_path, expected_path):
    expected = json.load(open(expected_path, encoding="utf-8"))
    doc = ezdxf.readfile(dxf_path)
    if doc.header.get("$INSUNITS") != 4:
        fail("units are not millimetres: $INSUNITS = %r" % doc.header.get("$INSUNITS"))
    names = {layer.dxf.name for layer in doc.layers}
    for layer in LAYERS:
        if layer not in names:
            fail("layer %s missing" % layer)
    msp = doc.modelspace()
    for entity in msp:
        if entity.dxf.layer not in LAYERS:
            fail("%s on layer %s" % (entity.dxftype(), entity.dxf.layer))

    outlines = [outline_box(e) for e in msp.query("LWPOLYLINE POLYLINE") if e.dxf.layer == "OUTLINES"]
    points = [(e.dxf.location.x, e.dxf.location.y) for e in msp.query("POINT") if e.dxf.layer == "HOLE_CENTRES"]
    circles = [(e.dxf.center.x, e.dxf.center.y, e.dxf.radius) for e in msp.query("CIRCLE")
               if e.dxf.layer == "OUTLINES"]
    titles = [(e.dxf.text, e.dxf.insert.x, e.dxf.insert.y) for e in msp.query("TEXT") if e.dxf.layer == "TEXT"]
    if len(outlines) != len(expected["parts"]):
        fail("%d outlines, expected %d" % (len(outlines), len(expected["parts"])))
    if len(points) != sum(len(p["holes"]) for p in expected["parts"]):
        fail("%d hole centres" % len(points))

    for part in expected["parts"]:
        title = [t for t in titles if t[0].startswith(part["title"] + " - ")]
        if len(title) != 1:
            fail("no single title for %s" % part["title"])
        _, tx, ty = title[0]
        # The part is the outline right below its title.
        below = [box for box in outlines if box[3] < ty and abs(box[0] - tx) < 1]
        if not below:
            fail("no outline below %s" % part["title"])
        x0, y0, x1, y1 = max(below, key=lambda box: box[3])
        if abs((x1 - x0) - part["length"]) > TOLERANCE or abs((y1 - y0) - part["height"]) > TOLERANCE:
            fail("%s outline %.6f x %.6f" % (part["title"], x1 - x0, y1 - y0))
        inside = sorted((p for p in points if x0 <= p[0] <= x1 and y0 <= p[1] <= y1), key=lambda p: p[0])
        if len(inside) != len(part["holes"]):
            fail("%s has %d holes, expected %d" % (part["title"], len(inside), len(part["holes"])))
        for (px, py), (u, v, drill) in zip(inside, part["holes"]):
            if abs(px - x0 - u) > TOLERANCE or abs(py - y0 - v) > TOLERANCE:
                fail("%s hole at %.6f, %.6f, expected %.6f, %.6f" % (part["title"], px - x0, py - y0, u, v))
            drilled = [c for c in circles if abs(c[0] - px) < TOLERANCE and abs(c[1] - py) < TOLERANCE]
            if len(drilled) != 1 or abs(drilled[0][2] * 2 - drill) > TOLERANCE:
                fail("%s hole at %.6f has no drill circle of %.3f" % (part["title"], px - x0, drill))
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
