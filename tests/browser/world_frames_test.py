#!/usr/bin/env python3
"""Each Viewpoint ovix-cli lists with a world frame, checked in a real browser (view3dscene):
1. a red ball put where the listing says the Viewpoint looks, and a green one a little along its
   up, come out at the centre of the picture from that Viewpoint, the green straight above;
2. the Viewpoint aimed (--in-place) at a red ball is looking at it, with the requested up.
Those with no world frame must be refused for aiming. The scenes are copied, with the files they
inline, to a folder of this run's own. view3dscene binds no Viewpoint inside an Inline, so the
picture is drawn from the scene with each Inline written out in place, as a Group of the file's
nodes (each file once on the way down, as ovix-cli reads a loop).
Usage: world_frames_test.py OVIX_CLI SCENE_DATA_DIR WORK_DIR"""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

from browser_support import browser_display, check_balls, finish, screenshot, triple

CLI, DATA = sys.argv[1], sys.argv[2]
os.makedirs(sys.argv[3], exist_ok=True)
WORK = tempfile.mkdtemp(prefix="world-frames-", dir=sys.argv[3])
WIDTH, HEIGHT = 320, 240
CAMERA = ((2, 1, 8), (0.5, 0, -1), (0, 1, 0.2))

# scene, the files it needs beside it, the DEF names listed with no world frame.
SCENES = [
    ("frames_proto.wrl", [], {"Lost", "Twice", "Held"}),
    ("frames_groups.x3d", [], {"Turning"}),
    ("units_degree.x3dv", [], set()),
    ("units_degree.x3d", [], set()),
    ("inline_hall.wrl", ["inline/house.wrl", "inline/room.wrl"], set()),
    ("inline_loop.wrl", ["inline_loop.wrl"], set()),
    ("frames_extern.wrl", ["protos/stands.wrl", "protos/packed.wrl.gz"], {"InGone", "InWeb"}),
]


def with_balls(text, xml, balls, radius):
    """The scene's text with emissive balls (position, colour) added at its end."""
    nodes = []
    for where, colour in balls:
        if xml:
            nodes.append(f"<Transform translation='{triple(where)}'><Shape><Appearance><Material "
                         f"diffuseColor='0 0 0' emissiveColor='{colour}'/></Appearance><Sphere "
                         f"radius='{radius!r}'/></Shape></Transform>")
        else:
            nodes.append(f"Transform {{ translation {triple(where)} children Shape {{ appearance Appearance "
                         f"{{ material Material {{ diffuseColor 0 0 0 emissiveColor {colour} }} }} geometry "
                         f"Sphere {{ radius {radius!r} }} }} }}")
    if xml:
        at = text.rindex("</Scene>")
        return text[:at] + "<NavigationInfo headlight='false'/>\n" + "\n".join(nodes) + "\n" + text[at:]
    return text + "\nNavigationInfo { headlight FALSE }\n" + "\n".join(nodes) + "\n"


INLINE = re.compile(r'(DEF (\S+) )?Inline \{ url (\[[^\]]*\]|"[^"]*") \}')


def expanded(path, within=()):
    """A classic scene's text with its local Inlines written out in place."""
    with open(path, encoding="utf-8") as file:
        text = file.read()
    if within:
        text = text.split("\n", 1)[1]  # the header line

    def group(match):
        urls = [u for u in re.findall(r'"([^"]*)"', match.group(3)) if "://" not in u]
        inlined = os.path.realpath(os.path.join(os.path.dirname(path), urls[0])) if urls else None
        name = f"DEF {match.group(2)} " if match.group(2) else ""
        if inlined is None or not os.path.exists(inlined) or inlined in within:
            return f"{name}Group {{ }}"
        return f"{name}Group {{ children [\n{expanded(inlined, (*within, os.path.realpath(path)))}\n] }}"

    return INLINE.sub(group, text)


def copy_scene(scene, friends):
    folder = tempfile.mkdtemp(dir=WORK)
    for name in [scene, *friends]:
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        shutil.copyfile(os.path.join(DATA, name), os.path.join(folder, name))
    return folder


def listing(path):
    out = subprocess.run([CLI, "--scene", path, "--json"], capture_output=True, text=True, timeout=60, check=True)
    return [json.loads(line) for line in out.stdout.splitlines()]


def picture(env, path, viewpoint, what, failures):
    """Checks that red is at the centre and green straight above it in the view from viewpoint."""
    check_balls(screenshot(env, path, (WIDTH, HEIGHT), "--viewpoint", viewpoint), what, failures)


def check_scene(env, scene, friends, unknowable, failures):
    xml = scene.endswith(".x3d")
    entries = listing(os.path.join(DATA, scene))
    framed = [e for e in entries if e["world"] is not None]
    if {e["def"] for e in entries if e["world"] is None} != unknowable:
        failures.append(f"{scene}: listed with no world frame: {[e['def'] for e in entries if e['world'] is None]}")
    for entry in entries:
        selector = entry.get("path") or str(entry["index"])
        what = f"{scene} {entry['def']}"
        if entry["world"] is None:
            folder = copy_scene(scene, friends)
            result = subprocess.run([CLI, "--scene", os.path.join(folder, scene), "--viewpoint", selector,
                                     "--in-place", *map(triple, CAMERA)], capture_output=True, text=True)
            if result.returncode != 1 or "no world frame" not in result.stderr and "cannot be aimed" not in result.stderr:
                failures.append(f"{what}: aiming it gave {result.returncode}: {result.stderr.strip()}")
            continue
        # 1. Where the listing says it looks.
        world = entry["world"]
        distance = 6.0
        target = [world["position"][i] + distance * world["direction"][i] for i in range(3)]
        green = [target[i] + 0.15 * distance * world["up"][i] for i in range(3)]
        folder = copy_scene(scene, friends)
        path = os.path.join(folder, scene)
        text = expanded(path) if friends else open(path, encoding="utf-8").read()
        with open(path, "w", encoding="utf-8") as file:
            file.write(with_balls(text, xml, [(target, "1 0 0"), (green, "0 1 0")], 0.03 * distance))
        picture(env, path, entry["def"], f"{what} as listed", failures)
        # 2. Aimed.
        position, target, up = CAMERA
        folder = copy_scene(scene, friends)
        path = os.path.join(folder, scene)
        result = subprocess.run([CLI, "--scene", path, "--viewpoint", selector, "--digits", "12", "--in-place",
                                 *map(triple, CAMERA)], capture_output=True, text=True)
        if result.returncode != 0:
            failures.append(f"{what}: ovix-cli failed to aim it: {result.stderr.strip()}")
            continue
        distance = math.dist(position, target)
        length = math.sqrt(sum(c * c for c in up))
        green = [target[i] + 0.15 * distance * up[i] / length for i in range(3)]
        text = expanded(path) if friends else open(path, encoding="utf-8").read()
        with open(path, "w", encoding="utf-8") as file:
            file.write(with_balls(text, xml, [(target, "1 0 0"), (green, "0 1 0")], 0.03 * distance))
        picture(env, path, entry["def"], f"{what} aimed", failures)


def main():
    failures = []
    with browser_display(WORK) as env:
        for scene, friends, unknowable in SCENES:
            check_scene(env, scene, friends, unknowable, failures)
    finish(failures, WORK)


main()
