#!/usr/bin/env python3
"""ovix-cli --web's page in a real browser: Debian's chromium, driven by puppeteer-core, opens the
page through ovix-cli --serve on 127.0.0.1. Each Viewpoint of the test scenes (under a rotated
Transform, with its own fieldOfView, in an Inline, an OrthoViewpoint; a VRML97 file, an X3D XML
file and a gzipped X3D classic one with its angles in degrees; a landscape and a portrait view) is held against ovix-cli --render of the same Viewpoint at the same size: each
flat-coloured marker within 1 px, the mean difference under 1 of 255; the tour at a few fractions
against --render-frames; and the page asks for nothing outside its folder, all of it found.
Usage: web_page_test.py OVIX_CLI NODE_MODULES"""
import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile
import struct
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from browser_support import centroid, read_png  # noqa: E402

CLI, NODE_MODULES = sys.argv[1], os.path.abspath(sys.argv[2])
HERE = os.path.dirname(os.path.abspath(__file__))

# Flat colours, lit by nothing but themselves: each is a marker whose centre is compared.
MARKERS = {"red": (255, 0, 0), "green": (0, 255, 0), "blue": (0, 0, 255), "yellow": (255, 255, 0),
           "magenta": (255, 0, 255)}


def shape(where, colour, geometry, texture=None):
    c = " ".join(f"{v / 255:g}" for v in MARKERS[colour])
    look = (f"texture ImageTexture {{ url \"{texture}\" }} material Material {{ diffuseColor 0 0 0 emissiveColor 1 1 1 }}"
            if texture else f"material Material {{ diffuseColor 0 0 0 emissiveColor {c} }}")
    return f"Transform {{ translation {where} children Shape {{ appearance Appearance {{ {look} }} geometry {geometry} }} }}"


def x3d_shape(where, colour, geometry):
    c = " ".join(f"{v / 255:g}" for v in MARKERS[colour])
    return (f"<Transform translation='{where}'><Shape><Appearance><Material diffuseColor='0 0 0' emissiveColor='{c}'/>"
            f"</Appearance>{geometry}</Shape></Transform>")


def png(path, width, height, rgb):
    """A flat PNG of one colour, for a texture."""
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


MAIN = "\n".join([
    "#VRML V2.0 utf8",
    "NavigationInfo { headlight FALSE }",
    "Background { skyColor 0.2 0.2 0.2 }",
    'Viewpoint { position 0 1 12 description "front" }',
    "Transform { translation 1 0 0 rotation 0 1 0 0.7 children DEF Turned Viewpoint { position 0 0.5 11 } }",
    "DEF Narrow Viewpoint { position 2 3 9 orientation 1 0 0 -0.25 fieldOfView 0.45 }",
    'DEF House Inline { url "house/house.wrl" }',
    shape("0 0 0", "red", "Sphere { radius 0.6 }"),
    shape("3 1 -2", "green", "Box { size 0.8 0.8 0.8 }"),
    shape("-3 -1 1", "blue", "Sphere { radius 0.5 }"),
    shape("-1.5 2 -3", "magenta", "Box { size 1 1 1 }", texture="textures/flat.png"),
    # Out of every view, but the page needs its fonts all the same.
    'Transform { translation 0 -500 0 children Shape { geometry Text { string "far" fontStyle FontStyle { family "TYPEWRITER" } } } }',
]) + "\n"

HOUSE = "\n".join([
    "#VRML V2.0 utf8",
    'Viewpoint { position -7 2 6 orientation 0 1 0 -0.8 description "porch" }',
    shape("-4 0 -1", "yellow", "Sphere { radius 0.5 }"),
]) + "\n"

KEYS = "0 2 14 0 0 0 0 1 0\n10 3 4 0 0 0 0 1 0\n4 5 -9 0 0.5 0 0 1 0\n"

X3D = """<?xml version='1.0' encoding='UTF-8'?>
<X3D profile='Immersive' version='3.3'>
<Scene>
<NavigationInfo headlight='false'/>
<Viewpoint description='tall' position='0 0 14'/>
<Transform rotation='1 0 0 -0.5'><Viewpoint DEF='Above' position='0 1 10' fieldOfView='0.6'/></Transform>
<OrthoViewpoint description='flat' position='0.5 0.5 10' fieldOfView='-4 -4 4 4'/>
{shapes}
</Scene>
</X3D>
""".format(shapes="\n".join([
    x3d_shape("0 0 0", "red", "<Sphere radius='0.6'/>"),
    x3d_shape("1.5 3 0", "green", "<Box size='0.8 0.8 0.8'/>"),
    x3d_shape("-1 -3 1", "blue", "<Sphere radius='0.5'/>"),
]))


# X3D's classic encoding, gzipped, with its angles in degrees.
X3DV = """#X3D V3.3 utf8
PROFILE Interchange
UNIT angle degree 0.017453292519943295
NavigationInfo { headlight FALSE }
Viewpoint { position 0 0 12 fieldOfView 30 description "narrow, in degrees" }
Transform { rotation 0 1 0 40 children Viewpoint { position 0 2 10 orientation 1 0 0 -10 } }
{shapes}
""".replace("{shapes}", "\n".join([
    shape("0 0 0", "red", "Sphere { radius 0.6 }"),
    shape("2 1 -1", "green", "Box { size 0.8 0.8 0.8 }"),
    shape("-2 -1 1", "blue", "Sphere { radius 0.5 }"),
]))


def run(*args, **kw):
    return subprocess.run([CLI, *args], capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=240, **kw)


def compare(ours, theirs, what, failures):
    """The browser's picture against ovix-cli's: markers within 1 px, mean difference under 1."""
    a, b = read_png(ours), read_png(theirs)
    if (len(a), len(a[0])) != (len(b), len(b[0])):
        failures.append(f"{what}: {len(a[0])}x{len(a)} against {len(b[0])}x{len(b)}")
        return
    total = sum(abs(p - q) for ra, rb in zip(a, b) for pa, pb in zip(ra, rb) for p, q in zip(pa, pb))
    mean = total / (len(a) * len(a[0]) * 3)
    if not mean < 1:
        failures.append(f"{what}: mean difference {mean:.2f} of 255")
    found = 0
    for name, colour in MARKERS.items():
        near = lambda p, c=colour: all(abs(x - y) < 60 for x, y in zip(p, c))  # noqa: E731
        mine, reference = centroid(a, near), centroid(b, near)
        if reference is None and mine is None:
            continue
        if reference is None or mine is None or reference[2] < 20:
            if reference is None or mine is None:
                failures.append(f"{what}: {name} marker in one picture only ({mine} {reference})")
            continue
        found += 1
        distance = ((mine[0] - reference[0]) ** 2 + (mine[1] - reference[1]) ** 2) ** 0.5
        if not distance <= 1:
            failures.append(f"{what}: {name} marker {distance:.2f} px from ovix-cli's")
    if found == 0:
        failures.append(f"{what}: no marker to compare")
    print(f"{what}: mean difference {mean:.3f}, {found} markers", flush=True)


class Server:
    """ovix-cli --serve FOLDER on a free port, for a with block; ended by SIGINT as Ctrl-C does."""

    def __init__(self, folder):
        self.folder = folder

    def __enter__(self):
        self.process = subprocess.Popen([CLI, "--serve", self.folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        stdin=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        self.address = line.split(" at ")[1].split()[0] if " at " in line else None
        if not self.address:
            self.process.kill()
            sys.exit(f"--serve said {line!r} {self.process.stderr.read()!r}")
        return self

    def __exit__(self, *exc):
        self.process.send_signal(2)
        self.status = self.process.wait(timeout=30)


def main():
    for tool in ("/usr/bin/chromium", shutil.which("node")):
        if not tool or not os.path.exists(tool):
            sys.exit("chromium or node is missing (Debian packages chromium and nodejs)")
    work = tempfile.mkdtemp(prefix="ovix-web-")
    failures = []
    scenes = os.path.join(work, "scenes")
    os.makedirs(os.path.join(scenes, "house"))
    os.makedirs(os.path.join(scenes, "textures"))
    with open(os.path.join(scenes, "main.wrl"), "w") as f:
        f.write(MAIN)
    with open(os.path.join(scenes, "house", "house.wrl"), "w") as f:
        f.write(HOUSE)
    png(os.path.join(scenes, "textures", "flat.png"), 8, 8, MARKERS["magenta"])
    with open(os.path.join(scenes, "keys.txt"), "w") as f:
        f.write(KEYS)
    with open(os.path.join(scenes, "tall.x3d"), "w") as f:
        f.write(X3D)
    with gzip.open(os.path.join(scenes, "degrees.x3dv.gz"), "wt") as f:
        f.write(X3DV)
    main_wrl = os.path.join(scenes, "main.wrl")
    r = run("--scene", main_wrl, "--add-tour", os.path.join(scenes, "keys.txt"), "--in-place")
    if r.returncode != 0:
        sys.exit(f"--add-tour: {r.stderr}")

    pages = [("main", main_wrl, (320, 240)), ("tall", os.path.join(scenes, "tall.x3d"), (180, 240)),
             ("degrees", os.path.join(scenes, "degrees.x3dv.gz"), (240, 180))]
    jobs, checks = [], []
    for name, scene, (width, height) in pages:
        folder = os.path.join(work, "pages", name)
        os.makedirs(os.path.dirname(folder), exist_ok=True)
        r = run("--scene", scene, "--web", folder + "/", "--size", f"{width}x{height}")
        if r.returncode != 0 or r.stderr:
            failures.append(f"--web {name}: status {r.returncode}: {r.stderr}")
            continue
        listing = [json.loads(line) for line in run("--scene", scene, "--json").stdout.splitlines()]
        selectors = [str(entry["index"]) for entry in listing]
        shots = []
        for sel in selectors:
            ours = os.path.join(work, f"{name}-{sel}-page.png")
            theirs = os.path.join(work, f"{name}-{sel}-render.png")
            r = run("--scene", scene, "--viewpoint", sel, "--render", theirs, "--size", f"{width}x{height}")
            if r.returncode != 0:
                failures.append(f"--render {name} {sel}: {r.stderr}")
                continue
            shots.append({"viewpoint": sel, "out": ours})
            checks.append((ours, theirs, f"{name} Viewpoint {sel}"))
        if name == "main":
            # The second Viewpoint once more by its button, as a person picks it.
            shots.append({"viewpoint": "2", "click": True, "out": os.path.join(work, "main-2-click.png")})
            checks.append((shots[-1]["out"], os.path.join(work, "main-2-render.png"), "main Viewpoint 2 by its button"))
            frames = os.path.join(work, "frames")
            os.makedirs(frames)
            fps = 10
            r = run("--tour", os.path.join(scenes, "keys.txt"), "--render-frames", frames, "--fps", str(fps),
                    "--size", f"{width}x{height}", "--scene", main_wrl)
            if r.returncode != 0:
                failures.append(f"--render-frames: {r.stderr}")
            for frame in (1, 31, 72):
                fraction = (frame - 1) / (10 * fps)
                ours = os.path.join(work, f"tour-{frame}-page.png")
                shots.append({"tour": "Tour", "fraction": fraction, "out": ours})
                checks.append((ours, os.path.join(frames, f"frame{frame:04d}.png"), f"tour at {fraction}"))
        jobs.append((name, folder, width, height, shots, selectors))
        if name == "main":
            # With --transitions the camera moves there, and bind resolves once it has arrived.
            moving = os.path.join(work, "pages", "moving")
            r = run("--scene", scene, "--web", moving, "--size", f"{width}x{height}", "--transitions")
            if r.returncode != 0:
                failures.append(f"--web --transitions: {r.stderr}")
            else:
                ours = os.path.join(work, "moving-3-page.png")
                checks.append((ours, os.path.join(work, "main-3-render.png"), "main Viewpoint 3 after a transition"))
                jobs.append(("moving", moving, width, height, [{"viewpoint": "3", "out": ours}], selectors))

    results = []
    servers = []
    try:
        job = {"profile": os.path.join(work, "profile"), "pages": []}
        for name, folder, width, height, shots, selectors in jobs:
            server = Server(folder).__enter__()
            servers.append(server)
            page = {"url": server.address, "width": width, "height": height, "shots": shots}
            if name == "main":
                page["page"] = os.path.join(work, "page.png")
            job["pages"].append(page)
        with open(os.path.join(work, "job.json"), "w") as f:
            json.dump(job, f)
        r = subprocess.run(["node", os.path.join(HERE, "drive_page.js"), os.path.join(work, "job.json"),
                            os.path.join(work, "result.json")], env=dict(os.environ, OVIX_NODE_MODULES=NODE_MODULES),
                           capture_output=True, text=True, timeout=600)
        if r.returncode != 0:
            failures.append(f"the browser: {r.stdout}{r.stderr}")
        else:
            with open(os.path.join(work, "result.json")) as f:
                results = json.load(f)
    finally:
        for server in servers:
            server.__exit__(None, None, None)
            if server.status != 0:
                failures.append(f"--serve ended with status {server.status} on Ctrl-C")

    for (name, folder, width, height, shots, selectors), seen, server in zip(jobs, results, servers):
        outside = [url for url in seen["requests"] if not url.startswith(server.address)]
        if outside:
            failures.append(f"{name}: requests outside the folder: {outside}")
        if seen["failed"]:
            failures.append(f"{name}: requests that failed: {seen['failed']}")
        if seen["errors"]:
            failures.append(f"{name}: page errors: {seen['errors']}")
        if seen["viewpoints"] != selectors:
            failures.append(f"{name}: ovix.viewpoints {seen['viewpoints']}, the listing {selectors}")
        if seen["bound"] != selectors[0]:
            failures.append(f"{name}: ovix.bound {seen['bound']!r} once ready, not the first Viewpoint")
        buttons = [b["viewpoint"] for b in seen["buttons"] if b["viewpoint"]]
        if buttons != selectors:
            failures.append(f"{name}: Viewpoint buttons {buttons}")
        for shot in seen["shots"]:
            if "viewpoint" in shot and shot["bound"] != shot["viewpoint"]:
                failures.append(f"{name}: ovix.bound {shot['bound']!r} after binding {shot['viewpoint']}")
        if name == "main":
            tours = [b["tour"] for b in seen["buttons"] if b["tour"]]
            if tours != ["Tour"]:
                failures.append(f"main: tour buttons {tours}")
    for ours, theirs, what in checks:
        if not os.path.exists(ours):
            failures.append(f"{what}: no screenshot")
            continue
        compare(ours, theirs, what, failures)

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        print("pictures kept in", work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
