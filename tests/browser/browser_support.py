"""What the browser and render tests share: an Xvfb of their own with view3dscene on it, the
scenes with a red ball at a target and a green one above it, and reading the pictures (a PNG's
pixels, the centre of the pixels of one colour, the two balls where they belong)."""
import contextlib
import os
import select
import shutil
import struct
import subprocess
import sys
import zlib


def start_xvfb(screen="640x480x24"):
    """An Xvfb of the test's own: with -displayfd it takes the first free display number itself
    and writes it once it is ready, so two runs at once never race for one. The pipe it writes to
    is the server's display_pipe, for a caller that ends the server itself."""
    read_end, write_end = os.pipe()
    # -noreset: a client connecting while the server resets after its last client left is refused.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", screen,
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
    server.display_pipe = read_end
    return server, f":{number}"


def read_png(path):
    """Pixels of an 8-bit RGB or RGBA PNG as rows of (r, g, b)."""
    with open(path, "rb") as file:
        data = file.read()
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


def triple(v):
    return " ".join(repr(float(c)) for c in v)


def balls(target, green, radius, x3d):
    """A red ball at target and a green one at green, lit by nothing but themselves, as VRML97
    nodes or X3D XML elements."""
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


def marked_scene(nodes, target, green, radius, x3d):
    """A scene of nodes (its Viewpoint, a tour) and the two balls, with no headlight."""
    if x3d:
        return ("<?xml version='1.0' encoding='UTF-8'?>\n<X3D profile='Interchange' version='3.2'>\n"
                f"<Scene>\n<NavigationInfo headlight='false'/>\n{nodes}\n"
                f"{balls(target, green, radius, True)}\n</Scene>\n</X3D>\n")
    return (f"#VRML V2.0 utf8\nNavigationInfo {{ headlight FALSE }}\n{nodes}\n"
            f"{balls(target, green, radius, False)}\n")


@contextlib.contextmanager
def browser_display(home, tools=("Xvfb", "view3dscene")):
    """The environment that runs view3dscene on an Xvfb of this run's own, for the with block;
    home is its HOME, where it keeps its settings."""
    for tool in tools:
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (Debian packages xvfb and view3dscene)")
    server, display = start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=display, HOME=home)
        env.pop("WAYLAND_DISPLAY", None)
        yield env
    finally:
        server.terminate()
        server.wait()


def screenshot(env, scene, size, *options):
    """view3dscene's picture of scene at size (width, height), as rows of pixels; options go
    before the picture's own (--viewpoint NAME, say)."""
    picture = scene + ".png"
    if os.path.exists(picture):
        os.remove(picture)
    subprocess.run(["view3dscene", scene, *options, "--screenshot", "0", picture, "--geometry",
                    f"{size[0]}x{size[1]}", "--no-sound"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=True)
    return read_png(picture)


def check_balls(rows, what, failures, slack=1.5, lift=10):
    """The red ball at the picture's centre and the green one straight above it, each within
    slack pixels, the green at least lift pixels higher. The red ball's centre, or None."""
    height, width = len(rows), len(rows[0])
    red = centroid(rows, lambda p: p[0] > 150 and p[1] < 100 and p[2] < 100)
    grn = centroid(rows, lambda p: p[1] > 150 and p[0] < 100 and p[2] < 100)
    if red is None or grn is None:
        failures.append(f"{what}: red {red}, green {grn}")
        return None
    print(f"{what}: red at {red[0]:.1f},{red[1]:.1f}; green at {grn[0]:.1f},{grn[1]:.1f}")
    # Pixel centres run from 0 to width - 1: the middle of 320 is at 159.5.
    if abs(red[0] - (width - 1) / 2) > slack or abs(red[1] - (height - 1) / 2) > slack:
        failures.append(f"{what}: red ball at {red[0]:.1f},{red[1]:.1f}, not at the centre")
    if abs(grn[0] - red[0]) > slack or red[1] - grn[1] < lift:
        failures.append(f"{what}: green ball at {grn[0]:.1f},{grn[1]:.1f}, not straight above red")
    return red[:2]


def finish(failures, work=None):
    """Prints the failures and ends the run; work, when given, is removed after a pass and kept
    after a failure, to look at."""
    for failure in failures:
        print("FAIL:", failure)
    if work is not None and not failures:
        shutil.rmtree(work)
    sys.exit(1 if failures else 0)


def processes_of_run(pid):
    """The processes started for the ovix-cli of this pid (the renderer, its workers, ffmpeg):
    each carries OVIX_RENDER_PARENT=pid in its environment."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/environ", "rb") as file:
                    if f"OVIX_RENDER_PARENT={pid}".encode() in file.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                pass
    return found
