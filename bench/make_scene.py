#!/usr/bin/env python3
"""Writes a VRML97 scene of about SIZE megabytes for the scene bench: a few Viewpoints under
nested Transforms, then shapes with long coordinate lists, comments and strings, the way
exported scenes look. Deterministic, so runs compare."""
import random
import sys


def main():
    size_mb, path = float(sys.argv[1]), sys.argv[2]
    target = int(size_mb * 1_000_000)
    rnd = random.Random(7)
    out = open(path, "w", encoding="utf-8", newline="\n")
    written = 0

    def put(text):
        nonlocal written
        out.write(text)
        written += len(text)

    put("#VRML V2.0 utf8\n# Generated for the scene bench.\n")
    put('WorldInfo { title "bench hall" info [ "a Viewpoint in a string is not one" ] }\n')
    put('DEF Entry Viewpoint { position 0 1.6 10 description "entry" }\n')
    put("DEF Hall Transform {\n  translation 0 0 -5\n  rotation 0 1 0 0.3\n  children [\n")
    put("    Transform { translation 2 0 0 scale 2 2 2 children [\n")
    put('      DEF Balcony Viewpoint { position 0 3 4 orientation 1 0 0 -0.4 description "balcony" }\n')
    put("      Transform { rotation 1 0 0 0.2 center 0 1 0 children [\n")
    put('        Viewpoint { position 1 1 1 fieldOfView 0.6 description "corner" }\n')
    put("      ] }\n    ] }\n")
    shape = 0
    while written < target:
        shape += 1
        put(f"    # shape {shape}\n")
        put(f"    Transform {{ translation {rnd.uniform(-50, 50):.3f} 0 {rnd.uniform(-50, 50):.3f} children [\n")
        put("      Shape {\n        appearance Appearance { material Material { diffuseColor "
            f"{rnd.random():.3f} {rnd.random():.3f} {rnd.random():.3f} }} }}\n")
        put("        geometry IndexedFaceSet {\n          coord Coordinate { point [\n")
        points = []
        for i in range(1000):
            points.append(f"{rnd.uniform(-10, 10):.4f} {rnd.uniform(0, 5):.4f} {rnd.uniform(-10, 10):.4f}")
        put("            " + ",\n            ".join(points) + "\n          ] }\n")
        index = []
        for i in range(0, 996, 3):
            index.append(f"{i}, {i + 1}, {i + 2}, -1")
        put("          coordIndex [ " + ", ".join(index) + " ]\n        }\n      }\n    ] }\n")
    put("  ]\n}\n")
    put('Transform { translation 0 10 0 children DEF Sky Viewpoint { position 0 50 0 orientation 1 0 0 -1.5708 description "sky" } }\n')
    out.close()


if __name__ == "__main__":
    main()
