#!/usr/bin/python3
"""Writes COUNT random cameras, one per line as "px py pz, tx ty tz, ux uy uz", for timing
ovix-cli --batch against its peers. The seed is fixed so every run times the same file.

Usage: make_cameras.py COUNT FILE
"""
import sys

import numpy as np

SEED = 20240605


def main():
    count, path = int(sys.argv[1]), sys.argv[2]
    rng = np.random.default_rng(SEED)
    position = rng.uniform(-20, 20, (count, 3))
    target = rng.uniform(-20, 20, (count, 3))
    up = rng.uniform(-1, 1, (count, 3))

    # Redraw the cameras every program would have to reject or guess at: target on the eye,
    # up of no length or along the line of sight.
    while True:
        view = target - position
        dist = np.linalg.norm(view, axis=1)
        up_len = np.linalg.norm(up, axis=1)
        sine = np.linalg.norm(np.cross(view, up), axis=1) / np.maximum(dist * up_len, 1e-300)
        bad = (dist < 0.5) | (up_len < 0.1) | (sine < 0.1)
        if not bad.any():
            break
        n = int(bad.sum())
        target[bad] = rng.uniform(-20, 20, (n, 3))
        up[bad] = rng.uniform(-1, 1, (n, 3))

    np.savetxt(path, np.column_stack([position, target, up]),
               fmt="%.3f %.3f %.3f, %.3f %.3f %.3f, %.3f %.3f %.3f")


if __name__ == "__main__":
    main()
