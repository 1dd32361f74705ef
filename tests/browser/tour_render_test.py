#!/usr/bin/env python3
"""A real VRML/X3D browser (view3dscene) plays ovix-cli's tours, under an Xvfb of the test's own:
at instants between the keys, a red ball at the target must stay at the centre of every frame
within 2 pixels at 320x240, and a green ball a little above it straight above it (the up stays
up). Tours: a full turn around the target in four keys, and a rising, closing flight. Both the
VRML97 and the X3D encoding.
Usage: tour_render_test.py OVIX_CLI WORK_DIR"""
import glob
import math
import os
import shutil
import subprocess
import sys

from browser_support import balls, centroid, read_png, start_xvfb, triple

CLI, WORK = sys.argv[1], sys.argv[2]
WIDTH, HEIGHT = 320, 240
FRAMES = 17


def around(target, radius, height, degrees):
    a = math.radians(degrees)
    return (target[0] + radius * math.sin(a), target[1] + height, target[2] + radius * math.cos(a))


# name, target, key positions (the up is 0 1 0 throughout), duration, loop
TOURS = [
    ("full_turn", (1, 0.5, -2), [around((1, 0.5, -2), 10, 3, a) for a in (0, 120, 240, 0)], 4.0, True),
    ("flight", (0, 1, 0), [(-14, 2, 12), (-2, 6, 10), (8, 3, 4), (5, 1.5, -3)], 3.0, False),
]


def scene(tour, target, green, radius, x3d):
    if x3d:
        return ("<?xml version='1.0' encoding='UTF-8'?>\n<X3D profile='Interchange' version='3.2'>\n"
                f"<Scene>\n<NavigationInfo headlight='false'/>\n{tour}"
                f"{balls(target, green, radius, True)}\n</Scene>\n</X3D>\n")
    return (f"#VRML V2.0 utf8\nNavigationInfo {{ headlight FALSE }}\n{tour}"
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
        for name, target, positions, duration, loop in TOURS:
            keys = os.path.join(WORK, f"{name}.keys")
            with open(keys, "w") as f:
                f.writelines(f"{triple(p)}\t{triple(target)}\t0 1 0\n" for p in positions)
            nearest = min(math.dist(p, target) for p in positions)
            green = (target[0], target[1] + 0.12 * nearest, target[2])
            for x3d in (False, True):
                args = [CLI, "--tour", keys, "--duration", repr(duration), "--fov", "0.785398"]
                args += ["--loop"] if loop else []
                args += ["--x3d"] if x3d else []
                tour = subprocess.run(args, capture_output=True, text=True, check=True).stdout
                base = os.path.join(WORK, f"{name}.{'x3d' if x3d else 'wrl'}")
                with open(base, "w", encoding="utf-8") as file:
                    file.write(scene(tour, target, green, 0.025 * nearest, x3d))
                for old in glob.glob(base + ".*.png"):
                    os.remove(old)
                # Instants that fall between the animation's keys and between the tour's keys,
                # from just after the start to just before the end.
                step = duration * 0.98 / (FRAMES - 1)
                subprocess.run(["view3dscene", base, "--screenshot-range", repr(duration * 0.007), repr(step),
                                str(FRAMES), base + ".@counter(4).png", "--geometry", f"{WIDTH}x{HEIGHT}",
                                "--no-sound"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=240, check=True)
                pictures = sorted(glob.glob(base + ".*.png"))
                if len(pictures) != FRAMES:
                    failures.append(f"{base}: {len(pictures)} frames, not {FRAMES}")
                    continue
                centres = []
                for picture in pictures:
                    rows = read_png(picture)
                    red = centroid(rows, lambda p: p[0] > 150 and p[1] < 100 and p[2] < 100)
                    grn = centroid(rows, lambda p: p[1] > 150 and p[0] < 100 and p[2] < 100)
                    what = os.path.basename(picture)
                    if red is None or grn is None:
                        failures.append(f"{what}: red {red}, green {grn}")
                        continue
                    centres.append(red[:2])
                    # Pixel centres run from 0 to WIDTH - 1: the middle is at 159.5.
                    if abs(red[0] - (WIDTH - 1) / 2) > 2 or abs(red[1] - (HEIGHT - 1) / 2) > 2:
                        failures.append(f"{what}: red ball at {red[0]:.1f},{red[1]:.1f}, not at the centre")
                    if abs(grn[0] - red[0]) > 2 or red[1] - grn[1] < 5:
                        failures.append(f"{what}: green ball at {grn[0]:.1f},{grn[1]:.1f}, not straight above red")
                worst = max((max(abs(x - (WIDTH - 1) / 2), abs(y - (HEIGHT - 1) / 2)) for x, y in centres), default=0)
                print(f"{os.path.basename(base)}: {len(centres)} frames, the target at most {worst:.2f} px off centre")
                # The frames differ: the tour plays, it is not one still picture.
                if len(pictures) == FRAMES and open(pictures[0], "rb").read() == open(pictures[FRAMES // 2], "rb").read():
                    failures.append(f"{base}: the first frame and the middle one are the same picture")
    finally:
        server.terminate()
        server.wait()
    for failure in failures:
        print("FAIL:", failure)
    sys.exit(1 if failures else 0)


main()
