#!/usr/bin/env python3
"""ovix-cli's rewritten scenes in a real VRML/X3D browser (view3dscene, its converter tovrmlx3d):
1. every rewritten fixture converts to the same scene as the original, but for the changed or
   added Viewpoint;
2. a Viewpoint aimed through nested Transforms shows the target's red ball at the centre of the
   picture with the green ball (a little along the requested up) straight above it.
Usage: scene_roundtrip_test.py OVIX_CLI SCENE_DATA_DIR WORK_DIR"""
import gzip
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

from browser_support import balls, browser_display, check_balls, finish, screenshot, triple

CLI, DATA = sys.argv[1], sys.argv[2]
os.makedirs(sys.argv[3], exist_ok=True)
WORK = tempfile.mkdtemp(prefix="scene-roundtrip-", dir=sys.argv[3])  # this run's own, removed at the end
WIDTH, HEIGHT = 320, 240
CAMERA = ["2 1 8", "0.5 0 -1", "0 1 0.2"]
MARK = "ovix aimed"
ADDED = "OvixAdded"

# fixture, then the ovix-cli options that rewrite it (before the camera).
REWRITES = [
    ("hall.wrl", ["--viewpoint", "Entrance", "--fov", "0.7"]),
    ("hall.wrl", ["--viewpoint", "2"]),
    ("hall.wrl", ["--add"]),
    ("nested.wrl", ["--viewpoint", "Inner"]),
    ("proto_use.wrl", ["--viewpoint", "Twice"]),
    ("proto_use.wrl", ["--add"]),
    ("absent_crlf.wrl", ["--viewpoint", "1"]),
    ("absent_crlf.wrl", ["--add"]),
    ("hall.x3dv", ["--viewpoint", "Top", "--center-of-rotation"]),
    ("hall.x3dv", ["--add"]),
    ("io_hall.x3d", ["--viewpoint", "4"]),
    ("io_hall.x3d", ["--add"]),
    ("io_crlf.x3d", ["--add"]),
    ("hall.wrl.gz", ["--viewpoint", "Entrance"]),
]

# "Viewpoint {", "DEF V Viewpoint {", "children DEF V Viewpoint {" on a line of its own.
VIEWPOINT = re.compile(r"^(\s*(?:(?!DEF )[A-Za-z]\w* )?)(DEF \S+ )?(Ortho)?Viewpoint \{\s*$")


def converted(path):
    """tovrmlx3d's text of the scene, without the comment naming the source file."""
    out = subprocess.run(["tovrmlx3d", path], capture_output=True, text=True, timeout=120,
                         env=dict(os.environ, HOME=WORK))
    if out.returncode != 0:
        raise AssertionError(f"tovrmlx3d {path} failed: {out.stderr.strip()}")
    return [line for line in out.stdout.splitlines() if not line.startswith("# Source model:")]


def viewpoint_blocks(lines):
    """(start, end) line ranges of each Viewpoint node the converter wrote, in order."""
    blocks, i = [], 0
    while i < len(lines):
        match = VIEWPOINT.match(lines[i])
        if not match:
            i += 1
            continue
        depth, j = 0, i
        while True:
            depth += lines[j].count("{") - lines[j].count("}")
            j += 1
            if depth <= 0 or j == len(lines):
                break
        blocks.append((i, j))
        i = j
    return blocks


def without(lines, block):
    """The Viewpoint's lines as one placeholder, after the field name that holds it."""
    prefix = VIEWPOINT.match(lines[block[0]]).group(1)
    return lines[:block[0]] + [prefix + "<Viewpoint>"] + lines[block[1]:]


def check_rewrite(fixture, options, failures):
    source = os.path.join(DATA, fixture)
    if fixture.endswith(".gz"):
        source = os.path.join(WORK, fixture)
        with open(os.path.join(DATA, fixture[:-3]), "rb") as plain, gzip.open(source, "wb") as packed:
            packed.write(plain.read())
    folder = tempfile.mkdtemp(dir=WORK)
    rewritten = os.path.join(folder, fixture)
    shutil.copyfile(source, rewritten)
    extra = ["--def", ADDED] if "--add" in options else ["--description", MARK]
    args = [CLI, "--scene", rewritten, *options, *extra, "--in-place", *CAMERA]
    result = subprocess.run(args, capture_output=True, text=True, timeout=120)
    what = f"{fixture} {' '.join(options)}"
    if result.returncode != 0:
        failures.append(f"{what}: ovix-cli failed: {result.stderr.strip()}")
        return
    before, after = converted(source), converted(rewritten)
    old, new = viewpoint_blocks(before), viewpoint_blocks(after)
    marker = f"DEF {ADDED} " if "--add" in options else f'description "{MARK}"'
    changed = [k for k, (a, b) in enumerate(new) if any(marker in line for line in after[a:b])]
    if len(changed) != 1:
        failures.append(f"{what}: {len(changed)} converted Viewpoints carry the change")
        return
    k = changed[0]
    if "--add" in options:
        # A new top-level node: with its lines gone, the original must be left.
        if len(new) != len(old) + 1:
            failures.append(f"{what}: {len(old)} Viewpoints before, {len(new)} after")
            return
        after = after[:new[k][0]] + after[new[k][1]:]
    else:
        before, after = without(before, old[k]), without(after, new[k])
    if before != after:
        diff = [f"- {a}\n+ {b}" for a, b in zip(before, after) if a != b][:3]
        failures.append(f"{what}: the converted scenes differ beyond the Viewpoint: " + " | ".join(diff) +
                        f" ({len(before)} and {len(after)} lines)")
    else:
        print(f"{what}: same scene but for Viewpoint {k + 1}")


# --- the picture from an aimed Viewpoint under nested Transforms ---

def vrml_scene(target, green, radius):
    return ("#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\n"
            "Transform { translation 4 -1 2 rotation 0.3 1 0.2 0.9 scale 0.5 0.5 0.5 center 1 2 3 children [\n"
            "  Transform { rotation 1 0 0 -0.4 translation 0 3 0 children DEF Cam Viewpoint { fieldOfView 0.785398 } }\n"
            "] }\n" + balls(target, green, radius, False) + "\n")


def x3d_scene(target, green, radius):
    return ("<?xml version='1.0' encoding='UTF-8'?>\n<X3D profile='Interchange' version='3.2'>\n<Scene>\n"
            "<NavigationInfo headlight='false'/>\n"
            "<Transform translation='-3 2 1' rotation='0 0 1 2.5' scale='3 3 3'>\n"
            "  <Transform rotation='0 1 0 1' center='0 0 1'><Viewpoint DEF='Cam' fieldOfView='0.785398'/></Transform>\n"
            "</Transform>\n" + balls(target, green, radius, True) + "\n</Scene>\n</X3D>\n")


def check_picture(env, x3d, position, target, up, failures):
    distance = math.dist(position, target)
    length = math.sqrt(sum(c * c for c in up))
    green = [target[i] + 0.15 * distance * up[i] / length for i in range(3)]
    name = os.path.join(WORK, f"aimed.{'x3d' if x3d else 'wrl'}")
    with open(name, "w", encoding="utf-8") as file:
        file.write((x3d_scene if x3d else vrml_scene)(target, green, 0.03 * distance))
    result = subprocess.run([CLI, "--scene", name, "--viewpoint", "Cam", "--digits", "12", "--in-place",
                             triple(position), triple(target), triple(up)], capture_output=True, text=True)
    what = f"{os.path.basename(name)} from {position} at {target}"
    if result.returncode != 0:
        failures.append(f"{what}: ovix-cli failed: {result.stderr.strip()}")
        return
    check_balls(screenshot(env, name, (WIDTH, HEIGHT)), what, failures)


def main():
    failures = []
    with browser_display(WORK, ("Xvfb", "view3dscene", "tovrmlx3d")) as env:
        for fixture, options in REWRITES:
            check_rewrite(fixture, options, failures)
        cameras = [((2, 1, 8), (0.5, 0, -1), (0, 1, 0.2)), ((-5, 6, -4), (1, -1, 2), (0, 0, 1)),
                   ((0, -7, 0.5), (0, 0, 0), (1, 0, 0))]
        for x3d in (False, True):
            for position, target, up in cameras:
                check_picture(env, x3d, position, target, up, failures)
    finish(failures, WORK)


main()
