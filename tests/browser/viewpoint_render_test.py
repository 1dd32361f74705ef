#!/usr/bin/env python3
"""A real VRML/X3D browser (view3dscene) renders ovix-cli's Viewpoint, under an Xvfb of the test's
own: a red ball at the target must come out at the centre of the picture, and a green ball a
little along the requested up straight above it. Both the VRML line and the X3D element.
Usage: viewpoint_render_test.py OVIX_CLI WORK_DIR"""
import math
import os
import shutil
import subprocess
import sys

from browser_support import balls, centroid, read_png, start_xvfb, triple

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


def scene(viewpoint, target, green, radius, x3d):
    if x3d:
        return ("<?xml version='1.0' encoding='UTF-8'?>\n<X3D profile='Interchange' version='3.2'>\n"
                f"<Scene>\n<NavigationInfo headlight='false'/>\n{viewpoint}\n"
                f"{balls(target, green, radius, True)}\n</Scene>\n</X3D>\n")
    return (f"#VRML V2.0 utf8\nNavigationInfo {{ headlight FALSE }}\n{viewpoint}\n"
            f"{balls(target, green, radius, False)}\n")


def main():
    for tool in ("Xvfb", "view3dscene"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (Debian packages xvfb and view3dscene)")
    os.makedirs(WORK, exist_ok=True)
    server, display = start_xvfb()
    failures = []
    try:
        env = dict(os.environ, DISPLAY=display, HOME=WORK)
        env.pop("WAYLAND_DISPLAY", None)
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
                    file.write(scene(viewpoint, target, green, radius, x3d))
                picture = name + ".png"
                if os.path.exists(picture):
                    os.remove(picture)
                subprocess.run(["view3dscene", name, "--screenshot", "0", picture,
                                "--geometry", f"{WIDTH}x{HEIGHT}", "--no-sound"],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=120, check=True)
                rows = read_png(picture)
                red = centroid(rows, lambda p: p[0] > 150 and p[1] < 100 and p[2] < 100)
                grn = centroid(rows, lambda p: p[1] > 150 and p[0] < 100 and p[2] < 100)
                what = f"{os.path.basename(name)} ({viewpoint})"
                if red is None or grn is None:
                    failures.append(f"{what}: red {red}, green {grn}")
                    continue
                print(f"{os.path.basename(name)}: red at {red[0]:.1f},{red[1]:.1f}; "
                      f"green at {grn[0]:.1f},{grn[1]:.1f}")
                # Pixel centres run from 0 to WIDTH - 1: the middle is at 159.5.
                if abs(red[0] - (WIDTH - 1) / 2) > 1.5 or abs(red[1] - (HEIGHT - 1) / 2) > 1.5:
                    failures.append(f"{what}: red ball at {red[:2]}, not at the centre")
                if abs(grn[0] - red[0]) > 1.5 or red[1] - grn[1] < 10:
                    failures.append(f"{what}: green ball at {grn[:2]}, not straight above red {red[:2]}")
    finally:
        server.terminate()
        server.wait()
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


main()
