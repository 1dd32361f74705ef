"""What the picture tests that hold Ovix's pictures against view3dscene's share: both drawn from
a scene's first Viewpoint at one size, view3dscene under an Xvfb of the test's own."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from browser_support import read_png, start_xvfb  # noqa: E402,F401


def no_display_env(work):
    env = dict(os.environ, HOME=work)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    return env


class Browser:
    """view3dscene on a display of its own, for the life of a with block."""

    def __init__(self, work):
        self.work = work
        self.server = None

    def __enter__(self):
        if shutil.which("view3dscene") is None or shutil.which("Xvfb") is None:
            sys.exit("view3dscene or Xvfb is missing (Debian packages view3dscene and xvfb)")
        self.server, self.display = start_xvfb()
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait()

    def picture(self, scene, out, size):
        subprocess.run(["view3dscene", scene, "--screenshot", "0", out, "--geometry", f"{size[0]}x{size[1]}",
                        "--no-sound"], env=dict(os.environ, DISPLAY=self.display, HOME=self.work),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)
        return read_png(out)


def ours(cli, work, scene, out, size, viewpoint="1"):
    """ovix-cli's picture of the scene from its Viewpoint, with its status and messages."""
    result = subprocess.run([cli, "--scene", scene, "--viewpoint", viewpoint, "--render", out,
                             "--size", f"{size[0]}x{size[1]}"], capture_output=True, text=True,
                            env=no_display_env(work), timeout=120)
    rows = read_png(out) if result.returncode == 0 and os.path.exists(out) else None
    return result, rows


def mean_difference(rows, theirs):
    """The mean absolute difference of two pictures of one size, over every pixel and channel
    (0 to 255): unlike a coarse correlation, it sees a shape moved or a colour off by a little."""
    total = sum(abs(a - b) for row, other in zip(rows, theirs) for p, q in zip(row, other) for a, b in zip(p, q))
    return total / (len(rows) * len(rows[0]) * 3)


def finish(work, failures):
    """Says each failure, keeps the pictures when there is one, and exits with the verdict."""
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        print("pictures kept in", work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)
