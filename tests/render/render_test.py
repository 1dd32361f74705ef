#!/usr/bin/env python3
"""ovix-cli --render as a process, with no display: the reference scene's target marker at the
picture's centre and its up marker straight above; a box of known size covering exactly the
pixels it must; the same box framed as a real VRML browser (view3dscene, under an Xvfb of the
test's own) frames it; and one-line messages, no crash, for scenes that cannot be read whole.
Usage: render_test.py OVIX_CLI [-- UNITTEST_ARGUMENTS]"""
import gzip
import math
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from browser_support import centroid, processes_of_run, read_png, start_xvfb  # noqa: E402
from script_cases import check, run  # noqa: E402

CLI = sys.argv[1]


def triple(v):
    return " ".join(repr(float(c)) for c in v)


def no_display_env(work, **extra):
    env = dict(os.environ, HOME=work, **extra)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    return env


def render(work, out, camera, size=(320, 240), scene=None, fov=None, env=None):
    args = [CLI, "--render", out, "--size", f"{size[0]}x{size[1]}"]
    if scene:
        args += ["--scene", scene]
    if fov:
        args += ["--fov", repr(fov)]
    args += [triple(v) for v in camera]
    return subprocess.run(args, capture_output=True, text=True, env=env or no_display_env(work), timeout=120)


def is_yellow(p):
    return p[0] > 200 and p[1] > 200 and p[2] < 80


def is_cyan(p):
    return p[0] < 80 and p[1] > 200 and p[2] > 200


def is_white(p):
    return min(p) > 200


def box_extent(rows):
    """The white pixels' bounding rectangle: left, top, right, bottom (inclusive)."""
    xs = [x for row in rows for x, p in enumerate(row) if is_white(p)]
    ys = [y for y, row in enumerate(rows) for p in row if is_white(p)]
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


CAMERAS = [
    ((0, 0, 10), (0, 0, 0), (0, 1, 0)),
    ((3, 3, 6), (-7, -4, 5), (1, 2, 0)),
    ((0, 0, -10), (0, 0, 0), (0, -1, 0)),
    ((4, -2, 9), (1, 1, 1), (0, -1, 0.3)),
    ((0, 8, 0), (0, 0, 0), (0, 0, -1)),
    ((-60, 20, 40), (5, 0, -5), (-1, 0.3, 0)),
]


def centred_markers(result, out, what):
    """The yellow and cyan markers' centres of a 320x240 picture that must have been drawn
    silently, the yellow one checked to be within 1 px of the centre; None when it fails."""
    if not check(result.returncode == 0 and result.stderr == "", f"{what}: status {result.returncode}, {result.stderr!r}"):
        return None
    rows = read_png(out)
    target, up = centroid(rows, is_yellow), centroid(rows, is_cyan)
    if not check(target and up, f"{what}: target marker {target}, up marker {up}"):
        return None
    print(f"{what}: target at {target[0]:.2f},{target[1]:.2f}; up at {up[0]:.2f},{up[1]:.2f}")
    check(abs(target[0] - 159.5) <= 1 and abs(target[1] - 119.5) <= 1,
          f"{what}: target marker at {target[:2]}, not within 1 px of the centre")
    return target, up


def test_reference_scene(work):
    for platform in ("surfaceless", "device"):
        for index, camera in enumerate(CAMERAS):
            out = os.path.join(work, f"reference-{platform}-{index}.png")
            result = render(work, out, camera, env=no_display_env(work, OVIX_EGL_PLATFORM=platform))
            what = f"{platform} camera {index} {camera}"
            markers = centred_markers(result, out, what)
            if markers is None:
                continue
            target, up = markers
            check(abs(up[0] - target[0]) <= 1 and target[1] - up[1] >= 10,
                  f"{what}: up marker at {up[:2]}, not straight above the target's {target[:2]}")


BOX_SCENE = """#VRML V2.0 utf8
NavigationInfo { headlight FALSE }
%s
Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 1 1 } }
        geometry Box { size 2 2 2 } }
"""

# The same box in X3D XML, with what VRML97 lacks around it: it must draw the same.
BOX_X3D = """<?xml version="1.0" encoding="UTF-8"?>
<X3D profile='Interchange' version='3.3'><Scene>
<NavigationInfo headlight='false'/>
<Shape><Appearance><Material diffuseColor='0 0 0' emissiveColor='1 1 1'/></Appearance>
  <Box size='2 2 2' solid='true'/></Shape>
<Shape><IndexedTriangleSet index='0 1 2'><Coordinate point='-5 -5 5 5 -5 5 0 5 5'/></IndexedTriangleSet></Shape>
</Scene></X3D>
"""


def test_box_pixels(work):
    scenes = []
    for name, text in (("box.wrl", BOX_SCENE % ""), ("box.x3d", BOX_X3D)):
        scenes.append(os.path.join(work, name))
        with open(scenes[-1], "w") as file:
            file.write(text)
    # Looking straight down -z at the box's front face (z = 1) from 9 away, off its centre by
    # (1, 0.5): the face's edges fall where the perspective puts them. The field of view spans
    # the smaller side of the picture, as in VRML: both a wide and a tall picture.
    for scene, (width, height), fov in [(s, *view) for s in scenes
                                        for view in (((320, 240), math.pi / 4), ((200, 300), 0.6))]:
        out = os.path.join(work, f"{os.path.basename(scene)}-{width}x{height}.png")
        result = render(work, out, ((1, 0.5, 10), (1, 0.5, 0), (0, 1, 0)), (width, height), scene, fov)
        what = f"{os.path.basename(scene)} at {width}x{height}, fov {fov:.3f}"
        if not check(result.returncode == 0, f"{what}: status {result.returncode}, {result.stderr!r}"):
            continue
        rows = read_png(out)
        scale = min(width, height) / 2 / (9 * math.tan(fov / 2))  # pixels per unit at z = 1
        left, right = width / 2 + (-1 - 1) * scale, width / 2 + (1 - 1) * scale
        top, bottom = height / 2 - (1 - 0.5) * scale, height / 2 - (-1 - 0.5) * scale
        wrong = 0
        for y in range(height):
            for x in range(width):
                cx, cy = x + 0.5, y + 0.5
                inside = left + 1 < cx < right - 1 and top + 1 < cy < bottom - 1
                outside = cx < left - 1 or cx > right + 1 or cy < top - 1 or cy > bottom + 1
                white = is_white(rows[y][x])
                if (inside and not white) or (outside and min(rows[y][x]) > 30):
                    wrong += 1
        print(f"{what}: box expected at x {left:.1f}..{right:.1f}, y {top:.1f}..{bottom:.1f}; "
              f"drawn {box_extent(rows)}; {wrong} wrong pixels")
        check(wrong == 0, f"{what}: {wrong} pixels away from the box's edges are wrong")


def test_parallel_projection(work):
    # Two equal boxes, the second 40 further away: in a parallel projection both are as wide as
    # the height shown says (320x240 showing 6 high: 40 pixels a unit), from --ortho and from an
    # OrthoViewpoint of the scene alike.
    far = "Transform { translation 4 0 -40 children Shape { appearance Appearance { material Material " \
          "{ diffuseColor 0 0 0 emissiveColor 1 1 1 } } geometry Box { size 2 2 2 } } }"
    boxes = os.path.join(work, "two-boxes.wrl")
    with open(boxes, "w") as file:
        file.write(BOX_SCENE % far)
    viewpoints = os.path.join(work, "two-boxes.x3dv")
    with open(viewpoints, "w") as file:
        file.write("#X3D V3.3 utf8\nPROFILE Immersive\n"
                   "DEF Top OrthoViewpoint { position 2 0 10 fieldOfView [ -4 -3 4 3 ] }\n" +
                   (BOX_SCENE % far).split("\n", 1)[1])
    runs = {
        "--ortho 6": [CLI, "--render", os.path.join(work, "ortho.png"), "--size", "320x240", "--scene", boxes,
                      "--ortho", "6", "2 0 10", "2 0 0", "0 1 0"],
        "OrthoViewpoint": [CLI, "--render", os.path.join(work, "ortho-viewpoint.png"), "--size", "320x240",
                           "--scene", viewpoints, "--viewpoint", "Top"],
    }
    for what, args in runs.items():
        result = subprocess.run(args, capture_output=True, text=True, env=no_display_env(work), timeout=120)
        if not check(result.returncode == 0, f"{what}: status {result.returncode}, {result.stderr!r}"):
            continue
        row = read_png(args[2])[120]
        white = [x for x, p in enumerate(row) if is_white(p)]
        columns = []  # runs of white, first and last column
        for x in white:
            if columns and x == columns[-1][1] + 1:
                columns[-1] = (columns[-1][0], x)
            else:
                columns.append((x, x))
        print(f"{what}: white columns {columns}")
        # Box faces at x -1..1 and 3..5 seen from x = 2: columns 40..119 and 200..279.
        check(len(columns) == 2 and all(abs(a - b) <= 1 for (a, b) in zip(
            [c for run in columns for c in run], [40, 119, 200, 279])),
            f"{what}: white columns {columns}, expected (40, 119) and (200, 279)")


def test_background_in_parallel_projection(work):
    # The sky lies at infinity: a parallel picture shows the Background a perspective picture of
    # the default field of view shows from the same place, never the black behind it; looking
    # level and from above, from --ortho and from an OrthoViewpoint alike.
    sky = ("Background { skyColor [ 0 0 1, 0 1 0, 1 0 0 ] skyAngle [ 1.2, 1.8 ] "
           "groundColor [ 0.5 0.5 0, 1 1 0 ] groundAngle [ 1.2 ] }\n")
    level = os.path.join(work, "sky.wrl")
    with open(level, "w") as file:
        file.write("#VRML V2.0 utf8\n" + sky)
    above = os.path.join(work, "sky-above.x3dv")
    with open(above, "w") as file:
        file.write("#X3D V3.3 utf8\nPROFILE Immersive\nDEF Down OrthoViewpoint { position 0 5 5 "
                   "orientation 1 0 0 -0.7 fieldOfView [ -4 -3 4 3 ] }\n"
                   "DEF Same Viewpoint { position 0 5 5 orientation 1 0 0 -0.7 }\n" + sky)
    runs = {  # name: (parallel picture's arguments, perspective picture's arguments)
        "--ortho, looking level": (["--scene", level, "--ortho", "6", "0 0 10", "0 0 0", "0 1 0"],
                                   ["--scene", level, "--fov", "0.785398", "0 0 10", "0 0 0", "0 1 0"]),
        "OrthoViewpoint, looking down": (["--scene", above, "--viewpoint", "Down"],
                                         ["--scene", above, "--viewpoint", "Same"]),
    }
    for number, (what, (parallel, perspective)) in enumerate(runs.items()):
        rows = []
        for kind, args in (("parallel", parallel), ("perspective", perspective)):
            out = os.path.join(work, f"sky-{number}-{kind}.png")
            result = subprocess.run([CLI, "--render", out, "--size", "160x120", *args], capture_output=True,
                                    text=True, env=no_display_env(work), timeout=120)
            if check(result.returncode == 0, f"{what}, {kind}: status {result.returncode}, {result.stderr!r}"):
                rows.append(read_png(out))
        if len(rows) != 2:
            continue
        points = [(x, y) for x in (10, 80, 150) for y in (5, 30, 60, 90, 115)]
        black = [p for p in points if max(rows[0][p[1]][p[0]]) < 16]
        check(not black, f"{what}: the parallel picture is black at {black}")
        apart = [(p, rows[0][p[1]][p[0]], rows[1][p[1]][p[0]]) for p in points
                 if max(abs(a - b) for a, b in zip(rows[0][p[1]][p[0]], rows[1][p[1]][p[0]])) > 8]
        check(not apart, f"{what}: parallel and perspective skies differ at {apart[:3]}")


def test_against_browser(work):
    if shutil.which("view3dscene") is None or shutil.which("Xvfb") is None:
        check(False, "view3dscene or Xvfb is missing (Debian packages view3dscene and xvfb)")
        return
    server, display = start_xvfb()
    try:
        for index, camera in enumerate([((3, 2, 6), (0, 0, 0), (0, 1, 0)), ((-4, 5, -3), (0.5, 0, 0), (0, 0, 1))]):
            fov = 0.7
            viewpoint = subprocess.run([CLI, "--digits", "12", "--fov", repr(fov)] + [triple(v) for v in camera],
                                       capture_output=True, text=True, check=True).stdout.strip()
            scene = os.path.join(work, f"browser{index}.wrl")
            with open(scene, "w") as file:
                file.write(BOX_SCENE % viewpoint)
            ours = os.path.join(work, f"browser{index}-ours.png")
            result = render(work, ours, camera, (320, 240), scene, fov)
            if not check(result.returncode == 0, f"camera {index}: status {result.returncode}, {result.stderr!r}"):
                continue
            theirs = os.path.join(work, f"browser{index}-view3dscene.png")
            subprocess.run(["view3dscene", scene, "--screenshot", "0", theirs, "--geometry", "320x240", "--no-sound"],
                           env=dict(os.environ, DISPLAY=display, HOME=work), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120, check=True)
            a, b = box_extent(read_png(ours)), box_extent(read_png(theirs))
            print(f"camera {index}: box at {a} here, {b} in view3dscene")
            check(a and b and max(abs(a[i] - b[i]) for i in range(4)) <= 2,
                  f"camera {index}: box at {a} here but {b} in view3dscene")
    finally:
        server.terminate()
        server.wait()


def test_messages(work):
    def write(name, text):
        path = os.path.join(work, name)
        with open(path, "w") as file:
            file.write(text)
        return path

    box = "Shape { geometry Box { } }\n"
    cases = [
        # file, status, what the one line must say, is a picture written
        # A broken file is told as the listing tells it.
        (write("broken.wrl", "#VRML V2.0 utf8\nShape { geometry Box {\n"), 1,
         "broken.wrl:3:1: expected '}' to close the Box opened at 2:18", False),
        (write("unclosed.wrl", "#VRML V2.0 utf8\nViewpoint { position 0 0 1\n" + box), 1,
         "unclosed.wrl:3:7: expected a value for Shape, got '{'", False),
        (write("picture.png", "\x89PNG\r\n\x1a\n"), 1, "picture.png: not a VRML97 or X3D scene", False),
        # A browser's own nodes and fields are left out; the rest is drawn.
        (write("extended.wrl", "#VRML V2.0 utf8\nDEF E Effect { language \"GLSL\" }\nGroup { children USE E }\n"
                               "Shape { geometry Box { solid TRUE } }\nInline { url \"car.glb\" }\n"), 0,
         "extended.wrl: left out what VRML97 has no form for: Box.solid, Effect, Inline \"car.glb\"", True),
        (write("texture.wrl", "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture "
                              "{ url \"nothere.png\" } } geometry Box { } }\n"), 0,
         "texture.wrl:2: Could not read texture file: nothere.png", True),
        # A texture that is there but cannot be read says what it is.
        (write("cut.ppm", "P6\n4 4\n255\nabc"), 0, None, False),
        (write("cut.wrl", "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture "
                          "{ url \"cut.ppm\" } } geometry Box { } }\n"), 0,
         "cut.ppm is a PPM image cut short", True),
        (write("tiff.wrl", "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture "
                           "{ url \"box.tif\" } } geometry Box { } }\n"), 0,
         "box.tif is a TIFF image, a format Ovix does not read", True),
        # A PROTO file that is missing, or lacks the PROTO: an empty stand-in, the rest drawn.
        (write("externproto.wrl", "#VRML V2.0 utf8\nEXTERNPROTO Thing [ field SFFloat size exposedField "
                                  "MFString names eventIn SFBool go ] [ \"missing_protos.wrl#Thing\" "
                                  "\"http://example.org/p.wrl#Thing\" ]\nThing { size 2 }\n" + box), 0,
         "externproto.wrl: EXTERNPROTO Thing: no URL gives it (missing_protos.wrl#Thing, "
         "http://example.org/p.wrl#Thing); its instances are drawn as nothing", True),
        (write("protos.wrl", "#VRML V2.0 utf8\nPROTO Thing [ field SFFloat size 1 ] "
                             "{ Shape { geometry Sphere { radius IS size } } }\nThing { }\n"), 0, None, True),
        (write("found.wrl", "#VRML V2.0 utf8\nEXTERNPROTO Thing [ field SFFloat size ] \"protos.wrl#Thing\"\n"
                            "Thing { size 2 }\n"), 0, None, True),
        (write("lacking.wrl", "#VRML V2.0 utf8\nEXTERNPROTO Thing [ field SFFloat size ] \"protos.wrl#Other\"\n"
                              "Thing { size 2 }\n" + box), 0,
         "lacking.wrl: EXTERNPROTO Thing: no URL gives it (protos.wrl#Other)", True),
        (os.path.join(work, "absent.wrl"), 1, "absent.wrl: No such file or directory", False),
        (write("scene.x3dv", "#X3D V3.2 utf8\nPROFILE Interchange\n" + box +
                             "Shape { geometry TriangleSet { } }\n"), 0,
         "scene.x3dv: left out what VRML97 has no form for: TriangleSet", True),
        (write("broken.x3d", "<X3D><Scene>\n<Shape><Box></Shape>\n</Scene></X3D>\n"), 1,
         "broken.x3d:2:", False),
    ]
    with open(os.path.join(work, "box.tif"), "wb") as file:
        file.write(b"II*\0" + bytes(64))
    for path, status, message, picture in cases:
        if path.endswith(".ppm"):
            continue  # a texture for the scene after it
        out = path + ".png"
        result = render(work, out, ((0, 0, 10), (0, 0, 0), (0, 1, 0)), (64, 48), path)
        lines = result.stderr.splitlines()
        name = os.path.basename(path)
        print(f"{name}: status {result.returncode}, {lines}")
        check(result.returncode == status, f"{name}: status {result.returncode}, not {status}")
        if message is None:
            check(lines == [], f"{name}: {lines}, not silent")
        else:
            check(len(lines) == 1 and message in lines[0], f"{name}: {lines}, not one line with {message!r}")
        check(os.path.exists(out) == picture, f"{name}: picture written: {os.path.exists(out)}")
        if picture and status == 0 and os.path.exists(out):
            # The box, or the PROTO's ball, is drawn in the middle.
            check(min(read_png(out)[24][32]) > 100, f"{name}: nothing drawn at the centre")


def test_x3d_texture(work):
    # An X3D scene in a folder of its own, read from elsewhere: its texture is found beside it.
    folder = os.path.join(work, "textured")
    os.makedirs(folder)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * 4 for _ in range(4))
    with open(os.path.join(folder, "red.png"), "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0)) +
                   chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    scene = os.path.join(folder, "textured.x3d")
    with open(scene, "w") as file:
        file.write("<X3D><Scene><NavigationInfo headlight='false'/><Shape><Appearance>"
                   "<Material emissiveColor='1 1 1'/><ImageTexture url='\"red.png\"'/></Appearance>"
                   "<Box/></Shape></Scene></X3D>\n")
    out = os.path.join(work, "textured.png")
    result = render(work, out, ((0, 0, 10), (0, 0, 0), (0, 1, 0)), (64, 48), scene)
    print(f"textured.x3d: status {result.returncode}, {result.stderr.splitlines()}")
    if check(result.returncode == 0 and result.stderr == "", f"textured.x3d: {result.returncode}, {result.stderr!r}"):
        centre = read_png(out)[24][32]
        check(centre[0] > 200 and centre[1] < 60 and centre[2] < 60, f"textured.x3d: centre {centre}, not red")


# A Viewpoint tilted down, under a Transform that turns it a quarter about y and moves it: it
# looks along (-cos 0.4, -sin 0.4, 0) from (15, 2, 0). A yellow ball stands 6 along that line, a
# cyan one 1 above it along the Viewpoint's world up; nothing else is in front of it.
VIEWPOINT_SCENE = """#VRML V2.0 utf8
NavigationInfo { headlight FALSE }
PROTO Hidden [] { Viewpoint { description "in a proto" } }
Transform { translation 10 0 0 rotation 0 1 0 1.5707963267948966
  children DEF Turned Viewpoint { position 0 2 5 orientation 1 0 0 -0.4 fieldOfView 0.5 description "turned" } }
Billboard { children DEF OnBoard Viewpoint { } }
Transform { translation %s children Shape { appearance Appearance { material Material { emissiveColor 1 1 0 } }
  geometry Sphere { radius 0.2 } } }
Transform { translation %s children Shape { appearance Appearance { material Material { emissiveColor 0 1 1 } }
  geometry Sphere { radius 0.2 } } }
"""


def test_viewpoint(work):
    position = (15, 2, 0)
    direction = (-math.cos(0.4), -math.sin(0.4), 0)
    up = (-math.sin(0.4), math.cos(0.4), 0)
    marker = tuple(p + 6 * d for p, d in zip(position, direction))
    above = tuple(m + u for m, u in zip(marker, up))
    scene = os.path.join(work, "viewpoint.wrl")
    with open(scene, "w") as file:
        file.write(VIEWPOINT_SCENE % (triple(marker), triple(above)))
    # Listed first is the PROTO's, then Turned (2), then OnBoard (3).
    for selector in ("2", "Turned"):
        out = os.path.join(work, f"viewpoint-{selector}.png")
        result = subprocess.run([CLI, "--scene", scene, "--viewpoint", selector, "--render", out, "--size", "320x240"],
                                capture_output=True, text=True, env=no_display_env(work), timeout=120)
        markers = centred_markers(result, out, f"--viewpoint {selector}")
        if markers is None:
            continue
        target, top = markers
        # fieldOfView 0.5 across 240 pixels: 1 unit at distance 6 is this many pixels.
        expected = 120 / (6 * math.tan(0.25))
        check(abs(top[0] - target[0]) <= 1 and abs((target[1] - top[1]) - expected) <= 2,
              f"--viewpoint {selector}: upper marker at {top[:2]}, not {expected:.1f} px straight above")
    cases = [
        ("1", "inside a PROTO body"),
        ("3", "Billboard"),
        ("4", "there is no Viewpoint 4"),
        ("Nowhere", "no Viewpoint is named Nowhere"),
    ]
    for selector, message in cases:
        out = os.path.join(work, f"viewpoint-bad-{selector}.png")
        result = subprocess.run([CLI, "--scene", scene, "--viewpoint", selector, "--render", out],
                                capture_output=True, text=True, env=no_display_env(work), timeout=120)
        lines = result.stderr.splitlines()
        print(f"--viewpoint {selector}: status {result.returncode}, {lines}")
        check(result.returncode == 1 and len(lines) == 1 and message in lines[0] and not os.path.exists(out),
              f"--viewpoint {selector}: status {result.returncode}, {lines}, picture {os.path.exists(out)}")


def test_render_all(work):
    """--render-all: each Viewpoint's cell of the sheet is the picture --viewpoint draws of it,
    under a label strip with text in it; a folder gets one PNG each, named by number and DEF."""
    scene = os.path.join(work, "all.wrl")
    with open(scene, "w") as file:
        file.write("#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\n"
                   "DEF Front Viewpoint { position 0 0 6 description \"the front\" }\n"
                   "DEF Side Viewpoint { position 6 0 0 orientation 0 1 0 1.5708 }\n"
                   "Viewpoint { position 0 6 0 orientation 1 0 0 -1.5708 description \"above\" }\n"
                   "Billboard { children Viewpoint { } }\n"
                   "Shape { appearance Appearance { material Material { emissiveColor 1 0.5 0 } } geometry Box { } }\n"
                   "Transform { translation 1.5 0 0 children Shape { appearance Appearance { material Material "
                   "{ emissiveColor 0 0.6 1 } } geometry Sphere { radius 0.6 } } }\n")
    width, height, label, gap = 96, 72, 18, 4
    singles = []
    for number in (1, 2, 3):
        out = os.path.join(work, f"all-{number}.png")
        result = subprocess.run([CLI, "--scene", scene, "--viewpoint", str(number), "--render", out, "--size",
                                 f"{width}x{height}"], capture_output=True, text=True, env=no_display_env(work), timeout=120)
        singles.append(read_png(out) if check(result.returncode == 0, f"--viewpoint {number}: {result.stderr!r}") else None)
    sheet_path = os.path.join(work, "sheet.png")
    result = subprocess.run([CLI, "--scene", scene, "--render-all", sheet_path, "--size", f"{width}x{height}"],
                            capture_output=True, text=True, env=no_display_env(work), timeout=120)
    print(f"--render-all sheet: status {result.returncode}, {result.stderr.splitlines()}")
    if check(result.returncode == 0 and "Viewpoint 4 is not drawn: it is under a Billboard" in result.stderr,
             f"--render-all: status {result.returncode}, {result.stderr!r}"):
        sheet = read_png(sheet_path)
        check(len(sheet[0]) == 4 * width + 3 * gap and len(sheet) == height + label,
              f"--render-all: a sheet of {len(sheet[0])}x{len(sheet)}")
        for index, single in enumerate(singles):
            if single is None:
                continue
            x0 = index * (width + gap)
            wrong = sum(1 for y in range(height) for x in range(width)
                        if max(abs(a - b) for a, b in zip(sheet[label + y][x0 + x], single[y][x])) > 2)
            text = sum(1 for y in range(label) for x in range(x0, x0 + width) if min(sheet[y][x]) > 150)
            print(f"cell {index + 1}: {wrong} pixels unlike --viewpoint's picture, {text} light pixels in its label")
            check(wrong == 0 and text > 20, f"cell {index + 1}: {wrong} pixels unlike --viewpoint's, label pixels {text}")
    folder = os.path.join(work, "all") + "/"
    result = subprocess.run([CLI, "--scene", scene, "--render-all", folder, "--size", f"{width}x{height}"],
                            capture_output=True, text=True, env=no_display_env(work), timeout=120)
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    print(f"--render-all folder: status {result.returncode}, {names}")
    if check(result.returncode == 0 and names == ["1-Front.png", "2-Side.png", "3.png"],
             f"--render-all {folder}: status {result.returncode}, {names}, {result.stderr!r}"):
        for name, single in zip(names, singles):
            check(single is None or read_png(os.path.join(folder, name)) == single, f"{name} is not --viewpoint's picture")
    # Through an Inline: its Viewpoints too, named as the listing names them, each the picture
    # that Viewpoint gives in its own file (the hall adds nothing to see; its headlight is its
    # own NavigationInfo's, not the inlined file's, so it turns it off too).
    hall = os.path.join(work, "all-hall.wrl")
    with open(hall, "w") as file:
        file.write("#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\nDEF Hall Viewpoint { position 0 0 9 }\n"
                   "DEF House Inline { url \"all.wrl\" }\n")
    folder = os.path.join(work, "all-hall") + "/"
    result = subprocess.run([CLI, "--scene", hall, "--render-all", folder, "--size", f"{width}x{height}"],
                            capture_output=True, text=True, env=no_display_env(work), timeout=120)
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    print(f"--render-all through an Inline: status {result.returncode}, {names}")
    if check(result.returncode == 0 and names[:3] == ["1-Hall.png", "1.1-House_Front.png", "1.2-House_Side.png"]
             and len(names) == 4 and "Viewpoint 1.4 is not drawn" in result.stderr,
             f"--render-all {folder}: status {result.returncode}, {names}, {result.stderr!r}"):
        for name, single in zip(names[1:], singles):
            check(single is None or read_png(os.path.join(folder, name)) == single, f"{name} is not --viewpoint's picture")


def png_rows(path, wanted):
    """The size of a PNG of ours (8-bit RGB, rows unfiltered) and its rows whose numbers are in
    wanted, read as a stream: a sheet of 10,000 Viewpoints is gigabytes of pixels."""
    with open(path, "rb") as file:
        data = file.read()
    at, idat, size = 8, zlib.decompressobj(), None
    rows, pending, y = {}, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
            stride = 1 + 3 * size[0]
        elif kind == b"IDAT":
            pending += idat.decompress(body)
            while len(pending) >= stride:
                line, pending = pending[:stride], pending[stride:]
                if y in wanted:
                    assert line[0] == 0, f"row {y} is filtered"
                    rows[y] = [tuple(line[1 + 3 * x:4 + 3 * x]) for x in range(size[0])]
                y += 1
    return size, rows


def test_render_all_bounds(work):
    """A contact sheet of 10,000 Viewpoints is drawn in 2 GiB of address space (it was held whole,
    2.5 GB, and ended in a raw std::bad_alloc), its last cell the picture --viewpoint draws; a
    sheet of pictures too large for the memory left says so in one line, status 2, and leaves
    no file."""
    scene = os.path.join(work, "many.wrl")
    with open(scene, "w") as file:
        file.write("#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\n"
                   "Shape { appearance Appearance { material Material { emissiveColor 1 0.5 0 } } geometry Box { } }\n" +
                   "".join(f"Viewpoint {{ position {i % 7 - 3} {i % 5 - 2} 8 }}\n" for i in range(10000)))
    out = os.path.join(work, "sheet.png")
    result = subprocess.run([CLI, "--scene", scene, "--render-all", out], capture_output=True, text=True,
                            env=no_display_env(work), timeout=600, preexec_fn=address_space(2 << 30))
    print(f"10,000 Viewpoints: status {result.returncode}, {result.stderr.splitlines()}")
    if check(result.returncode == 0 and result.stderr == "", f"10,000 Viewpoints: status {result.returncode}, "
                                                             f"{result.stderr!r}"):
        single = os.path.join(work, "last.png")
        result = subprocess.run([CLI, "--scene", scene, "--viewpoint", "10000", "--render", single, "--size", "320x240"],
                                capture_output=True, text=True, env=no_display_env(work), timeout=120)
        width, height, label, gap = 320, 240, 18, 4
        top = 2499 * (height + label + gap) + label  # the last row's picture, under its label
        size, rows = png_rows(out, set(range(top, top + height)))
        check(size == (4 * width + 3 * gap, 2500 * (height + label + gap) - gap), f"a sheet of {size}")
        if check(result.returncode == 0 and len(rows) == height, f"--viewpoint 10000: {result.stderr!r}"):
            x0 = 3 * (width + gap)
            cell = [rows[top + y][x0:x0 + width] for y in range(height)]
            check(cell == read_png(single), "the last cell is not --viewpoint 10000's picture")
    # Four cells of 8192x8192 are 800 MB a row of the sheet: more than is left.
    folder = os.path.join(work, "large")
    os.makedirs(folder)
    with open(os.path.join(folder, "four.wrl"), "w") as file:
        file.write("#VRML V2.0 utf8\nShape { geometry Box { } }\n" +
                   "".join(f"Viewpoint {{ position {i} 0 8 }}\n" for i in range(4)))
    out = os.path.join(folder, "sheet.png")
    result = subprocess.run([CLI, "--scene", os.path.join(folder, "four.wrl"), "--render-all", out, "--size",
                             "8192x8192"], capture_output=True, text=True, env=no_display_env(work), timeout=300,
                            preexec_fn=address_space(2 << 30))
    print(f"8192x8192 cells: status {result.returncode}, {result.stderr.splitlines()}")
    check((result.returncode, result.stderr) == (2, f"ovix-cli: --render-all {out}: out of memory; nothing written\n"),
          f"8192x8192 cells: status {result.returncode}, {result.stderr!r}")
    check(sorted(os.listdir(folder)) == ["four.wrl"], f"left in the folder: {sorted(os.listdir(folder))}")


def test_command_line(work):
    out = os.path.join(work, "usage.png")
    camera = ["0 0 10", "0 0 0", "0 1 0"]
    cases = [
        # arguments, status, what standard error says, what standard output starts with
        (["--render", out, "--size", "0x48"] + camera, 2, "--size: expected WIDTHxHEIGHT", ""),
        (["--render", out, "--x3d"] + camera, 2, "'--x3d' does not go with --render", ""),
        (["--render", out, "1 2", "0 0 0", "0 1 0"], 1, "ovix-cli: position: expected three numbers", ""),
        (["--render", out, "0 0 10"], 2, "--render expects POSITION, TARGET and UP, got 1 argument", ""),
        (["--render", os.path.join(work, "absent", "a.png")] + camera, 2,
         "cannot write " + os.path.join(work, "absent", "a.png") + ": No such file or directory", ""),
        # The value of another option is not --render.
        (["--description", "--render"] + camera, 0, "", 'Viewpoint { position 0 0 10 orientation 1 0 0 0 description "--render" }'),
    ]
    for args, status, error, output in cases:
        result = subprocess.run([CLI] + args, capture_output=True, text=True, env=no_display_env(work), timeout=120)
        print(f"{args}: status {result.returncode}, {result.stderr.splitlines()[:1]}")
        check(result.returncode == status and error in result.stderr and result.stdout.startswith(output),
              f"{args}: status {result.returncode}, {result.stderr!r}, {result.stdout!r}")
    check(not os.path.exists(out), "a picture was written after a wrong command line")


def png_bytes(width, height, rgb=(255, 0, 0)):
    """A width x height PNG of one colour, compressed whole: 20000x20000 is about a MiB."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\x00" + bytes(rgb) * width
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", data) + chunk(b"IEND", b""))


def test_scene_past_the_byte_bound(work):
    """A scene of more text than the renderer reads (here a gzip file of 300 MiB of comment) is
    refused in one line that names the bound, not a bare "cannot be read"."""
    scene = os.path.join(work, "big.wrl.gz")
    line = b"# " + b"x" * 1021 + b"\n"
    with gzip.open(scene, "wb", compresslevel=1) as file:
        file.write(b"#VRML V2.0 utf8\n")
        for _ in range(300):
            file.write(line * 1024)
    result = render(work, os.path.join(work, "big.png"), ((0, 0, 10), (0, 0, 0), (0, 1, 0)), scene=scene)
    print(f"300 MiB scene: status {result.returncode}, {result.stderr.strip()!r}")
    check(result.returncode != 0 and not os.path.exists(os.path.join(work, "big.png")),
          f"a 300 MiB scene was drawn: status {result.returncode}")
    check(result.stderr.count("\n") == 1 and "256 MiB" in result.stderr,
          f"a 300 MiB scene's message does not name the bound: {result.stderr!r}")


def test_hostile_scenes(work):
    """Scenes that crashed or froze the reader: each gives its one-line messages, status 0 and the
    rest of the scene drawn (the box in the middle), well within the deadline."""
    folder = os.path.join(work, "hostile")
    os.makedirs(os.path.join(folder, "sub", "deeper"))
    os.mkfifo(os.path.join(folder, "fifo"))
    with open(os.path.join(folder, "huge.png"), "wb") as file:
        file.write(png_bytes(20000, 20000))
    box = "Shape { appearance Appearance { material Material { emissiveColor 1 1 1 } } geometry Box { } }\n"
    protos = "PROTO P0 [ ] { Shape { geometry Sphere { } } }\n" + "".join(
        f"PROTO P{i} [ ] {{ Group {{ children [ {f'P{i - 1} {{ }} ' * 10}] }} }}\n" for i in range(1, 11))
    files = {
        "self.wrl": 'Inline { url "self.wrl" }\n' + box,
        "proto_self.wrl": 'EXTERNPROTO T [ field SFFloat s ] "proto_self.wrl#T"\nT { s 1 }\n' + box,
        "deep.wrl": "Group { children [ " * 20000 + "Shape { geometry Sphere { } }" + " ] }" * 20000 + "\n" + box,
        "huge_texture.wrl": box.replace("material Material", 'texture ImageTexture { url "huge.png" } material Material'),
        # Through a PROTO's IS, the name reaches Coin without a field named url.
        "proto_fifo.wrl": 'PROTO T [ field MFString u "" ] { Shape { appearance Appearance { texture ImageTexture '
                          '{ url IS u } } geometry Box { size 0.1 0.1 0.1 } } }\nT { u "fifo" }\n' + box,
        "sub/a.wrl": 'Inline { url "deeper/b.wrl" }\n',
        "sub/deeper/b.wrl": 'Inline { url "../a.wrl" }\n',
        "loop.wrl": 'Inline { url "sub/a.wrl" }\n' + box,
        "box.wrl": box,
        "colour_index.wrl": "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                            "coordIndex [ 0 1 2 -1 ] color Color { color [ 1 0 0 ] } colorPerVertex FALSE "
                            "colorIndex [ 99999999 ] } }\n" + box,
        # 2 million triangles drawn six times: past the bound of 10 million.
        "triangles.wrl": "DEF G Shape { geometry ElevationGrid { xDimension 1001 zDimension 1001 height [ " +
                         "0 " * (1001 * 1001) + "] } }\n" + "USE G\n" * 5 + box,
        # 10 levels of a Group that USEs the one before it 10 times: 10^10 drawings of one node,
        # and 10^5 of a Sphere, past 10 million triangles.
        "multiplied.wrl": "Transform { translation 100 0 0 children [ DEF G0 Shape { geometry Box { } }\n" +
                          "".join(f"DEF G{i} Group {{ children [ {f'USE G{i - 1} ' * 10}] }}\n" for i in range(1, 11)) +
                          "] }\n" + box,
        "spheres.wrl": "Transform { translation 100 0 0 children [ DEF G0 Shape { geometry Sphere { } }\n" +
                       "".join(f"DEF G{i} Group {{ children [ {f'USE G{i - 1} ' * 10}] }}\n" for i in range(1, 6)) +
                       "] }\n" + box,
        # Ten PROTOs, each using the one before it ten times: 10^10 nodes that Coin would copy as
        # it reads; also deeper than the scanner goes, so that they are counted once that is cut.
        "protos.wrl": protos + "Transform { translation 100 0 0 children P10 { } }\n" + box,
        "deep_protos.wrl": protos + "Group { children [ " * 1100 + "P10 { }" + " ] }" * 1100 + "\n" + box,
        # A few instances, twice where the box is: the picture of box.wrl, and no line.
        "protos_few.wrl": "PROTO Lit [ field SFColor c 1 1 1 ] { " + box.replace("1 1 1", "IS c") + " }\n"
                          "Lit { } Transform { children Lit { c 1 1 1 } }\n",
        "twice.wrl": 'Transform { translation -1.5 0 0 children Inline { url "box.wrl" } }\n'
                     'Transform { translation 1.5 0 0 children Inline { url "box.wrl" } }\n',
        # An EXTERNPROTO's body is copied for each instance too: a PROTO of 1,001 nodes in a
        # gzipped file (its first PROTO), used 100 times by a PROTO of a second file, used 100
        # times by a third, used ten times here: 10^8 nodes.
        "sub/chain1.wrl": 'EXTERNPROTO E0 [ ] [ "missing.wrl" "big_proto.wrl.gz" ]\n'
                          "PROTO E1 [ ] { Group { children [ " + "E0 { } " * 100 + "] } }\n",
        "sub/chain2.wrl": 'EXTERNPROTO E1 [ ] "chain1.wrl#E1"\n'
                          "PROTO E2 [ ] { Group { children [ " + "E1 { } " * 100 + "] } }\n",
        "extern_chain.wrl": box + 'EXTERNPROTO E2 [ ] "sub/chain2.wrl#E2"\n'
                            "Transform { translation 100 0 0 children [ " + "E2 { } " * 10 + "] }\n",
        # Two files whose PROTOs use each other's: the loop is named and not followed.
        "sub/loop_a.wrl": 'EXTERNPROTO B [ ] "loop_b.wrl#B"\nPROTO A [ ] { Group { children B { } } }\n',
        "sub/loop_b.wrl": 'EXTERNPROTO A [ ] "loop_a.wrl#A"\nPROTO B [ ] { Group { children A { } } }\n',
        "extern_loop.wrl": 'EXTERNPROTO A [ ] "sub/loop_a.wrl#A"\nA { }\n' + box,
        # A few instances of a PROTO of another file: the picture of box.wrl, and no line.
        "sub/lit.wrl": "PROTO Lit [ field SFColor c 1 1 1 ] { " + box.replace("1 1 1", "IS c") + " }\n",
        "extern_few.wrl": 'EXTERNPROTO Lit [ field SFColor c ] "sub/lit.wrl#Lit"\n'
                          "Lit { } Transform { children Lit { c 1 1 1 } }\n",
    }
    # A Background's picture through a PROTO's IS is read as the scene is drawn, and checked too.
    files["proto_background_fifo.wrl"] = ("PROTO Sky [ field MFString front [ ] ] { Background { frontUrl IS front } }\n"
                                          'Sky { front "fifo" }\n' + box)
    with gzip.open(os.path.join(folder, "sub", "big_proto.wrl.gz"), "wt") as file:
        file.write("#VRML V2.0 utf8\nPROTO Big [ ] { Group { children [ " + "Transform { } " * 1000 + "] } }\n")
    for name in ("/dev/zero", "/dev/urandom", "fifo"):
        files[f"url_{os.path.basename(name)}.wrl"] = (
            f'Inline {{ url "{name}" }}\nEXTERNPROTO P [ ] "{name}#P"\n' +
            box.replace("material Material", f'texture ImageTexture {{ url "{name}" }} material Material'))
    # An X3D scene's X3D Inline is converted as the scene is.
    files["outer.x3d"] = "<X3D><Scene><NavigationInfo headlight='false'/><Inline url='\"inner.x3d\"'/></Scene></X3D>\n"
    files["inner.x3d"] = ("<X3D><Scene><Shape><Appearance><Material emissiveColor='1 1 1'/></Appearance><Box/></Shape>"
                          "</Scene></X3D>\n")
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as file:
            file.write(text if name.endswith(".x3d") else "#VRML V2.0 utf8\n" + text)
    protos_line = ("more than 1000000 nodes drawn, counting each PROTO instance's body; "
                   "the nodes past them are left out")
    cases = [
        # scene, what its lines must say (each in a line of its own)
        ("self.wrl", ["self.wrl: self.wrl is this file itself; not followed"]),
        ("proto_self.wrl", ["proto_self.wrl#T is this file itself; not followed", "EXTERNPROTO T: no URL gives it"]),
        ("deep.wrl", ["deep.wrl: nodes nested deeper than 64 levels; what is deeper was left out"]),
        ("huge_texture.wrl", ["huge.png: 20000x20000 pixels, more than 8192x8192; left out"]),
        ("proto_fifo.wrl", ["texture fifo: not a regular file", "named no regular file"]),
        ("proto_background_fifo.wrl", ["proto_background_fifo.wrl: texture fifo: not a regular file"]),
        ("loop.wrl", ["../a.wrl is sub/a.wrl, which holds this file; not followed"]),
        ("twice.wrl", []),
        ("colour_index.wrl", ["IndexedFaceSet: its colours do not match its indices; drawn without them"]),
        ("triangles.wrl", ["more than 10000000 triangles; the shapes past them are left out"]),
        ("multiplied.wrl", ["more than 1000000 nodes drawn, counting each DEF drawn again by USE; "
                            "the nodes past them are left out"]),
        ("spheres.wrl", ["more than 10000000 triangles; the shapes past them are left out"]),
        ("protos.wrl", [protos_line]),
        ("deep_protos.wrl", [protos_line, "nodes nested deeper than 64 levels; what is deeper was left out"]),
        ("box.wrl", []),
        ("protos_few.wrl", []),
        ("extern_chain.wrl", [protos_line]),
        ("extern_loop.wrl", ["loop_a.wrl#A is sub/loop_a.wrl#A, which holds this file; not followed"]),
        ("extern_few.wrl", []),
        ("outer.x3d", []),
    ] + [(f"url_{n}.wrl", [f"Inline {p}: not a regular file", f"ImageTexture {p}: not a regular file",
                           f"EXTERNPROTO {p}#P: not a regular file"])
         for n, p in (("zero", "/dev/zero"), ("urandom", "/dev/urandom"), ("fifo", "fifo"))]
    for scene, messages in cases:
        out = os.path.join(folder, scene + ".png")
        args = [CLI, "--render", out, "--size", "64x48", "--timeout", "100", "--scene", scene,
                "0 0 10", "0 0 0", "0 1 0"]
        began = time.monotonic()
        result = subprocess.run(args, capture_output=True, text=True, env=no_display_env(work), cwd=folder,
                                timeout=150)
        lines = result.stderr.splitlines()
        print(f"{scene}: status {result.returncode}, {time.monotonic() - began:.1f} s, {lines}")
        if not check(result.returncode == 0 and os.path.exists(out), f"{scene}: status {result.returncode}, {lines}"):
            continue
        for message in messages:
            check(any(message in line for line in lines), f"{scene}: no line says {message!r}: {lines}")
        check(len(lines) == len(set(lines)) and (messages or not lines), f"{scene}: lines {lines}")
        rows = read_png(out)
        if scene == "twice.wrl":
            # One file inlined side by side is drawn twice: a box either side, nothing between.
            row = rows[24]
            check(min(row[20]) > 100 and min(row[44]) > 100 and max(row[32]) < 30,
                  f"twice.wrl: row 24 at 20, 32, 44 is {row[20]}, {row[32]}, {row[44]}")
        elif scene in ("protos_few.wrl", "extern_few.wrl"):
            check(rows == read_png(os.path.join(folder, "box.wrl.png")), f"{scene}: not the picture of box.wrl")
        else:
            check(min(rows[24][32]) > 100, f"{scene}: the rest of the scene is not drawn")
    # The Preview's trial reads the scene as a picture is made.
    result = subprocess.run([os.path.join(os.path.dirname(CLI), "ovix-render"), "--vet", "--scene", "protos.wrl",
                             "0 0 10", "0 0 0", "0 1 0"], capture_output=True, text=True, env=no_display_env(work),
                            cwd=folder, timeout=150)
    print(f"--vet protos.wrl: status {result.returncode}, {result.stderr.splitlines()}")
    check(result.returncode == 0 and protos_line in result.stderr,
          f"--vet protos.wrl: status {result.returncode}, {result.stderr!r}")


def address_space(limit):
    """A preexec_fn: the child and what it runs get at most limit bytes of address space."""
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit))


def test_nested_protos(work):
    """PROTOs written out before Coin reads them draw what Coin's own instancing drew: each scene
    is the picture of its plain twin without PROTOs. A chain of 1,000 PROTOs, each using the one
    before once, is drawn in 2 GiB of address space (Coin's copying of every body below took
    gigabytes and the better part of a minute)."""
    folder = os.path.join(work, "protos")
    os.makedirs(folder)

    def shape(colour, size="0.8"):
        return (f"Shape {{ appearance Appearance {{ material Material {{ emissiveColor {colour} }} }} "
                f"geometry Box {{ size {size} {size} {size} }} }}")

    c0 = f"PROTO C0 [ field SFColor c 1 0 0 ] {{ {shape('IS c')} }}\n"
    chain = ("PROTO P0 [ ] { " + shape("1 1 1", "2") + " }\n" +
             "".join(f"PROTO P{i} [ ] {{ Transform {{ children P{i - 1} {{ }} }} }}\n" for i in range(1, 1000)) +
             "P999 { }\n")
    pairs = {
        "chain": (chain, shape("1 1 1", "2") + "\n"),
        # IS through two levels, a DEF and USE inside a body, a DEF'd instance, and a DEF outside
        # of the same name as one inside.
        "fields": (c0 + "PROTO C1 [ field SFColor c 0 1 0 field SFVec3f at 0 0 0 ] { Transform { translation IS at "
                   "children [ DEF B C0 { c IS c } Transform { translation 0 1.2 0 children USE B } ] } }\n"
                   "C1 { c 0 0 1 at -1.5 0 0 } C1 { }\n"
                   "DEF B Transform { translation 1.5 0 0 children C0 { } }\n"
                   "Transform { translation 0 -1.5 0 children USE B }\n",
                   f"Transform {{ translation -1.5 0 0 children [ DEF X {shape('0 0 1')} "
                   "Transform { translation 0 1.2 0 children USE X } ] }\n"
                   f"Transform {{ children [ DEF Y {shape('0 1 0')} Transform {{ translation 0 1.2 0 children USE Y }} ] }}\n"
                   f"DEF B Transform {{ translation 1.5 0 0 children {shape('1 0 0')} }}\n"
                   "Transform { translation 0 -1.5 0 children USE B }\n"),
        # A PROTO with an event, one whose instance a ROUTE names, and the PROTO both use.
        "events": (c0 + "PROTO K [ eventIn SFVec3f move ] { Transform { set_translation IS move "
                   "children C0 { c 1 1 0 } } }\n"
                   "PROTO M [ exposedField SFVec3f t 0 0 0 ] { Transform { translation IS t children C0 { c 0 1 1 } } }\n"
                   "K { } DEF Moved M { t 1.5 0 0 }\n"
                   "DEF I PositionInterpolator { key [ 0 1 ] keyValue [ 1.5 0 0, 1.5 0 0 ] }\n"
                   "ROUTE I.value_changed TO Moved.set_t\n",
                   f"Transform {{ children {shape('1 1 0')} }}\n"
                   f"DEF T Transform {{ translation 1.5 0 0 children {shape('0 1 1')} }}\n"
                   "DEF I PositionInterpolator { key [ 0 1 ] keyValue [ 1.5 0 0, 1.5 0 0 ] }\n"
                   "ROUTE I.value_changed TO T.set_translation\n"),
    }
    for name, (protos, plain) in pairs.items():
        pictures = []
        for kind, text in (("protos", protos), ("plain", plain)):
            scene, out = os.path.join(folder, f"{name}-{kind}.wrl"), os.path.join(folder, f"{name}-{kind}.png")
            with open(scene, "w") as file:
                file.write("#VRML V2.0 utf8\nNavigationInfo { headlight FALSE }\n" + text)
            result = subprocess.run([CLI, "--render", out, "--size", "96x72", "--timeout", "100", "--scene", scene,
                                     "0 0 10", "0 0 0", "0 1 0"], capture_output=True, text=True,
                                    env=no_display_env(work), timeout=150, preexec_fn=address_space(2 << 30))
            print(f"{name}-{kind}: status {result.returncode}, {result.stderr.splitlines()}")
            ok = check(result.returncode == 0 and result.stderr == "",
                       f"{name}-{kind}: status {result.returncode}, {result.stderr!r}")
            pictures.append(read_png(out) if ok else None)
        if None not in pictures:
            check(pictures[0] == pictures[1], f"{name}: the PROTOs' picture is not the plain scene's")
            check(any(max(p) > 100 for row in pictures[0] for p in row), f"{name}: nothing drawn")


def test_picture_target(work):
    """A picture never replaces the scene or a file it reads, nor a file that is not a PNG without
    --force; a failed write keeps the old picture whole, leaves nothing behind and says why."""
    folder = os.path.join(work, "target")
    os.makedirs(folder)
    scene = os.path.join(folder, "house.wrl")
    texture = os.path.join(folder, "red.png")
    with open(texture, "wb") as file:
        file.write(png_bytes(4, 4))
    text = ('#VRML V2.0 utf8\nDEF A Viewpoint { position 0 0 10 }\nShape { appearance Appearance { texture '
            'ImageTexture { url "red.png" } } geometry Box { } }\n')
    with open(scene, "w") as file:
        file.write(text)
    notes = os.path.join(folder, "notes.txt")
    camera = ["0 0 10", "0 0 0", "0 1 0"]
    cases = [
        # arguments, status, what the line says, the file that must stay as it was
        (["--scene", scene, "--viewpoint", "A", "--render", scene], 2, "it is the scene file itself", scene),
        (["--render", scene, "--scene", scene] + camera, 2, "it is the scene file itself", scene),
        (["--render", texture, "--scene", scene] + camera, 2, "the scene reads it", texture),
        (["--render", notes] + camera, 2, "it is not a PNG picture (--force replaces it)", notes),
    ]
    for args, status, message, kept in cases:
        with open(notes, "w") as file:
            file.write("not a picture\n")
        before = open(kept, "rb").read()
        result = subprocess.run([CLI, "--size", "32x24"] + args, capture_output=True, text=True,
                                env=no_display_env(work), timeout=120)
        print(f"{args[-4:]}: status {result.returncode}, {result.stderr.splitlines()}")
        check(result.returncode == status and message in result.stderr and open(kept, "rb").read() == before,
              f"{args}: status {result.returncode}, {result.stderr!r}, file changed: {open(kept, 'rb').read() != before}")
    result = subprocess.run([CLI, "--force", "--render", notes, "--size", "32x24"] + camera, capture_output=True,
                            text=True, env=no_display_env(work), timeout=120)
    check(result.returncode == 0 and open(notes, "rb").read().startswith(b"\x89PNG"),
          f"--force over a text file: status {result.returncode}, {result.stderr!r}")

    # A write that fails half-way (a file size limit here, a full disk alike): the old picture
    # stays byte for byte, no temporary file is left, and the reason is given.
    old = os.path.join(folder, "old.png")
    with open(old, "wb") as file:
        file.write(png_bytes(8, 8))
    before = open(old, "rb").read()
    def limited():
        import resource
        import signal
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))
    result = subprocess.run([CLI, "--render", old, "--size", "1600x1200"] + camera, capture_output=True, text=True,
                            env=no_display_env(work), timeout=120, preexec_fn=limited)
    print(f"limited write: status {result.returncode}, {result.stderr.splitlines()}")
    check(result.returncode == 2 and "File too large" in result.stderr and open(old, "rb").read() == before,
          f"limited write: status {result.returncode}, {result.stderr!r}, old picture kept: {open(old, 'rb').read() == before}")
    check(sorted(os.listdir(folder)) == ["house.wrl", "notes.txt", "old.png", "red.png"],
          f"left behind: {sorted(os.listdir(folder))}")
    # A pipe takes the picture as it comes.
    result = subprocess.run([CLI, "--render", "/dev/stdout", "--size", "32x24"] + camera, capture_output=True,
                            env=no_display_env(work), timeout=120)
    check(result.returncode == 0 and result.stdout.startswith(b"\x89PNG"),
          f"/dev/stdout: status {result.returncode}, {result.stderr!r}")
    # A link stays a link: the picture goes to what it names, also a file not there yet.
    os.symlink("linked.png", os.path.join(folder, "link.png"))
    result = subprocess.run([CLI, "--render", os.path.join(folder, "link.png"), "--size", "32x24"] + camera,
                            capture_output=True, text=True, env=no_display_env(work), timeout=120)
    check(result.returncode == 0 and os.path.islink(os.path.join(folder, "link.png")) and
          open(os.path.join(folder, "linked.png"), "rb").read().startswith(b"\x89PNG"),
          f"through a link: status {result.returncode}, {result.stderr!r}, {sorted(os.listdir(folder))}")
    result = subprocess.run([CLI, "--render", "/dev/full", "--size", "32x24"] + camera, capture_output=True, text=True,
                            env=no_display_env(work), timeout=120)
    check(result.returncode == 2 and "cannot write /dev/full: No space left on device" in result.stderr,
          f"/dev/full: status {result.returncode}, {result.stderr!r}")
    # A name with control characters is escaped, not sent to the terminal.
    result = subprocess.run([CLI, "--render", os.path.join(folder, "a"), "--scene", os.path.join(folder, "x\x1b[2Jy.wrl")]
                            + camera, capture_output=True, text=True, env=no_display_env(work), timeout=120)
    check(result.returncode == 1 and "\x1b" not in result.stderr and "x\\x1b[2Jy.wrl" in result.stderr,
          f"escaped name: {result.stderr!r}")


def wait_until(condition, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def test_deadline_and_signals(work):
    """The renderer is stopped at the deadline with one line, and never outlives ovix-cli,
    whichever signal ends it."""
    camera = ["0 0 10", "0 0 0", "0 1 0"]
    out = os.path.join(work, "deadline.png")
    # A picture this large takes the helper far longer than the deadline.
    result = subprocess.run([CLI, "--render", out, "--size", "8192x8192", "--timeout", "0.05"] + camera,
                            capture_output=True, text=True,
                            env=no_display_env(work), timeout=120)
    check(result.returncode == 2 and result.stderr.count("\n") == 1 and
          "did not finish within 0.05 s (--timeout); stopped" in result.stderr and not os.path.exists(out),
          f"deadline: status {result.returncode}, {result.stderr!r}")
    result = subprocess.run([CLI, "--render", out, "--timeout", "soon"] + camera, capture_output=True, text=True,
                            env=no_display_env(work), timeout=120)
    check(result.returncode == 2 and "--timeout: expected a number of seconds" in result.stderr,
          f"--timeout soon: status {result.returncode}, {result.stderr!r}")
    for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGKILL):
        # Big enough to be still drawing when the signal comes.
        cli = subprocess.Popen([CLI, "--render", out, "--size", "8192x8192"] + camera, stderr=subprocess.PIPE,
                               env=no_display_env(work))
        started = wait_until(lambda: processes_of_run(cli.pid))
        helpers = processes_of_run(cli.pid)
        cli.send_signal(signal_number)
        cli.wait(timeout=120)
        cli.stderr.close()
        gone = wait_until(lambda: not any(os.path.exists(f"/proc/{h}") and
                                          open(f"/proc/{h}/stat").read().split()[2] != "Z" for h in helpers))
        name = signal.Signals(signal_number).name
        print(f"{name}: helper {helpers}, ovix-cli status {cli.returncode}, helper gone {gone}")
        check(started and gone and cli.returncode == -signal_number,
              f"{name}: helper seen {started}, gone {gone}, ovix-cli status {cli.returncode}")


if __name__ == "__main__":
    run([test_reference_scene, test_box_pixels, test_parallel_projection, test_background_in_parallel_projection,
         test_against_browser, test_messages, test_x3d_texture, test_viewpoint, test_render_all,
         test_render_all_bounds, test_command_line, test_scene_past_the_byte_bound, test_hostile_scenes,
         test_nested_protos, test_picture_target, test_deadline_and_signals], "ovix-render-test-")
