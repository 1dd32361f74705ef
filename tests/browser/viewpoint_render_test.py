#!/usr/bin/env python3
"""A real VRML/X3D browser (view3dscene) renders ovix-cli's Viewpoint, under an Xvfb of the test's
own: a red ball at the target must come out at the centre of the picture, and a green ball a
little along the requested up straight above it. Both the VRML line and the X3D element.
Usage: viewpoint_render_test.py OVIX_CLI WORK_DIR"""
import math
import os
import select
import shutil
import struct
import subprocess
import sys
import zlib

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


def start_xvfb():
    """An Xvfb of the test's own: with -displayfd it takes the first free display number itself
    and writes it once it is ready, so two runs at once never race for one."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    # A generous deadline for a loaded machine; the number comes as soon as the server is up.
    ready, _, _ = select.select([read_end], [], [], 60)
    number = os.read(read_end, 32).decode().strip() if ready else ""
    # read_end stays open for the server's life: it writes the number again at each reset (when
    # its last client leaves), and would die of SIGPIPE were nobody there.
    if not number.isdigit():
        server.kill()
        server.wait()
        sys.exit("Xvfb did not start")
    return server, f":{number}"


def read_png(path):
    """Pixels of an 8-bit RGB or RGBA PNG as rows of (r, g, b)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and color in (2, 6), f"PNG depth {depth} colour type {color}"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 3 if color == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def centroid(rows, test):
    xs = ys = count = 0
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            if test(pixel):
                xs, ys, count = xs + x, ys + y, count + 1
    return (xs / count, ys / count, count) if count else None


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def triple(v):
    return " ".join(repr(float(c)) for c in v)


def balls(target, green, radius, x3d):
    out = []
    for where, colour in ((target, "1 0 0"), (green, "0 1 0")):
        if x3d:
            out.append(f"<Transform translation='{triple(where)}'><Shape><Appearance>"
                       f"<Material diffuseColor='0 0 0' emissiveColor='{colour}'/></Appearance>"
                       f"<Sphere radius='{radius!r}'/></Shape></Transform>")
        else:
            out.append(f"Transform {{ translation {triple(where)} children Shape {{ appearance Appearance "
                       f"{{ material Material {{ diffuseColor 0 0 0 emissiveColor {colour} }} }} "
                       f"geometry Sphere {{ radius {radius!r} }} }} }}")
    return "\n".join(out)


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
