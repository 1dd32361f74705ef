#!/usr/bin/env python3
"""Real scenes from Debian packages (whitedune's examples, assimp's test models; VRML97, gzip and
X3D), each drawn from its first Viewpoint here and by view3dscene at the same size, on a black
Background as VRML's default is (view3dscene's own default is a grey): the whole
picture's mean brightness within 20 % of view3dscene's, and a 40 x 30 grid of cells' brightness
correlated with view3dscene's at 0.6 or more, so that light and shade fall in the same places.
The packages are fetched with apt-get download into CACHE_DIR once; without the archive the
test says so and is skipped (status 77).
Usage: real_files_test.py OVIX_CLI CACHE_DIR"""
import gzip
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

from browser_compare import Browser, finish, ours

CLI, CACHE = sys.argv[1], sys.argv[2]
SKIP = 77
PACKAGES = ("whitedune", "assimp-testmodels")
FILES = [  # those with a Viewpoint: the others have no camera of their own to compare from
    "usr/share/doc/whitedune/examples/dune.wrl.gz",
    "usr/share/assimp/models/WRL/Wuson.wrl",
    "usr/share/assimp/models/X3D/HelloX3dTrademark.x3d",
    "usr/share/assimp/models/X3D/ComputerKeyboard.x3d",
]
SIZE = (320, 240)
GRID = (40, 30)


def fetch():
    """The packages' files under CACHE/root, fetched and unpacked once; None when unreachable."""
    root = os.path.join(CACHE, "root")
    if all(os.path.exists(os.path.join(root, f)) for f in FILES):
        return root
    os.makedirs(CACHE, exist_ok=True)
    download = tempfile.mkdtemp(dir=CACHE)
    try:
        result = subprocess.run(["apt-get", "download", *PACKAGES], cwd=download, capture_output=True, text=True,
                                timeout=240)
        debs = [d for d in os.listdir(download) if d.endswith(".deb")]
        if result.returncode != 0 or len(debs) != len(PACKAGES):
            print("the Debian archive cannot be reached:", result.stderr.strip().splitlines()[-1:] or result.returncode)
            return None
        unpacked = os.path.join(download, "root")
        for deb in debs:
            subprocess.run(["dpkg-deb", "-x", os.path.join(download, deb), unpacked], check=True)
        if not os.path.exists(root):
            os.rename(unpacked, root)  # whole, or not at all: a run beside this one sees one or the other
        return root
    finally:
        shutil.rmtree(download, ignore_errors=True)


def on_black(path):
    """A copy of the scene beside it with a black Background first, unless it has a Background:
    VRML's default is black, view3dscene's own a grey, and the scene is what is compared."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    text = data.decode("utf-8", "replace")
    if "Background" not in text:
        if text.lstrip().startswith("#"):
            text = re.sub(r"^(#[^\n]*\n)", r"\1Background { skyColor 0 0 0 }\n", text, count=1)
        else:
            text = re.sub(r"(<Scene[^>]*>)", r"\1<Background skyColor='0 0 0'/>", text, count=1)
    name = os.path.basename(path).removesuffix(".gz")
    copy = os.path.join(os.path.dirname(path), "black-" + name)
    with open(copy + ".part", "w") as file:
        file.write(text)
    os.replace(copy + ".part", copy)
    return copy


def brightness(p):
    return (p[0] + p[1] + p[2]) / 3


def grid(rows):
    w, h = len(rows[0]), len(rows)
    cells = []
    for gy in range(GRID[1]):
        for gx in range(GRID[0]):
            ys = range(gy * h // GRID[1], (gy + 1) * h // GRID[1])
            xs = range(gx * w // GRID[0], (gx + 1) * w // GRID[0])
            cells.append(sum(brightness(rows[y][x]) for y in ys for x in xs) / (len(ys) * len(xs)))
    return cells


def pearson(a, b):
    ma, mb = sum(a) / len(a), sum(b) / len(b)
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    va, vb = sum((x - ma) ** 2 for x in a), sum((y - mb) ** 2 for y in b)
    return cov / math.sqrt(va * vb) if va > 0 and vb > 0 else 0.0


def main():
    root = fetch()
    if root is None:
        print("skipped: real files need whitedune and assimp-testmodels from the Debian archive")
        sys.exit(SKIP)
    work = tempfile.mkdtemp(prefix="ovix-real-files-test-")
    failures = []
    with Browser(work) as browser:
        for index, name in enumerate(FILES):
            scene = on_black(os.path.join(root, name))
            result, here = ours(CLI, work, scene, os.path.join(work, f"{index}-ours.png"), SIZE)
            if here is None:
                failures.append(f"{name}: status {result.returncode}, {result.stderr!r}")
                continue
            there = browser.picture(scene, os.path.join(work, f"{index}-view3dscene.png"), SIZE)
            mean_here = sum(brightness(p) for row in here for p in row) / (SIZE[0] * SIZE[1])
            mean_there = sum(brightness(p) for row in there for p in row) / (SIZE[0] * SIZE[1])
            r = pearson(grid(here), grid(there))
            off = abs(mean_here - mean_there) / max(mean_there, 1e-9)
            print(f"{name}: mean brightness {mean_here:.1f} here, {mean_there:.1f} in view3dscene "
                  f"({off * 100:.0f} % off); grid correlation {r:.2f}")
            if off > 0.2 or r < 0.6:
                failures.append(f"{name}: brightness {off * 100:.0f} % off, correlation {r:.2f}")
    finish(work, failures)


main()
