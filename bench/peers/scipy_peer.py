#!/usr/bin/python3
"""Peer for ovix-cli --batch written the way a numpy/scipy user would: load the whole file,
build the look-at rotation matrices at once, Rotation.from_matrix, then as_rotvec.

Usage: scipy_peer.py FILE > OUT
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation


def unit(v):
    return v / np.linalg.norm(v, axis=1, keepdims=True)


def main():
    # loadtxt splits on one kind of separator; the file may use commas as well as spaces.
    with open(sys.argv[1]) as f:
        cams = np.loadtxt((line.replace(",", " ") for line in f), ndmin=2)
    position, target, up = cams[:, 0:3], cams[:, 3:6], cams[:, 6:9]

    # A VRML camera looks down -z with +y up: the rotation's columns are the camera's x, y, z.
    z = unit(position - target)
    x = unit(np.cross(up, z))
    y = np.cross(z, x)
    rotvec = Rotation.from_matrix(np.stack([x, y, z], axis=2)).as_rotvec()

    angle = np.linalg.norm(rotvec, axis=1)
    axis = np.divide(rotvec, angle[:, None], out=np.tile([0.0, 0.0, 1.0], (len(angle), 1)),
                     where=angle[:, None] > 1e-12)
    table = np.column_stack([position, axis, angle])
    np.savetxt(sys.stdout, table,
               fmt="Viewpoint { position %.2f %.2f %.2f orientation %.2f %.2f %.2f %.2f }")


if __name__ == "__main__":
    main()
