#!/usr/bin/env python3
"""A real VRML/X3D browser (view3dscene) renders ovix-cli's Viewpoint, under an Xvfb of the test's
own: a red ball at the target must come out at the centre of the picture, and a green ball a
little along the requested up straight above it. Both the VRML line and the X3D element.
Usage: viewpoint_render_test.py OVIX_CLI WORK_DIR"""
import math
import os
import subprocess
import sys

from browser_support import browser_display, check_balls, finish, marked_scene, screenshot, triple

CLI, WORK = sys.argv[1], sys.argv[2]
WIDTH, HEIGHT = 320, 240

# position, target, up: ordinary cameras, ups opposite to where the first turn leaves the
# camera's up, looking straight up and down, and along +z.
CAMERAS = [
    ((0, 0, 10), (0, 0, 0), (0, 1, 0)),
    ((3, 3, 6), (-7, -4, 5), (1, 2, 0)),
    ((0, 0, 10), (0, 0, 0), (0, -1, 0)),
    ((0, 0, -10), (0, 0, 0), (0, -1, 0)),
    ((4, -2, 9), (1, 1, 1), (0, -1, 0.3)),
    ((0, 8, 0), (0, 0, 0), (0, 0, -1)),
    ((0, -8, 0), (0.5, 0, 0.5), (1, 0, 0)),
    ((-6, 2, 4), (0.5, 0, -0.5), (-1, 0.3, 0)),
]


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def main():
    os.makedirs(WORK, exist_ok=True)
    failures = []
    with browser_display(WORK) as env:
        for index, (position, target, up) in enumerate(CAMERAS):
            distance = math.dist(position, target)
            length = math.sqrt(sum(c * c for c in up))
            green = [target[i] + 0.15 * distance * up[i] / length for i in range(3)]
            radius = 0.03 * distance
            for x3d in (False, True):
                args = [CLI, "--digits", "12", "--fov", "0.785398", "--description", f"camera {index}"]
                if x3d:
                    args += ["--x3d", "--center-of-rotation"]
                args += [triple(position), triple(target), triple(up)]
                viewpoint = subprocess.run(args, capture_output=True, text=True, check=True).stdout.strip()
                name = os.path.join(WORK, f"camera{index}.{'x3d' if x3d else 'wrl'}")
                with open(name, "w", encoding="utf-8") as file:
                    file.write(marked_scene(viewpoint, target, green, radius, x3d))
                check_balls(screenshot(env, name, (WIDTH, HEIGHT)), f"{os.path.basename(name)} ({viewpoint})", failures)
    finish(failures)


main()
