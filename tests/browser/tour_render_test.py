#!/usr/bin/env python3
"""A real VRML/X3D browser (view3dscene) plays ovix-cli's tours, under an Xvfb of the test's own:
at instants between the keys, a red ball at the target must stay at the centre of every frame
within 2 pixels at 320x240, and a green ball a little above it straight above it (the up stays
up). Tours: a full turn around the target in four keys, coming closer and farther, and a rising,
closing flight. Both the
VRML97 and the X3D encoding.
Usage: tour_render_test.py OVIX_CLI WORK_DIR"""
import glob
import math
import os
import subprocess
import sys

from browser_support import browser_display, check_balls, finish, marked_scene, read_png, triple

CLI, WORK = sys.argv[1], sys.argv[2]
WIDTH, HEIGHT = 320, 240
FRAMES = 17


def around(target, radius, height, degrees):
    a = math.radians(degrees)
    return (target[0] + radius * math.sin(a), target[1] + height, target[2] + radius * math.cos(a))


# name, target, key positions (the up is 0 1 0 throughout), duration, loop
TOURS = [
    # Closer and farther on the way round: at one distance every frame of the two balls would be
    # the same picture.
    ("full_turn", (1, 0.5, -2), [around((1, 0.5, -2), r, 3, a) for r, a in ((10, 0), (8, 120), (12, 240), (10, 0))],
     4.0, True),
    ("flight", (0, 1, 0), [(-14, 2, 12), (-2, 6, 10), (8, 3, 4), (5, 1.5, -3)], 3.0, False),
]


def main():
    os.makedirs(WORK, exist_ok=True)
    failures = []
    with browser_display(WORK) as env:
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
                    file.write(marked_scene(tour, target, green, 0.025 * nearest, x3d))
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
                    red = check_balls(read_png(picture), os.path.basename(picture), failures, slack=2, lift=5)
                    if red is not None:
                        centres.append(red)
                worst = max((max(abs(x - (WIDTH - 1) / 2), abs(y - (HEIGHT - 1) / 2)) for x, y in centres), default=0)
                print(f"{os.path.basename(base)}: {len(centres)} frames, the target at most {worst:.2f} px off centre")
                # The frames differ: the tour plays, it is not one still picture.
                if len(pictures) == FRAMES and open(pictures[0], "rb").read() == open(pictures[FRAMES // 2], "rb").read():
                    failures.append(f"{base}: the first frame and the middle one are the same picture")
    finish(failures)


main()
