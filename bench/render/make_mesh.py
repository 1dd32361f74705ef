#!/usr/bin/env python3
"""A VRML97 scene of one lit IndexedFaceSet of at least TRIANGLES triangles: a rippled square
of 20 units centred on the origin, plus the Viewpoint the benchmarks use.
usage: make_mesh.py TRIANGLES OUT.wrl"""
import math
import sys

triangles, out = int(sys.argv[1]), sys.argv[2]
n = math.ceil(math.sqrt(triangles / 2))  # quads along each side
with open(out, "w") as f:
    f.write("#VRML V2.0 utf8\nViewpoint { position 0 12 24 orientation -1 0 0 0.4636 }\n")
    f.write("Shape { appearance Appearance { material Material { diffuseColor 0.8 0.6 0.3 } }\n")
    f.write(" geometry IndexedFaceSet { creaseAngle 1 coord Coordinate { point [\n")
    for j in range(n + 1):
        z = -10 + 20 * j / n
        f.write(",".join(f"{-10 + 20 * i / n:.4f} {math.sin(i * 0.3) * math.cos(j * 0.2) * 0.5:.4f} {z:.4f}"
                         for i in range(n + 1)))
        f.write(",\n")
    f.write("] } coordIndex [\n")
    for j in range(n):
        row = []
        for i in range(n):
            a, b = j * (n + 1) + i, j * (n + 1) + i + 1
            c, d = a + n + 1, b + n + 1
            row.append(f"{a} {c} {b} -1 {b} {c} {d} -1")
        f.write(" ".join(row) + "\n")
    f.write("] } }\n")
print(2 * n * n)
